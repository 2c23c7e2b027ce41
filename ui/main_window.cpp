/*
 * Builds the program's main window in Qt and keeps it in step with the application layer. The
 * constructor makes the actions, toolbar, menus, the file list and the destination fields. attach
 * then ties them to the Application: from then on each action and button calls one Application
 * command, and the application calls back the ...Changed methods and the begin/end entry pairs,
 * and the window redraws from its state. The list shows a FilesModel and reports its selection
 * back. The status check runs in idle slices of a zero-interval timer, and the start project opens
 * only once the window has first been shown.
 */
#include "main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

#include "about_window.h"
#include "files_model.h"
#include "text.h"
#include "version.h"

// The pictures are compiled into the static library, whose initialiser the
// linker would otherwise leave out.
static void loadPictures() { Q_INIT_RESOURCE(ravelbox); }

namespace ravelbox::ui {

namespace {

QIcon picture(const char* name) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name))); }

const QString kGeometryKey = QStringLiteral("mainWindow/geometry");

// The Filename column takes what the window gives, never less than this.
constexpr int kFilenameWidth = 280;
constexpr int kNumberWidth = 70;

}  // namespace

// Nothing here touches app_: the command handlers dereference it, and it is set only by attach,
// which must come before the window is shown or used.
MainWindow::MainWindow(QString startProject) : startProject_(std::move(startProject)) {
    loadPictures();
    setObjectName(QStringLiteral("fResource"));
    setWindowTitle(QString::fromLatin1(kProgramName));
    setWindowIcon(QIcon(QStringLiteral(":/ravelbox.svg")));
    createActions();
    createToolBar();
    createMenus();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(createFilesGroup(), 1);
    layout->addWidget(createDestinationGroup());
    setCentralWidget(central);
    createStatusBar();
    setAcceptDrops(true);
    setMinimumSize(473, 325);
    restoreGeometryOrCentre();
}

MainWindow::~MainWindow() {
    // The model reads the application's project, which may go first.
    fileList_->setModel(nullptr);
}

void MainWindow::attach(app::Application& application, AboutWindow& about) {
    app_ = &application;
    about_ = &about;
    // The model is parented to the window, which deletes it, and it reads the application's
    // project directly.
    model_ = new FilesModel(application, this);
    fileList_->setModel(model_);
    // Filename takes the width the window gives (its columns exist from now on).
    fileList_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Each selection change sends the full set of selected rows to the application, which is the
    // one that keeps the selection; selectionChanged below mirrors it back.
    connect(fileList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        std::vector<std::size_t> rows;
        for (const QModelIndex& index : fileList_->selectionModel()->selectedRows())
            rows.push_back(static_cast<std::size_t>(index.row()));
        app_->select(std::move(rows));
    });
    // A drop of rows inside the list becomes a move of the application's selected entries to just
    // before the drop row.
    connect(model_, &FilesModel::rowsDropped, this,
            [this](int before) { app_->moveSelectedBefore(static_cast<std::size_t>(before)); });
    connect(model_, &FilesModel::filesDropped, this, &MainWindow::addDroppedFiles);
    // These calls fill the window from the application's current state, which could not be read
    // before app_ existed.
    titleChanged(application.title());
    fieldsChanged();
    commandsChanged();
    recentProjectsChanged();
    statusChanged();
}

void MainWindow::restoreGeometryOrCentre() {
    // QSettings() uses the organisation and application names set in main; an empty or unreadable
    // value makes restoreGeometry fail, and the default size is used instead.
    if (restoreGeometry(QSettings().value(kGeometryKey).toByteArray())) return;
    resize(560, 440);
    // The window's centre is moved onto the centre of the screen's available area: on 1920 by 1040
    // that centre is (959, 519), and with rect().center() at (279, 219) the window's top left
    // lands at (680, 300).
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// ---------------------------------------------------------------- building

QAction* MainWindow::addCommand(const char* name, const QString& menuText, const QString& hint, const char* icon,
                                void (app::Application::*command)()) {
    // Each command is a single QAction that the menus and the toolbar share, so enabling or
    // disabling it changes every place it appears.
    auto* action = new QAction(menuText, this);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    if (icon) action->setIcon(picture(icon));
    // std::invoke rather than ->*: GCC 12's AddressSanitizer reports the ->* call
    // inside a slot as a stack-buffer-underflow.
    connect(action, &QAction::triggered, this, [this, command] { std::invoke(command, *app_); });
    return action;
}

void MainWindow::createActions() {
    using App = app::Application;
    // The hint becomes the tooltip shown on the toolbar button; actions given no icon get none,
    // and they have no toolbar button either.
    newAct_ = addCommand("miNew", QStringLiteral("&New..."), QStringLiteral("New"), "new", &App::newProject);
    newAct_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    openAct_ = addCommand("miOpen", QStringLiteral("&Open..."), QStringLiteral("Open..."), "open", &App::open);
    openAct_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    saveAct_ = addCommand("miSave", QStringLiteral("&Save"), QStringLiteral("Save"), "save", &App::save);
    saveAct_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveAsAct_ = addCommand("miSave_As", QStringLiteral("Save &As..."), {}, nullptr, &App::saveAs);
    saveAsAct_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    compileAct_ = addCommand("miCompile", QStringLiteral("&Compile..."), QStringLiteral("Compile..."), "compile",
                             &App::compile);
    compileAct_->setShortcut(QKeySequence(Qt::Key_F9));
    exitAct_ = addCommand("miExit", QStringLiteral("E&xit"), {}, nullptr, &App::exit);
    exitAct_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    addFileAct_ = addCommand("miAdd_File", QStringLiteral("&Add File"), QStringLiteral("Add File"), "add-file",
                             &App::addFiles);
    addFileAct_->setShortcut(QKeySequence(Qt::Key_Insert));
    addFolderAct_ = addCommand("miAdd_Folder", QStringLiteral("Add F&older..."), {}, "add-folder", &App::addFolder);
    removeFileAct_ = addCommand("miRemove_File", QStringLiteral("&Remove File"), QStringLiteral("Remove File"),
                                "remove-file", &App::removeFile);
    moveUpAct_ = addCommand("miMove_Up", QStringLiteral("Move &Up"), QStringLiteral("Move Up"), "move-up", &App::moveUp);
    moveUpAct_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    moveDownAct_ = addCommand("miMove_Down", QStringLiteral("Move &Down"), QStringLiteral("Move Down"), "move-down",
                              &App::moveDown);
    moveDownAct_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    openFolderAct_ = addCommand("miOpen_Containing_Folder", QStringLiteral("Open &Containing Folder"), {}, "containing-folder",
                                &App::openContainingFolder);
    extractAct_ = addCommand("miExtract_Files", QStringLiteral("E&xtract Files..."), {}, nullptr, &App::extractFiles);
    homePageAct_ = addCommand("miVantrel_Home", QStringLiteral("Vantrel &Home"), QStringLiteral("Vantrel Home"), "home",
                              &App::openHomePage);
    aboutAct_ = addCommand("miAbout", QStringLiteral("&About..."), QStringLiteral("About"), "about", &App::about);
}

void MainWindow::createToolBar() {
    QToolBar* toolBar = addToolBar(QStringLiteral("Toolbar"));
    toolBar->setObjectName(QStringLiteral("tbaResource"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // widgetForAction returns the button the toolbar made for the action, so the name and the
    // minimum size go on that button rather than on the action.
    auto button = [toolBar](QAction* action, const char* name) {
        toolBar->addAction(action);
        QWidget* b = toolBar->widgetForAction(action);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(24, 23);
    };
    button(newAct_, "tbNew");
    button(openAct_, "tbOpen");
    button(saveAct_, "tbSave");
    toolBar->addSeparator();
    button(addFileAct_, "tbAddFile");
    button(removeFileAct_, "tbRemoveFile");
    toolBar->addSeparator();
    button(moveUpAct_, "tbUp");
    button(moveDownAct_, "tbDown");
    toolBar->addSeparator();
    button(compileAct_, "tbCompile");
    toolBar->addSeparator();
    button(homePageAct_, "tbVantrel_Home");
    button(aboutAct_, "tbAbout");
}

void MainWindow::createMenus() {
    menuBar()->setObjectName(QStringLiteral("mmResource"));
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("miFile"));
    file->addActions({newAct_, openAct_});
    recentMenu_ = file->addMenu(QStringLiteral("&Recent Projects"));
    recentMenu_->setObjectName(QStringLiteral("miRecent_Projects"));
    // The submenu and its entry in the File menu both carry this name, so a lookup by name finds
    // either one.
    recentMenu_->menuAction()->setObjectName(QStringLiteral("miRecent_Projects"));
    // The recent entries are made once here; recentProjectsChanged later changes their texts and
    // hides or shows them. Entry i gets Ctrl+(i+1) and opens recent project i, so i = 0 gives
    // Ctrl+1 and openRecent(0).
    for (std::size_t i = 0; i < app::kRecentProjects; ++i) {
        QAction* entry = recentMenu_->addAction(QString());
        entry->setObjectName(QStringLiteral("miRecent%1").arg(i + 1));
        entry->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))));
        connect(entry, &QAction::triggered, this, [this, i] { app_->openRecent(i); });
    }
    file->addActions({saveAct_, saveAsAct_});
    file->addSeparator();
    file->addAction(compileAct_);
    file->addSeparator();
    file->addAction(exitAct_);
    QMenu* projectMenu = menuBar()->addMenu(QStringLiteral("&Project"));
    projectMenu->setObjectName(QStringLiteral("miProject"));
    projectMenu->addActions({addFileAct_, addFolderAct_, removeFileAct_});
    projectMenu->addSeparator();
    projectMenu->addActions({moveUpAct_, moveDownAct_});
    projectMenu->addSeparator();
    projectMenu->addActions({openFolderAct_, extractAct_});
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("miHelp"));
    help->addActions({homePageAct_, aboutAct_});
}

QWidget* MainWindow::createFilesGroup() {
    auto* group = new QGroupBox(QStringLiteral("&Files"), this);
    group->setObjectName(QStringLiteral("gbFiles"));
    // The underlined F is shown, but Alt+F stays the File menu's: with two
    // owners of one shortcut, Qt would leave both dead. The box grabbed its
    // mnemonic just now, so its id neighbours a fresh probe's (Qt counts ids
    // down, older versions up); a release only takes ids this box owns.
    const int probe = group->grabShortcut(QKeySequence(Qt::Key_F35));
    // Releasing the probe's own id also frees the F35 grab made a moment ago.
    for (int id : {probe, probe + 1, probe - 1}) group->releaseShortcut(id);

    fileList_ = new QTreeView(group);
    fileList_->setObjectName(QStringLiteral("lvFiles"));
    fileList_->setRootIsDecorated(false);
    fileList_->setUniformRowHeights(true);
    fileList_->setItemsExpandable(false);
    // Shift and Ctrl can pick several rows, and the application receives all of them.
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fileList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are reordered by dragging them; files dropped on the list are added.
    fileList_->setDragDropMode(QAbstractItemView::DragDrop);
    fileList_->setDefaultDropAction(Qt::MoveAction);
    // With overwrite mode off, a drop lands between rows rather than on a row.
    fileList_->setDragDropOverwriteMode(false);
    fileList_->setDropIndicatorShown(true);
    QHeaderView* header = fileList_->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(kNumberWidth);
    header->setDefaultSectionSize(kNumberWidth);
    // Every column is fixed at kNumberWidth by default; attach later switches column 0 to Stretch
    // once the model has given the header its sections.
    header->setSectionResizeMode(QHeaderView::Fixed);
    // The list is never so narrow that Filename would get less than its width.
    fileList_->setMinimumWidth(kFilenameWidth + 2 * kNumberWidth + 2 * fileList_->frameWidth() +
                               fileList_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // The selection stays visible when the list loses focus.
    QPalette keep = fileList_->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        keep.setColor(QPalette::Inactive, role, keep.color(QPalette::Active, role));
    fileList_->setPalette(keep);
    // The filter turns Delete in the list into the Remove File command; see eventFilter.
    fileList_->installEventFilter(this);

    auto* layout = new QVBoxLayout(group);
    layout->addWidget(fileList_);
    return group;
}

QWidget* MainWindow::createDestinationGroup() {
    auto* group = new QGroupBox(QStringLiteral("Destination"), this);
    group->setObjectName(QStringLiteral("gbDestination"));
    auto field = [group](const char* name) {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QLatin1String(name));
        // The paths cannot be typed in; they change only through the browse buttons, and
        // fieldsChanged writes them from the project.
        edit->setReadOnly(true);
        return edit;
    };
    auto label = [group](const char* name, const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, group);
        l->setObjectName(QLatin1String(name));
        // The buddy takes the label's underlined letter, so Alt+R and Alt+S move focus to the
        // destination and script fields.
        l->setBuddy(buddy);
        return l;
    };
    auto browse = [this, group](const char* name, const QString& hint, void (app::Application::*command)()) {
        auto* b = new QToolButton(group);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        b->setIcon(picture("browse"));
        b->setText(QStringLiteral("..."));
        b->setAccessibleDescription(hint);
        connect(b, &QToolButton::clicked, this, [this, command] { std::invoke(command, *app_); });
        return b;
    };
    destinationEdit_ = field("eResource");
    scriptEdit_ = field("eMap");
    mappingBox_ = new QCheckBox(QStringLiteral("Add &mappings to script"), group);
    mappingBox_->setObjectName(QStringLiteral("chMap"));
    // clicked fires only on user action and not on setChecked, so fieldsChanged does not send
    // setMapping back to the application.
    connect(mappingBox_, &QCheckBox::clicked, this, [this](bool on) { app_->setMapping(on); });

    auto* grid = new QGridLayout(group);
    grid->addWidget(label("lResource", QStringLiteral("&Resource filename:"), destinationEdit_), 0, 0);
    grid->addWidget(destinationEdit_, 0, 1);
    grid->addWidget(browse("sbResource", QStringLiteral("Select resource file..."), &app::Application::browseDestination),
                    0, 2);
    grid->addWidget(mappingBox_, 1, 0, 1, 3);
    grid->addWidget(label("lMap", QStringLiteral("&Script filename:"), scriptEdit_), 2, 0);
    grid->addWidget(scriptEdit_, 2, 1);
    grid->addWidget(browse("sbMap", QStringLiteral("Select map file..."), &app::Application::browseScript), 2, 2);
    grid->setColumnStretch(1, 1);
    return group;
}

// ---------------------------------------------------------------- what the application shows

void MainWindow::beginResetEntries() { model_->beginReset(); }
// Each begin/end pair must wrap the project change it announces, in that order, as Qt's model base
// class requires.
void MainWindow::endResetEntries() { model_->endReset(); }
void MainWindow::beginInsertEntries(std::size_t first, std::size_t count) { model_->beginInsert(first, count); }
void MainWindow::endInsertEntries() { model_->endInsert(); }
void MainWindow::beginRemoveEntry(std::size_t row) { model_->beginRemove(row); }
void MainWindow::endRemoveEntry() { model_->endRemove(); }
void MainWindow::entriesChanged(std::size_t first, std::size_t last) { model_->changed(first, last); }

void MainWindow::selectionChanged(const std::vector<std::size_t>& rows) {
    QItemSelectionModel* selection = fileList_->selectionModel();
    // An empty list clears the view's selection and leaves the current row where it is.
    if (rows.empty()) {
        selection->clearSelection();
        return;
    }
    QItemSelection chosen;
    for (const std::size_t row : rows) {
        const QModelIndex index = model_->index(static_cast<int>(row), 0);
        chosen.select(index, index);
    }
    const QModelIndex first = model_->index(static_cast<int>(rows.front()), 0);
    // The current row moves to the first chosen row without touching the selection (NoUpdate), and
    // then the whole selection is replaced by full rows. For rows {3, 1}, row 3 becomes current,
    // rows 1 and 3 are selected and the list scrolls to row 3.
    selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selection->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    fileList_->scrollTo(first);
}

void MainWindow::commandsChanged() {
    // Only these commands depend on the project's state; no other action is disabled one by one
    // here.
    removeFileAct_->setEnabled(app_->canRemove());
    moveUpAct_->setEnabled(app_->canMoveUp());
    moveDownAct_->setEnabled(app_->canMoveDown());
    openFolderAct_->setEnabled(app_->canOpenContainingFolder());
    extractAct_->setEnabled(app_->canExtractFiles());
}

void MainWindow::recentProjectsChanged() {
    // The entries stay and change their texts: one may be running this very call.
    const auto& recent = app_->recentProjects();
    const QList<QAction*> entries = recentMenu_->actions();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QAction* entry = entries[i];
        const bool used = static_cast<std::size_t>(i) < recent.size();
        const QString path = used ? fromBytes(recent[static_cast<std::size_t>(i)]) : QString();
        // A recent path "/projects/a.rsc" at i = 0 reads "&1 a.rsc", with the full path as its
        // tooltip and status tip. Unused entries get an empty name and are hidden and disabled.
        entry->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        entry->setToolTip(path);
        entry->setStatusTip(path);
        entry->setVisible(used);
        entry->setEnabled(used);
    }
    // The submenu is greyed out as a whole when there are no recent projects.
    recentMenu_->setEnabled(!recent.empty());
}

void MainWindow::createStatusBar() {
    statusFiles_ = new QLabel(this);
    statusFiles_->setObjectName(QStringLiteral("lStatus_Files"));
    statusCheck_ = new QLabel(this);
    statusCheck_->setObjectName(QStringLiteral("lStatus_Check"));
    statusBar()->setObjectName(QStringLiteral("sbStatus"));
    statusBar()->addWidget(statusFiles_);
    // Stretch 1 gives the check label all the width the file count leaves.
    statusBar()->addWidget(statusCheck_, 1);
    checkTimer_ = new QTimer(this);
    checkTimer_->setInterval(0);  // a slice whenever the window is idle
    connect(checkTimer_, &QTimer::timeout, this, [this] {
        // Each timeout runs one slice of the check; once continueCheck returns false the timer
        // stops until checkPending starts it again.
        if (!app_->continueCheck()) checkTimer_->stop();
    });
}

void MainWindow::statusChanged() {
    statusFiles_->setText(fromBytes(app_->statusFiles()));
    statusCheck_->setText(fromBytes(app_->statusCheck()));
}

// Starting a timer that is already active restarts it, so repeated calls still leave a single
// running check.
void MainWindow::checkPending() { checkTimer_->start(); }

void MainWindow::fieldsChanged() {
    destinationEdit_->setText(fromBytes(app_->project().destination()));
    scriptEdit_->setText(fromBytes(app_->project().script()));
    mappingBox_->setChecked(app_->project().mapping());
}

void MainWindow::titleChanged(const std::string& title) { setWindowTitle(fromBytes(title)); }

// Any state but Idle disables the whole main window, its menus and shortcuts included, while the
// separate compile window stays usable.
void MainWindow::compileStateChanged(app::CompileState state) { setEnabled(state == app::CompileState::Idle); }

void MainWindow::showAbout() { about_->exec(); }

// close() goes through closeEvent, so the application still has the final say.
void MainWindow::closeWindow() { close(); }

// ---------------------------------------------------------------- window events

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // shown_ makes the start project open on the first show only, not on every later show event.
    if (shown_) return;
    shown_ = true;
    // After the window has appeared, so that warnings and errors sit on top of it.
    QMetaObject::invokeMethod(this, [this] { app_->openStartProject(toBytes(startProject_)); }, Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // When the application refuses, the event is ignored and the window stays open; the geometry
    // is saved only on a close that goes ahead.
    if (!app_->closeRequested()) {
        event->ignore();
        return;
    }
    QSettings().setValue(kGeometryKey, saveGeometry());
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted; any other drag is refused.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    addDroppedFiles(event->mimeData());
}

void MainWindow::addDroppedFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    for (const QUrl& url : data->urls()) {
        const QFileInfo file(url.toLocalFile());
        // Only local URLs that name regular files are kept, as absolute paths; folders and remote
        // addresses are dropped silently, so dropping a folder together with one file adds just
        // the file.
        if (url.isLocalFile() && file.isFile()) paths.push_back(toBytes(file.absoluteFilePath()));
    }
    // The application hears nothing when every URL was filtered out.
    if (!paths.empty()) app_->addDroppedFiles(paths);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Back from another program: the files may have changed meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && app_) app_->windowActivated();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fileList_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        app_->removeFile();
        // Returning true consumes Delete, so the tree view does not also handle the key.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace ravelbox::ui
