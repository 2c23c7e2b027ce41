#pragma once
// The one document the program edits: the ordered file list with each file's
// offset and size, the destination, the mapping choice, the script, the
// project's file name, the unsaved-changes flag and the window title.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace ravelbox {

inline constexpr const char* kAppTitle = "Ravelbox";

struct FileEntry {
    std::string path;
    std::string offsetText;  // display only: empty until measured
    std::string sizeText;    // display only: empty until measured
};

// Told of every change, so that a window can mirror the project.
class ProjectListener {
public:
    virtual ~ProjectListener() = default;
    virtual void entriesReset() {}                        // the list was rebuilt
    virtual void entriesInserted(std::size_t first, std::size_t count) { (void)first, (void)count; }
    virtual void entryRemoved(std::size_t index) { (void)index; }
    virtual void entriesChanged(std::size_t first, std::size_t last) { (void)first, (void)last; }
    virtual void selectionChanged() {}
    virtual void fieldsChanged() {}                       // destination, mapping, script
    virtual void stateChanged() {}                        // title, file name, modified
};

class Project {
public:
    const std::string& destination() const { return destination_; }
    bool mapping() const { return mapping_; }
    const std::string& script() const { return script_; }
    const std::vector<FileEntry>& entries() const { return entries_; }
    std::optional<std::size_t> selection() const { return selection_; }
    const std::string& projectFileName() const { return projectFileName_; }
    bool modified() const { return modified_; }
    const std::string& windowTitle() const { return title_; }

    void setListener(ProjectListener* listener) { listener_ = listener; }

    // The user's commands.
    void setDestination(const std::string& path);  // marks modified even when unchanged
    void setScript(const std::string& path);       // turns mapping on; marks modified
    void setMapping(bool on);                      // marks modified when it changes
    void select(std::optional<std::size_t> row);
    void addFiles(const std::vector<std::string>& paths);
    void removeSelected();
    void moveUp();
    void moveDown();
    void setModified(bool modified);

    // Empties the project without touching the modified flag.
    void reset();
    // What the project file restores, assigned directly with no change rules.
    void assign(std::string destination, bool mapping, std::string script,
                std::vector<std::string> paths);
    // Names the project's file and titles the window after it.
    void setProjectFileName(const std::string& path);
    // Puts back a file name, title and flag saved earlier (a failed save).
    void restoreState(std::string fileName, std::string title, bool modified);

    // Recomputes every existing file's offset and size text. Missing files keep
    // their texts and take no room. Throws "Cannot open file %s". Returns what
    // it found for each entry (nothing for a missing file), so that a compile
    // can check the files without asking the system again.
    std::vector<std::optional<FileStatus>> refreshOffsets();

private:
    void swapWithNeighbour(std::size_t row, std::size_t neighbour);
    void notifyState();

    std::string destination_;
    bool mapping_ = false;
    std::string script_;
    std::vector<FileEntry> entries_;
    std::optional<std::size_t> selection_;
    std::string projectFileName_;
    bool modified_ = false;
    std::string title_ = kAppTitle;
    ProjectListener* listener_ = nullptr;
};

}  // namespace ravelbox
