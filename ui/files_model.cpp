/*
 * Presents the project's entries to Qt views as a flat table of three columns, read live from the
 * project with no copy of its own. The begin, end and changed calls wrap Qt's protected
 * notifications so that the window can announce each reset, insert, removal or edit around the
 * change itself. The view then asks rowCount and data again and finds the project already in its
 * new state.
 */
#include "files_model.h"

#include "text.h"

namespace ravelbox::ui {

namespace {
enum Column { Filename, Offset, Size, ColumnCount };

}  // namespace

FilesModel::FilesModel(const Project& project, QObject* parent) : QAbstractTableModel(parent), project_(project) {}

int FilesModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has rows; a valid parent would mean a tree, so it reports none.
    return parent.isValid() ? 0 : static_cast<int>(project_.entries().size());
}

int FilesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FilesModel::data(const QModelIndex& index, int role) const {
    // A row past the end yields an empty QVariant, so a view that asks before it learns of a
    // removal gets nothing rather than a read out of range.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= project_.entries().size()) return {};
    const FileEntry& entry = project_.entries()[static_cast<std::size_t>(index.row())];
    // Offset and Size align right for every row, while Filename keeps the default alignment.
    if (role == Qt::TextAlignmentRole && index.column() != Filename)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Tooltips give the same text as the cell, so a long path cut off by its column can be read in
    // full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
    case Filename: return fromBytes(entry.path);
    case Offset: return fromBytes(entry.offsetText);
    case Size: return fromBytes(entry.sizeText);
    }
    return {};
}

QVariant FilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // The headings sit as their numbers do.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == Filename ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    static const char* const titles[ColumnCount] = {"Filename", "Offset", "Size"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

void FilesModel::beginInsert(std::size_t first, std::size_t count) {
    // The last announced row is first + count - 1, so inserting 2 entries at row 5 announces rows
    // 5 to 6.
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
}

void FilesModel::beginRemove(std::size_t row) { beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row)); }

void FilesModel::changed(std::size_t first, std::size_t last) {
    // Marks every column of rows first to last as changed, so the views redraw those whole rows.
    emit dataChanged(index(static_cast<int>(first), 0), index(static_cast<int>(last), ColumnCount - 1));
}

}  // namespace ravelbox::ui
