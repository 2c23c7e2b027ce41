// Listed files that change after the offsets were shown: just before their
// copy starts, or while it runs.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "fault_support.h"
#include "packing/read_ahead.h"
#include "packing/script_block.h"
#include "packing/var_names.h"
#include "platform/files.h"
#include "project/project_file.h"
#include "temp_dir.h"

using namespace ravelbox;
using namespace ravelbox::test;
namespace fs = std::filesystem;

extern char** environ;

namespace {

// A change made once, the first time a hook of the compile's log runs when due() holds.
struct OneChange {
    std::function<bool()> due;
    std::function<void()> change;
    bool done = false;
    std::function<void()> hook() {
        return [this] {
            if (done || !due()) return;
            done = true;
            change();
        };
    }
};

// Compiles with permissions holding even for root: the error's message, "" on
// success. Where permissions cannot be enforced, skipped says why instead.
// Starts strace with argv (its arguments, ending in nullptr), its standard
// output thrown away; returns the system's error number, 0 when it started.
int spawnStrace(const char* const* argv, pid_t& strace) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawn(&strace, "/usr/bin/strace", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed;
}

std::string compileEnforced(Project& project, FaultLog& log, std::string& skipped) {
    PermissionsEnforced enforced;
    skipped = enforced.unavailable();
    return skipped.empty() ? compileError(project, log) : std::string();
}

// A failure with the expected message ("%s" standing for file), also last in the log.
void expectFailure(const std::string& error, std::string expected, const std::string& file, const FaultLog& log) {
    if (const auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, file);
    EXPECT_EQ(error, expected);
    EXPECT_TRUE(log.text.ends_with(kFatalError + expected)) << log.text;
}

// More than one chunk of either way of copying, so a change can land mid-copy.
constexpr std::uint64_t kVictimSize = 9u << 20;

struct ChangeCase {
    const char* name;
    bool duringCopy;          // else just before the copy opens the file
    bool destinationOnTmpfs;  // another file system: plain reads and writes instead of the kernel's copy
    std::function<void(const std::string&)> change;
    std::string error;  // "%s" stands for the changed file; empty when the compile succeeds
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class FileChangesMidRun : public ::testing::TestWithParam<ChangeCase> {
public:
    TempDir dir;
    std::string prog = dir.path("prog");
    std::string disk = dir.path("disk");
    std::string script = prog + "/game.dsc";
    std::string scriptText = joinLines({"  rem mine", "  info ready"});
    std::string victimBytes = std::string(kVictimSize / 2, 'v') + std::string(kVictimSize / 2, 'w');
    std::string first = dir.write("first", "12345"), victim = dir.write("victim", victimBytes),
                last = dir.write("last", "end");
    Project project;
    FaultLog log;

    void SetUp() override {
        fs::create_directories(disk);
        if (GetParam().destinationOnTmpfs)
            if (const std::string why = mountTmpfs(disk, 32u << 20); !why.empty()) GTEST_SKIP() << why;
        dir.write("prog/game.dsc", scriptText);
        dir.write("disk/res.dsr", "previous resource");
        project.addFiles({first, victim, last});
        project.setDestination(disk + "/res.dsr");
        project.setScript(script);
        saveProject(project, prog + "/game.rsc");
    }
    void TearDown() override { unmount(disk); }
};

TEST_P(FileChangesMidRun, FailsWithTheFilesMessageOrPacksWhatWasMeasured) {
    const ChangeCase& c = GetParam();
    const std::string victimStep = "\r\nCompiling resource file \"" + victim + "\"... ";
    OneChange once{[&] { return log.text.ends_with(victimStep); }, [&] { c.change(victim); }};
    (c.duringCopy ? log.onProgress : log.onStep) = once.hook();
    const auto before = snapshot(prog);
    const auto resourceBefore = snapshot(disk);
    std::string skipped;
    const std::string error = compileEnforced(project, log, skipped);
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    ASSERT_TRUE(once.done) << "the change never ran";

    if (c.error.empty()) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(slurp(project.destination()), "12345" + victimBytes + "end") << "exactly the measured bytes";
        EXPECT_EQ(slurp(script), joinLines({rscfileLine("res.dsr"), blockHeader("res.dsr"), mappingLine("first", 0),
                                            mappingLine("victim", 5), mappingLine("last", 5 + kVictimSize), kBlockEnd,
                                            "", "  rem mine", "  info ready"}));
        return;
    }
    expectFailure(error, c.error, victim, log);
    EXPECT_EQ(snapshot(prog), before) << "script and project untouched, no temporary file";
    EXPECT_EQ(snapshot(disk), resourceBefore) << "the previous resource untouched, no temporary file";
}

void shrinkToHalf(const std::string& path) { fs::resize_file(path, kVictimSize / 2); }
void growByAMiB(const std::string& path) { fs::resize_file(path, kVictimSize + (1u << 20)); }

INSTANTIATE_TEST_SUITE_P(
    Cases, FileChangesMidRun,
    ::testing::Values(ChangeCase{"DeletedBeforeItsCopy", false, false, [](const std::string& p) { fs::remove(p); },
                                 "Cannot open file %s"},
                      ChangeCase{"MadeUnreadableBeforeItsCopy", false, false,
                                 [](const std::string& p) { fs::permissions(p, fs::perms::none); },
                                 "Cannot open file %s"},
                      ChangeCase{"ReplacedByAFolderBeforeItsCopy", false, false,
                                 [](const std::string& p) {
                                     fs::remove(p);
                                     fs::create_directory(p);
                                 },
                                 "Cannot open file %s"},
                      ChangeCase{"GrownPastTheLimitBeforeItsCopy", false, false,
                                 [](const std::string& p) { fs::resize_file(p, kMaxResourceSize); }, kTooLarge},
                      ChangeCase{"ShrunkDuringTheKernelsCopy", true, false, shrinkToHalf, "Read error on file %s"},
                      ChangeCase{"ShrunkDuringAReadWriteCopy", true, true, shrinkToHalf, "Read error on file %s"},
                      ChangeCase{"GrownDuringTheKernelsCopy", true, false, growByAMiB, ""},
                      ChangeCase{"GrownDuringAReadWriteCopy", true, true, growByAMiB, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Small files are read ahead of their turn, at the size the refresh measured.
// One that changes in between is copied at its turn as if it had never been
// read ahead: at the size it has then, or failing with the message it would.
struct ReadAheadCase {
    const char* name;
    std::function<void(const std::string&)> change;
    std::string error;  // "%s" stands for the changed file; empty when the compile succeeds
};
void PrintTo(const ReadAheadCase& c, std::ostream* os) { *os << c.name; }

class SmallFileChangedAfterTheRefresh : public ::testing::TestWithParam<ReadAheadCase> {
public:
    static constexpr std::size_t kVictim = 3, kLarge = 20;
    TempDir dir;
    std::string out = dir.path("out");
    std::string script = out + "/game.dsc";
    std::string scriptText = joinLines({"  rem mine"});
    std::vector<std::string> files;
    Project project;
    FaultLog log;

    void SetUp() override {
        // More than the ring holds, in sizes that do not divide it, with empty
        // files and one too large to read ahead among them.
        for (std::size_t i = 0; i < 40; ++i) {
            const std::size_t size = i == kLarge  ? ReadAhead::kSmallFile + 1
                                     : i % 9 == 4 ? 0
                                                  : ReadAhead::kSmallFile / 2 + i * 977;
            std::string bytes;
            while (bytes.size() < size) bytes += "f" + std::to_string(i) + ":" + std::to_string(bytes.size()) + ' ';
            bytes.resize(size);
            files.push_back(dir.write("in/f" + std::to_string(i), bytes));
        }
        dir.write("out/game.dsc", scriptText);
        dir.write("out/res.dsr", "previous resource");
        project.addFiles(files);
        project.setDestination(out + "/res.dsr");
        project.setScript(script);
    }
};

TEST_P(SmallFileChangedAfterTheRefresh, IsCopiedAtItsTurnAsIfNeverReadAhead) {
    const ReadAheadCase& c = GetParam();
    const std::string victim = files[kVictim];
    // The first step after the banner: every file measured, none read yet.
    OneChange once{[&] { return log.text == kBanner; }, [&] { c.change(victim); }};
    log.onStep = once.hook();
    const auto before = snapshot(out);
    std::string skipped;
    const std::string error = compileEnforced(project, log, skipped);
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    ASSERT_TRUE(once.done) << "the change never ran";

    if (c.error.empty()) {
        EXPECT_EQ(error, "");
        std::string resource;
        std::vector<std::string> lines{rscfileLine("res.dsr"), blockHeader("res.dsr")};
        for (std::size_t i = 0; i < files.size(); ++i) {
            lines.push_back(mappingLine("f" + std::to_string(i), static_cast<std::int64_t>(resource.size())));
            resource += slurp(files[i]);
        }
        lines.insert(lines.end(), {kBlockEnd, "", "  rem mine"});
        EXPECT_TRUE(slurp(project.destination()) == resource) << "every file whole, in order";
        EXPECT_EQ(slurp(script), joinLines(lines));
        return;
    }
    expectFailure(error, c.error, victim, log);
    EXPECT_EQ(snapshot(out), before) << "the previous resource and script untouched, no temporary file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmallFileChangedAfterTheRefresh,
    ::testing::Values(
        ReadAheadCase{"Unchanged", [](const std::string&) {}, ""},
        ReadAheadCase{"Deleted", [](const std::string& p) { fs::remove(p); }, "Cannot open file %s"},
        ReadAheadCase{"MadeUnreadable", [](const std::string& p) { fs::permissions(p, fs::perms::none); },
                      "Cannot open file %s"},
        ReadAheadCase{"ReplacedByAFolder",
                      [](const std::string& p) {
                          fs::remove(p);
                          fs::create_directory(p);
                      },
                      "Cannot open file %s"},
        ReadAheadCase{"ShrunkToAThird", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 3); }, ""},
        ReadAheadCase{"GrownByOneByte", [](const std::string& p) { std::ofstream(p, std::ios::app) << '+'; }, ""},
        ReadAheadCase{"GrownPastWhatIsReadAhead",
                      [](const std::string& p) { fs::resize_file(p, 2 * ReadAhead::kSmallFile); }, ""},
        ReadAheadCase{"GrownPastTheLimit", [](const std::string& p) { fs::resize_file(p, kMaxResourceSize); },
                      kTooLarge},
        // The files are read from their folder: the one the path names then.
        ReadAheadCase{"ItsFolderRenamedAndALinkToAnotherInItsPlace",
                      [](const std::string& p) {
                          const fs::path folder = fs::path(p).parent_path();
                          const fs::path other = folder.string() + "-other";
                          fs::copy(folder, other);
                          std::ofstream(other / fs::path(p).filename(), std::ios::app) << "grown in the other";
                          fs::rename(folder, folder.string() + "-old");
                          fs::create_directory_symlink(other, folder);
                      },
                      ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the system refuses io_uring (as a container's filter may), small files
// are read one by one: the resource is the same, and a check of it finds it up
// to date, or finds the one file changed since.
TEST(ReadAheadWithoutIoUring, PacksAndChecksEveryFileAsWithIt) {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
    TempDir dir;
    std::string project = dir.path("r.dsr") + "\r\n\r\n\r\n", expected;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < 300; ++i) {
        const std::string bytes(i * 31 % 500, static_cast<char>('a' + i % 26));
        files.push_back(dir.write("d" + std::to_string(i / 100) + "/f" + std::to_string(i), bytes));
        project += files.back() + "\r\n";
        expected += bytes;
    }
    const std::string projectFile = dir.write("r.rsc", project);
    const std::string trace = dir.path("trace");
    // The exit status of the command run under strace (-1 when it did not
    // exit), with its trace; refused: io_uring_setup fails as a filter fails it.
    const auto traced = [&](const char* command, bool refused, std::string& out) {
        const std::string inject = refused ? "inject=io_uring_setup:error=EPERM" : "trace=io_uring_setup";
        const std::string output = dir.path("output");
        const char* argv[] = {"strace",
                              "-f",
                              "-o",
                              trace.c_str(),
                              "-e",
                              "trace=io_uring_setup",
                              "-e",
                              inject.c_str(),
                              "-E",
                              "ASAN_OPTIONS=detect_leaks=0",
                              "/bin/sh",
                              "-c",
                              "exec \"$0\" \"$1\" \"$2\" > \"$3\"",
                              RAVELBOX_CLI,
                              command,
                              projectFile.c_str(),
                              output.c_str(),
                              nullptr};
        pid_t strace = -1;
        EXPECT_EQ(spawnStrace(argv, strace), 0);
        int status = 0;
        ::waitpid(strace, &status, 0);
        out = slurp(output);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "io_uring refused" : "io_uring as the system allows");
        fs::remove(dir.path("r.dsr"));
        std::string out;
        const int compiled = traced("compile", refused, out);
        const std::string calls = slurp(trace);
        if (calls.find("io_uring_setup(") == std::string::npos) GTEST_SKIP() << "strace cannot trace here: " << calls;
        EXPECT_EQ(compiled, 0) << calls;
        EXPECT_EQ(calls.find("EPERM (Operation not permitted) (INJECTED)") != std::string::npos, refused) << calls;
        EXPECT_TRUE(slurp(dir.path("r.dsr")) == expected) << "every file whole, in order";
        EXPECT_EQ(traced("verify", refused, out), 0);
        EXPECT_EQ(out, "up to date\n");
        const std::string changed = files[150];
        const std::string before = slurp(changed);
        std::string after = before;
        after[after.size() / 2] = '!';
        { std::ofstream(changed, std::ios::binary | std::ios::trunc) << after; }
        EXPECT_EQ(traced("verify", refused, out), 1);
        EXPECT_EQ(out, changed + ": changed\n1 difference\n");
        { std::ofstream(changed, std::ios::binary | std::ios::trunc) << before; }
    }
}

// An editor saving the script while a compile puts it in place: the compile
// is stopped right after the script's new text is flushed (the run's first
// fsync, where strace injects a SIGSTOP), between its read of the script and
// the rename; the editor saves; the compile goes on. The save is kept, with the
// block merged into it, however the editor writes.
struct EditorCase {
    const char* name;
    std::function<void(const std::string& path, const std::string& text)> save;
    std::vector<std::string> saved;  // the script's lines after the block, as the editor saves them
};
void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.name; }

class ScriptSavedWhileCompiling : public ::testing::TestWithParam<EditorCase> {};

// The compile strace stopped, once its trace says so (a process under strace
// is in a tracing stop at every system call, so its state cannot tell); -1
// when strace ended first.
pid_t stoppedCompile(pid_t strace, const std::string& trace) {
    for (;;) {
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);)
            if (line.find("--- stopped by SIGSTOP ---") != std::string::npos) return std::stoi(line);
        if (::waitpid(strace, nullptr, WNOHANG) == strace) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a look at the trace, not a wait for time
    }
}

TEST_P(ScriptSavedWhileCompiling, KeepsTheSaveWithTheBlockMergedIn) {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
    TempDir dir;
    const std::string script = dir.path("game.dsc"), dest = dir.path("img.dsr");
    const std::string header = rscfileLine("img.dsr") + "\r\n" + blockHeader("img.dsr") + "\r\n";
    // A block a compile wrote before, with a file that is no longer listed.
    dir.write("game.dsc", header + "  %%old = %%rscfile|0\r\n" + kBlockEnd + "\r\n\r\n  title mine\r\n  info one\r\n");
    // An hour old, so that a save of the same length shows in the time of its last write.
    fs::last_write_time(script, fs::last_write_time(script) - std::chrono::hours(1));
    const std::string project =
        dir.write("img.rsc", dest + "\r\n1\r\n" + script + "\r\n" + dir.write("a", "abc") + "\r\n");
    const std::string trace = dir.path("trace");
    // The leak check of a sanitized build cannot run under ptrace; it is left off for the traced compile.
    const char* argv[] = {"strace",
                          "-f",
                          "-o",
                          trace.c_str(),
                          "-e",
                          "trace=fsync",
                          "-e",
                          "inject=fsync:signal=SIGSTOP:when=1",
                          "-E",
                          "ASAN_OPTIONS=detect_leaks=0",
                          RAVELBOX_CLI,
                          "compile",
                          project.c_str(),
                          nullptr};
    pid_t strace = -1;
    const int failed = spawnStrace(argv, strace);
    ASSERT_EQ(failed, 0);
    const pid_t compile = stoppedCompile(strace, trace);
    if (compile < 0) GTEST_SKIP() << "strace cannot stop the compile here: " << slurp(trace);

    const std::string edited =
        header + "  %%old = %%rscfile|0\r\n" + kBlockEnd + "\r\n\r\n" + joinLines(GetParam().saved);
    GetParam().save(script, edited);
    ::kill(compile, SIGCONT);
    int status = 0;
    ::waitpid(strace, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(trace);
    EXPECT_EQ(slurp(script), header + "  %%a = %%rscfile|0\r\n" + kBlockEnd + "\r\n\r\n" + joinLines(GetParam().saved));
    EXPECT_EQ(slurp(dest), "abc");
}

INSTANTIATE_TEST_SUITE_P(Editors, ScriptSavedWhileCompiling,
                         ::testing::Values(EditorCase{"SavesANewFileOverIt",
                                                      [](const std::string& path, const std::string& text) {
                                                          std::ofstream(path + ".new", std::ios::binary) << text;
                                                          fs::rename(path + ".new", path);
                                                      },
                                                      {"  title mine", "  info one", "  info saved"}},
                                           EditorCase{"WritesItInPlace",
                                                      [](const std::string& path, const std::string& text) {
                                                          std::ofstream(path, std::ios::binary | std::ios::trunc)
                                                              << text;
                                                      },
                                                      {"  title mine", "  info one", "  info saved"}},
                                           EditorCase{"WritesItInPlaceAtTheSameLength",
                                                      [](const std::string& path, const std::string& text) {
                                                          std::ofstream(path, std::ios::binary | std::ios::trunc)
                                                              << text;
                                                      },
                                                      {"  title mine", "  info two"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
