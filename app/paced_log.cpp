#include "app/paced_log.h"

#include <algorithm>
#include <cmath>

#include "packing/check_words.h"

namespace ravelbox::app {

namespace {

// Reading the clock costs more than the rest of a step (under Wine, a call
// into the system's side), so it is read every this many steps, or when a
// copy has moved on by this many bytes, which a large file does in few steps.
constexpr int kStepsPerLook = 16;
constexpr std::uint64_t kBytesPerLook = 1u << 20;
// The numbers change a few times a second: often enough to look live, rarely
// enough to be read.
constexpr std::chrono::milliseconds kNumbersInterval{250};
// The time left is told once the run has gone on this long and this far.
constexpr std::chrono::seconds kTimeLeftAfter{1};
constexpr std::uint64_t kTimeLeftPercent = 3;

// "45 s", "2 min 5 s", "1 h 20 min".
std::string duration(std::uint64_t seconds) {
    if (seconds < 60) return std::to_string(seconds) + " s";
    if (seconds < 3600) return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
    return std::to_string(seconds / 3600) + " h " + std::to_string(seconds % 3600 / 60) + " min";
}

}  // namespace

std::string progressText(const RunNumbers& n) {
    std::string text = n.kind == RunKind::Compile ? "Compiling" : "Extracting files";
    if (n.bytesTotal == 0 && n.fileCount == 0) return text + "...";
    const std::uint64_t percent = n.bytesTotal ? n.bytesDone * 100 / n.bytesTotal : 0;
    text += ": " + grouped(n.bytesDone) + " of " + counted(n.bytesTotal, "byte", "bytes") + " (" +
            std::to_string(percent) + "%)";
    if (n.fileCount > 0) {
        // While it runs, the file being worked on.
        const std::size_t file = n.finished ? n.filesDone : std::min(n.filesDone + 1, n.fileCount);
        text += ", file " + grouped(file) + " of " + grouped(n.fileCount);
    }
    if (!n.finished && n.elapsed >= kTimeLeftAfter && percent >= kTimeLeftPercent && n.bytesDone < n.bytesTotal) {
        const double seconds = std::chrono::duration<double>(n.elapsed).count();
        const double left =
            seconds * static_cast<double>(n.bytesTotal - n.bytesDone) / static_cast<double>(n.bytesDone);
        // Never "about 0 s": the run is not over yet.
        text +=
            ", about " + duration(std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(left)))) + " left";
    }
    return text;
}

void PacedLog::runStarted(RunKind kind) {
    numbers_ = RunNumbers{.kind = kind};
    started_ = lastNumbers_ = std::chrono::steady_clock::now();
    stepsUnlooked_ = 0;
    doneWhenLooked_ = 0;
    repaintedOnce_ = false;
    pending_.clear();
    showRunStarted();
    clearText();
    showProgress(0);
    showNumbers(progressText(numbers_));
}

void PacedLog::filesDone(std::size_t done, std::size_t count) {
    numbers_.filesDone = done;
    numbers_.fileCount = count;
    repaintIfDue();
}

void PacedLog::progress(std::uint64_t done, std::uint64_t total) {
    numbers_.bytesDone = done;
    numbers_.bytesTotal = total;
    repaintIfDue();
}

void PacedLog::runFinished(RunEnd) {
    numbers_.finished = true;
    showPending();
    updateNumbers();
    showRunFinished();
}

void PacedLog::repaintIfDue() {
    if (repaintedOnce_ && ++stepsUnlooked_ < kStepsPerLook && numbers_.bytesDone - doneWhenLooked_ < kBytesPerLook)
        return;
    stepsUnlooked_ = 0;
    doneWhenLooked_ = numbers_.bytesDone;
    const auto now = std::chrono::steady_clock::now();
    if (repaintedOnce_ && now - lastRepaint_ < kRepaintInterval) return;
    showPending();
    if (now - lastNumbers_ >= kNumbersInterval) updateNumbers();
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
    const RunNumbers& n = numbers_;
    showProgress(n.bytesTotal ? static_cast<int>(n.bytesDone * kProgressSteps / n.bytesTotal) : 0);
}

void PacedLog::updateNumbers() {
    lastNumbers_ = std::chrono::steady_clock::now();
    numbers_.elapsed = lastNumbers_ - started_;
    showNumbers(progressText(numbers_));
}

}  // namespace ravelbox::app
