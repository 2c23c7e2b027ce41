/*
 * Tests for compile. They cover the packed bytes, the script block and the log text of a full run.
 * They check refusals that come before anything is created, and failures and cancels that leave
 * the previous resource and script as they were. They check how the next compile handles what a
 * compile killed mid-rename leaves behind, and, on Linux, the CLI's peak memory when it is run as
 * a child process. Each test gets a temporary folder with an "out" subfolder for the destination,
 * a Project, and a RecordingLog. Parameterized suites set up the project through a lambda that
 * takes the fixture.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#ifdef __linux__
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// POSIX headers need not declare environ, so it is declared here to hand this process's
// environment to posix_spawn.
extern char** environ;
#endif

#include "packing/compiler.h"
#include "packing/script_block.h"
#include "packing/check_words.h"
#include "packing/verify.h"
#include "platform/files.h"
#include "platform/staging.h"
#include "temp_dir.h"

using namespace ravelbox;
using ravelbox::test::slurp;
using ravelbox::test::TempDir;

namespace {

// Keeps the log text and the order of the calls that matter to a window.
struct RecordingLog : CompileLog {
    // Cleared at each runStarted, so it holds only the latest run's text.
    std::string text;
    // Unlike text, never cleared by a run, so it keeps the calls of every run this log has seen.
    std::vector<std::string> calls;
    void runStarted(RunKind) override {
        calls.push_back("begin");
        text.clear();
    }
    void append(const std::string& t) override { text += t; }
    void runFinished(RunEnd) override { calls.push_back("finish"); }
    void refused(const std::string& reason) override { calls.push_back("refused: " + reason); }
    // The user's Cancel, pressed once the log reads so far.
    std::function<bool(const std::string&)> cancelWhen = [](const std::string&) { return false; };
    // Passes the text so far to cancelWhen, so a case can press Cancel at an exact point in the
    // log.
    bool cancelRequested() override { return cancelWhen(text); }
};

class CompileTest : public ::testing::Test {
public:
    TempDir dir;
    Project p;
    RecordingLog log;
    // The destination sits in out/ and the script in the folder above it, so their hidden names
    // land in different folders.
    std::string dest = dir.path("out/res.dsr");
    std::string script = dir.path("prog.dsc");

    // Only out/ is made, so a destination in any other missing folder cannot be created.
    void SetUp() override { std::filesystem::create_directories(dir.path("out")); }
    // The text a step logs as it starts: CRLF, the action, the quoted path and "... ". "done."
    // follows when the step succeeds.
    std::string step(const std::string& what, const std::string& path) const {
        return "\r\n" + what + " \"" + path + "\"... ";
    }
};

TEST_F(CompileTest, PacksEndToEndNamesEachFileAndFillsTheScript) {
    const std::string a = dir.write("Logo.BMP", "abc"), b = dir.write("sub/logo.bmp", ""),
                      c = dir.write("x/logo.bmp", "defg");
    // a is listed twice, so it is packed twice and each listing gets a variable of its own.
    p.addFiles({a, b, c, a});
    p.setDestination(dest);
    p.setScript(script);
    EXPECT_EQ(compile(p, log), RunEnd::Succeeded);

    // The sizes are 3, 0, 4 and 3, giving "abc" + "" + "defg" + "abc" and offsets 0, 3, 3 and 7.
    EXPECT_EQ(slurp(dest), "abcdefgabc");
    // The dot becomes an underscore, and names that match another regardless of letter case get
    // the next number. The fourth entry is the same file as the first, yet it still becomes
    // Logo_BMP3.
    EXPECT_EQ(slurp(script), joinLines({rscfileLine("res.dsr"), blockHeader("res.dsr"), "  %%Logo_BMP = %%rscfile|0",
                                        "  %%logo_bmp1 = %%rscfile|3", "  %%logo_bmp2 = %%rscfile|3",
                                        "  %%Logo_BMP3 = %%rscfile|7", kBlockEnd, ""}));
    EXPECT_EQ(log.text, "Ravelbox V1.3\r\n" + step("Creating", dest) + "done." + step("Compiling resource file", a) +
                            "done." + step("Compiling resource file", b) + "done." +
                            step("Compiling resource file", c) + "done." + step("Compiling resource file", a) +
                            "done." + step("Updating script file", script) + "done.\r\n\r\nCompilation succeeded.");
    // A successful run makes no refused call.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"begin", "finish"}));
    EXPECT_TRUE(p.modified()) << "a compile neither saves nor clears the flag";
}

// What a compile killed while putting its resource and script in place leaves
// beside them, by the moment of the kill: the next compile, and verify before
// it, tell the mixed pair apart from the others, and the compile removes it all.
// The same names not recorded by a compile (the user's own files of those
// names) are neither taken for an interrupted compile nor removed.
enum class KilledAt { BeforeTheRenames, BetweenTheRenames, AfterTheRenames };
struct KilledCase {
    const char* name;
    KilledAt moment;
    bool recorded;  // by the killed compile, as it names each file
};

class KilledWhilePuttingInPlace : public CompileTest, public ::testing::WithParamInterface<KilledCase> {};

TEST_P(KilledWhilePuttingInPlace, OnlyAMixedPairIsReportedAndTheNextCompileRemovesTheLeftovers) {
    const std::string a = dir.write("a", "abc");
    p.addFiles({a});
    p.setDestination(dest);
    p.setScript(script);
    ASSERT_EQ(compile(p, log), RunEnd::Succeeded);
    const std::string oldScript = slurp(script);

    // The hidden names beside the two files, as the killed compile left them.
    const std::string kept = dir.path("out/.res.dsr.ravelbox-old"), resourceLanding = dir.path("out/.res.dsr.ravelbox"),
                      scriptLanding = dir.path(".prog.dsc.ravelbox");
    // Records a hidden name only in the recorded cases, with the identity of the file just made.
    // Otherwise the file looks like the user's own file of that name.
    const auto named = [&](const std::string& target, staging::Hidden what, const std::string& name) {
        if (GetParam().recorded) staging::record(target, what, name, *staging::identityOf(name));
    };
    const KilledAt moment = GetParam().moment;
    // The hard link keeps the old resource's bytes under the kept name after dest is replaced.
    std::filesystem::create_hard_link(dest, kept);
    named(dest, staging::Hidden::Kept, kept);
    dir.write(".prog.dsc.ravelbox", oldScript);  // the same block: the files did not change
    named(script, staging::Hidden::Staged, scriptLanding);
    // Before the renames, the new resource still waits under its landing name. Otherwise it has
    // already taken dest's place through a rename.
    if (moment == KilledAt::BeforeTheRenames) {
        dir.write("out/.res.dsr.ravelbox", "the new resource");
        named(dest, staging::Hidden::Staged, resourceLanding);
    } else {
        dir.write("out/new", "the new resource");
        std::filesystem::rename(dir.path("out/new"), dest);
    }
    // After both renames, the staged script has replaced the script as well.
    if (moment == KilledAt::AfterTheRenames) std::filesystem::rename(scriptLanding, script);

    // Only between the renames do a new resource and the old script stand together, and only a
    // recorded set shows that.
    const bool mixed = moment == KilledAt::BetweenTheRenames && GetParam().recorded;
    EXPECT_EQ(interruptedBetweenRenames(dest, script), mixed);
    const VerifyRequest request = verifyRequest(p);
    const auto lines = differenceLines(request, verify(request));
    EXPECT_EQ(!lines.empty() && lines.front() == dest + ": " + kInterruptedCompile, mixed)
        << ::testing::PrintToString(lines);

    // The leftovers are read before the second compile, so the unrecorded ones can be compared
    // afterwards.
    std::map<std::string, std::string> left;
    for (const auto& leftover : {kept, resourceLanding, scriptLanding})
        if (std::filesystem::exists(leftover)) left[leftover] = slurp(leftover);
    log.text.clear();
    ASSERT_EQ(compile(p, log), RunEnd::Succeeded);
    EXPECT_EQ(log.text.find(kInterruptedCompile) != std::string::npos, mixed) << log.text;
    for (const auto& leftover : {kept, resourceLanding, scriptLanding}) {
        // Recorded leftovers must be gone, and names that were absent must not appear. Unrecorded
        // files that were present must keep their bytes.
        if (GetParam().recorded || !left.contains(leftover)) {
            EXPECT_FALSE(std::filesystem::exists(leftover)) << leftover;
        } else {
            EXPECT_EQ(slurp(leftover), left[leftover]) << "a file not staged by a compile removed or changed";
        }
    }
    // The recompile packs a's "abc" again, and the block it writes equals the first compile's.
    EXPECT_EQ(slurp(dest), "abc");
    EXPECT_EQ(slurp(script), oldScript);
    EXPECT_TRUE(verify(request).upToDate());
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledWhilePuttingInPlace,
                         ::testing::Values(KilledCase{"BeforeTheRenames", KilledAt::BeforeTheRenames, true},
                                           KilledCase{"BetweenTheRenames", KilledAt::BetweenTheRenames, true},
                                           KilledCase{"AfterTheRenames", KilledAt::AfterTheRenames, true},
                                           KilledCase{"NotStagedBeforeTheRenames", KilledAt::BeforeTheRenames, false},
                                           KilledCase{"NotStagedBetweenTheRenames", KilledAt::BetweenTheRenames,
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompileTest, MappingWithoutScriptOrScriptWithoutMappingTouchesNoScript) {
    p.addFiles({dir.write("a", "1")});
    p.setDestination(dest);
    p.setMapping(true);
    EXPECT_EQ(compile(p, log), RunEnd::Succeeded);
    EXPECT_EQ(log.text.find("Updating"), std::string::npos);

    const std::string kept = dir.write("kept.dsc", "mine\n");
    p.setScript(kept);
    p.setMapping(false);
    EXPECT_EQ(compile(p, log), RunEnd::Succeeded);
    EXPECT_EQ(slurp(kept), "mine\n");
    // Its block not refilled, a listed script is packed as any file.
    p.addFiles({kept});
    EXPECT_EQ(compile(p, log), RunEnd::Succeeded);
    EXPECT_EQ(slurp(dest), "1mine\n");
}

struct RefusalCase {
    const char* name;
    const char* reason;
    std::function<void(CompileTest&)> arrange;
};
// Lets gtest print a case by its name rather than its bytes, which include a std::function.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CompileRefusal : public CompileTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CompileRefusal, RefusesBeforeCreatingAnything) {
    const std::string old = "previous resource";
    GetParam().arrange(*this);
    // Some arrangements write a previous resource. A refused run must leave it byte for byte, or
    // leave dest absent.
    const bool existed = std::filesystem::exists(dest);
    if (existed) {
        ASSERT_EQ(slurp(dest), old);
    }
    EXPECT_EQ(compile(p, log), RunEnd::Refused);
    // The banner is followed directly by the fatal line, with no step lines in between.
    EXPECT_EQ(log.text, std::string("Ravelbox V1.3\r\n\r\n\r\nFatal error: ") + GetParam().reason);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"begin", "refused: " + std::string(GetParam().reason), "finish"}));
    if (existed) {
        EXPECT_EQ(slurp(dest), old);
    } else {
        EXPECT_FALSE(std::filesystem::exists(dest));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompileRefusal,
    ::testing::Values(RefusalCase{"NoDestination", kNoDestination,
                                  [](CompileTest& t) { t.p.addFiles({t.dir.write("a", "1")}); }},
                      RefusalCase{"NoFiles", kNoDestination, [](CompileTest& t) { t.p.setDestination(t.dest); }},
                      RefusalCase{"DestinationListedByAnotherName", kDestinationListed,
                                  [](CompileTest& t) {
                                      t.dir.write("out/res.dsr", "previous resource");
                                      // The hard link makes "alias" the same file as the
                                      // destination under another name.
                                      std::filesystem::create_hard_link(t.dest, t.dir.path("alias"));
                                      t.p.addFiles({t.dir.write("a", "1"), t.dir.path("alias")});
                                      t.p.setDestination(t.dest);
                                  }},
                      RefusalCase{"ScriptIsDestination", kScriptIsDestination,
                                  [](CompileTest& t) {
                                      t.p.addFiles({t.dir.write("a", "1")});
                                      t.p.setDestination(t.dest);
                                      // The path's ".." resolves to the destination itself. It is
                                      // refused even with mapping off.
                                      t.p.setScript(t.dir.path("out/../out/res.dsr"));
                                      t.p.setMapping(false);
                                  }},
                      RefusalCase{"ScriptListedByAnotherName", kScriptListed,
                                  [](CompileTest& t) {
                                      const std::string script = t.dir.write("game.dsc", "title x\r\n");
                                      // As with the destination, a second name for the script's
                                      // file is refused when listed.
                                      std::filesystem::create_hard_link(script, t.dir.path("alias.dsc"));
                                      t.p.addFiles({t.dir.write("a", "1"), t.dir.path("alias.dsc")});
                                      t.p.setDestination(t.dest);
                                      t.p.setScript(script);
                                  }},
                      RefusalCase{"TooLarge", kTooLarge,
                                  [](CompileTest& t) {
                                      const std::string big = t.dir.write("big", "");
                                      // Together with the one-byte file, the total is one byte
                                      // past kMaxResourceSize.
                                      std::filesystem::resize_file(big, kMaxResourceSize);  // sparse
                                      t.p.addFiles({big, t.dir.write("one", "z")});
                                      t.p.setDestination(t.dest);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
// Windows names one file however its letters are cased, and drops trailing
// dots, also for a destination still to be created.
INSTANTIATE_TEST_SUITE_P(
    WindowsSpellings, CompileRefusal,
    ::testing::Values(RefusalCase{"DestinationListedInOtherLetterCase", kDestinationListed,
                                  [](CompileTest& t) {
                                      // Upper case plus a trailing dot still names the destination
                                      // on Windows, even though it does not exist yet.
                                      t.p.addFiles({t.dir.write("a", "1"), t.dir.path("OUT\\RES.DSR.")});
                                      t.p.setDestination(t.dest);
                                  }},
                      RefusalCase{"ScriptIsDestinationInOtherLetterCase", kScriptIsDestination,
                                  [](CompileTest& t) {
                                      t.p.addFiles({t.dir.write("a", "1")});
                                      t.p.setDestination(t.dest);
                                      t.p.setScript(t.dir.path("Out\\Res.Dsr"));
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// A failure leaves the last good resource and script as they were, or absent.
TEST_F(CompileTest, AMissingFileStopsTheRunAndTheLogSaysWhy) {
    const std::string missing = dir.path("missing.bin");
    const std::string keep = dir.write("prog.dsc", "untouched");
    p.addFiles({missing, dir.write("a", "1")});
    p.setDestination(dest);
    p.setScript(keep);
    // The run is tried once with no previous resource and once with one in place.
    for (const bool previous : {false, true}) {
        if (previous) dir.write("out/res.dsr", "previous resource");
        // Resetting the log means the text and calls checked below come only from this run.
        log = {};
        try {
            compile(p, log);
            // Reached only if compile returns instead of throwing.
            FAIL();
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing);
        }
        // Nothing else in the folder: no temporary, and no destination where there was none.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("out")), {}), previous ? 1 : 0);
        if (previous) {
            EXPECT_EQ(slurp(dest), "previous resource");
        }
        EXPECT_EQ(slurp(keep), "untouched");
        // Refused before anything was created or copied.
        EXPECT_EQ(log.text, "Ravelbox V1.3\r\n\r\n\r\nFatal error: Cannot open file " + missing);
        // A file error is logged like a refusal but makes no refused call.
        EXPECT_EQ(log.calls, (std::vector<std::string>{"begin", "finish"}));
    }
}

TEST_F(CompileTest, AScriptFailureLeavesTheResourceAndTheScriptAlone) {
    // The block header is there, but no end line follows it.
    const std::string broken = "  rem *** Generated by Ravelbox - do not modify *** [res.dsr]\r\nno end\r\n";
    dir.write("prog.dsc", broken);
    dir.write("out/res.dsr", "previous resource");
    p.addFiles({dir.write("a", "12")});
    p.setDestination(dest);
    p.setScript(script);
    EXPECT_THROW(compile(p, log), std::runtime_error);
    EXPECT_EQ(slurp(dest), "previous resource");
    EXPECT_EQ(slurp(script), broken);
    // Only res.dsr remains in out, so no staged resource was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("out")), {}), 1);
    EXPECT_EQ(log.text, "Ravelbox V1.3\r\n\r\n\r\nFatal error: Cannot update script file " + script +
                            ": the generated block for res.dsr has no end line");
}

TEST_F(CompileTest, AnUncreatableDestinationFailsBeforeItsStep) {
    p.addFiles({dir.write("a", "1")});
    p.setDestination(dir.path("no-folder/res.dsr"));
    EXPECT_THROW(compile(p, log), FileError);
    // The failure comes before the "Creating" step is logged, so the fatal line follows the banner
    // directly.
    EXPECT_EQ(log.text, "Ravelbox V1.3\r\n\r\n\r\nFatal error: Cannot create file " + dir.path("no-folder/res.dsr"));
}

struct CancelCase {
    const char* name;
    std::function<bool(const std::string& log, const CompileTest&)> when;  // asked for Cancel by now
    std::function<std::string(const CompileTest&)> logTail;                // the log before the fatal line
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class CompileCancel : public CompileTest, public ::testing::WithParamInterface<CancelCase> {
public:
    // b is 3 << 20 = 3,145,728 bytes, so its copy is a step of its own that a cancel can interrupt
    // before "done.".
    std::string a = dir.write("a", "1"), b = dir.write("b", std::string(3u << 20, 'b'));
};

TEST_P(CompileCancel, StopsThereLeavingTheLastResourceAndScript) {
    dir.write("prog.dsc", "mine\r\n");
    dir.write("out/res.dsr", "previous resource");
    p.addFiles({a, b});
    p.setDestination(dest);
    p.setScript(script);
    // Each case decides from the log text so far whether Cancel has been pressed.
    log.cancelWhen = [this](const std::string& text) { return GetParam().when(text, *this); };
    EXPECT_EQ(compile(p, log), RunEnd::Cancelled);
    EXPECT_EQ(log.text, GetParam().logTail(*this) + "\r\n\r\nCompilation cancelled.");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"begin", "finish"}));
    EXPECT_EQ(slurp(script), "mine\r\n");
    EXPECT_EQ(slurp(dest), "previous resource");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("out")), {}), 1) << "nothing left behind";
}

// True when text ends with tail. A tail longer than text never matches.
const auto ends = [](const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
};

INSTANTIATE_TEST_SUITE_P(
    Cases, CompileCancel,
    ::testing::Values(CancelCase{"BeforeTheFirstFile", [](const std::string&, const CompileTest&) { return true; },
                                 [](const CompileTest& t) {
                                     // Cancel is pressed at the first check, after the
                                     // destination's step but before any file.
                                     return "Ravelbox V1.3\r\n" + t.step("Creating", t.dest) + "done.";
                                 }},
                      CancelCase{"DuringACopy",
                                 [](const std::string& text, const CompileTest& t) {
                                     // Cancel is pressed once b's step has started, so b's "done."
                                     // never appears.
                                     return ends(text, t.step("Compiling resource file", t.dir.path("b")));
                                 },
                                 [](const CompileTest& t) {
                                     return "Ravelbox V1.3\r\n" + t.step("Creating", t.dest) + "done." +
                                            t.step("Compiling resource file", t.dir.path("a")) + "done." +
                                            t.step("Compiling resource file", t.dir.path("b"));
                                 }},
                      CancelCase{"BeforeTheScript",
                                 [](const std::string& text, const CompileTest& t) {
                                     // Cancel is pressed after every file is packed but before the
                                     // script step.
                                     return ends(text, t.step("Compiling resource file", t.dir.path("b")) + "done.");
                                 },
                                 [](const CompileTest& t) {
                                     return "Ravelbox V1.3\r\n" + t.step("Creating", t.dest) + "done." +
                                            t.step("Compiling resource file", t.dir.path("a")) + "done." +
                                            t.step("Compiling resource file", t.dir.path("b")) + "done.";
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef __linux__
// ravelbox-cli run with arguments, its output thrown away: its exit status and
// the most memory it held at once, in KiB. A child starts as a copy of this
// process, whose own peak it would report: that peak is set back to what this
// process holds now first.
struct ChildRun {
    // Stays -1 when the spawn fails or the child does not exit normally.
    int status = -1;
    // Read from ru_maxrss, which Linux reports in KiB.
    long peakKiB = 0;
};
ChildRun runCli(const std::vector<std::string>& arguments) {
    // posix_spawn takes non-const char pointers. The strings live in arguments until the spawn
    // returns.
    std::vector<char*> argv{const_cast<char*>(RAVELBOX_CLI)};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to /dev/null so the child's text does not mix with the test's.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::ofstream("/proc/self/clear_refs") << "5";
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, RAVELBOX_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ChildRun run;
    // A failed spawn leaves status at -1, which fails the callers' status checks.
    if (failed) return run;
    struct rusage usage {};
    int status = 0;
    ::wait4(pid, &status, 0, &usage);  // this child's own peak, whatever others ran before
    // A child killed by a signal counts as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKiB = usage.ru_maxrss;
    return run;
}

// Whether the file at path holds, from offset on, count bytes of c and then tail.
bool holdsRun(const std::string& path, std::uint64_t offset, std::uint64_t count, char c, const std::string& tail) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    // The file is read 1 MiB at a time, so checking a 200 MiB run holds no more than that.
    std::string block(1u << 20, '\0');
    while (count > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, block.size()));
        if (!in.read(block.data(), static_cast<std::streamsize>(want))) return false;
        // Only the first want bytes count. Beyond them the buffer may hold bytes from an earlier
        // read.
        if (block.find_first_not_of(c, 0) < want) return false;
        count -= want;
    }
    // Reading one byte more than the tail means a gcount equal to tail's size proves the file ends
    // just after it.
    std::string rest(tail.size() + 1, '\0');
    in.read(rest.data(), static_cast<std::streamsize>(rest.size()));
    return in.gcount() == static_cast<std::streamsize>(tail.size()) && rest.substr(0, tail.size()) == tail;
}

// A script of one 200 MiB line: the compile keeps it byte for byte below its
// new block, and the compile, verify and extract each hold a few MiB at most,
// never the line. The limit leaves room for the sanitizers' own memory, which
// is most of a sanitized run's peak.
TEST_F(CompileTest, AScriptOfOneHugeLineIsKeptInBoundedMemory) {
    // 200 << 20 is 209,715,200 bytes.
    constexpr std::uint64_t kLine = 200u << 20;
    // 100 << 10 KiB is 100 MiB, half the line, so a run that held the line in memory would fail
    // the check.
    constexpr long kPeakKiB = 100 << 10;
    {
        std::ofstream out(script, std::ios::binary);
        const std::string block(1u << 20, 'x');
        // Written in 200 blocks of 1 MiB with no line break.
        for (std::uint64_t written = 0; written < kLine; written += block.size()) out << block;
    }
    const std::string a = dir.write("a", "abc");
    // The project file is written the way the CLI reads it, with CRLF between lines.
    const std::string project = dir.write("p.rsc", dest + "\r\n1\r\n" + script + "\r\n" + a + "\r\n");

    const ChildRun compiled = runCli({"compile", project});
    EXPECT_EQ(compiled.status, 0);
    EXPECT_LT(compiled.peakKiB, kPeakKiB);
    const std::string block =
        joinLines({rscfileLine("res.dsr"), blockHeader("res.dsr"), "  %%a = %%rscfile|0", kBlockEnd, ""});
    // The new block, then the old line unchanged, then the CRLF the compile adds after it.
    EXPECT_EQ(std::filesystem::file_size(script), block.size() + kLine + 2);
    std::string start(block.size(), '\0');
    std::ifstream(script, std::ios::binary).read(start.data(), static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(start, block);
    // The line is checked chunk by chunk rather than slurped, which keeps the test's own memory
    // low.
    EXPECT_TRUE(holdsRun(script, block.size(), kLine, 'x', "\r\n"));

    const ChildRun verified = runCli({"verify", project});
    EXPECT_EQ(verified.status, 0);
    EXPECT_LT(verified.peakKiB, kPeakKiB);
    // Extracting into the "back" folder must bring a's bytes back under its name.
    const ChildRun extracted = runCli({"extract", project, dir.path("back")});
    EXPECT_EQ(extracted.status, 0);
    EXPECT_LT(extracted.peakKiB, kPeakKiB);
    EXPECT_EQ(slurp(dir.path("back/a")), "abc");
}
#endif

}  // namespace
