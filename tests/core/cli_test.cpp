#include <gtest/gtest.h>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include "platform/code_page.h"
#else
#include <sys/wait.h>
#endif

#include "platform/files.h"
#include "temp_dir.h"

using ravelbox::test::slurp;
using ravelbox::test::TempDir;

namespace {

struct CliRun {
    int status;
    std::string out;
};

#ifdef _WIN32
// ravelbox-cli.exe is built beside the tests; its text-mode output is read in
// text mode, so its CR LF line ends arrive as newlines.
std::string program() {
    wchar_t self[MAX_PATH];
    const std::wstring path(self, ::GetModuleFileNameW(nullptr, self, MAX_PATH));
    const std::wstring beside = path.substr(0, path.find_last_of(L'\\') + 1) + L"" RAVELBOX_CLI;
    return std::string(beside.begin(), beside.end());  // the build folder's path is ASCII
}
// cmd.exe drops the outer quotes of what it is given; the command is passed in
// UTF-16, as a user's shell would, so it may hold any letter.
FILE* startShell(const std::wstring& command) { return ::_wpopen((L"\"" + command + L"\"").c_str(), L"rt"); }
FILE* startShell(const std::string& command) { return startShell(ravelbox::toWide(command)); }
int finishShell(FILE* pipe) { return ::_pclose(pipe); }
constexpr const char* kNoStderr = " 2>NUL";
// A line end as the program's text streams write it into a file.
constexpr const char* kLineEnd = "\r\n";
// The shell's quotes: no single quotes in cmd.exe.
std::string q(const std::string& s) { return "\"" + s + "\""; }
#else
std::string program() { return RAVELBOX_CLI; }
FILE* startShell(const std::string& command) { return ::popen(command.c_str(), "r"); }
int finishShell(FILE* pipe) {
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
constexpr const char* kNoStderr = " 2>/dev/null";
constexpr const char* kLineEnd = "\n";
std::string q(const std::string& s) { return "'" + s + "'"; }
#endif

CliRun finish(FILE* pipe) {
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    return {finishShell(pipe), out};
}

// Runs ravelbox-cli with arguments (already quoted for the shell); stdout only,
// unless the arguments send stderr elsewhere.
CliRun cli(const std::string& args) {
    return finish(startShell(q(program()) + " " + args + (args.find("2>") == std::string::npos ? kNoStderr : "")));
}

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
    const std::string fifo = dir.nonRegularFile();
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
        EXPECT_EQ(slurp(errors), "ravelbox-cli: " + message + kLineEnd);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path("out"))) << "nothing created";
    }
    EXPECT_EQ(cli("compile " + q(project)).status, 0);
    EXPECT_EQ(slurp(dest), "hello");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("out")), {}), 2);
}

#ifdef _WIN32
// A letter the ANSI code page lacks is refused, never read as its look-alike:
// the project "\u0142.rsc" is not taken for "l.rsc".
TEST(Cli, RefusesAnArgumentTheCodePageCannotName) {
    TempDir dir;
    dir.write("l.rsc", dir.path("r.dsr") + "\r\n\r\n\r\n" + dir.write("a", "x") + "\r\n");
    const std::wstring project = ravelbox::toWide(dir.path("")) + L"\u0142.rsc";
    const CliRun run = finish(startShell(ravelbox::toWide(q(program())) + L" list \"" + project + L"\"" + L" 2>NUL"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
}
#endif

}  // namespace
