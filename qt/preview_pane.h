#pragma once
// View > Preview: the selected file under the list. A picture is decoded by
// QImageReader and scaled to fit, under its kind and pixel size; any other
// file shows what app/preview tells of it. Files are read on a thread of the
// pane's own, so the window never waits for a disk.

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>

#include "app/preview.h"

class QLabel;
class QPlainTextEdit;

namespace ravelbox::qt {

class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent);
    ~PreviewPane() override;

    // Shows the file at path; empty: no single file is selected. The path
    // shown already is not read again.
    void showFile(const std::string& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Read {
        app::Preview preview;
        QImage picture;
    };
    static Read read(const std::string& path);
    void showRead();
    void fitPicture();

    std::string path_;
    QLabel* heading_ = nullptr;
    QLabel* picture_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QImage image_;  // the picture shown, at its own size
    std::unique_ptr<app::PreviewReader<Read>> reader_;
};

}  // namespace ravelbox::qt
