#pragma once
// The compile progress window (fCompiler): shows a compile's log as it runs,
// with a progress bar, and is the gate back to the main window, which stays
// disabled until OK is pressed. A close request during a run is refused.

#include <windows.h>

#include <cstdint>
#include <string>

#include "packing/compiler.h"
#include "paced_log.h"
#include "window_parts.h"

namespace ravelbox::app {
class Application;
}

namespace ravelbox::win32 {

class CompileWindow : public CompileLog {
public:
    // A window of its own, owned by the main window so that it stays above it;
    // disabling the main window leaves this one usable.
    explicit CompileWindow(HWND mainWindow);
    ~CompileWindow() override;
    CompileWindow(const CompileWindow&) = delete;
    CompileWindow& operator=(const CompileWindow&) = delete;

    HWND handle() const { return window_; }
    void attach(app::Application& application) { application_ = &application; }

    // CompileLog
    void begin() override;
    void set(const std::string& text) override;
    void append(const std::string& text) override;
    void flush() override;
    void finish() override;
    void progress(std::uint64_t done, std::uint64_t total) override;

    // For dialogProcedure.
    void attachHandle(HWND window) { window_ = window; }
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void initialize();
    void layout();
    void closeRequested();  // OK, Escape after the run, the title bar or Alt+F4
    void cancel();          // Cancel, Escape during the run
    void repaintIfDue();
    // Shows the text taken from shown_ and the progress; the text waits while
    // it is short beside the log already shown, unless all is asked for.
    enum class Text { Batched, All };
    void showPending(Text text);
    void processMessages();

    HWND window_ = nullptr;
    HWND mainWindow_;
    HWND log_ = nullptr;
    app::Application* application_ = nullptr;
    app::PacedLog shown_;
    std::string held_;            // taken from shown_, not yet in the control
    std::size_t inControl_ = 0;   // bytes of log the control holds
    Brush black_{CreateSolidBrush(RGB(0, 0, 0))};
    Icon okIcon_;
};

}  // namespace ravelbox::win32
