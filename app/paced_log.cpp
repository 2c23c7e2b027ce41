#include "app/paced_log.h"

namespace ravelbox::app {

namespace {
constexpr std::chrono::milliseconds kRepaintInterval{16};
}

void PacedLog::runStarted() {
    done_ = total_ = 0;
    repaintedOnce_ = false;
    pending_.clear();
    showRunStarted();
    clearText();
    showProgress(0);
}

void PacedLog::progress(std::uint64_t done, std::uint64_t total) {
    done_ = done;
    total_ = total;
    repaintIfDue();
}

void PacedLog::runFinished(RunEnd) {
    showPending();
    showRunFinished();
}

void PacedLog::repaintIfDue() {
    if (repaintedOnce_ && std::chrono::steady_clock::now() - lastRepaint_ < kRepaintInterval) return;
    showPending();
    letEventsRun();
    lastRepaint_ = std::chrono::steady_clock::now();
    repaintedOnce_ = true;
}

void PacedLog::showPending() {
    if (!pending_.empty()) {
        std::string text;
        text.swap(pending_);
        showText(text);
    }
    showProgress(total_ ? static_cast<int>(done_ * kProgressSteps / total_) : 0);
}

}  // namespace ravelbox::app
