/*
 * Every list edit goes through take and put, which keep entries_ and groups_ parallel, mark the
 * affected name groups touched, and note the change that undoes them while a journal is kept. The
 * user's commands then call changed(), which marks the project modified, renames only the touched
 * groups with name() and recomputes the offsets with place(). apply replays a noted change without
 * renaming anything or marking the project modified.
 */
#include "project.h"

#include <stdexcept>
#include <utility>

#include "packing/var_names.h"
#include "platform/files.h"

namespace ravelbox {

namespace {

// A missing file or a folder gets no size, so it is left unknown.
std::optional<std::uint64_t> sizeOf(const std::optional<FileStatus>& status) {
    if (!status || status->directory) return std::nullopt;
    return status->size;
}

}  // namespace

void Project::setModified(bool modified) { modified_ = modified; }

void Project::setFields(ProjectFields fields) {
    note({ProjectChange::Kind::Fields, {}, {}, fields_, {}});
    fields_ = std::move(fields);
}

void Project::setDestination(const std::string& path) {
    setFields({path, fields_.mapping, fields_.script});
    modified_ = true;
}

void Project::setScript(const std::string& path) {
    setFields({fields_.destination, true, path});
    modified_ = true;
}

// An unchanged value returns early, so it neither marks the project modified nor adds to the
// journal.
void Project::setMapping(bool on) {
    if (fields_.mapping == on) return;
    setFields({fields_.destination, on, fields_.script});
    modified_ = true;
}

void Project::addFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    MeasuredFiles measured = measureFiles(paths);
    // New rows follow the existing ones: with 3 rows already, two paths become rows 3 and 4.
    std::vector<FileEntry> added(paths.size());
    std::vector<std::size_t> rows(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        added[i].path = paths[i];
        // statuses can end early, at a failure; the rows past its end keep no size.
        if (i < measured.statuses.size()) added[i].size = sizeOf(measured.statuses[i]);
        rows[i] = entries_.size() + i;
    }
    put(rows, std::move(added));
    changed();
    // Thrown only once every path is in, named and placed.
    if (measured.failure) std::rethrow_exception(measured.failure);
}

void Project::checkRows(const std::vector<std::size_t>& rows) const {
    for (const std::size_t row : rows)
        if (row >= entries_.size()) throw std::out_of_range("List index out of bounds (" + std::to_string(row) + ")");
}

void Project::note(ProjectChange undo) {
    if (journaling_) journal_.push_back(std::move(undo));
}

// Compacts in one pass from the first taken row, with kept as the next slot for a staying row: A B
// C D E less rows 1 and 3 leaves A C E, taking B and D.
std::vector<FileEntry> Project::take(const std::vector<std::size_t>& rows) {
    std::vector<FileEntry> taken;
    taken.reserve(rows.size());
    if (rows.empty()) return taken;
    std::size_t kept = rows.front(), next = 0;
    for (std::size_t row = rows.front(); row < entries_.size(); ++row) {
        if (next < rows.size() && rows[next] == row) {
            taken.push_back(std::move(entries_[row]));
            touched_.insert(groups_[row]);
            ++next;
            continue;
        }
        groups_[kept] = groups_[row];
        entries_[kept++] = std::move(entries_[row]);
    }
    entries_.resize(kept);
    groups_.resize(kept);
    // Checked before building the change, so the taken entries are not copied when nothing is
    // journaled.
    if (journaling_) note({ProjectChange::Kind::Insert, rows, taken, {}, {}});
    return taken;
}

// Grows the list and fills it from the back, with from pointing past the last old row still to
// move. For A C E with B and D going to rows 1 and 3: E moves to 4, D is put at 3, C moves to 2, B
// is put at 1, and the loop stops.
void Project::put(const std::vector<std::size_t>& rows, std::vector<FileEntry> entries) {
    if (rows.empty()) return;
    const std::size_t count = entries_.size() + rows.size();
    // From the back, so that each row moves once.
    entries_.resize(count);
    groups_.resize(count);
    std::size_t from = count - rows.size(), next = rows.size();
    for (std::size_t row = count; row-- > rows.front();) {
        if (next > 0 && rows[next - 1] == row) {
            entries_[row] = std::move(entries[--next]);
            group(row);
        } else {
            entries_[row] = std::move(entries_[--from]);
            groups_[row] = groups_[from];
        }
    }
    note({ProjectChange::Kind::Remove, rows, {}, {}, {}});
}

void Project::group(std::size_t row) {
    if (!named_) return;
    groups_[row] = nameGroup(namePart(entries_[row].path));
    touched_.insert(groups_[row]);
}

// Each touched row takes its name from one UniqueNames in list order, prefixed with %%; rows whose
// variable is unchanged are skipped.
void Project::name() {
    if (touched_.empty() || !named_) return;
    // One run over the touched groups' rows, in list order: the other rows
    // could neither take their names nor lose theirs to them.
    UniqueNames names;
    ProjectChange undo{ProjectChange::Kind::Names, {}, {}, {}, {}};
    for (std::size_t row = 0; row < entries_.size(); ++row) {
        if (!touched_.contains(groups_[row])) continue;
        std::string variable = "%%";
        variable += names.take(namePart(entries_[row].path));
        std::string& now = entries_[row].variable;
        if (variable == now) continue;
        // A row put in by this change has none yet: taking the change back takes it out.
        if (journaling_ && !now.empty()) {
            undo.rows.push_back(row);
            undo.variables.push_back(std::move(now));
        }
        now = std::move(variable);
    }
    touched_.clear();
    if (!undo.rows.empty()) note(std::move(undo));
}

// Only known sizes advance the offset: sizes 10, unknown, 5 give offsets 0, none, 10 and a total
// of 15.
void Project::place() {
    std::uint64_t offset = 0;
    unknownSizes_ = 0;
    for (auto& entry : entries_) {
        if (entry.size) {
            entry.offset = offset;
            offset += *entry.size;
        } else {
            entry.offset.reset();
            ++unknownSizes_;
        }
    }
    totalSize_ = offset;
}

void Project::changed() {
    modified_ = true;
    name();
    place();
}

void Project::removeFiles(const std::vector<std::size_t>& rows) {
    checkRows(rows);
    if (rows.empty()) return;
    take(rows);
    changed();
}

bool Project::moveUp(std::vector<std::size_t>& rows) {
    checkRows(rows);
    // Row 0 among the rows refuses the whole move.
    if (rows.empty() || rows.front() == 0) return false;
    // The rows are put back at each row less one: rows 2 and 3 of A B C D E give A C D B E, and
    // rows becomes 1 and 2.
    std::vector<FileEntry> moving = take(rows);
    for (std::size_t& row : rows) --row;
    put(rows, std::move(moving));
    changed();
    return true;
}

bool Project::moveDown(std::vector<std::size_t>& rows) {
    checkRows(rows);
    // put numbers rows as in the shortened list, so each row plus one lands past its lower
    // neighbour.
    if (rows.empty() || rows.back() + 1 >= entries_.size()) return false;
    std::vector<FileEntry> moving = take(rows);
    for (std::size_t& row : rows) ++row;
    put(rows, std::move(moving));
    changed();
    return true;
}

std::vector<std::size_t> Project::moveTo(const std::vector<std::size_t>& rows, std::size_t before) {
    checkRows(rows);
    if (rows.empty()) return rows;
    // The rows staying in front of before are where the moved ones start.
    std::size_t insertAt = std::min(before, entries_.size());
    for (const std::size_t row : rows)
        if (row < before) --insertAt;
    std::vector<std::size_t> now(rows.size());
    for (std::size_t i = 0; i < now.size(); ++i) now[i] = insertAt + i;
    if (now == rows) return now;
    put(now, take(rows));
    changed();
    return now;
}

void Project::reset() {
    assign({}, false, {}, {});
    projectFileName_.clear();
}

void Project::assign(std::string destination, bool mapping, std::string script, std::vector<std::string> paths) {
    // The old rows leave through take, so a journal records an Insert that restores them.
    if (!entries_.empty()) {
        std::vector<std::size_t> all(entries_.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        take(all);
    }
    // Made in place rather than through put(): a second list of rows would
    // double the peak of loading a long project.
    entries_.resize(paths.size());
    groups_.resize(paths.size());
    for (std::size_t row = 0; row < paths.size(); ++row) {
        entries_[row].path = std::move(paths[row]);
        group(row);
    }
    paths = {};
    if (journaling_) {
        std::vector<std::size_t> rows(entries_.size());
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
        note({ProjectChange::Kind::Remove, std::move(rows), {}, {}, {}});
    }
    setFields({std::move(destination), mapping, std::move(script)});
    name();
    place();
}

std::vector<std::optional<FileStatus>> Project::refreshOffsets(std::vector<std::unique_ptr<InputFile>>* opened) {
    MeasuredFiles measured = measureFiles(
        entries_.size(), [&](std::size_t i) -> const std::string& { return entries_[i].path; }, opened != nullptr);
    // Sizes are taken before rethrowing, so the rows measured before a failure keep theirs; opened
    // is filled only when nothing failed.
    takeStatuses(measured.statuses);
    if (measured.failure) std::rethrow_exception(measured.failure);
    if (opened) *opened = std::move(measured.opened);
    return std::move(measured.statuses);
}

void Project::takeStatuses(const std::vector<std::optional<FileStatus>>& statuses) {
    // A row past the statuses' end becomes unknown, whereas takeSizes leaves such a row as it was.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        entries_[i].size = i < statuses.size() ? sizeOf(statuses[i]) : std::nullopt;
    place();
}

void Project::takeSizes(const std::vector<std::optional<std::uint64_t>>& sizes) {
    for (std::size_t i = 0; i < entries_.size() && i < sizes.size(); ++i) entries_[i].size = sizes[i];
    place();
}

void Project::keepJournal() {
    journal_.clear();
    journaling_ = true;
}

std::vector<ProjectChange> Project::takeJournal() {
    journaling_ = false;
    return std::exchange(journal_, {});
}

// Each kind's undo is its opposite: an Insert and a Remove of the same rows undo each other, and
// Fields returns the fields it replaced.
ProjectChange Project::apply(ProjectChange change) {
    ProjectChange undo;
    switch (change.kind) {
        case ProjectChange::Kind::Insert:
            undo = {ProjectChange::Kind::Remove, change.rows, {}, {}, {}};
            put(change.rows, std::move(change.entries));
            break;
        case ProjectChange::Kind::Remove: {
            std::vector<FileEntry> taken = take(change.rows);
            undo = {ProjectChange::Kind::Insert, std::move(change.rows), std::move(taken), {}, {}};
            break;
        }
        case ProjectChange::Kind::Fields:
            undo = {ProjectChange::Kind::Fields, {}, {}, std::exchange(fields_, std::move(change.fields)), {}};
            break;
        case ProjectChange::Kind::Names:
            // Swapping leaves the old variables in change, which then serves as the undo.
            for (std::size_t i = 0; i < change.rows.size(); ++i)
                std::swap(entries_[change.rows[i]].variable, change.variables[i]);
            undo = std::move(change);
            break;
    }
    // The change brought the names of the state it leads to.
    touched_.clear();
    place();
    return undo;
}

}  // namespace ravelbox
