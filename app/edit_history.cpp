#include "app/edit_history.h"

#include <algorithm>
#include <utility>

namespace ravelbox::app {

ProjectState stateOf(const Project& project) {
    ProjectState state{project.destination(), project.mapping(), project.script(), {}};
    state.paths.reserve(project.entries().size());
    for (const FileEntry& entry : project.entries()) state.paths.push_back(entry.path);
    return state;
}

bool holds(const Project& project, const ProjectState& state) {
    const auto& entries = project.entries();
    return project.destination() == state.destination && project.mapping() == state.mapping &&
           project.script() == state.script &&
           std::equal(entries.begin(), entries.end(), state.paths.begin(), state.paths.end(),
                      [](const FileEntry& entry, const std::string& path) { return entry.path == path; });
}

void restore(Project& project, const ProjectState& state) {
    project.assign(state.destination, state.mapping, state.script, state.paths);
    project.refreshOffsets();
}

void EditHistory::record(EditStep before) {
    undo_.push_back({std::move(before), current_});
    redo_.clear();
    current_ = next_++;
    std::size_t forget = undo_.size() > kLimit ? undo_.size() - kLimit : 0;
    std::size_t paths = 0;
    for (std::size_t i = forget; i < undo_.size(); ++i) paths += undo_[i].step.state.paths.size();
    while (forget + 1 < undo_.size() && paths > pathBudget_) paths -= undo_[forget++].step.state.paths.size();
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(forget));
}

EditStep EditHistory::step(std::vector<Entry>& from, std::vector<Entry>& to, EditStep now) {
    Entry target = std::move(from.back());
    from.pop_back();
    to.push_back({std::move(now), current_});
    current_ = target.state;
    return std::move(target.step);
}

EditStep EditHistory::undo(EditStep now) { return step(undo_, redo_, std::move(now)); }

EditStep EditHistory::redo(EditStep now) { return step(redo_, undo_, std::move(now)); }

void EditHistory::clear() {
    undo_.clear();
    redo_.clear();
    current_ = saved_ = next_++;
}

}  // namespace ravelbox::app
