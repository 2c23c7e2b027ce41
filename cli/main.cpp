// ravelbox-cli: compiles and lists Ravelbox projects from build scripts.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>

#include "packing/compiler.h"
#include "project/project_file.h"

namespace {

using namespace ravelbox;

class StderrWarnings : public WarningSink {
public:
    void warning(const std::string& text) override { std::cerr << "Warning: " << text << '\n'; }
};

// The compile log on standard output, each CR LF written as a newline.
class StdoutLog : public CompileLog {
public:
    void begin() override {}
    void set(const std::string& text) override { write(text); }
    void append(const std::string& text) override { write(text); }
    void flush() override { std::fflush(stdout); }
    void finish() override {
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

private:
    static void write(const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            std::fputc(text[i], stdout);
        }
    }
};

bool load(Project& project, const std::string& path) {
    StderrWarnings warnings;
    try {
        loadProject(project, path, warnings);
        return true;
    } catch (const std::exception& e) {
        std::cerr << "ravelbox-cli: " << e.what() << '\n';
        return false;
    }
}

int runCompile(const std::string& path) {
    Project project;
    if (!load(project, path)) return 1;
    StdoutLog log;
    try {
        return compile(project, log) == CompileResult::Succeeded ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "ravelbox-cli: " << e.what() << '\n';
        return 1;
    }
}

int runList(const std::string& path) {
    Project project;
    if (!load(project, path)) return 1;
    for (const auto& entry : project.entries())
        std::cout << entry.offsetText << '\t' << entry.sizeText << '\t' << entry.path << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Packs the files of a Ravelbox project into one resource file.", "ravelbox-cli"};
    app.set_version_flag("--version", "ravelbox-cli 1.3");
    app.require_subcommand(1);
    std::string project;
    auto* compileCmd = app.add_subcommand("compile", "Compile a project: write its resource file and script block");
    compileCmd->add_option("PROJECT", project, "project file (.rsc)")->required();
    auto* listCmd = app.add_subcommand("list", "List a project's files with offset and size, TAB-separated");
    listCmd->add_option("PROJECT", project, "project file (.rsc)")->required();
    try {
        app.parse(argc, argv);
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
    return compileCmd->parsed() ? runCompile(project) : runList(project);
}
