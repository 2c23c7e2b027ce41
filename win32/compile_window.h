#pragma once
// The compile progress window (fCompiler): shows a compile's log as it runs,
// with a progress bar, and is the gate back to the main window, which stays
// disabled until OK is pressed. A close request during a run is refused.

#include <windows.h>

#include <cstdint>
#include <string>

#include "app/paced_log.h"
#include "window_parts.h"

namespace ravelbox::app {
class Application;
}

namespace ravelbox::win32 {

class CompileWindow : public app::PacedLog {
public:
    // A window of its own, owned by the main window so that it stays above it;
    // disabling the main window leaves this one usable.
    explicit CompileWindow(HWND mainWindow);
    ~CompileWindow() override;
    CompileWindow(const CompileWindow&) = delete;
    CompileWindow& operator=(const CompileWindow&) = delete;

    HWND handle() const { return window_; }
    void attach(app::Application& application) { application_ = &application; }

    // For dialogProcedure.
    void attachHandle(HWND window) { window_ = window; }
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // app::PacedLog
    void showRunStarted() override;
    void showRunFinished() override;
    void clearText() override;
    void showText(const std::string& text) override;
    void showProgress(int steps) override;
    void showNumbers(const std::string& text) override;
    void letEventsRun() override;

private:
    void initialize();
    void layout();
    // The height of a line of the log, in its font at the window's DPI.
    int logLineHeight() const;
    void closeRequested();  // OK, the title bar or Alt+F4
    void hide();
    // Puts the held text into the control: every change makes the edit control
    // find its word breaks over all of its text again, so text is held until it
    // is a sixteenth of what the control shows, unless all is asked for.
    enum class Text { Batched, All };
    void showHeld(Text text);

    HWND window_ = nullptr;
    HWND mainWindow_ = nullptr;
    HWND log_ = nullptr;
    app::Application* application_ = nullptr;
    std::string held_;           // shown by the log, not yet in the control
    std::size_t inControl_ = 0;  // bytes of log the control holds
    Brush black_{CreateSolidBrush(RGB(0, 0, 0))};
    Icon okIcon_;
};

}  // namespace ravelbox::win32
