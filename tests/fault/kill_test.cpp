// ravelbox-cli killed with SIGKILL at moments spread over a whole compile, the
// renames at its end included: the resource and the script are each whole, old
// or new, never the new resource with the old script, and nothing else is left
// beside them but, for a kill while they are put in place, the finished files
// under their hidden landing names and the old resource under its kept name
// (or under the new one's landing name, swapped out by it),
// which the next compile removes with the lock file.

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "fault_support.h"
#include "platform/files.h"
#include "temp_dir.h"

using namespace ravelbox::test;
namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr int kFiles = 3000;
constexpr int kKills = 25;

// Starts ravelbox-cli compile project, its output thrown away.
pid_t startCompile(const std::string& project) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {RAVELBOX_CLI, "compile", project.c_str(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, RAVELBOX_CLI, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

std::string source(const TempDir& dir, int i) { return dir.path("disk/src/f" + std::to_string(i) + ".bin"); }

// The kFiles small files, their bytes and sizes from generation (so that the
// script's offsets change too).
void writeSources(const TempDir& dir, char generation) {
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(source(dir, i)) << std::string(100 + (i * 37 + generation) % 900, generation);
}

// A project of the files writing folder/res.dsr and folder/game.dsc, mapping on.
std::string writeProject(const TempDir& dir, const std::string& folder) {
    const std::string out = "disk/" + folder;
    std::string lines = dir.path(out + "/res.dsr") + "\r\n1\r\n" + dir.path(out + "/game.dsc") + "\r\n";
    for (int i = 0; i < kFiles; ++i) lines += source(dir, i) + "\r\n";
    return dir.write(out + ".rsc", lines);
}

TEST(KilledCompile, LeavesEachFileWholeOldOrNewAndNothingElse) {
    TempDir dir;
    // A memory file system keeps thousands of small files quick on a busy disk.
    fs::create_directories(dir.path("disk"));
    if (const std::string why = mountTmpfs(dir.path("disk"), 64u << 20); !why.empty()) GTEST_SKIP() << why;
    for (const char* folder : {"src", "out", "fresh"}) fs::create_directories(dir.path("disk/") + folder);
    const std::string project = writeProject(dir, "out");
    writeSources(dir, 'a');
    ASSERT_EQ(waitFor(startCompile(project)), 0);
    const auto old = snapshot(dir.path("disk/out"));
    // The new pair, as an undisturbed compile of the changed files writes it
    // (the script names the resource by its name part only).
    writeSources(dir, 'b');
    const std::string freshProject = writeProject(dir, "fresh");
    ASSERT_EQ(waitFor(startCompile(freshProject)), 0);
    const auto start = std::chrono::steady_clock::now();  // a second run, as warm as the killed ones
    ASSERT_EQ(waitFor(startCompile(freshProject)), 0);
    const auto runTime = std::chrono::steady_clock::now() - start;
    const auto fresh = snapshot(dir.path("disk/fresh"));
    ASSERT_EQ(fresh.size(), 2u);
    ASSERT_NE(fresh, old);

    // Moments spread over a whole run and a little past it, whatever the machine's speed.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 6 / 5);
    int mixedPairs = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        for (const auto& [name, bytes] : old) dir.write("disk/out/" + name, bytes);
        const pid_t pid = startCompile(project);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        waitFor(pid);

        auto after = snapshot(dir.path("disk/out"));
        const auto leftover = [&](const std::string& name, const std::vector<std::string>& allowed) {
            const auto found = after.find(name);
            if (found == after.end()) return;
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), found->second), allowed.end())
                << name << " after kill " << kill;
            after.erase(found);
        };
        leftover(".game.dsc.ravelbox", {fresh.at("game.dsc")});
        // Or the old resource, swapped out by the new one and not yet removed.
        leftover(".res.dsr.ravelbox", {fresh.at("res.dsr"), old.at("res.dsr")});
        leftover(".res.dsr.ravelbox-old", {old.at("res.dsr")});
        ASSERT_EQ(after.size(), 2u) << "after kill " << kill << ": something besides the resource and the script";
        for (const auto& [name, bytes] : after)
            EXPECT_TRUE(bytes == old.at(name) || bytes == fresh.at(name))
                << name << " is neither old nor new after kill " << kill;
        const bool newResource = after["res.dsr"] == fresh.at("res.dsr"),
                   newScript = after["game.dsc"] == fresh.at("game.dsc");
        mixedPairs += newResource != newScript;
    }
    EXPECT_EQ(mixedPairs, 0) << "kills left a resource and a script of different compiles";
    ASSERT_EQ(waitFor(startCompile(project)), 0) << "a killed compile's lock blocks a later one";
    EXPECT_EQ(snapshot(dir.path("disk/out")), fresh);
    EXPECT_FALSE(fs::exists(ravelbox::WriteLock::lockFileFor(dir.path("disk/out/res.dsr")))) << "a lock file left";
    unmount(dir.path("disk"));
}

}  // namespace
