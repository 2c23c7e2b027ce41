#include "paced_log.h"

namespace ravelbox::app {

namespace {
constexpr std::chrono::milliseconds kRepaintInterval{16};
}

void PacedLog::begin() {
    done_ = total_ = 0;
    repaintedOnce_ = false;
}

void PacedLog::progress(std::uint64_t done, std::uint64_t total) {
    done_ = done;
    total_ = total;
}

bool PacedLog::repaintDue() const {
    return !repaintedOnce_ || std::chrono::steady_clock::now() - lastRepaint_ >= kRepaintInterval;
}

void PacedLog::repainted() {
    lastRepaint_ = std::chrono::steady_clock::now();
    repaintedOnce_ = true;
}

std::string PacedLog::takePending() {
    std::string text;
    text.swap(pending_);
    return text;
}

int PacedLog::progressSteps() const { return total_ ? static_cast<int>(done_ * kProgressSteps / total_) : 0; }

}  // namespace ravelbox::app
