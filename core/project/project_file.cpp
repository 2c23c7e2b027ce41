#include "project_file.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

#include "platform/files.h"

namespace ravelbox {

std::string missingFileWarning(const std::string& path) { return "The file \"" + path + "\" no longer exists!"; }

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

// The commands and keywords a line of VDS code starts with.
constexpr std::string_view kScriptWords[] = {
    "beep",     "binfile",  "clipboard", "dde",     "dialog", "directory", "else",   "elsif",  "end",      "exit",
    "exitwin",  "external", "file",      "freelib", "gosub",  "goto",      "hotkey", "if",     "info",     "inifile",
    "internet", "link",     "list",      "loadlib", "option", "parse",     "play",   "random", "registry", "rem",
    "repeat",   "run",      "runh",      "runm",    "runz",   "runzoom",   "shell",  "stop",   "timer",    "title",
    "until",    "wait",     "warn",      "wend",    "while",  "window",
};
constexpr std::size_t kLongestScriptWord =
    std::ranges::max(kScriptWords, {}, [](std::string_view word) { return word.size(); }).size();

// Whether a line where a path belongs reads as VDS code: indented, a variable
// (%), a label (:) or a directive (#), or a command word standing alone or
// before its arguments. Paths a file dialog gives are whole from the root, so
// only a relative line can be code; one naming a file beside the project is a
// path all the same.
bool isScriptCode(std::string_view line, const std::string& projectFolder) {
    if (line.empty() || !isRelativePath(line)) return false;
    bool code = std::string_view(" \t%:#").find(line.front()) != std::string_view::npos;
    if (!code) {
        const std::size_t end = std::min(line.find_first_of(" \t,"), line.size());
        // Longer than any command word: a path (the usual line), spared a copy.
        if (end > kLongestScriptWord) return false;
        std::string word(line.substr(0, end));
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        code = std::find(std::begin(kScriptWords), std::end(kScriptWords), word) != std::end(kScriptWords);
    }
    return code && !fileExists(projectFolder + std::string(line));
}

// Whether lines read from a project file are a project's: a mapping line as a
// project writes it (or "0", as people write it by hand), and no line of code
// where a path belongs.
bool holdsAProject(const std::vector<std::string>& lines, const std::string& projectFolder) {
    if (lines[1] != "" && lines[1] != "1" && lines[1] != "0") return false;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i != 1 && isScriptCode(lines[i], projectFolder)) return false;
    return true;
}

// A path written by hand or by another tool may be relative: it means the
// same file wherever the program was started, the one beside the project.
void anchor(std::string& path, const std::string& projectFolder) {
    if (!projectFolder.empty() && isRelativePath(path)) path.insert(0, projectFolder);
}

// Looks at every listed file once: the look that finds the missing ones (warned
// of in list order) gives the rows their sizes too. Returns what measuring threw
// for the first file that cannot be opened (Measure): it and the rows after it
// are of unknown size.
std::exception_ptr lookAtFiles(Project& project, LoadOffsets offsets, WarningSink& warnings) {
    const auto& entries = project.entries();
    const PathAt pathAt = [&](std::size_t i) -> const std::string& { return entries[i].path; };
    MeasuredFiles found;
    if (offsets == LoadOffsets::Measure)
        found = measureFiles(entries.size(), pathAt);
    else
        found.statuses = fileStatuses(entries.size(), pathAt);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool exists = i < found.statuses.size() ? found.statuses[i] && !found.statuses[i]->directory
                                                      : fileExists(entries[i].path);
        if (!exists) warnings.warning(missingFileWarning(entries[i].path));
    }
    project.takeStatuses(found.statuses);
    return found.failure;
}

}  // namespace

ProjectFileText readProjectFile(const std::string& path) {
    ProjectFileText text;
    std::optional<std::vector<std::string>> lines;
    try {
        lines = readProjectLines(path, text.findings.heldNul);
    } catch (const FileError&) {
        text.unreadable = std::current_exception();
        return text;
    }
    // Bytes, not text: a NUL before the fields end is no project's.
    if (lines && lines->size() < 3 && text.findings.heldNul) throw NotAProject(path);
    if (!lines || lines->size() < 3) {
        text.findings.corrupted = true;
        return text;
    }
    if (!holdsAProject(*lines, folderPart(path))) throw NotAProject(path);
    text.lines = std::move(*lines);
    return text;
}

LoadFindings loadProject(Project& project, const std::string& path, ProjectFileText text, WarningSink& warnings,
                         LoadOffsets offsets) {
    std::exception_ptr failure;
    project.reset();
    project.setProjectFileName(path);
    if (text.unreadable) std::rethrow_exception(text.unreadable);
    if (text.findings.heldNul) warnings.warning(kNulWarning);
    if (text.findings.corrupted) {
        warnings.warning(kCorruptedWarning);
    } else {
        // The fields out and the lines let go, so that the list stands in
        // memory once as the project takes it.
        auto& lines = text.lines;
        const std::string projectFolder = folderPart(path);
        for (std::string* named : {&lines[0], &lines[2]}) anchor(*named, projectFolder);
        std::string destination = std::move(lines[0]), script = std::move(lines[2]);
        const bool mapping = !lines[1].empty();
        lines.erase(lines.begin(), lines.begin() + 3);
        std::vector<std::string> paths = std::move(lines);
        for (auto& file : paths) anchor(file, projectFolder);
        if (offsets == LoadOffsets::LeaveToCompile) {
            {
                const std::vector<bool> exist = filesExist(paths);
                for (std::size_t i = 0; i < paths.size(); ++i)
                    if (!exist[i]) warnings.warning(missingFileWarning(paths[i]));
            }
            project.assign(std::move(destination), mapping, std::move(script), std::move(paths));
        } else {
            project.assign(std::move(destination), mapping, std::move(script), std::move(paths));
            failure = lookAtFiles(project, offsets, warnings);
        }
    }
    project.setModified(false);
    if (failure) std::rethrow_exception(failure);
    return text.findings;
}

LoadFindings loadProject(Project& project, const std::string& path, WarningSink& warnings, LoadOffsets offsets) {
    return loadProject(project, path, readProjectFile(path), warnings, offsets);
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

namespace {

bool allExist(const std::vector<std::string>& paths) {
    const std::vector<bool> exist = filesExist(paths);
    return std::all_of(exist.begin(), exist.end(), [](bool e) { return e; });
}

// Whether each path of a and the path at its place in b are files of one size.
bool sameSizes(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const MeasuredFiles first = measureFiles(a), second = measureFiles(b);
    if (first.failure || second.failure) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!first.statuses[i] || !second.statuses[i] || first.statuses[i]->size != second.statuses[i]->size)
            return false;
    return true;
}

}  // namespace

std::optional<Relocation> findRelocation(const Project& project) {
    const auto& entries = project.entries();
    const std::string to = folderPart(project.projectFileName());
    if (entries.empty() || to.empty()) return std::nullopt;
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (const auto& entry : entries) paths.push_back(entry.path);
    const std::vector<bool> exist = filesExist(paths);
    const auto existing = static_cast<std::size_t>(std::count(exist.begin(), exist.end(), true));
    if (existing != 0 && existing != paths.size()) return std::nullopt;
    // Every file still where the project says: the project file may be in a copy
    // of the folder, whose compile would write the original's resource and script.
    const bool copied = existing == paths.size();
    // The old project folder is one of the first file's folders; the deepest that fits wins.
    for (auto from = std::optional(folderPart(paths.front())); from && !from->empty(); from = parentFolder(*from)) {
        if (*from == to) continue;
        const Relocation candidate{*from, to, copied};
        if (!fileExists(rebased(paths.front(), candidate))) continue;
        std::vector<std::string> moved;
        moved.reserve(paths.size());
        for (const auto& path : paths) {
            if (path.compare(0, from->size(), *from) != 0) break;
            moved.push_back(rebased(path, candidate));
        }
        if (moved.size() != paths.size()) continue;
        if (copied ? sameSizes(paths, moved) : allExist(moved)) return candidate;
    }
    return std::nullopt;
}

void relocate(Project& project, const Relocation& relocation) {
    std::vector<std::string> paths;
    paths.reserve(project.entries().size());
    for (const auto& entry : project.entries()) paths.push_back(rebased(entry.path, relocation));
    project.assign(rebased(project.destination(), relocation), project.mapping(), rebased(project.script(), relocation),
                   std::move(paths));
    project.setModified(true);
    project.refreshOffsets();
}

}  // namespace ravelbox
