#include "project_file.h"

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

void loadProject(Project& project, const std::string& path, WarningSink& warnings, LoadOffsets offsets) {
    project.reset();
    project.setProjectFileName(path);
    std::vector<std::string> lines = readLines(path);
    if (lines.size() < 3) {
        warnings.warning(kCorruptedWarning);
    } else {
        std::vector<std::string> paths(std::make_move_iterator(lines.begin() + 3),
                                       std::make_move_iterator(lines.end()));
        const std::vector<bool> exist = filesExist(paths);
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (!exist[i]) warnings.warning(missingFileWarning(paths[i]));
        project.assign(std::move(lines[0]), !lines[1].empty(), std::move(lines[2]), std::move(paths));
    }
    project.setModified(false);
    if (offsets == LoadOffsets::Measure) project.refreshOffsets();
}

}  // namespace ravelbox
