#pragma once
// The document of the main window: the project, its edit history with the
// point it was last saved at, and what its last load found that Save must
// mind. Every change of the project goes through edit() so that Undo can
// take it back.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "app/edit_history.h"
#include "project/project.h"
#include "project/project_file.h"

namespace ravelbox::app {

class Document {
public:
    const Project& project() const { return project_; }
    Project& project() { return project_; }
    // Whether the project has changes that are not saved.
    bool unsaved() const { return project_.modified(); }

    // File > New: an empty project, nothing to undo.
    void reset();
    // Replaces the project with text read from path (readProjectFile); what
    // was there before cannot come back. Warnings go to warnings.
    void load(const std::string& path, ProjectFileText text, WarningSink& warnings);
    // Whether the last load found a file that is not a project: it is not
    // offered again, and Save asks where to save rather than write over it.
    bool loadedNoProject() const { return saveAsksForPath_; }
    // Where Save writes without asking; empty when it must ask.
    std::string savePath() const { return saveAsksForPath_ ? std::string() : project_.projectFileName(); }
    // Whether saving to path loses what the loaded file held after a NUL byte.
    bool saveLosesText(const std::string& path) const;
    void save(const std::string& path);
    // The user answered No to saving the changes: they are given up.
    void dropChanges() { project_.setModified(false); }
    // An open that failed after that answer: the changes count as unsaved again.
    void keepChanges() { project_.setModified(!history_.atSaved()); }

    // Runs change on the project and keeps what it did as one step of Undo,
    // with the rows selected before it; a failing change is kept too (what
    // it changed before it failed is shown, so it can be undone).
    template <class Change>
    void edit(std::vector<std::size_t> selectedBefore, Change&& change) {
        project_.keepJournal();
        try {
            change();
        } catch (...) {
            record(std::move(selectedBefore));
            throw;
        }
        record(std::move(selectedBefore));
    }
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    // Undo (back) or Redo, given the rows selected now; returns the rows to
    // select after it.
    std::vector<std::size_t> step(bool back, std::vector<std::size_t> selected);

private:
    void record(std::vector<std::size_t> selectedBefore);

    Project project_;
    EditHistory history_;
    // The last load found a file that is not a project.
    bool saveAsksForPath_ = false;
    // The last load read the project file up to a NUL byte: Save says so.
    bool loadedUpToNul_ = false;
};

}  // namespace ravelbox::app
