#pragma once
// The project's entries as rows of lvFiles: Filename, Offset, Size. The
// project holds the data; this only shows it.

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

    // Told by the window after the project changed.
    void rebuilt();
    void inserted(std::size_t first, std::size_t count);
    void removed(std::size_t row);
    void changed(std::size_t first, std::size_t last);

private:
    const Project& project_;
};

}  // namespace ravelbox::ui
