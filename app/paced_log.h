#pragma once
// The progress window as the compile sees it, at a pace: the text the compile
// writes waits here until the next repaint, which comes about 10 times a
// second, often enough to look live, rarely enough that tens of thousands of
// small files are not slowed down by painting and laying out text. Between
// repaints a step costs an append to a string and a count. A face's progress window
// derives from it and gives only the drawing: show text, show progress, let
// events run, and its buttons at the start and end of a run.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "packing/compiler.h"

namespace ravelbox::app {

// How far a run has come, as the progress window's numbers tell it.
struct RunNumbers {
    RunKind kind = RunKind::Compile;
    std::uint64_t bytesDone = 0, bytesTotal = 0;
    std::size_t filesDone = 0, fileCount = 0;
    bool finished = false;
    std::chrono::steady_clock::duration elapsed{};
};

// The line above the progress bar: "Compiling: 1,234 of 5,678 bytes (21%),
// file 3 of 10, about 2 min 5 s left" ("Extracting files: ..." for an
// extract); the time left only once it can be told (a second in, and a few
// percent done), and none once the run is over.
std::string progressText(const RunNumbers& numbers);

class PacedLog : public CompileLog {
public:
    // The progress bar's range: 0 to kProgressSteps.
    static constexpr int kProgressSteps = 1000;
    // The least time between two repaints.
    static constexpr std::chrono::milliseconds kRepaintInterval{100};

    void runStarted(RunKind) final;
    void append(const std::string& text) final { pending_ += text; }
    void stepLogged() final { repaintIfDue(); }
    void filesDone(std::size_t done, std::size_t count) final;
    void progress(std::uint64_t done, std::uint64_t total) final;
    void runFinished(RunEnd end) final;

protected:
    // A run begins: the window is shown, empty, with Cancel on and OK off.
    virtual void showRunStarted() = 0;
    // The run is over: OK on (and focused), Cancel off.
    virtual void showRunFinished() = 0;
    // Empties the log control.
    virtual void clearText() = 0;
    // Adds text (bytes, lines broken by CR LF) at the end of the log control
    // and keeps the end in view, so that the outcome is always visible.
    virtual void showText(const std::string& text) = 0;
    // The progress bar at steps of kProgressSteps.
    virtual void showProgress(int steps) = 0;
    // The line of numbers above the bar (progressText()).
    virtual void showNumbers(const std::string& text) = 0;
    // Lets the windows repaint and take clicks (Cancel) while the compile runs
    // on the window thread.
    virtual void letEventsRun() = 0;

private:
    void repaintIfDue();
    void showPending();

    void updateNumbers();

    std::string pending_;
    RunNumbers numbers_;
    std::chrono::steady_clock::time_point started_, lastRepaint_, lastNumbers_;
    // The clock is read only every few steps or MiB (see repaintIfDue).
    int stepsUnlooked_ = 0;
    std::uint64_t doneWhenLooked_ = 0;
    bool repaintedOnce_ = false;
};

}  // namespace ravelbox::app
