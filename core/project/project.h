#pragma once
// The one document the program edits: the ordered file list with each file's
// offset and size, the destination, the mapping choice, the script, the
// project's file name and the unsaved-changes flag. Window state (title,
// selection) belongs to the application layer, not here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace ravelbox {

struct FileEntry {
    std::string path;
    std::string offsetText;  // display only: empty until measured
    std::string sizeText;    // display only: empty until measured
    std::string variable;    // display only: the name the next compile gives the file, "%%logo_bmp"
};

class Project {
public:
    const std::string& destination() const { return destination_; }
    bool mapping() const { return mapping_; }
    const std::string& script() const { return script_; }
    const std::vector<FileEntry>& entries() const { return entries_; }
    const std::string& projectFileName() const { return projectFileName_; }
    bool modified() const { return modified_; }
    // The files' total as last measured: the length a compile would write.
    std::uint64_t totalSize() const { return totalSize_; }

    // The user's commands.
    void setDestination(const std::string& path);  // marks modified even when unchanged
    void setScript(const std::string& path);       // turns mapping on; marks modified
    void setMapping(bool on);                      // marks modified when it changes
    void addFiles(const std::vector<std::string>& paths);
    // The operations on rows take them in ascending order, each once; a row
    // past the end is "List index out of bounds (%d)".
    void removeFiles(const std::vector<std::size_t>& rows);
    // Moves each row one place up (down), past the neighbour that is not
    // moving, keeping the rows' order among themselves. Returns where the rows
    // are now; false, changing nothing, when the first (last) row has no
    // place to go.
    bool moveUp(std::vector<std::size_t>& rows);
    bool moveDown(std::vector<std::size_t>& rows);
    // Takes the rows out and puts them back, in their order, in front of the
    // row that was at before (at the end for the row count). Returns where
    // they are now.
    std::vector<std::size_t> moveTo(const std::vector<std::size_t>& rows, std::size_t before);
    void setModified(bool modified);

    // Empties the project without touching the modified flag.
    void reset();
    // What the project file restores, assigned directly with no change rules.
    void assign(std::string destination, bool mapping, std::string script, std::vector<std::string> paths);
    // The file Save writes to without asking; empty for an untitled project.
    void setProjectFileName(std::string path) { projectFileName_ = std::move(path); }

    // Names every file as the next compile would, then recomputes every
    // existing file's offset and size text. Missing files keep
    // their texts and take no room. Throws "Cannot open file %s". Returns what
    // it found for each entry (nothing for a missing file), so that a compile
    // can check the files without asking the system again. opened, when given,
    // receives the files that measuring left open for reading (measureFiles).
    std::vector<std::optional<FileStatus>> refreshOffsets(std::vector<std::unique_ptr<InputFile>>* opened = nullptr);

private:
    void checkRows(const std::vector<std::size_t>& rows) const;
    // Marks the project modified and measures the rows again.
    void changed();

    std::string destination_;
    bool mapping_ = false;
    std::string script_;
    std::vector<FileEntry> entries_;
    std::string projectFileName_;
    bool modified_ = false;
    std::uint64_t totalSize_ = 0;
};

}  // namespace ravelbox
