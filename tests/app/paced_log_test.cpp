// The pace at which a compile's log reaches a face: every byte in order, few
// repaints however many steps, and a large copy's progress still shown.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/paced_log.h"

namespace ravelbox::app {
namespace {

using Clock = std::chrono::steady_clock;

// A face that records what it was asked to show.
struct RecordingLog : PacedLog {
    std::string text;
    std::vector<int> bar;  // each showProgress
    int repaints = 0;      // letEventsRun calls
    bool finished = false;

    void showRunStarted() override { finished = false; }
    void showRunFinished() override { finished = true; }
    void clearText() override { text.clear(); }
    void showText(const std::string& shown) override { text += shown; }
    void showProgress(int steps) override { bar.push_back(steps); }
    void showNumbers(const std::string&) override {}
    void letEventsRun() override { ++repaints; }
};

// A compile's steps for count small files, as the run makes them.
std::string compileSmallFiles(CompileLog& log, int count) {
    std::string all = "banner\r\n";
    log.runStarted(RunKind::Compile);
    log.append(all);
    log.stepLogged();
    for (int i = 0; i < count; ++i) {
        const std::string line = "\r\nCompiling resource file \"" + std::to_string(i) + "\"... ";
        log.append(line);
        log.stepLogged();
        log.progress(static_cast<std::uint64_t>(i + 1) * 1000, static_cast<std::uint64_t>(count) * 1000);
        log.append("done.");
        log.stepLogged();
        all += line + "done.";
    }
    log.append("\r\n\r\nCompilation succeeded.");
    log.runFinished(RunEnd::Succeeded);
    return all + "\r\n\r\nCompilation succeeded.";
}

TEST(PacedLog, ManyQuickStepsRepaintAtTheIntervalAndTheRunEndsWithEveryByteInOrder) {
    RecordingLog log;
    const auto start = Clock::now();
    const std::string all = compileSmallFiles(log, 20000);
    const auto took = Clock::now() - start;
    EXPECT_EQ(log.text, all);
    EXPECT_TRUE(log.finished);
    EXPECT_EQ(log.bar.back(), PacedLog::kProgressSteps);
    // The first step repaints at once; after it, one repaint per interval at most.
    EXPECT_GE(log.repaints, 1);
    EXPECT_LE(log.repaints, 1 + took / PacedLog::kRepaintInterval);
}

TEST(PacedLog, ALargeCopyRepaintsAtEveryStepOnceTheIntervalHasPassed) {
    // A large file's copy reports every few MiB: few steps, each of which
    // must be able to repaint, or the window would freeze during the copy.
    RecordingLog log;
    log.runStarted(RunKind::Compile);
    log.append("banner");
    log.stepLogged();
    const int before = log.repaints;
    constexpr std::uint64_t kStep = 8u << 20, kTotal = 4 * kStep;
    for (std::uint64_t done = kStep; done <= kTotal; done += kStep) {
        std::this_thread::sleep_for(PacedLog::kRepaintInterval + std::chrono::milliseconds(10));
        log.progress(done, kTotal);
    }
    EXPECT_EQ(log.repaints - before, 4);
    EXPECT_EQ(log.bar.back(), PacedLog::kProgressSteps);
}

TEST(PacedLog, ANewRunStartsFromItsOwnTextAndRepaintsAtItsFirstStep) {
    RecordingLog log;
    compileSmallFiles(log, 100);
    const int before = log.repaints;
    log.runStarted(RunKind::Compile);
    log.append("second");
    log.stepLogged();
    EXPECT_EQ(log.repaints, before + 1);
    EXPECT_EQ(log.text, "second");
    EXPECT_EQ(log.bar.back(), 0);
}

}  // namespace
}  // namespace ravelbox::app
