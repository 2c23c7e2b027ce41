#pragma once
// The project file: destination, mapping ("1" or empty), script, then one
// path per entry, each line ended by CR LF.

#include <cstddef>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

// How a load looks at the listed files, beyond warning of the missing ones.
enum class LoadOffsets {
    // Measures them (refusing, after the warnings, a file that cannot be
    // opened) and lays the rows out: the offsets display, the list.
    Measure,
    // Only tells whether each is there, leaving the measuring to a compile
    // that follows at once and measures them itself.
    LeaveToCompile,
    // Takes each one's size as the look that finds it there tells it, opening
    // none and refusing none: for an extract that places the files by them.
    Look,
};

// What a load found wrong with the file itself, beyond the warnings it gave.
struct LoadFindings {
    bool corrupted = false;  // not a project: it was left empty
    bool heldNul = false;    // read up to a NUL byte
};

// A file that is something else (a VDS script, a picture): loading it would
// show its lines as files, and a save would write a project over it.
class NotAProject : public std::runtime_error {
public:
    explicit NotAProject(const std::string& path) : std::runtime_error(path + " is not a Ravelbox project.") {}
};

// A project file as read, before anything is loaded from it.
struct ProjectFileText {
    std::vector<std::string> lines;
    LoadFindings findings;
    std::exception_ptr unreadable;  // why the file could not be read, if it could not
};

// Reads the file at path as a project file, changing no project. Throws
// NotAProject for a file that shows itself to be no project: a text holding
// a NUL byte within its three fields, a mapping line other than empty, "1" or "0",
// or a line of VDS code where a path belongs. A file of fewer than three lines
// is a corrupted project, not another kind of file.
ProjectFileText readProjectFile(const std::string& path);

// Replaces the project with the one read from path. When the file could not be
// read, the project is left empty, named after path, and the error rethrown.
LoadFindings loadProject(Project& project, const std::string& path, ProjectFileText text, WarningSink& warnings,
                         LoadOffsets offsets = LoadOffsets::Measure);
// Both: a file that is no project leaves the project as it was.
LoadFindings loadProject(Project& project, const std::string& path, WarningSink& warnings,
                         LoadOffsets offsets = LoadOffsets::Measure);

// A project folder moved or copied with its files: each listed file is at the
// same place relative to the project file's folder now as it was relative to
// from. Either none of them is where the project says (moved), or all of them
// still are and those under the project file's folder are of the same sizes
// (copied: a compile would write into the original folder).
struct Relocation {
    std::string from;  // a folder of the old paths, its last delimiter included
    std::string to;    // the project file's folder now
    bool copied = false;
};
std::optional<Relocation> findRelocation(const Project& project);

// Every path under from (the files, the destination, the script) is put under
// to instead; the project is then modified and measured again.
void relocate(Project& project, const Relocation& relocation);

}  // namespace ravelbox
