#pragma once
// What every ravelbox-cli command shares: where its warnings and failures go,
// and how it reads a project.

#include <exception>
#include <string>

#include "project/project_file.h"

namespace ravelbox::cli {

class StderrWarnings : public WarningSink {
public:
    // One write a line: standard error is unbuffered, and a project may warn of many files.
    void warning(const std::string& text) override;
};

// A failure on standard error: the message, and the system's reason where there is one.
void report(const std::exception& failure);

// False, having said why, when the project cannot be used: unreadable, no
// project at all, or corrupted (its warning says so).
bool load(Project& project, const std::string& path, LoadOffsets offsets);

}  // namespace ravelbox::cli
