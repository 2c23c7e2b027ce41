/*
 * Names a project after its file name. When other paths share that name, it appends the shortest
 * end of its own folder that no namesake has at the same depth, and falls back to the whole
 * folder.
 */
#include "app/project_names.h"

#include <algorithm>
#include <cstddef>

#include "platform/files.h"

namespace ravelbox::app {

namespace {

// The ends of path's folder, shortest first, without the last delimiter:
// "a", "projects/a", ..., the whole folder.
std::vector<std::string> folderTails(const std::string& path) {
    const std::string folder = folderPart(path);
    std::vector<std::string> tails;
    if (folder.empty()) return tails;
    const std::size_t end = folder.size() - 1;  // the last delimiter
    const std::string whole = end > 0 ? folder.substr(0, end) : folder;
    for (std::string rest = folder.substr(0, end); !rest.empty();) {
        const std::size_t start = folderPart(rest).size();
        // The walk ends when folderPart finds no shorter folder; the whole folder is added after
        // the loop in any case.
        if (start == 0 || start >= rest.size()) break;
        tails.push_back(folder.substr(start, end - start));
        rest.resize(start - 1);
    }
    if (tails.empty() || tails.back() != whole) tails.push_back(whole);
    return tails;
}

}  // namespace

std::string projectName(const std::string& path, const std::vector<std::string>& others) {
    std::string name = namePart(path);
    std::vector<std::vector<std::string>> namesakes;
    for (const std::string& other : others)
        if (other != path && namePart(other) == name) namesakes.push_back(folderTails(other));
    if (namesakes.empty()) return name;
    const std::vector<std::string> tails = folderTails(path);
    if (tails.empty()) return name;
    // Tails are compared at equal depths. Against y/b/game.rsc, x/a/game.rsc gives game.rsc - a at
    // depth 0. Against y/a/game.rsc, it needs depth 1 and gives game.rsc - x/a.
    for (std::size_t depth = 0; depth < tails.size(); ++depth) {
        const bool apart = std::none_of(namesakes.begin(), namesakes.end(), [&](const auto& other) {
            return depth < other.size() && other[depth] == tails[depth];
        });
        if (apart) return name + " - " + tails[depth];
    }
    return name + " - " + tails.back();
}

}  // namespace ravelbox::app
