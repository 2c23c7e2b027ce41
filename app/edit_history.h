#pragma once
// Undo and Redo of the main window: the project's state before each change
// (the list, the fields) and the rows selected then, kept as whole states so
// that taking a step back restores exactly what was there. It also knows which
// state was last saved, so that undoing back to it leaves nothing unsaved.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "project/project.h"

namespace ravelbox::app {

// What of a project an edit can change and a project file keeps.
struct ProjectState {
    std::string destination;
    bool mapping = false;
    std::string script;
    std::vector<std::string> paths;
    bool operator==(const ProjectState&) const = default;
};
ProjectState stateOf(const Project& project);
// Whether project holds state, compared in place rather than through a copy.
bool holds(const Project& project, const ProjectState& state);
// Puts state into project, measuring the files again; the file name and
// the modified flag are left as they are.
void restore(Project& project, const ProjectState& state);

struct EditStep {
    ProjectState state;
    std::vector<std::size_t> selected;
};

class EditHistory {
public:
    // How many changes can be undone, and how many listed paths the kept
    // states may hold together (a list of a million files is a few states,
    // not a hundred); the oldest changes are forgotten beyond either, the
    // newest is always kept.
    static constexpr std::size_t kLimit = 100;
    static constexpr std::size_t kPathBudget = 4'000'000;
    explicit EditHistory(std::size_t pathBudget = kPathBudget) : pathBudget_(pathBudget) {}

    // A change was made; before is what it changed. Forgets what could be redone.
    void record(EditStep before);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The step to go back (forward) to; now is what it replaces, kept for the
    // way back. Only when canUndo() (canRedo()).
    EditStep undo(EditStep now);
    EditStep redo(EditStep now);
    // A project newly loaded or started: nothing to undo, and it is as saved.
    void clear();
    // The project as it is now was saved.
    void markSaved() { saved_ = current_; }
    bool atSaved() const { return current_ == saved_; }

private:
    struct Entry {
        EditStep step;
        std::uint64_t state;  // which state it is, for atSaved()
    };
    EditStep step(std::vector<Entry>& from, std::vector<Entry>& to, EditStep now);

    std::size_t pathBudget_;
    std::vector<Entry> undo_, redo_;
    // Every state is numbered once; a number names the same content wherever it is.
    std::uint64_t current_ = 0, saved_ = 0, next_ = 1;
};

}  // namespace ravelbox::app
