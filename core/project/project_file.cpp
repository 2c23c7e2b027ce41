#include "project_file.h"

#include <algorithm>

#include "platform/files.h"

namespace ravelbox {

std::string missingFileWarning(const std::string& path) {
    return "The file \"" + path + "\" no longer exists!";
}

void saveProject(Project& project, const std::string& path) {
    std::string oldFileName = project.projectFileName();
    const bool oldModified = project.modified();

    project.setProjectFileName(path);
    project.setModified(false);

    std::vector<std::string> lines;
    lines.reserve(project.entries().size() + 3);
    lines.push_back(project.destination());
    lines.push_back(project.mapping() ? "1" : "");
    lines.push_back(project.script());
    for (const auto& entry : project.entries()) lines.push_back(entry.path);
    try {
        writeLines(path, lines);
    } catch (...) {
        project.setProjectFileName(std::move(oldFileName));
        project.setModified(oldModified);
        throw;
    }
}

namespace {

// A project's lines, read a block at a time; nothing when a line is longer
// than a project holds. heldNul tells whether the text ended at a NUL byte.
std::optional<std::vector<std::string>> readProjectLines(const std::string& path, bool& heldNul) {
    FileLineReader reader(path, 64u << 10, kLongestProjectLine);
    std::vector<std::string> lines;
    try {
        while (const auto line = reader.next()) lines.emplace_back(*line);
    } catch (const LineTooLong&) {
        return std::nullopt;
    }
    heldNul = reader.endedAtNul();
    return lines;
}

// A path written by hand or by another tool may be relative: it means the
// same file wherever the program was started, the one beside the project.
void anchor(std::string& path, const std::string& projectFolder) {
    if (!projectFolder.empty() && isRelativePath(path)) path.insert(0, projectFolder);
}

}  // namespace

LoadFindings loadProject(Project& project, const std::string& path, WarningSink& warnings, LoadOffsets offsets) {
    project.reset();
    project.setProjectFileName(path);
    LoadFindings findings;
    auto lines = readProjectLines(path, findings.heldNul);
    if (findings.heldNul) warnings.warning(kNulWarning);
    if (!lines || lines->size() < 3) {
        findings.corrupted = true;
        warnings.warning(kCorruptedWarning);
    } else {
        std::vector<std::string> paths(std::make_move_iterator(lines->begin() + 3),
                                       std::make_move_iterator(lines->end()));
        const std::string projectFolder = folderPart(path);
        for (std::string* named : {&(*lines)[0], &(*lines)[2]}) anchor(*named, projectFolder);
        for (auto& file : paths) anchor(file, projectFolder);
        const std::vector<bool> exist = filesExist(paths);
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (!exist[i]) warnings.warning(missingFileWarning(paths[i]));
        project.assign(std::move((*lines)[0]), !(*lines)[1].empty(), std::move((*lines)[2]), std::move(paths));
    }
    project.setModified(false);
    if (offsets == LoadOffsets::Measure) project.refreshOffsets();
    return findings;
}

namespace {

// The folder above folder (which ends in a delimiter), or nothing at the top.
std::optional<std::string> parentFolder(const std::string& folder) {
    const std::string above = folderPart(std::string_view(folder).substr(0, folder.size() - 1));
    if (above.empty() || above.size() >= folder.size()) return std::nullopt;
    return above;
}

std::string rebased(const std::string& path, const Relocation& r) {
    return path.compare(0, r.from.size(), r.from) == 0 ? r.to + path.substr(r.from.size()) : path;
}

}  // namespace

std::optional<Relocation> findRelocation(const Project& project) {
    const auto& entries = project.entries();
    const std::string to = folderPart(project.projectFileName());
    if (entries.empty() || to.empty()) return std::nullopt;
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (const auto& entry : entries) paths.push_back(entry.path);
    for (const bool exists : filesExist(paths))
        if (exists) return std::nullopt;
    // The old project folder is one of the first file's folders; the deepest that fits wins.
    for (auto from = std::optional(folderPart(paths.front())); from && !from->empty(); from = parentFolder(*from)) {
        if (*from == to) continue;
        const Relocation candidate{*from, to};
        std::vector<std::string> moved;
        moved.reserve(paths.size());
        for (const auto& path : paths) {
            if (path.compare(0, from->size(), *from) != 0) break;
            moved.push_back(rebased(path, candidate));
        }
        if (moved.size() != paths.size()) continue;
        const std::vector<bool> exist = filesExist(moved);
        if (std::all_of(exist.begin(), exist.end(), [](bool e) { return e; })) return candidate;
    }
    return std::nullopt;
}

void relocate(Project& project, const Relocation& relocation) {
    std::vector<std::string> paths;
    paths.reserve(project.entries().size());
    for (const auto& entry : project.entries()) paths.push_back(rebased(entry.path, relocation));
    project.assign(rebased(project.destination(), relocation), project.mapping(),
                   rebased(project.script(), relocation), std::move(paths));
    project.setModified(true);
    project.refreshOffsets();
}

}  // namespace ravelbox
