#pragma once
// The one document the program edits: the ordered file list with each file's
// offset and size, the destination, the mapping choice, the script, the
// project's file name and the unsaved-changes flag. Window state (title,
// selection) belongs to the application layer, not here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/files.h"

namespace ravelbox {

struct FileEntry {
    std::string path;
    // Where the next compile puts the file and how long it is, as last
    // measured; unknown for a file that is missing or could not be measured.
    std::optional<std::uint64_t> offset;
    std::optional<std::uint64_t> size;
    std::string variable;  // the name the next compile gives the file, "%%logo_bmp"; empty when Unnamed
};

// The fields beside the list.
struct ProjectFields {
    std::string destination;
    bool mapping = false;
    std::string script;
    bool operator==(const ProjectFields&) const = default;
};

// One change of a project as Undo takes it back: rows put in, rows taken out
// (with what they held), the fields set, or rows' variables set. Kept as the
// change's own rows, so that a step of the history weighs what it changed, not
// the whole list. The variables an edit gave other rows are one change of
// its own, so that taking the edit back names no row again.
struct ProjectChange {
    enum class Kind { Insert, Remove, Fields, Names };
    Kind kind = Kind::Fields;
    std::vector<std::size_t> rows;       // Insert, Remove, Names: ascending, as numbered with the rows in the list
    std::vector<FileEntry> entries;      // Insert: the rows to put in, one per row
    ProjectFields fields;                // Fields: the values to set
    std::vector<std::string> variables;  // Names: the rows' variables, one per row
};

class Project {
public:
    // Whether the rows get their variables. A project that is only compiled,
    // checked, listed or extracted (the command line's) never shows them, and
    // naming a long list costs as much as loading it.
    enum class Variables { Named, Unnamed };
    explicit Project(Variables variables = Variables::Named) : named_(variables == Variables::Named) {}

    const std::string& destination() const { return fields_.destination; }
    bool mapping() const { return fields_.mapping; }
    const std::string& script() const { return fields_.script; }
    const ProjectFields& fields() const { return fields_; }
    const std::vector<FileEntry>& entries() const { return entries_; }
    const std::string& projectFileName() const { return projectFileName_; }
    bool modified() const { return modified_; }
    // The measured files' total: the length a compile would write when no
    // size is unknown.
    std::uint64_t totalSize() const { return totalSize_; }
    // How many rows have no known size.
    std::size_t unknownSizes() const { return unknownSizes_; }

    // The user's commands.
    void setDestination(const std::string& path);  // marks modified even when unchanged
    void setScript(const std::string& path);       // turns mapping on; marks modified
    void setMapping(bool on);                      // marks modified when it changes
    // Appends the files, measuring them (the rows there already keep their
    // sizes). A file that cannot be opened ("Cannot open file %s") is thrown
    // once every path is in, it and those after it of unknown size.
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

    // Measures every file again and lays the rows out as a compile would.
    // Throws "Cannot open file %s" for the first file that exists but cannot
    // be opened: it and the rows after it are of unknown size. Returns what
    // it found for each entry (nothing for a missing file), so that a compile
    // can check the files without asking the system again. opened, when given,
    // receives the files that measuring left open for reading (measureFiles).
    std::vector<std::optional<FileStatus>> refreshOffsets(std::vector<std::unique_ptr<InputFile>>* opened = nullptr);
    // What a look at each file found (fileStatuses, measureFiles), one per
    // row, taken as the rows' sizes: nothing, a folder or a row past the
    // statuses' end is of unknown size.
    void takeStatuses(const std::vector<std::optional<FileStatus>>& statuses);
    // The sizes a look at each file found (a check's), one per row, taken as
    // the rows' sizes: nothing is a file that is missing.
    void takeSizes(const std::vector<std::optional<std::uint64_t>>& sizes);

    // While a journal is kept, every change of the list and the fields is
    // noted as the change that takes it back, last one last.
    void keepJournal();
    std::vector<ProjectChange> takeJournal();
    // Makes change and returns the change that takes it back; marks nothing
    // modified, measures nothing and names no row: the rows put in hold their
    // variables, and a Names change gives the others theirs.
    ProjectChange apply(ProjectChange change);

private:
    void checkRows(const std::vector<std::size_t>& rows) const;
    // Takes the rows (ascending) out of the list, in their order.
    std::vector<FileEntry> take(const std::vector<std::size_t>& rows);
    // Puts entries in at rows (ascending, numbered as in the list after).
    void put(const std::vector<std::size_t>& rows, std::vector<FileEntry> entries);
    void setFields(ProjectFields fields);
    // Gives the row put in its name group and marks the group touched.
    void group(std::size_t row);
    void note(ProjectChange undo);
    // Gives the rows whose variables the rows put in or taken out since may
    // have changed the names a compile gives them, noting the old ones. Only
    // the groups touched are named again (nameGroup).
    void name();
    // The offsets and the total from the rows' sizes.
    void place();
    // Marks the project modified and names and places the rows again.
    void changed();

    bool named_;
    ProjectFields fields_;
    std::vector<FileEntry> entries_;
    std::vector<std::uint64_t> groups_;          // each row's nameGroup (0 when Unnamed)
    std::unordered_set<std::uint64_t> touched_;  // the groups of rows put in or taken out since name()
    std::string projectFileName_;
    bool modified_ = false;
    std::uint64_t totalSize_ = 0;
    std::size_t unknownSizes_ = 0;
    bool journaling_ = false;
    std::vector<ProjectChange> journal_;
};

}  // namespace ravelbox
