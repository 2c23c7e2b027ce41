#pragma once
// The main window's words about the project itself: its title and the status
// bar's count of files and bytes. (What the check found is the check's own:
// app/resource_check.h.)

#include <cstdint>
#include <string>
#include <vector>

#include "project/project.h"

namespace ravelbox::app {

// "Ravelbox", or "Ravelbox - " and the project's name, told apart from
// the recent projects of the same name (projectName()).
std::string windowTitle(const std::string& projectFileName, const std::vector<std::string>& recent);

// A size as people read it: "512 bytes", "1.5 KiB", "600 MiB".
std::string readableSize(std::uint64_t bytes);

// "3 files, 4,368 bytes", with the distance to the largest resource there can
// be when it is near; "3 files, 1 of unknown size" while a size is unknown.
std::string statusFiles(const Project& project);

}  // namespace ravelbox::app
