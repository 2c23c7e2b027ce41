#pragma once
// The runs of the main window, a compile or an extract: each shows its log in
// the face's progress window, can be cancelled from it, and keeps the main
// window disabled from its start until the progress window is closed after
// it. How a run itself goes (started, cancelled or failed, finished) is the
// core's one pattern, logRun() in packing/compiler.h.

#include <functional>
#include <string>

#include "app/main_view.h"
#include "packing/compiler.h"

namespace ravelbox::app {

class Runs {
public:
    // window: the face's progress window.
    Runs(MainView& view, CompileLog& window) : view_(view), window_(window) {}

    CompileState state() const { return state_; }
    bool idle() const { return state_ == CompileState::Idle; }
    // Runs work with the progress window as its log; the state follows the
    // run's start and finish. A failure is thrown on, for the error box.
    void run(const std::function<void(CompileLog&)>& work);
    // Why the last run was refused before it created anything; empty when it was not.
    const std::string& refusal() const { return refusal_; }
    // Cancel in the progress window: the run stops at its next look.
    void cancel();
    // OK or a close request of the progress window: true when it may hide,
    // which is only once the run has finished; the main window then takes
    // commands again.
    bool close();
    // Escape in the progress window: Cancel while the run is on, else close().
    bool escape();

private:
    class ProgressLog;
    void setState(CompileState state);

    MainView& view_;
    CompileLog& window_;
    CompileState state_ = CompileState::Idle;
    bool cancelRequested_ = false;
    std::string refusal_;
};

}  // namespace ravelbox::app
