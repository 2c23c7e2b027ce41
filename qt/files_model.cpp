#include "files_model.h"

#include <QApplication>
#include <QMimeData>
#include <QStyle>

#include "text.h"

namespace ravelbox::qt {

namespace {

// What a drag of rows carries: nothing but the fact, as the selection tells which.
const QString kRowsType = QStringLiteral("application/x-ravelbox-rows");

}  // namespace

FilesModel::FilesModel(const app::Application& application, QObject* parent)
    : QAbstractTableModel(parent), app_(application) {}

int FilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(app_.project().entries().size());
}

int FilesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= app_.project().entries().size()) return {};
    const FileEntry& entry = app_.project().entries()[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole && (index.column() == Offset || index.column() == Size))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // The size as people read it: "600 MiB".
    if (role == Qt::ToolTipRole && index.column() == Size && !entry.sizeText.empty())
        return fromBytes(app::readableSize(std::stoull(entry.sizeText)));
    // A file missing or changed since the resource was written is marked, and
    // its tooltip says what differs.
    const std::string difference = app_.rowDifference(static_cast<std::size_t>(index.row()));
    if (role == Qt::DecorationRole && index.column() == Filename && !difference.empty())
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    if (role == Qt::ToolTipRole && !difference.empty())
        return fromBytes(entry.path) + QLatin1Char('\n') + fromBytes(difference);
    // A listener hears the mark as words, in every cell of the row.
    if (role == Qt::AccessibleDescriptionRole) return fromBytes(difference);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
        case Filename:
            return fromBytes(entry.path);
        case Offset:
            return fromBytes(entry.offsetText);
        case Size:
            return fromBytes(entry.sizeText);
        case Variable:
            return fromBytes(entry.variable);
    }
    return {};
}

QVariant FilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // The headings sit as their numbers do.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == Offset || section == Size ? Qt::AlignRight | Qt::AlignVCenter
                                                                        : Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    static const char* const titles[ColumnCount] = {"Filename", "Offset", "Size", "Variable"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

Qt::ItemFlags FilesModel::flags(const QModelIndex& index) const {
    // Rows are dragged; drops go between rows, never onto one.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

Qt::DropActions FilesModel::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }

QStringList FilesModel::mimeTypes() const { return {kRowsType, QStringLiteral("text/uri-list")}; }

QMimeData* FilesModel::mimeData(const QModelIndexList&) const {
    auto* data = new QMimeData;
    data->setData(kRowsType, {});
    return data;
}

bool FilesModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const {
    return data->hasFormat(kRowsType) || data->hasUrls();
}

bool FilesModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) {
    // Onto a row (between rows is row >= 0): in front of it.
    const int before = row >= 0 ? row : parent.isValid() ? parent.row() : rowCount();
    if (data->hasFormat(kRowsType)) {
        emit rowsDropped(before);
    } else if (data->hasUrls()) {
        emit filesDropped(data, before);
    }
    return false;
}

void FilesModel::beginInsert(std::size_t first, std::size_t count) {
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
}

void FilesModel::beginRemove(std::size_t row) { beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row)); }

void FilesModel::changed(std::size_t first, std::size_t last) {
    emit dataChanged(index(static_cast<int>(first), 0), index(static_cast<int>(last), ColumnCount - 1));
}

}  // namespace ravelbox::qt
