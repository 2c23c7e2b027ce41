#include "project.h"

#include <stdexcept>

#include "packing/var_names.h"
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
    for (const auto& path : paths) entries_.push_back({path, {}, {}, {}});
    changed();
}

void Project::checkRows(const std::vector<std::size_t>& rows) const {
    for (const std::size_t row : rows)
        if (row >= entries_.size()) throw std::out_of_range("List index out of bounds (" + std::to_string(row) + ")");
}

void Project::changed() {
    modified_ = true;
    refreshOffsets();
}

void Project::removeFiles(const std::vector<std::size_t>& rows) {
    checkRows(rows);
    if (rows.empty()) return;
    std::size_t kept = rows.front(), next = 0;
    for (std::size_t row = rows.front(); row < entries_.size(); ++row) {
        if (next < rows.size() && rows[next] == row) {
            ++next;
            continue;
        }
        entries_[kept++] = std::move(entries_[row]);
    }
    entries_.resize(kept);
    changed();
}

// Only the paths move; each row keeps its offset and size until the refresh.
bool Project::moveUp(std::vector<std::size_t>& rows) {
    checkRows(rows);
    if (rows.empty() || rows.front() == 0) return false;
    for (std::size_t& row : rows) {
        std::swap(entries_[row].path, entries_[row - 1].path);
        --row;
    }
    changed();
    return true;
}

bool Project::moveDown(std::vector<std::size_t>& rows) {
    checkRows(rows);
    if (rows.empty() || rows.back() + 1 >= entries_.size()) return false;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        std::swap(entries_[*row].path, entries_[*row + 1].path);
        ++*row;
    }
    changed();
    return true;
}

std::vector<std::size_t> Project::moveTo(const std::vector<std::size_t>& rows, std::size_t before) {
    checkRows(rows);
    if (rows.empty()) return rows;
    std::vector<std::string> moving, staying;
    moving.reserve(rows.size());
    staying.reserve(entries_.size() - rows.size());
    std::size_t next = 0, insertAt = 0;
    for (std::size_t row = 0; row < entries_.size(); ++row) {
        if (row == before) insertAt = staying.size();
        if (next < rows.size() && rows[next] == row) {
            moving.push_back(std::move(entries_[row].path));
            ++next;
        } else {
            staying.push_back(std::move(entries_[row].path));
        }
    }
    if (before >= entries_.size()) insertAt = staying.size();
    staying.insert(staying.begin() + static_cast<std::ptrdiff_t>(insertAt), std::make_move_iterator(moving.begin()),
                   std::make_move_iterator(moving.end()));
    for (std::size_t row = 0; row < entries_.size(); ++row) entries_[row].path = std::move(staying[row]);
    std::vector<std::size_t> now(rows.size());
    for (std::size_t i = 0; i < now.size(); ++i) now[i] = insertAt + i;
    changed();
    return now;
}

void Project::reset() {
    assign({}, false, {}, {});
    projectFileName_.clear();
}

void Project::assign(std::string destination, bool mapping, std::string script, std::vector<std::string> paths) {
    entries_.clear();
    entries_.reserve(paths.size());
    for (auto& path : paths) entries_.push_back({std::move(path), {}, {}, {}});
    destination_ = std::move(destination);
    mapping_ = mapping;
    script_ = std::move(script);
    totalSize_ = 0;
}

std::vector<std::optional<FileStatus>> Project::refreshOffsets(std::vector<std::unique_ptr<InputFile>>* opened) {
    std::vector<std::string> paths;
    paths.reserve(entries_.size());
    UniqueNames names(entries_.size());
    for (auto& entry : entries_) {
        paths.push_back(entry.path);
        entry.variable = "%%" + names.take(namePart(entry.path));
    }
    MeasuredFiles measured = measureFiles(paths, opened != nullptr);
    // The rows before a file that cannot be measured are shown all the same.
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < measured.statuses.size(); ++i) {
        if (const auto& status = measured.statuses[i]) {
            entries_[i].offsetText = std::to_string(offset);
            entries_[i].sizeText = std::to_string(status->size);
            offset += status->size;
        }
    }
    if (measured.failure) std::rethrow_exception(measured.failure);
    totalSize_ = offset;
    if (opened) *opened = std::move(measured.opened);
    return std::move(measured.statuses);
}

}  // namespace ravelbox
