// The walk over a folder tree, the same on every system.
#include "folders.h"

#include <algorithm>

#include "files.h"

namespace ravelbox {

// Walks depth first with its own stack; the order of the walk does not matter, since both lists
// are sorted at the end.
FolderFiles filesUnder(const std::string& folder) {
    FolderFiles found;
    auto& files = found.files;
    struct Pending {
        std::string folder;
        bool hidden;
    };
    // The listed folder starts as not hidden, so its own hidden flag never marks the files under
    // it.
    std::vector<Pending> toList{{folder, false}};
    bool top = true;
    while (!toList.empty()) {
        const Pending current = std::move(toList.back());
        toList.pop_back();
        std::vector<FolderEntry> entries;
        try {
            entries = listFolder(current.folder);
        } catch (const FileError&) {
            // Only a failure to list the top folder is thrown; top turns false after the first
            // successful listing.
            if (top) throw;
            continue;  // an unreadable subfolder holds nothing we could add
        }
        top = false;
        for (auto& entry : entries) {
            // Hiddenness is inherited: under a hidden folder .cache, a file named data is hidden
            // too.
            const bool hidden = current.hidden || entry.hidden;
            if (entry.kind == FolderEntry::Kind::File) {
                files.push_back({std::move(entry.path), hidden});
            } else if (entry.kind == FolderEntry::Kind::Folder) {
                toList.push_back({std::move(entry.path), hidden});
            } else if (entry.kind == FolderEntry::Kind::Unnamable) {
                found.unnamable.push_back(std::move(entry.path));
            }
        }
    }
    // std::string compares as unsigned bytes.
    std::sort(files.begin(), files.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
    std::sort(found.unnamable.begin(), found.unnamable.end());
    return found;
}

}  // namespace ravelbox
