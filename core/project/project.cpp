#include "project.h"

#include <stdexcept>

#include "platform/files.h"

namespace ravelbox {

void Project::setModified(bool modified) { modified_ = modified; }

void Project::setDestination(const std::string& path) {
    destination_ = path;
    modified_ = true;
}

void Project::setScript(const std::string& path) {
    script_ = path;
    mapping_ = true;
    modified_ = true;
}

void Project::setMapping(bool on) {
    if (mapping_ == on) return;
    mapping_ = on;
    modified_ = true;
}

void Project::addFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    entries_.reserve(entries_.size() + paths.size());
    for (const auto& path : paths) entries_.push_back({path, {}, {}});
    modified_ = true;
    refreshOffsets();
}

void Project::removeFile(std::size_t row) {
    if (row >= entries_.size()) throw std::out_of_range("List index out of bounds (" + std::to_string(row) + ")");
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(row));
    modified_ = true;
    refreshOffsets();
}

void Project::swapWithNeighbour(std::size_t row, std::size_t neighbour) {
    // Only the paths move; each row keeps its offset and size until the refresh.
    std::swap(entries_[row].path, entries_[neighbour].path);
    modified_ = true;
    refreshOffsets();
}

bool Project::moveUp(std::size_t row) {
    if (row == 0 || row >= entries_.size()) return false;
    swapWithNeighbour(row, row - 1);
    return true;
}

bool Project::moveDown(std::size_t row) {
    if (row + 1 >= entries_.size()) return false;
    swapWithNeighbour(row, row + 1);
    return true;
}

void Project::reset() {
    assign({}, false, {}, {});
    projectFileName_.clear();
}

void Project::assign(std::string destination, bool mapping, std::string script,
                     std::vector<std::string> paths) {
    entries_.clear();
    entries_.reserve(paths.size());
    for (auto& path : paths) entries_.push_back({std::move(path), {}, {}});
    destination_ = std::move(destination);
    mapping_ = mapping;
    script_ = std::move(script);
}

std::vector<std::optional<FileStatus>> Project::refreshOffsets() {
    std::vector<std::optional<FileStatus>> found;
    found.reserve(entries_.size());
    std::uint64_t offset = 0;
    for (auto& entry : entries_) {
        const auto& status = found.emplace_back(measureFile(entry.path));
        if (status) {
            entry.offsetText = std::to_string(offset);
            entry.sizeText = std::to_string(status->size);
            offset += status->size;
        }
    }
    return found;
}

}  // namespace ravelbox
