#pragma once
// Undo and Redo of the main window: each edit kept as the changes that take it
// back (the rows it put in or took out, the fields it set, the variables it
// gave other rows) and the rows selected before it, so that a step weighs what
// the edit changed and taking it back measures no file and names no row. It
// also knows which state was last saved, so that undoing back to it leaves
// nothing unsaved.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "project/project.h"

namespace ravelbox::app {

struct EditStep {
    // Applied last to first, they take the edit back (or, for Redo, forward).
    std::vector<ProjectChange> changes;
    std::vector<std::size_t> selected;  // the rows selected on the other side of the step
};

class EditHistory {
public:
    // How many changes can be undone, and how many rows the kept steps may
    // hold together (a list of a million files removed is a few steps, not a
    // hundred); the oldest changes are forgotten beyond either, the newest is
    // always kept.
    static constexpr std::size_t kLimit = 100;
    static constexpr std::size_t kRowBudget = 4'000'000;
    explicit EditHistory(std::size_t rowBudget = kRowBudget) : rowBudget_(rowBudget) {}

    // An edit was made; undo takes it back. Forgets what could be redone.
    void record(EditStep undo);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // Takes the last edit back in project (puts the next one in again); only
    // when canUndo() (canRedo()). selected: the rows selected now, given back
    // by the opposite step. Returns the rows selected on the other side.
    std::vector<std::size_t> undo(Project& project, std::vector<std::size_t> selected);
    std::vector<std::size_t> redo(Project& project, std::vector<std::size_t> selected);
    // A project newly loaded or started: nothing to undo, and it is as saved.
    void clear();
    // The project as it is now was saved.
    void markSaved() { saved_ = current_; }
    bool atSaved() const { return current_ == saved_; }

private:
    struct Entry {
        EditStep step;
        std::uint64_t state;  // which state it leads to, for atSaved()
    };
    std::vector<std::size_t> step(Project& project, std::vector<Entry>& from, std::vector<Entry>& to,
                                  std::vector<std::size_t> selected);

    std::size_t rowBudget_;
    std::vector<Entry> undo_, redo_;
    // Every state is numbered once; a number names the same content wherever it is.
    std::uint64_t current_ = 0, saved_ = 0, next_ = 1;
};

// How many rows a step holds, for the budget.
std::size_t weight(const EditStep& step);

}  // namespace ravelbox::app
