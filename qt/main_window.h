#pragma once
// The main window: the widgets of the project and every command, each
// forwarded to the application layer, which tells the window what to show.

#include <QMainWindow>

#include <vector>

#include "app/application.h"
#include "app/file_rows.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QTimer;
class QTreeView;

namespace ravelbox::qt {

class AboutWindow;
class FilesModel;
class PreviewPane;

class MainWindow : public QMainWindow, public app::MainView {
    Q_OBJECT
public:
    // startProject: the project named on the command line, opened when the
    // window is first shown.
    explicit MainWindow(QString startProject = {});
    ~MainWindow() override;

    // The application under this window, and the About window it shows.
    void attach(app::Application& application, AboutWindow& about);
    // The application is going: what the window's widgets still say as they
    // close (a field losing the focus) goes nowhere.
    void detach();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // app::MainView
    void beginResetEntries() override;
    void endResetEntries() override;
    void beginInsertEntries(std::size_t first, std::size_t count) override;
    void endInsertEntries() override;
    void beginRemoveEntry(std::size_t row) override;
    void endRemoveEntry() override;
    void entriesChanged(std::size_t first, std::size_t last) override;
    void selectionChanged(const std::vector<std::size_t>& rows) override;
    void commandsChanged() override;
    void recentProjectsChanged() override;
    void statusChanged() override;
    void checkPending() override;
    void fieldsChanged() override;
    std::optional<app::EditedField> editedField() const override;
    void titleChanged(const std::string& title) override;
    void compileStateChanged(app::CompileState state) override;
    void showAbout() override;
    void showScriptBlock(const std::string& text) override;
    void copyText(const std::string& text) override;
    void closeWindow() override;

    QAction* action(app::Command id) const { return actions_[static_cast<std::size_t>(id)]; }
    void createActions();
    void createToolBar();
    void createMenus();
    void createRecentProjectsMenu(QMenu* parent);
    QWidget* createFilesGroup();
    QWidget* createDestinationGroup();
    void restorePlaceOrCentre();
    void createStatusBar();
    void addDroppedFiles(const QMimeData* data, int before);
    // The rows' menu at a point of the list's rows, or at the current row.
    static constexpr QPoint kAtCurrentRow{-1, -1};
    void showRowMenu(QPoint where);
    int othersWidth() const;
    void fitColumns(bool texts);
    // The path typed into eResource or eMap, for the application to take.
    void takeField(QLineEdit* field);

    QString startProject_;
    bool shown_ = false;
    bool showingSelection_ = false;  // the application's own selection, not to be told back to it
    app::Application* app_ = nullptr;
    AboutWindow* about_ = nullptr;
    FilesModel* model_ = nullptr;

    std::vector<QAction*> actions_;  // one for each command row, in its order
    QMenu* recentMenu_ = nullptr;
    QLabel* statusFiles_ = nullptr;
    QLabel* statusCheck_ = nullptr;
    QTimer* checkTimer_ = nullptr;  // runs the slices of a check while the window is idle
    QTreeView* fileList_ = nullptr;
    QLineEdit* destinationEdit_ = nullptr;
    QCheckBox* mappingBox_ = nullptr;
    QLineEdit* scriptEdit_ = nullptr;
    QWidget* browseResource_ = nullptr;
    QWidget* browseScript_ = nullptr;
    app::TextWidths variableWidths_;  // the Variable cells' texts in the list's font
    int cellMargin_ = 0;              // beside a cell's text, each side
    int numberWidth_ = 0;             // the largest number's, with its margins
    bool fittingColumns_ = false;     // the columns' widths are being set, not dragged
    PreviewPane* preview_ = nullptr;  // under the list
};

}  // namespace ravelbox::qt
