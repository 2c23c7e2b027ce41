#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

#include "platform/files.h"
#include "temp_dir.h"

using ravelbox::test::slurp;
using ravelbox::test::TempDir;

namespace {

struct CliRun {
    int status;
    std::string out;
};

// Runs ravelbox-cli with arguments (already quoted for the shell); stdout only,
// unless the arguments send stderr elsewhere.
CliRun cli(const std::string& args) {
    const std::string command = std::string(RAVELBOX_CLI) + " " + args + (args.find("2>") == std::string::npos ? " 2>/dev/null" : "");
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string q(const std::string& s) { return "'" + s + "'"; }

TEST(Cli, CompilesAProjectAndPrintsTheLogWithNewlines) {
    TempDir dir;
    const std::string a = dir.write("a.txt", "hello"), b = dir.write("b.txt", "!");
    const std::string dest = dir.path("r.dsr"), script = dir.path("s.dsc");
    const std::string project = dir.write("p.rsc", dest + "\r\n1\r\n" + script + "\r\n" + a + "\r\n" + b + "\r\n");
    const CliRun run = cli("compile " + q(project));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Ravelbox V1.3\n\nCreating \"" + dest + "\"... done.\nCompiling resource file \"" + a +
                           "\"... done.\nCompiling resource file \"" + b + "\"... done.\nUpdating script file \"" +
                           script + "\"... done.\n\nCompilation succeeded.\n");
    EXPECT_EQ(slurp(dest), "hello!");
    EXPECT_NE(slurp(script).find("  %%b_txt = %%rscfile|5\r\n"), std::string::npos);

    const CliRun list = cli("list " + q(project));
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "0\t5\t" + a + "\n5\t1\t" + b + "\n");
}

TEST(Cli, ExitCodes) {
    TempDir dir;
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string withFifo = dir.write("fifo.rsc", dir.path("r.dsr") + "\r\n\r\n\r\n" + fifo + "\r\n");
    const std::string refused = dir.write("refused.rsc", "\r\n\r\n\r\n");
    const std::string missingFile = dir.write("missing.rsc", dir.path("r.dsr") + "\r\n\r\n\r\n" + dir.path("nope") + "\r\n");
    struct Case {
        std::string args;
        int status;
    };
    for (const Case& c : {Case{"compile " + q(refused), 1}, Case{"compile " + q(missingFile), 1},
                          Case{"compile " + q(dir.path("none.rsc")), 1}, Case{"list " + q(dir.path("none.rsc")), 1},
                          Case{"list " + q(missingFile), 0}, Case{"compile " + q(withFifo), 1},
                          Case{"list " + q(withFifo), 1}, Case{"", 2}, Case{"compile", 2}, Case{"frobnicate x", 2},
                          Case{"--help", 0}, Case{"--version", 0}})
        EXPECT_EQ(cli(c.args).status, c.status) << c.args;
    EXPECT_EQ(cli("list " + q(missingFile)).out, "\t\t" + dir.path("nope") + "\n");
    EXPECT_EQ(cli("compile " + q(withFifo)).out, "") << "a file that cannot be opened stops the run before the log";
    EXPECT_EQ(cli("compile " + q(refused)).out,
              "Ravelbox V1.3\n\n\nFatal error: you should specify a destination file!\n");
}

// Another process holding a compile's lock (as a second compile would): the
// compile is refused before it creates anything, and runs once the lock is gone.
TEST(Cli, ACompileWritingTheSameResourceOrScriptAsAnotherIsRefused) {
    TempDir dir;
    const std::string a = dir.write("a.txt", "hello");
    std::filesystem::create_directories(dir.path("out"));
    const std::string dest = dir.path("out/r.dsr"), script = dir.path("out/s.dsc");
    const std::string project = dir.write("p.rsc", dest + "\r\n1\r\n" + script + "\r\n" + a + "\r\n");
    const std::string errors = dir.path("stderr");
    for (const std::string& target : {dest, dir.path("out/../out/s.dsc")}) {
        auto held = ravelbox::WriteLock::tryLock(target);
        ASSERT_TRUE(held);
        EXPECT_FALSE(ravelbox::WriteLock::tryLock(target)) << "one holder at a time";
        const std::string message = "another compile is writing " + (target == dest ? dest : script) + "!";
        const CliRun run = cli("compile " + q(project) + " 2>" + q(errors));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "Ravelbox V1.3\n\n\nFatal error: " + message + "\n");
        EXPECT_EQ(slurp(errors), "ravelbox-cli: " + message + "\n");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path("out"))) << "nothing created";
    }
    EXPECT_EQ(cli("compile " + q(project)).status, 0);
    EXPECT_EQ(slurp(dest), "hello");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("out")), {}), 2);
}

}  // namespace
