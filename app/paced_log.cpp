#include "app/paced_log.h"

namespace ravelbox::app {

namespace {
// Reading the clock costs more than the rest of a step (under Wine, a call
// into the system's side), so it is read every this many steps, or when a
// copy has moved on by this many bytes, which a large file does in few steps.
constexpr int kStepsPerLook = 16;
constexpr std::uint64_t kBytesPerLook = 1u << 20;
}  // namespace

void PacedLog::begin() {
    done_ = total_ = doneWhenLooked_ = 0;
    stepsUnlooked_ = 0;
    repaintedOnce_ = false;
    showRunStarted();
    showProgress(0);
}

void PacedLog::set(const std::string& text) {
    pending_ = text;
    clearText();
}

void PacedLog::progress(std::uint64_t done, std::uint64_t total) {
    done_ = done;
    total_ = total;
    repaintIfDue();
}

void PacedLog::finish() {
    showPending();
    showRunFinished();
}

void PacedLog::repaintIfDue() {
    if (repaintedOnce_ && ++stepsUnlooked_ < kStepsPerLook && done_ - doneWhenLooked_ < kBytesPerLook) return;
    stepsUnlooked_ = 0;
    doneWhenLooked_ = done_;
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
