#pragma once
// The project's entries as rows of lvFiles: Filename, Offset, Size. The
// project holds the data; this only shows it, and is told of each change
// before and after it happens, as Qt's views expect.

#include <QAbstractTableModel>

#include "project/project.h"

namespace ravelbox::ui {

class FilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FilesModel(const Project& project, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void beginInsert(std::size_t first, std::size_t count);
    void endInsert() { endInsertRows(); }
    void beginRemove(std::size_t row);
    void endRemove() { endRemoveRows(); }
    void changed(std::size_t first, std::size_t last);

private:
    const Project& project_;
};

}  // namespace ravelbox::ui
