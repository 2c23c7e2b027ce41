#pragma once
// ravelbox-cli run through the system's shell, as a build script runs it: its
// exit status and what it wrote to standard output.

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/code_page.h"
#else
#include <sys/wait.h>
#endif

namespace ravelbox::test {

struct CliRun {
    int status;
    std::string out;
};

#ifdef _WIN32
// ravelbox-cli.exe is built beside the tests; its text-mode output is read in
// text mode, so its CR LF line ends arrive as newlines.
inline std::string program() {
    wchar_t self[MAX_PATH];
    const std::wstring path(self, ::GetModuleFileNameW(nullptr, self, MAX_PATH));
    const std::wstring beside = path.substr(0, path.find_last_of(L'\\') + 1) + L"" RAVELBOX_CLI;
    return std::string(beside.begin(), beside.end());  // the build folder's path is ASCII
}
// cmd.exe drops the outer quotes of what it is given; the command is passed in
// UTF-16, as a user's shell would, so it may hold any letter.
inline FILE* startShell(const std::wstring& command) { return ::_wpopen((L"\"" + command + L"\"").c_str(), L"rt"); }
inline FILE* startShell(const std::string& command) { return startShell(ravelbox::toWide(command)); }
inline int finishShell(FILE* pipe) { return ::_pclose(pipe); }
constexpr const char* kNoStderr = " 2>NUL";
// A line end as the program's text streams write it into a file.
constexpr const char* kLineEnd = "\r\n";
// The shell's quotes: no single quotes in cmd.exe.
inline std::string q(const std::string& s) { return "\"" + s + "\""; }
// Run in folder: the working folder of what follows.
inline std::string inFolder(const std::string& folder) { return "cd /d \"" + folder + "\" && "; }
#else
inline std::string program() { return RAVELBOX_CLI; }
inline FILE* startShell(const std::string& command) { return ::popen(command.c_str(), "r"); }
inline int finishShell(FILE* pipe) {
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
constexpr const char* kNoStderr = " 2>/dev/null";
constexpr const char* kLineEnd = "\n";
inline std::string q(const std::string& s) { return "'" + s + "'"; }
inline std::string inFolder(const std::string& folder) { return "cd " + q(folder) + " && "; }
#endif

inline CliRun finish(FILE* pipe) {
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    return {finishShell(pipe), out};
}

// Runs ravelbox-cli with arguments (already quoted for the shell); stdout only,
// unless the arguments send stderr elsewhere. before: shell words that go first
// (inFolder).
inline CliRun cli(const std::string& args, const std::string& before = {}) {
    return finish(
        startShell(before + q(program()) + " " + args + (args.find("2>") == std::string::npos ? kNoStderr : "")));
}

}  // namespace ravelbox::test
