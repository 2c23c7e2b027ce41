#pragma once
// The compile progress window: shows a compile's log as it runs and is the
// gate back to the main window, which stays disabled until OK is pressed
// (the application layer keeps that state; this window asks it).

#include <QDialog>

#include <string>

#include "app/paced_log.h"

namespace ravelbox::app {
class Application;
}

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace ravelbox::qt {

class CompileWindow : public QDialog, public app::PacedLog {
    Q_OBJECT
public:
    // owner: the main window, which this one stays above.
    explicit CompileWindow(QWidget* owner);

    void attach(app::Application& application) { app_ = &application; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;  // Escape

    // app::PacedLog
    void showRunStarted() override;
    void showRunFinished() override;
    void clearText() override;
    void showText(const std::string& text) override;
    void showProgress(int steps) override;
    void showNumbers(const std::string& text) override;
    void letEventsRun() override;

private:
    // OK or a close request: hides the window once the run has finished.
    void closeIfFinished();
    void handBack();

    QWidget* owner_;
    app::Application* app_ = nullptr;
    QPlainTextEdit* logView_ = nullptr;
    QLabel* numbers_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    // Lines in the log's last block (see showText).
    int linesInBlock_ = 0;
};

}  // namespace ravelbox::qt
