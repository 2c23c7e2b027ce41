#pragma once
// The project file: destination, mapping ("1" or empty), script, then one
// path per entry, each line ended by CR LF.

#include <string>

#include "project.h"

namespace ravelbox {

// Where the loader's warnings go: "Warning" boxes in the desktop program,
// standard error in the command-line one.
class WarningSink {
public:
    virtual ~WarningSink() = default;
    virtual void warning(const std::string& text) = 0;
};

inline constexpr const char* kCorruptedWarning = "This project file is corrupted.";
std::string missingFileWarning(const std::string& path);

// Writes the project to path and makes path the project's file. When writing
// fails the project's file name and modified flag are put back as they
// were, the old file stays as it was, and the error is rethrown.
void saveProject(Project& project, const std::string& path);

// What a load does last: measure the offsets, or leave them to a compile that
// follows at once and measures them itself (sparing a pass over every file).
enum class LoadOffsets { Measure, LeaveToCompile };

// Replaces the project with the one stored at path. When the file cannot be
// read, the project is left empty, named after path, and the error rethrown.
void loadProject(Project& project, const std::string& path, WarningSink& warnings,
                 LoadOffsets offsets = LoadOffsets::Measure);

}  // namespace ravelbox
