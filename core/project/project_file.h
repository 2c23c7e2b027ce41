#pragma once
// The project file: destination, mapping ("1" or empty), script, then one
// path per entry, each line ended by CR LF.

#include <cstddef>
#include <optional>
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
// A NUL byte ends a project's text; what follows it is not read (and not kept by a save).
inline constexpr const char* kNulWarning = "This project file holds a NUL byte; the text after it was not read.";
// The longest line a project holds: the longest path Windows allows. A longer
// line makes the project corrupted, so that a huge file costs no more to look at.
inline constexpr std::size_t kLongestProjectLine = 32767;
std::string missingFileWarning(const std::string& path);

// Writes the project to path and makes path the project's file. When writing
// fails the project's file name and modified flag are put back as they
// were, the old file stays as it was, and the error is rethrown.
void saveProject(Project& project, const std::string& path);

// What a load does last: measure the offsets, or leave them to a compile that
// follows at once and measures them itself (sparing a pass over every file).
enum class LoadOffsets { Measure, LeaveToCompile };

// What a load found wrong with the file itself, beyond the warnings it gave.
struct LoadFindings {
    bool corrupted = false;  // not a project: it was left empty
    bool heldNul = false;    // read up to a NUL byte
};

// Replaces the project with the one stored at path. When the file cannot be
// read, the project is left empty, named after path, and the error rethrown.
LoadFindings loadProject(Project& project, const std::string& path, WarningSink& warnings,
                         LoadOffsets offsets = LoadOffsets::Measure);

// A project folder moved or copied with its files: none of the listed files is
// where the project says, but each one is at the same place relative to the
// project file's folder now as it was relative to from.
struct Relocation {
    std::string from;  // a folder of the old paths, its last delimiter included
    std::string to;    // the project file's folder now
};
std::optional<Relocation> findRelocation(const Project& project);

// Every path under from (the files, the destination, the script) is put under
// to instead; the project is then modified and measured again.
void relocate(Project& project, const Relocation& relocation);

}  // namespace ravelbox
