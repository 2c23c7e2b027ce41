#include "files_model.h"

#include <QApplication>
#include <QMimeData>
#include <QStyle>

#include "app/file_rows.h"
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
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= app_.project().entries().size() ||
        index.column() < 0 || index.column() >= ColumnCount)
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const FileEntry& entry = app_.project().entries()[row];
    const app::ColumnSpec& column = app::kColumns[static_cast<std::size_t>(index.column())];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.alignRight ? Qt::AlignRight | Qt::AlignVCenter
                                                     : Qt::AlignLeft | Qt::AlignVCenter);
    // A file missing or changed since the resource was written is marked.
    const std::string difference = app_.rowDifference(row);
    if (role == Qt::DecorationRole && column.id == app::Column::Filename && !difference.empty())
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    if (role == Qt::ToolTipRole) return fromBytes(app::rowTip(entry, difference));
    if (role == Qt::DisplayRole) return fromBytes(app::cellText(entry, column.id));
    // A listener hears the mark as words, in every cell of the row.
    if (role == Qt::AccessibleDescriptionRole) return fromBytes(difference);
    return {};
}

QVariant FilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    const app::ColumnSpec& column = app::kColumns[static_cast<std::size_t>(section)];
    // The headings sit as their numbers do.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.alignRight ? Qt::AlignRight | Qt::AlignVCenter
                                                     : Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::DisplayRole) return QString::fromLatin1(column.heading);
    return {};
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

void CutDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() < 0 || index.column() >= FilesModel::ColumnCount) return;
    // A row without the warning sign has a blank of its size, so that every
    // row's text starts at one place.
    if (index.column() == FilesModel::Filename && !(option->features & QStyleOptionViewItem::HasDecoration)) {
        const qreal ratio = option->widget ? option->widget->devicePixelRatioF() : qApp->devicePixelRatio();
        QPixmap blank(option->decorationSize * ratio);
        blank.setDevicePixelRatio(ratio);
        blank.fill(Qt::transparent);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = QIcon(blank);
    }
    if (app::kColumns[static_cast<std::size_t>(index.column())].cut == app::Cut::End) {
        option->textElideMode = Qt::ElideRight;
        return;
    }
    // Qt cuts the middle of the characters; a path loses its folders first,
    // so its file's name stays whole where it fits.
    option->textElideMode = Qt::ElideMiddle;
    const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1);
    const int width = style->subElementRect(QStyle::SE_ItemViewItemText, option, option->widget).width() - margin;
    const QFontMetrics& metrics = option->fontMetrics;
    const qsizetype slash = option->text.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || metrics.horizontalAdvance(option->text) <= width) return;
    const QString name = option->text.mid(slash);
    const int nameWidth = metrics.horizontalAdvance(name);
    if (nameWidth >= width) return;
    option->text = metrics.elidedText(option->text.left(slash), Qt::ElideMiddle, width - nameWidth) + name;
}

}  // namespace ravelbox::qt
