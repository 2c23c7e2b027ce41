// The walk over a folder tree, the same on every system.
#include "folders.h"

#include <algorithm>

#include "files.h"

namespace ravelbox {

std::vector<std::string> filesUnder(const std::string& folder, bool includeHidden) {
    std::vector<std::string> files;
    std::vector<std::string> toList{folder};
    bool top = true;
    while (!toList.empty()) {
        const std::string current = std::move(toList.back());
        toList.pop_back();
        std::vector<FolderEntry> entries;
        try {
            entries = listFolder(current);
        } catch (const FileError&) {
            if (top) throw;
            continue;  // an unreadable subfolder holds nothing we could add
        }
        top = false;
        for (auto& entry : entries) {
            if (entry.hidden && !includeHidden) continue;
            if (entry.kind == FolderEntry::Kind::File) files.push_back(std::move(entry.path));
            if (entry.kind == FolderEntry::Kind::Folder) toList.push_back(std::move(entry.path));
        }
    }
    // std::string compares as unsigned bytes.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace ravelbox
