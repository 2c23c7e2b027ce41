// ravelbox-cli: compiles, checks and lists Ravelbox projects from build scripts.

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "interrupt.h"
#include "project_commands.h"
#include "support.h"
#include "packing/check_words.h"
#include "packing/compiler.h"
#include "packing/extract.h"
#include "packing/var_names.h"
#include "packing/verify.h"
#include "version.h"
#include "project/project_file.h"

#ifdef __GLIBC__
#include <malloc.h>

#include <limits>
#endif
#ifdef _WIN32
#include <vector>

#include "console_win32.h"
#include "platform/code_page.h"
#endif

namespace {

using namespace ravelbox;
using namespace ravelbox::cli;

// The compile log on standard output, each CR LF written as a newline. Text
// goes out in whole pieces, at most every 50 ms while the run goes on and all
// of it at the end, so a run of many small files is not slowed by its log.
class StdoutLog : public CompileLog {
public:
    void runStarted(RunKind) override {}
    void append(const std::string& text) override { add(text); }
    void stepLogged() override { writeOut(Due::AfterInterval); }
    void progress(std::uint64_t, std::uint64_t) override { writeOut(Due::AfterInterval); }
    bool cancelRequested() override { return cli::interruptRequested(); }
    // A refusal is a failure a build script must see where failures go.
    void refused(const std::string& reason) override { std::cerr << "ravelbox-cli: " + reason + '\n'; }
    void warning(const std::string& text) override { StderrWarnings().warning(text); }
    void runFinished(RunEnd) override {
        pending_ += '\n';
        writeOut(Due::Now);
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kInterval = std::chrono::milliseconds(50);
    enum class Due { Now, AfterInterval };

    void add(std::string_view text) {
        for (std::size_t crlf; (crlf = text.find("\r\n")) != std::string_view::npos; text.remove_prefix(crlf + 1))
            pending_.append(text.substr(0, crlf));
        pending_.append(text);
    }
    void writeOut(Due due) {
        const auto now = Clock::now();
        if (due == Due::AfterInterval && now - lastWrite_ < kInterval) return;
        // Straight to the stream's buffer, so that every piece is tried and a
        // failure's reason is the latest (the stream would stop at the first).
        std::streambuf& out = *std::cout.rdbuf();
        const auto size = static_cast<std::streamsize>(pending_.size());
        if (out.sputn(pending_.data(), size) != size || out.pubsync() != 0) std::cout.setstate(std::ios::badbit);
        pending_.clear();
        lastWrite_ = now;
    }

    std::string pending_;
    Clock::time_point lastWrite_{};
};

// Output that could not be written (a full disk, a closed pipe) is a failure,
// as in the system's own tools: exit 1 and say why, never a silent exit 0.
int checkStdout(int status) {
    std::cout.flush();
    // A console's writer (Windows) fails the stream itself rather than stdout.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout) return status;
    const int error = errno;
    std::cerr << "ravelbox-cli: write error" << (error ? std::string(": ") + std::strerror(error) : "") << '\n';
    return 1;
}

// Whether the project's resource and script block are what a compile would
// write; nothing when they cannot be checked (the compile will say why).
std::optional<VerifyReport> check(const Project& project) {
    try {
        return verify(verifyRequest(project));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

int runCompile(const std::string& path, bool ifChanged) {
    Project project(Project::Variables::Unnamed);
    if (!load(project, path, LoadOffsets::LeaveToCompile)) return 1;
    if (ifChanged) {
        if (const auto report = check(project); report && report->upToDate()) {
            std::cout << "Up to date: " << project.destination() << '\n';
            return 0;
        }
    }
    StdoutLog log;
    cli::cancelOnInterrupt();
    try {
        return compile(project, log) == RunEnd::Succeeded ? 0 : 1;
    } catch (const std::exception& e) {
        report(e);
        return 1;
    }
}

int runVerify(const std::string& path) {
    std::optional<VerifyRequest> asked;
    {
        // The request holds what the check needs: the project goes before the check takes its own memory.
        Project project(Project::Variables::Unnamed);
        if (!load(project, path, LoadOffsets::LeaveToCompile)) return 1;
        asked = verifyRequest(project);
    }
    try {
        const VerifyRequest& request = *asked;
        const VerifyReport result = verify(request);
        for (const auto& line : differenceLines(request, result)) std::cout << line << '\n';
        std::cout << verdict(result) << '\n';
        return result.upToDate() ? 0 : 1;
    } catch (const std::exception& e) {
        report(e);
        return 1;
    }
}

// Standard output in large writes: a list of many files is mostly its
// output, and a write of each field would cost more than the rest.
class ListOut {
public:
    ListOut() { buffer_.reserve(kFlushAt + 4096); }
    ListOut(const ListOut&) = delete;
    ListOut& operator=(const ListOut&) = delete;
    ~ListOut() { flush(); }
    ListOut& operator<<(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= kFlushAt) flush();
        return *this;
    }
    ListOut& operator<<(char c) { return *this << std::string_view(&c, 1); }
    ListOut& operator<<(std::uint64_t n) {
        char digits[20];
        return *this << std::string_view(digits, std::to_chars(std::begin(digits), std::end(digits), n).ptr);
    }

private:
    static constexpr std::size_t kFlushAt = 64u << 10;
    void flush() {
        std::cout.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }
    std::string buffer_;
};

void printList(const Project& project) {
    ListOut out;
    for (const auto& entry : project.entries()) {
        if (entry.offset) out << *entry.offset;
        out << '\t';
        if (entry.size) out << *entry.size;
        out << '\t' << entry.path << '\n';
    }
}

// The list as one JSON object, the shape documented in the README, written
// as it goes: a long list never stands whole in memory.
void printJson(const Project& project) {
    // Paths are bytes; any that are not UTF-8 get U+FFFD for each stray byte.
    const auto text = [](const std::string& value) {
        return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    ListOut out;
    out << "{\n  \"project\": " << text(project.projectFileName())
        << ",\n  \"destination\": " << text(project.destination()) << ",\n  \"script\": " << text(project.script())
        << ",\n  \"mapping\": " << (project.mapping() ? "true" : "false") << ",\n  \"entries\": ";
    const auto& entries = project.entries();
    if (entries.empty()) out << "[]";
    UniqueNames names(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FileEntry& entry = entries[i];
        out << (i == 0 ? "[\n" : ",\n") << "    {\n      \"path\": " << text(entry.path)
            << ",\n      \"exists\": " << (entry.size ? "true" : "false") << ",\n      \"offset\": ";
        if (entry.size)
            out << *entry.offset << ",\n      \"size\": " << *entry.size;
        else
            out << "null,\n      \"size\": null";
        out << ",\n      \"variable\": " << text(names.take(namePart(entry.path))) << "\n    }";
    }
    if (!entries.empty()) out << "\n  ]";
    out << "\n}\n";
}

int runList(const std::string& path, bool asJson) {
    Project project(Project::Variables::Unnamed);
    if (!load(project, path, LoadOffsets::Measure)) return 1;
    if (asJson)
        printJson(project);
    else
        printList(project);
    return 0;
}

// The packed files of a project's last compile (or, given a script, of the
// script's block) written into folder, or only listed.
int runExtract(const std::string& source, const std::string& script, const std::string& folder, bool listOnly,
               bool force) {
    try {
        std::optional<ExtractPlan> planned;
        if (script.empty()) {
            // The plan holds what the extract needs: the project goes before the files are written.
            Project project(Project::Variables::Unnamed);
            if (!load(project, source, LoadOffsets::Look)) return 1;
            planned = planExtract(project, RowSizes::Fresh);
        } else {
            planned = planExtract(script, source);
        }
        const ExtractPlan& plan = *planned;
        if (!plan.warning.empty()) StderrWarnings().warning(plan.warning);
        if (listOnly) {
            ListOut out;
            for (const auto& slice : plan.slices)
                out << slice.offset << '\t' << slice.size << '\t' << slice.name << '\n';
            return 0;
        }
        if (const auto taken = force ? std::vector<std::string>() : takenNames(plan, folder); !taken.empty()) {
            for (const auto& path : taken) std::cerr << "ravelbox-cli: " << path << " exists already\n";
            std::cerr << "ravelbox-cli: nothing was written (--force writes over them)\n";
            return 1;
        }
        StdoutLog log;
        cli::cancelOnInterrupt();
        const auto overwrite = force ? Overwrite::Yes : Overwrite::No;
        return extract(plan, folder, overwrite, log) == RunEnd::Succeeded ? 0 : 1;
    } catch (const std::exception& e) {
        report(e);
        return 1;
    }
}

int run(int argc, char** argv) {
    CLI::App app{"Packs the files of a Ravelbox project into one resource file.", "ravelbox-cli"};
    app.set_version_flag("--version", std::string("ravelbox-cli ") + ravelbox::kVersion);
    app.require_subcommand(1);
    std::string project;
    bool ifChanged = false, asJson = false;
    auto* compileCmd = app.add_subcommand("compile", "Compile a project: write its resource file and script block");
    compileCmd->add_flag("--if-changed", ifChanged, "Only compile when verify finds a difference");
    compileCmd->add_option("PROJECT", project, "project file (.rsc)")->required();
    auto* verifyCmd = app.add_subcommand(
        "verify",
        "Check that the resource file and script block are what a compile would write (exit 0 when they are)");
    verifyCmd->add_option("PROJECT", project, "project file (.rsc)")->required();
    auto* listCmd = app.add_subcommand("list", "List a project's files with offset and size, TAB-separated");
    listCmd->add_flag("--json", asJson, "Print the project as JSON, with each file's variable name");
    listCmd->add_option("PROJECT", project, "project file (.rsc)")->required();
    std::string extractScript, folder;
    bool listOnly = false, force = false;
    auto* extractCmd = app.add_subcommand("extract", "Write the packed files of the last compile back into a folder");
    extractCmd->add_flag("--list", listOnly, "Print each file's offset, size and name, TAB-separated, writing nothing");
    extractCmd->add_flag("--force", force, "Write over files the folder holds already");
    extractCmd->add_option("--script", extractScript, "Take the files from this script's block (no project needed)");
    extractCmd->add_option("SOURCE", project, "project file (.rsc), or with --script the resource file")->required();
    extractCmd->add_option("DIR", folder, "folder to write the files into (made when missing)");
    ProjectCommands projectCommands(app);
    try {
        app.parse(argc, argv);
        if (extractCmd->parsed() && !listOnly && folder.empty()) throw CLI::RequiredError("DIR");
        projectCommands.checkArguments();
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }
    if (compileCmd->parsed()) return runCompile(project, ifChanged);
    if (verifyCmd->parsed()) return runVerify(project);
    if (extractCmd->parsed()) return runExtract(project, extractScript, folder, listOnly, force);
    if (projectCommands.parsed()) return projectCommands.run();
    return runList(project, asJson);
}

}  // namespace

#ifdef _WIN32
// Windows hands the arguments over in UTF-16; the C runtime's narrow ones would
// put a look-alike letter for one the ANSI code page lacks, and so could name
// another file. An argument the code page cannot hold is refused instead.
int wmain(int argc, wchar_t** wideArgv) {
    // The C runtime leaves standard output unbuffered on NUL and then writes
    // it a byte at a time, one system call each; the compile log flushes its
    // own pieces. A console gets the text through Consoles instead.
    std::setvbuf(stdout, nullptr, _IOFBF, 64u << 10);
    const cli::Consoles consoles;
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        auto arg = toAnsiExactly(wideArgv[i]);
        if (!arg) {
            std::cerr << "ravelbox-cli: " << toAnsi(wideArgv[i]) << ": the system's code page cannot name this\n";
            return 2;
        }
        args.push_back(std::move(*arg));
    }
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return checkStdout(run(argc, argv.data()));
}
#else
int main(int argc, char** argv) {
#ifdef __GLIBC__
    // A run builds a few large arrays one after another (the project's lines,
    // its rows, what the look at each file found, the plan). glibc would map
    // each from the system and hand it back when freed, so every one of them
    // touched fresh pages, a fault each (a sixth of a long list's time on a
    // virtual machine). Taken from the heap and kept, freed memory is reused.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
#endif
    return checkStdout(run(argc, argv));
}
#endif
