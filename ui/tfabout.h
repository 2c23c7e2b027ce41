#pragma once
// The About window: name and version, licence, acknowledgements and links.

#include <QDialog>
#include <QLabel>
#include <QUrl>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace ravelbox::ui {

class Dialogs;

// Bold blue text with a hand cursor that opens one web address.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& name, const QUrl& url, QWidget* parent);
    const QUrl& url() const { return url_; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QUrl url_;
};

class TfAbout : public QDialog {
    Q_OBJECT
public:
    TfAbout(Dialogs& dialogs, QWidget* parent);

    QGroupBox* gbGeneral;
    LinkLabel* lVantrel_Home;
    QPlainTextEdit* meLicense;
    QGroupBox* gbThank;
    LinkLabel* lThanks_Qt;
    LinkLabel* lThanks_CMake;
    QPushButton* bbOK;

private:
    void openLink(LinkLabel* link);

    Dialogs& dialogs_;
};

}  // namespace ravelbox::ui
