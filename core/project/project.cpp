#include "project.h"

#include "platform/files.h"

namespace ravelbox {

void Project::notifyState() {
    if (listener_) listener_->stateChanged();
}

void Project::setModified(bool modified) {
    if (modified_ == modified) return;
    modified_ = modified;
    notifyState();
}

void Project::setDestination(const std::string& path) {
    destination_ = path;
    if (listener_) listener_->fieldsChanged();
    setModified(true);
}

void Project::setScript(const std::string& path) {
    script_ = path;
    mapping_ = true;
    if (listener_) listener_->fieldsChanged();
    setModified(true);
}

void Project::setMapping(bool on) {
    if (mapping_ == on) return;
    mapping_ = on;
    if (listener_) listener_->fieldsChanged();
    setModified(true);
}

void Project::select(std::optional<std::size_t> row) {
    if (row && *row >= entries_.size()) row.reset();
    if (selection_ == row) return;
    selection_ = row;
    if (listener_) listener_->selectionChanged();
}

void Project::addFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    const std::size_t first = entries_.size();
    entries_.reserve(first + paths.size());
    for (const auto& path : paths) entries_.push_back({path, {}, {}});
    if (listener_) listener_->entriesInserted(first, paths.size());
    setModified(true);
    refreshOffsets();
}

void Project::removeSelected() {
    if (!selection_) return;
    const std::size_t row = *selection_;
    selection_.reset();
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(row));
    if (listener_) {
        listener_->entryRemoved(row);
        listener_->selectionChanged();
    }
    setModified(true);
    refreshOffsets();
}

void Project::swapWithNeighbour(std::size_t row, std::size_t neighbour) {
    // Only the paths move; each row keeps its offset and size until the refresh.
    std::swap(entries_[row].path, entries_[neighbour].path);
    if (listener_) listener_->entriesChanged(std::min(row, neighbour), std::max(row, neighbour));
    select(neighbour);
    setModified(true);
    refreshOffsets();
}

void Project::moveUp() {
    if (selection_ && *selection_ > 0) swapWithNeighbour(*selection_, *selection_ - 1);
}

void Project::moveDown() {
    if (selection_ && *selection_ + 1 < entries_.size()) swapWithNeighbour(*selection_, *selection_ + 1);
}

void Project::reset() {
    assign({}, false, {}, {});
    restoreState({}, kAppTitle, modified_);
}

void Project::assign(std::string destination, bool mapping, std::string script,
                     std::vector<std::string> paths) {
    entries_.clear();
    entries_.reserve(paths.size());
    for (auto& path : paths) entries_.push_back({std::move(path), {}, {}});
    selection_.reset();
    destination_ = std::move(destination);
    mapping_ = mapping;
    script_ = std::move(script);
    if (listener_) {
        listener_->entriesReset();
        listener_->selectionChanged();
        listener_->fieldsChanged();
    }
}

void Project::setProjectFileName(const std::string& path) {
    projectFileName_ = path;
    title_ = std::string(kAppTitle) + " - " + namePart(path);
    notifyState();
}

void Project::restoreState(std::string fileName, std::string title, bool modified) {
    projectFileName_ = std::move(fileName);
    title_ = std::move(title);
    modified_ = modified;
    notifyState();
}

std::vector<std::optional<FileStatus>> Project::refreshOffsets() {
    std::vector<std::optional<FileStatus>> found;
    if (entries_.empty()) return found;
    found.reserve(entries_.size());
    std::uint64_t offset = 0;
    std::size_t done = 0;
    // Whatever stops the refresh, the rows measured so far are shown.
    struct Notify {
        Project& p;
        std::size_t& done;
        ~Notify() {
            if (p.listener_ && done > 0) p.listener_->entriesChanged(0, done - 1);
        }
    } notify{*this, done};
    for (auto& entry : entries_) {
        const auto& status = found.emplace_back(measureFile(entry.path));
        if (status) {
            entry.offsetText = std::to_string(offset);
            entry.sizeText = std::to_string(status->size);
            offset += status->size;
        }
        ++done;
    }
    return found;
}

}  // namespace ravelbox
