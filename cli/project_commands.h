#pragma once
// ravelbox-cli new, add and remove: projects made and changed from build
// scripts, by the rules the desktop program's own commands follow.

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "project/project.h"

namespace ravelbox::cli {

class ProjectCommands {
public:
    // Adds the three commands to app.
    explicit ProjectCommands(CLI::App& app);
    // Throws CLI11's usage error for what the options alone cannot tell.
    void checkArguments() const;
    // Whether the command line gave one of them.
    bool parsed() const;
    // Runs the one given: the exit status.
    int run() const;

private:
    int runNew() const;
    int runAdd() const;
    int runRemove() const;
    // The files named by arguments and --files-from, as project would keep
    // them: whole paths, the project's own files left out, each warned of.
    std::vector<std::string> filesToAdd(const Project& project) const;

    CLI::App* new_ = nullptr;
    CLI::App* add_ = nullptr;
    CLI::App* remove_ = nullptr;
    CLI::Option* at_ = nullptr;
    std::string project_, resource_, script_, filesFrom_;
    bool noMapping_ = false, force_ = false;
    std::size_t before_ = 0;
    std::vector<std::string> files_;
};

}  // namespace ravelbox::cli
