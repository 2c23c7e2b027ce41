/*
 * Chooses where a file dialog opens and which name it shows, and turns a typed path into a whole
 * one.
 */
#include "app/file_choice.h"

#include "platform/files.h"

namespace ravelbox::app {

DialogStart dialogStart(const FileDialog& dialog, const std::string& current, const std::string& remembered,
                        const std::string& projectFile) {
    if (!current.empty()) return {folderPart(current), namePart(current)};
    const std::string projectFolder = folderPart(projectFile);
    // A saved project's folder wins when the dialog starts there. Otherwise the remembered folder
    // is used, or else the project's folder.
    if (dialog.startsInProject && !projectFolder.empty()) return {projectFolder, {}};
    return {remembered.empty() ? projectFolder : remembered, {}};
}

std::string typedPath(std::string text, const std::string& projectFile) {
    // Quotes are stripped only as a pair at both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    if (text.empty()) return text;
    if (isRelativePath(text)) text.insert(0, folderPart(projectFile));
    return absolutePath(text);
}

}  // namespace ravelbox::app
