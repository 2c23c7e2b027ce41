/*
 * Builds the main window's title and the status bar's words from the project. The title adds the
 * project's name as projectName() tells it apart from recent ones. readableSize() scales bytes
 * into binary units. statusFiles() gives the file count and total, plus the distance to
 * kMaxResourceSize once the total is past it or within a tenth of it.
 */
#include "app/status_text.h"

#include <cstdio>
#include <iterator>

#include "app/project_names.h"
#include "packing/check_words.h"
#include "packing/compiler.h"
#include "platform/files.h"
#include "version.h"

namespace ravelbox::app {

std::string windowTitle(const std::string& projectFileName, const std::vector<std::string>& recent) {
    if (projectFileName.empty()) return kProgramName;
    return std::string(kProgramName) + " - " + projectName(projectFileName, recent);
}

std::string readableSize(std::uint64_t bytes) {
    if (bytes < 1024) return counted(bytes, "byte", "bytes");
    const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Stops at TiB even when the value is still 1024 or more, so larger sizes read as thousands of
    // TiB.
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    // Three figures at most: "1.5 KiB", "12.3 MiB", "600 MiB".
    char text[32];
    // Below 100 one decimal is kept, from 100 up none: 1536 bytes gives "1.5 KiB", and 629145600
    // bytes gives "600 MiB".
    std::snprintf(text, sizeof text, value < 100 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    std::string shown = text;
    // A zero decimal is dropped: 2048 bytes prints "2.0 KiB", and erasing ".0" leaves "2 KiB".
    if (const auto zero = shown.find(".0 "); zero != std::string::npos) shown.erase(zero, 2);
    return shown;
}

std::string statusFiles(const Project& project) {
    const std::uint64_t total = project.totalSize();
    std::string text = counted(project.entries().size(), "file", "files") + ", ";
    // A total without some files' sizes is not what a compile would write.
    if (const std::size_t unknown = project.unknownSizes(); unknown > 0)
        return text + grouped(unknown) + " of unknown size";
    text += counted(total, "byte", "bytes");
    // Past the limit the excess is shown; within the last tenth below it, the room left is shown;
    // further below, nothing more.
    if (total > kMaxResourceSize)
        text += ", " + grouped(total - kMaxResourceSize) + " over the " + grouped(kMaxResourceSize) + "-byte limit";
    else if (total >= kMaxResourceSize - kMaxResourceSize / 10)
        text += ", " + grouped(kMaxResourceSize - total) + " below the " + grouped(kMaxResourceSize) + "-byte limit";
    return text;
}

}  // namespace ravelbox::app
