/*
 * Keeps two stacks of entries, each holding the changes that reverse an edit and the selection to
 * restore. Undo and Redo move the last entry from one stack to the other while applying it to the
 * project. States are numbered from next_, and each entry keeps the number of the state it leads
 * to, so atSaved() is one comparison.
 */
#include "app/edit_history.h"

#include <utility>

namespace ravelbox::app {

// Each change counts its rows plus one, so a change of no rows still weighs something.
std::size_t weight(const EditStep& step) {
    std::size_t rows = 0;
    for (const ProjectChange& change : step.changes) rows += change.rows.size() + 1;
    return rows;
}

void EditHistory::record(EditStep undo) {
    undo_.push_back({std::move(undo), current_});
    redo_.clear();
    current_ = next_++;
    // Past kLimit the oldest entries go. Then, while the kept rows exceed the budget, more of the
    // oldest go, but the newest entry always stays.
    std::size_t forget = undo_.size() > kLimit ? undo_.size() - kLimit : 0;
    std::size_t rows = 0;
    for (std::size_t i = forget; i < undo_.size(); ++i) rows += weight(undo_[i].step);
    while (forget + 1 < undo_.size() && rows > rowBudget_) rows -= weight(undo_[forget++].step);
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(forget));
}

std::vector<std::size_t> EditHistory::step(Project& project, std::vector<Entry>& from, std::vector<Entry>& to,
                                           std::vector<std::size_t> selected) {
    Entry target = std::move(from.back());
    from.pop_back();
    EditStep back{{}, std::move(selected)};
    back.changes.reserve(target.step.changes.size());
    // Changes run last to first, and what apply returns is collected so that the opposite entry
    // reverses this one.
    for (auto change = target.step.changes.rbegin(); change != target.step.changes.rend(); ++change)
        back.changes.push_back(project.apply(std::move(*change)));
    to.push_back({std::move(back), current_});
    current_ = target.state;
    return std::move(target.step.selected);
}

std::vector<std::size_t> EditHistory::undo(Project& project, std::vector<std::size_t> selected) {
    return step(project, undo_, redo_, std::move(selected));
}

std::vector<std::size_t> EditHistory::redo(Project& project, std::vector<std::size_t> selected) {
    return step(project, redo_, undo_, std::move(selected));
}

// current_ and saved_ share a fresh number, so the new project counts as saved and no old entry's
// state can match it.
void EditHistory::clear() {
    undo_.clear();
    redo_.clear();
    current_ = saved_ = next_++;
}

}  // namespace ravelbox::app
