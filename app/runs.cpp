/*
 * Runs a compile or an extract with a log that passes each call on to the face's progress window
 * and tracks the run's state along the way. runStarted clears the last refusal and moves to
 * Running, runFinished moves to Finished, and setState tells the view only when the state really
 * changes. cancel() only sets a flag, which the running work reads through cancelRequested().
 * close() goes back to Idle only from Finished, so the progress window cannot hide while a run is
 * on.
 */
#include "app/runs.h"

namespace ravelbox::app {

// The progress window as the run sees it: forwards every step to the face's
// window and keeps the state.
class Runs::ProgressLog : public CompileLog {
public:
    explicit ProgressLog(Runs& runs) : runs_(runs), window_(runs.window_) {}
    void runStarted(RunKind kind) override {
        runs_.refusal_.clear();
        window_.runStarted(kind);
        runs_.setState(CompileState::Running);
    }
    void append(const std::string& text) override { window_.append(text); }
    void stepLogged() override { window_.stepLogged(); }
    void filesDone(std::size_t done, std::size_t count) override { window_.filesDone(done, count); }
    void progress(std::uint64_t done, std::uint64_t total) override { window_.progress(done, total); }
    void runFinished(RunEnd end) override {
        window_.runFinished(end);
        runs_.setState(CompileState::Finished);
    }
    // The window's line keeps the system's reason, as the error box does.
    void failed(const std::string& message, const std::string& reason) override {
        // A message "Cannot write" with reason "disk full" shows as "Cannot write: disk full"; an
        // empty reason shows the message alone.
        window_.failed(reason.empty() ? message : message + ": " + reason, {});
    }
    bool cancelRequested() override { return runs_.cancelRequested_; }
    void refused(const std::string& reason) override {
        runs_.refusal_ = reason;
        window_.refused(reason);
    }
    void warning(const std::string& text) override { window_.warning(text); }

private:
    Runs& runs_;
    CompileLog& window_;
};

void Runs::run(const std::function<void(CompileLog&)>& work) {
    // Cleared before each run, because a Cancel the last run never read would otherwise stop this
    // one at once.
    cancelRequested_ = false;
    ProgressLog log(*this);
    work(log);
}

void Runs::cancel() {
    if (state_ == CompileState::Running) cancelRequested_ = true;
}

bool Runs::close() {
    if (state_ != CompileState::Finished) return false;
    setState(CompileState::Idle);
    // Back in Idle the main window takes commands again, so the view is told to refresh them.
    view_.commandsChanged();
    return true;
}

bool Runs::escape() {
    if (state_ != CompileState::Running) return close();
    cancel();
    return false;
}

void Runs::setState(CompileState state) {
    if (state == state_) return;
    state_ = state;
    view_.compileStateChanged(state);
}

}  // namespace ravelbox::app
