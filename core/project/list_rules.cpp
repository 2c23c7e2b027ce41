/*
 * Applies the rules for paths coming into the file list: it detects a line break in a name, and it
 * takes the project's own destination, script and project file out of a batch of paths, returning
 * a warning that names them.
 */
#include "project/list_rules.h"

#include <algorithm>
#include <optional>

#include "platform/files.h"

namespace ravelbox {

bool holdsLineBreak(std::string_view path) { return path.find_first_of("\r\n") != std::string_view::npos; }

std::string lineBreakWarning(const std::string& path) {
    return "The name of " + path + " holds a line break; a project file cannot hold it.";
}

std::string leaveOutOwnFiles(const Project& project, std::vector<std::string>& paths) {
    std::vector<FileId> own;
    std::vector<const std::string*> toBeMade;
    // An existing named file is matched by identity, and one not made yet by sameFile against its
    // spelling; empty fields are skipped.
    for (const std::string* named : {&project.destination(), &project.script(), &project.projectFileName()}) {
        if (named->empty()) continue;
        if (const auto status = fileStatus(*named))
            own.push_back(status->id);
        else
            toBeMade.push_back(named);
    }
    if (own.empty() && toBeMade.empty()) return {};
    std::vector<std::string> leftOut;
    std::erase_if(paths, [&](const std::string& path) {
        const auto status = fileStatus(path);
        // An existing path is compared only by identity, and a missing one only against the files
        // not made yet.
        const bool isOwn = status ? std::find(own.begin(), own.end(), status->id) != own.end()
                                  : std::any_of(toBeMade.begin(), toBeMade.end(),
                                                [&](const std::string* named) { return sameFile(path, *named); });
        if (isOwn) leftOut.push_back(path);
        return isOwn;
    });
    if (leftOut.empty()) return {};
    std::string names;
    // Two paths left out, a and b, give "a", "b" after the prefix, then a full stop.
    for (const auto& path : leftOut) names += (names.empty() ? "\"" : ", \"") + path + "\"";
    return kOwnFilesLeftOut + names + ".";
}

}  // namespace ravelbox
