#pragma once
// The main window: shows the project, carries every command, and guards
// unsaved changes.

#include <QMainWindow>

#include <functional>

#include "dialogs.h"
#include "project/project.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeView;

namespace ravelbox::ui {

class FilesModel;
class TfAbout;
class TfCompiler;

class TfResource : public QMainWindow, private ProjectListener {
    Q_OBJECT
public:
    // startProject: the first command-line argument, opened when first shown.
    TfResource(Dialogs& dialogs, QString startProject = {});
    ~TfResource() override;

    // The progress and About windows, created after this one.
    void attach(TfCompiler& compiler, TfAbout& about);

    Project& project() { return project_; }

    // Each command, as its toolbar button or menu entry runs it. A failure
    // reaches the error box through run().
    void tbNewClick();
    void tbOpenClick();
    void tbSaveClick(QObject* sender);
    void tbCompileClick();
    void miExitClick();
    void tbAddFileClick();
    void tbRemoveFileClick();
    void tbUpClick();
    void tbDownClick();
    void tbVantrel_HomeClick();
    void miAboutClick();
    void sbResourceClick();
    void sbMapClick();
    void chMapClick();
    void LoadProject(const QString& path);
    bool QuerySave();

    // Runs a command; a failure it lets escape is shown in the error box.
    // Returns false when the command failed.
    bool run(const std::function<void()>& command);

    // The dialogs, as this window declares them.
    const FileDialogSetup odAdd, odOpen, sdSave, sdResource, sdMap;

    QToolBar* tbaResource;
    QMenuBar* mmResource;
    QAction *miNew, *miOpen, *miSave, *miSave_As, *miCompile, *miExit;
    QAction *miAdd_File, *miRemove_File, *miMove_Up, *miMove_Down;
    QAction *miVantrel_Home, *miAbout;
    QToolButton *tbNew, *tbOpen, *tbSave, *tbAddFile, *tbRemoveFile, *tbUp, *tbDown, *tbCompile;
    QToolButton *tbVantrel_Home, *tbAbout;
    QGroupBox* gbFiles;
    QTreeView* lvFiles;
    QGroupBox* gbDestination;
    QLabel* lResource;
    QLineEdit* eResource;
    QToolButton* sbResource;
    QCheckBox* chMap;
    QLabel* lMap;
    QLineEdit* eMap;
    QToolButton* sbMap;

protected:
    void showEvent(QShowEvent* event) override;  // FormShow
    void closeEvent(QCloseEvent* event) override;  // FormCloseQuery
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ProjectListener
    void entriesReset() override;
    void entriesInserted(std::size_t first, std::size_t count) override;
    void entryRemoved(std::size_t index) override;
    void entriesChanged(std::size_t first, std::size_t last) override;
    void selectionChanged() override;
    void fieldsChanged() override;
    void stateChanged() override;

    void createActions();
    void createToolBar();
    void createMenus();
    QWidget* createFilesGroup();
    QWidget* createDestinationGroup();
    void FormShow();
    // A slot that runs handler as a command, its failures shown in the error box.
    std::function<void()> command(void (TfResource::*handler)());
    QWidget* errorParent();

    Dialogs& dialogs_;
    QString startProject_;
    bool shown_ = false;
    Project project_;
    FilesModel* model_;
    TfCompiler* fCompiler_ = nullptr;
    TfAbout* fAbout_ = nullptr;
};

// The error box's text: the message with a full stop added when its last
// character sorts after ".".
QString errorBoxText(const std::string& message);

}  // namespace ravelbox::ui
