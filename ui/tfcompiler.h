#pragma once
// The compile progress window: shows a compile's log as it runs and is the
// gate back to the main window, which stays disabled until OK is pressed.

#include <QDialog>
#include <QElapsedTimer>

#include <string>

#include "packing/compiler.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace ravelbox::ui {

class TfCompiler : public QDialog, public CompileLog {
    Q_OBJECT
public:
    explicit TfCompiler(QWidget* mainWindow);

    // The whole log of the last run, as the compile wrote it.
    const std::string& logText() const { return log_; }

    void begin() override;
    void set(const std::string& text) override;
    void append(const std::string& text) override;
    void flush() override;
    void finish() override;
    void progress(std::uint64_t done, std::uint64_t total) override;

    QPlainTextEdit* lCompiler;
    QProgressBar* pbCompiler;
    QPushButton* bbOK;

public slots:
    void bbOKClick();

protected:
    void closeEvent(QCloseEvent* event) override;  // FormCloseQuery
    void reject() override;                        // Escape is a close request too

private:
    void FormCloseQuery();
    void repaintIfDue();
    void showPending();

    QWidget* mainWindow_;
    std::string log_;
    std::string pending_;  // appended but not yet shown
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    QElapsedTimer sinceRepaint_;
};

}  // namespace ravelbox::ui
