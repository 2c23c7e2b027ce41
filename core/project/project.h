#pragma once
// The one document the program edits: the ordered file list with each file's
// offset and size, the destination, the mapping choice, the script, the
// project's file name and the unsaved-changes flag. Window state (title,
// selection) belongs to the application layer, not here.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace ravelbox {

struct FileEntry {
    std::string path;
    std::string offsetText;  // display only: empty until measured
    std::string sizeText;    // display only: empty until measured
};

class Project {
public:
    const std::string& destination() const { return destination_; }
    bool mapping() const { return mapping_; }
    const std::string& script() const { return script_; }
    const std::vector<FileEntry>& entries() const { return entries_; }
    const std::string& projectFileName() const { return projectFileName_; }
    bool modified() const { return modified_; }

    // The user's commands.
    void setDestination(const std::string& path);  // marks modified even when unchanged
    void setScript(const std::string& path);       // turns mapping on; marks modified
    void setMapping(bool on);                      // marks modified when it changes
    void addFiles(const std::vector<std::string>& paths);
    void removeFile(std::size_t row);
    // Swap the row's path with its neighbour's; false, changing nothing, when
    // there is no neighbour on that side.
    bool moveUp(std::size_t row);
    bool moveDown(std::size_t row);
    void setModified(bool modified);

    // Empties the project without touching the modified flag.
    void reset();
    // What the project file restores, assigned directly with no change rules.
    void assign(std::string destination, bool mapping, std::string script,
                std::vector<std::string> paths);
    // The file Save writes to without asking; empty for an untitled project.
    void setProjectFileName(std::string path) { projectFileName_ = std::move(path); }

    // Recomputes every existing file's offset and size text. Missing files keep
    // their texts and take no room. Throws "Cannot open file %s". Returns what
    // it found for each entry (nothing for a missing file), so that a compile
    // can check the files without asking the system again.
    std::vector<std::optional<FileStatus>> refreshOffsets();

private:
    void swapWithNeighbour(std::size_t row, std::size_t neighbour);

    std::string destination_;
    bool mapping_ = false;
    std::string script_;
    std::vector<FileEntry> entries_;
    std::string projectFileName_;
    bool modified_ = false;
};

}  // namespace ravelbox
