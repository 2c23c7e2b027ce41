#pragma once
// The user's guide, one HTML page installed with the programs: beside them
// on Windows (the installed folder, the zip) and in a build folder, in
// share/ravelbox beside the bin folder on Linux.

#include <string>

namespace ravelbox::app {

inline constexpr const char* kGuideName = "guide.html";

// The guide's path for a program in programFolder (its last delimiter
// included). Throws FileError naming the places looked at when it is in none.
std::string findGuide(const std::string& programFolder);

}  // namespace ravelbox::app
