#pragma once
// What the progress window shows of a running compile, at a pace: the text
// the compile writes waits here until the next repaint, which comes about
// 60 times a second, often enough to look live, rarely enough that tens of
// thousands of small files are not slowed down by painting. Each face's
// progress window puts the text into its own control.

#include <chrono>
#include <cstdint>
#include <string>

namespace ravelbox::app {

class PacedLog {
public:
    // The progress bar's range: 0 to kProgressSteps.
    static constexpr int kProgressSteps = 1000;

    // A run begins: no progress yet, and the first repaint comes at once.
    void begin();
    // The whole log is text (the shown one is cleared), or text is added to it.
    void set(const std::string& text) { pending_ = text; }
    void append(const std::string& text) { pending_ += text; }
    void progress(std::uint64_t done, std::uint64_t total);

    // Whether a repaint is due; after one, repainted() starts the wait for the next.
    bool repaintDue() const;
    void repainted();
    // The text not yet shown, which from now on counts as shown.
    std::string takePending();
    // How far the run is, 0 to kProgressSteps.
    int progressSteps() const;

private:
    std::string pending_;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    std::chrono::steady_clock::time_point lastRepaint_;
    bool repaintedOnce_ = false;
};

}  // namespace ravelbox::app
