/*
 * Sends warnings and failures to standard error under the program's prefix, and loads a project,
 * turning a thrown failure or a corrupted result into false.
 */
#include "support.h"

#include <iostream>

namespace ravelbox::cli {

void StderrWarnings::warning(const std::string& text) { std::cerr << "Warning: " + text + '\n'; }

void report(const std::exception& failure) {
    std::cerr << "ravelbox-cli: " << failure.what();
    // Only a FileError carries a system reason, and an empty reason adds nothing.
    if (const auto* fileError = dynamic_cast<const FileError*>(&failure); fileError && !fileError->reason().empty())
        std::cerr << ": " << fileError->reason();
    std::cerr << '\n';
}

bool load(Project& project, const std::string& path, LoadOffsets offsets) {
    StderrWarnings warnings;
    try {
        return !loadProject(project, path, warnings, offsets).corrupted;
    } catch (const std::exception& e) {
        report(e);
        return false;
    }
}

}  // namespace ravelbox::cli
