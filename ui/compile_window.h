#pragma once
// The compile progress window: shows a compile's log as it runs and is the
// gate back to the main window, which stays disabled until OK is pressed
// (the application layer keeps that state; this window asks it).

#include <QDialog>

#include <string>

#include "packing/compiler.h"
#include "paced_log.h"

namespace ravelbox::app {
class Application;
}

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace ravelbox::ui {

class CompileWindow : public QDialog, public CompileLog {
    Q_OBJECT
public:
    CompileWindow();

    void attach(app::Application& application) { app_ = &application; }

    // The whole log of the last run, as the compile wrote it.
    const std::string& logText() const { return log_; }

    void begin() override;
    void set(const std::string& text) override;
    void append(const std::string& text) override;
    void flush() override;
    void finish() override;
    void progress(std::uint64_t done, std::uint64_t total) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape: Cancel while a run is on, else a close request

private:
    // OK or a close request: hides the window once the run has finished.
    void closeIfFinished();
    void repaintIfDue();
    void showPending();

    app::Application* app_ = nullptr;
    QPlainTextEdit* logView_;
    QProgressBar* progressBar_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    std::string log_;
    app::PacedLog shown_;
};

}  // namespace ravelbox::ui
