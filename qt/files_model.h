#pragma once
// The project's entries as rows of lvFiles: Filename, Offset, Size, Variable. The
// project holds the data; this only shows it, and is told of each change
// before and after it happens, as Qt's views expect.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include "app/application.h"

class QMimeData;

namespace ravelbox::qt {

class FilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Filename, Offset, Size, Variable, ColumnCount };

    explicit FilesModel(const app::Application& application, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Rows are dragged within the list; files are dropped onto it.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // Tells of the drop and leaves the change to the application, which moves
    // the selected rows or adds the files; the view removes nothing itself.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void beginInsert(std::size_t first, std::size_t count);
    void endInsert() { endInsertRows(); }
    void beginRemove(std::size_t row);
    void endRemove() { endRemoveRows(); }
    void changed(std::size_t first, std::size_t last);

signals:
    // Rows dragged in front of row before (the row count: to the end).
    void rowsDropped(int before);
    // Files from elsewhere dropped onto the list in front of row before.
    void filesDropped(const QMimeData* data, int before);

private:
    const app::Application& app_;
};

// Draws each cell cut where its column says: a long path loses its middle,
// so the file's name stays in sight.
class CutDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Public: the face test reads the cut.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace ravelbox::qt
