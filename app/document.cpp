/*
 * Keeps the project, its undo history and the two load flags in step. Load and reset clear the
 * history; save marks the saved point and clears the flags. Record turns the project's journal
 * into one undo step, and step moves through it, taking modified from whether the history stands
 * at the saved point.
 */
#include "app/document.h"

#include <algorithm>

#include "platform/files.h"

namespace ravelbox::app {

void Document::reset() {
    project_.reset();
    history_.clear();
    saveAsksForPath_ = loadedUpToNul_ = false;
}

void Document::load(const std::string& path, ProjectFileText text, WarningSink& warnings) {
    // The flags and the history are cleared before loadProject runs, so a load that throws leaves
    // nothing of the file before.
    saveAsksForPath_ = loadedUpToNul_ = false;
    history_.clear();
    const LoadFindings findings = loadProject(project_, path, std::move(text), warnings);
    saveAsksForPath_ = findings.corrupted;
    loadedUpToNul_ = findings.heldNul;
}

bool Document::saveLosesText(const std::string& path) const {
    return loadedUpToNul_ && sameFile(path, project_.projectFileName());
}

void Document::save(const std::string& path) {
    saveProject(project_, path);
    history_.markSaved();
    saveAsksForPath_ = loadedUpToNul_ = false;
}

void Document::record(std::vector<std::size_t> selectedBefore) {
    std::vector<ProjectChange> changes = project_.takeJournal();
    // A field set to what it held changes nothing.
    std::erase_if(changes, [this](const ProjectChange& change) {
        // If only such changes were journalled, nothing is left and no undo step is recorded.
        return change.kind == ProjectChange::Kind::Fields && change.fields == project_.fields();
    });
    if (!changes.empty()) history_.record({std::move(changes), std::move(selectedBefore)});
}

std::vector<std::size_t> Document::step(bool back, std::vector<std::size_t> selected) {
    std::vector<std::size_t> after =
        back ? history_.undo(project_, std::move(selected)) : history_.redo(project_, std::move(selected));
    // After an undo that lands on the saved point, the project counts as unmodified again.
    project_.setModified(!history_.atSaved());
    return after;
}

}  // namespace ravelbox::app
