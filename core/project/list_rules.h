#pragma once
// What may go into a project's file list, wherever the paths come from: a
// file dialog, a drop, or ravelbox-cli.

#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"

namespace ravelbox {

// A project file has one path a line, so a path holding a line break would
// split into two when the project is read again; such a path is refused where
// it comes in, with lineBreakWarning naming it.
bool holdsLineBreak(std::string_view path);
std::string lineBreakWarning(const std::string& path);

// Followed by the files' names: what an add left out because the project
// writes it or reads its list from it.
inline constexpr const char* kOwnFilesLeftOut = "These are the project's own files and were not added: ";

// The resource, the script and the project file are what a compile writes or
// reads the list from; packed, the next compile would refuse or pack itself.
// Takes them out of paths (by identity, or by spelling for one not made yet)
// and returns the warning naming them, empty when there were none.
std::string leaveOutOwnFiles(const Project& project, std::vector<std::string>& paths);

}  // namespace ravelbox
