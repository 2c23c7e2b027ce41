#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSessionManager>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

#include "about_window.h"
#include "app/file_rows.h"
#include "edge_scroller.h"
#include "files_model.h"
#include "packing/compiler.h"
#include "preview_pane.h"
#include "script_block_window.h"
#include "text.h"
#include "version.h"

// The pictures are compiled into the static library, whose initialiser the
// linker would otherwise leave out.
static void loadPictures() { Q_INIT_RESOURCE(ravelbox); }

namespace ravelbox::qt {

namespace {

QIcon picture(const char* name) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name))); }

int leastWidth(app::Column column) { return app::kColumns[static_cast<std::size_t>(column)].minimumWidth; }

}  // namespace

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
    auto* split = new QSplitter(Qt::Vertical, central);
    split->setChildrenCollapsible(false);
    split->addWidget(createFilesGroup());
    preview_ = new PreviewPane(split);
    split->addWidget(preview_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    layout->addWidget(createDestinationGroup());
    setCentralWidget(central);
    createStatusBar();
    setAcceptDrops(true);
    setMinimumSize(473, 325);
}

MainWindow::~MainWindow() {
    // The model reads the application's project, which may go first.
    fileList_->setModel(nullptr);
}

void MainWindow::detach() { app_ = nullptr; }

void MainWindow::attach(app::Application& application, AboutWindow& about) {
    app_ = &application;
    about_ = &about;
    model_ = new FilesModel(application, this);
    fileList_->setModel(model_);
    // Filename takes the width the window gives (its columns exist from now on).
    fileList_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(fileList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        std::vector<std::size_t> rows;
        for (const QModelIndex& index : fileList_->selectionModel()->selectedRows())
            rows.push_back(static_cast<std::size_t>(index.row()));
        app_->select(std::move(rows));
    });
    connect(fileList_, &QAbstractItemView::doubleClicked, this,
            [this] { app_->trigger(app::rowCommand(app::RowEvent::DoubleClick)); });
    connect(model_, &FilesModel::rowsDropped, this,
            [this](int before) { app_->moveSelectedBefore(static_cast<std::size_t>(before)); });
    connect(model_, &FilesModel::filesDropped, this, &MainWindow::addDroppedFiles);
    // Logout or shutdown: the unsaved-changes question as for a close, or a
    // save where the session allows no question.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        const bool mayAsk = manager.allowsInteraction();
        const bool mayEnd = app_->sessionEnding(mayAsk);
        if (mayAsk) manager.release();
        if (!mayEnd) manager.cancel();
    });
    fileList_->header()->resizeSection(FilesModel::Variable, leastWidth(app::Column::Variable));
    restorePlaceOrCentre();
    titleChanged(application.title());
    fieldsChanged();
    commandsChanged();
    recentProjectsChanged();
    statusChanged();
}

// Where the window was when it last closed, if that is still on a screen;
// else centred.
void MainWindow::restorePlaceOrCentre() {
    if (const auto place = app_->windowPlace()) {
        const QRect normal(QPoint(place->left, place->top), QPoint(place->right - 1, place->bottom - 1));
        if (QGuiApplication::screenAt(normal.center())) {
            setGeometry(normal);
            if (place->maximised) setWindowState(windowState() | Qt::WindowMaximized);
            return;
        }
    }
    resize(720, 440);
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// ---------------------------------------------------------------- building

void MainWindow::createActions() {
    for (const app::CommandRow& row : app::commandRows()) {
        auto* action = new QAction(QString::fromUtf8(row.text), this);
        action->setObjectName(QLatin1String(row.objectName));
        if (*row.toolTip) action->setToolTip(QString::fromUtf8(row.toolTip));
        if (*row.icon) action->setIcon(picture(row.icon));
        QList<QKeySequence> keys;
        for (const char* key : {row.shortcut, row.secondShortcut})
            if (*key) keys << QKeySequence(QLatin1String(key), QKeySequence::PortableText);
        action->setShortcuts(keys);
        action->setCheckable(row.checked != nullptr);
        connect(action, &QAction::triggered, this, [this, id = row.id] { app_->trigger(id); });
        actions_.push_back(action);
    }
}

void MainWindow::createToolBar() {
    QToolBar* toolBar = addToolBar(QStringLiteral("Toolbar"));
    toolBar->setObjectName(QStringLiteral("tbaResource"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    for (const app::CommandRow* row : app::toolBarLayout()) {
        if (!row) {
            toolBar->addSeparator();
            continue;
        }
        toolBar->addAction(action(row->id));
        QWidget* button = toolBar->widgetForAction(action(row->id));
        button->setObjectName(QLatin1String(row->buttonName));
        button->setMinimumSize(24, 23);
    }
}

void MainWindow::createMenus() {
    menuBar()->setObjectName(QStringLiteral("mmResource"));
    for (const app::MenuTitle& title : app::kMenus) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(title.text));
        menu->setObjectName(QLatin1String(title.objectName));
        for (const app::CommandRow* row : app::menuLayout(title.menu)) {
            if (!row) {
                menu->addSeparator();
                continue;
            }
            menu->addAction(action(row->id));
            if (row->id == app::kRecentProjectsAfter) createRecentProjectsMenu(menu);
        }
    }
}

void MainWindow::createRecentProjectsMenu(QMenu* parent) {
    recentMenu_ = parent->addMenu(QString::fromUtf8(app::kRecentProjectsText));
    recentMenu_->setObjectName(QLatin1String(app::kRecentProjectsName));
    recentMenu_->menuAction()->setObjectName(QLatin1String(app::kRecentProjectsName));
    for (std::size_t i = 0; i < app::kRecentProjects; ++i) {
        QAction* entry = recentMenu_->addAction(QString());
        entry->setObjectName(QString::fromStdString(app::recentProjectName(i)));
        entry->setShortcut(
            QKeySequence(QString::fromStdString(app::recentProjectShortcut(i)), QKeySequence::PortableText));
        connect(entry, &QAction::triggered, this, [this, i] { app_->openRecent(i); });
    }
}

QWidget* MainWindow::createFilesGroup() {
    auto* group = new QGroupBox(QStringLiteral("&Files"), this);
    group->setObjectName(QStringLiteral("gbFiles"));
    // The underlined F is shown, but Alt+F stays the File menu's: with two
    // owners of one shortcut, Qt would leave both dead. The box grabbed its
    // mnemonic just now, so its id neighbours a fresh probe's (Qt counts ids
    // down, older versions up); a release only takes ids this box owns.
    const int probe = group->grabShortcut(QKeySequence(Qt::Key_F35));
    for (int id : {probe, probe + 1, probe - 1}) group->releaseShortcut(id);

    fileList_ = new QTreeView(group);
    fileList_->setObjectName(QStringLiteral("lvFiles"));
    fileList_->setAccessibleName(QStringLiteral("Files"));
    fileList_->setRootIsDecorated(false);
    fileList_->setUniformRowHeights(true);
    fileList_->setItemsExpandable(false);
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fileList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fileList_->setItemDelegate(new CutDelegate(fileList_));
    // Rows are reordered by dragging them; files dropped on the list are added.
    fileList_->setDragDropMode(QAbstractItemView::DragDrop);
    fileList_->setDefaultDropAction(Qt::MoveAction);
    fileList_->setDragDropOverwriteMode(false);
    fileList_->setDropIndicatorShown(true);
    new EdgeScroller(fileList_);
    QHeaderView* header = fileList_->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    // Offset and Size are as wide as the largest number a resource has, in
    // the list's font at any scale, and can be widened; Filename takes the rest.
    const int numberWidth =
        std::max(leastWidth(app::Column::Offset),
                 fileList_->fontMetrics().horizontalAdvance(QString::fromStdString(app::widestNumber())) +
                     2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8);
    header->setMinimumSectionSize(leastWidth(app::Column::Offset));
    header->setDefaultSectionSize(numberWidth);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The list is never so narrow that Filename would get less than its width.
    fileList_->setMinimumWidth(leastWidth(app::Column::Filename) + 2 * numberWidth + leastWidth(app::Column::Variable) +
                               2 * fileList_->frameWidth() +
                               fileList_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    fileList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fileList_, &QWidget::customContextMenuRequested, this, &MainWindow::showRowMenu);
    // The selection stays visible when the list loses focus.
    QPalette keep = fileList_->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        keep.setColor(QPalette::Inactive, role, keep.color(QPalette::Active, role));
    fileList_->setPalette(keep);
    fileList_->installEventFilter(this);

    auto* layout = new QVBoxLayout(group);
    layout->addWidget(fileList_);
    return group;
}

QWidget* MainWindow::createDestinationGroup() {
    auto* group = new QGroupBox(QStringLiteral("Destination"), this);
    group->setObjectName(QStringLiteral("gbDestination"));
    // A typed or pasted path is taken on Enter or when the field is left
    // (eventFilter); not when another window takes the keyboard (a box the
    // application shows, another program), after which the field has it again.
    auto field = [this, group](const char* name) {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QLatin1String(name));
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] { takeField(edit); });
        edit->installEventFilter(this);
        return edit;
    };
    auto label = [group](const char* name, const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, group);
        l->setObjectName(QLatin1String(name));
        l->setBuddy(buddy);
        return l;
    };
    // Named for a screen reader by what it does; the hint says which field it fills.
    auto browse = [this, group](const char* name, const QString& accessibleName, const QString& hint,
                                void (app::Application::*command)()) {
        auto* b = new QToolButton(group);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(accessibleName);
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
    connect(mappingBox_, &QCheckBox::clicked, this, [this](bool on) { app_->setMapping(on); });

    auto* grid = new QGridLayout(group);
    grid->addWidget(label("lResource", QStringLiteral("&Resource filename:"), destinationEdit_), 0, 0);
    grid->addWidget(destinationEdit_, 0, 1);
    grid->addWidget(browse("sbResource", QStringLiteral("Choose the resource file"),
                           QStringLiteral("Select resource file..."), &app::Application::browseResource),
                    0, 2);
    grid->addWidget(mappingBox_, 1, 0, 1, 3);
    grid->addWidget(label("lMap", QStringLiteral("&Script filename:"), scriptEdit_), 2, 0);
    grid->addWidget(scriptEdit_, 2, 1);
    grid->addWidget(browse("sbMap", QStringLiteral("Choose the script"), QStringLiteral("Select map file..."),
                           &app::Application::browseScript),
                    2, 2);
    grid->setColumnStretch(1, 1);
    return group;
}

// ---------------------------------------------------------------- what the application shows

void MainWindow::beginResetEntries() { model_->beginReset(); }
// A new list (a load, New, Undo) takes the keyboard, its first row marked as
// the current one even with nothing selected, so that the arrows work at once.
void MainWindow::endResetEntries() {
    model_->endReset();
    if (model_->rowCount() > 0)
        fileList_->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
    fileList_->setFocus();
}
void MainWindow::beginInsertEntries(std::size_t first, std::size_t count) { model_->beginInsert(first, count); }
void MainWindow::endInsertEntries() { model_->endInsert(); }
void MainWindow::beginRemoveEntry(std::size_t row) { model_->beginRemove(row); }
void MainWindow::endRemoveEntry() { model_->endRemove(); }
void MainWindow::entriesChanged(std::size_t first, std::size_t last) { model_->changed(first, last); }

void MainWindow::selectionChanged(const std::vector<std::size_t>& rows) {
    QItemSelectionModel* selection = fileList_->selectionModel();
    if (rows.empty()) {
        selection->clearSelection();
        return;
    }
    // One range for each run of rows: a selection of single rows grows
    // slow with every row it holds.
    QItemSelection chosen;
    for (std::size_t first = 0, last = 0; first < rows.size(); first = ++last) {
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) ++last;
        chosen.select(model_->index(static_cast<int>(rows[first]), 0), model_->index(static_cast<int>(rows[last]), 0));
    }
    const QModelIndex first = model_->index(static_cast<int>(rows.front()), 0);
    selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selection->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // As many of the rows as fit are shown, the first of them always.
    fileList_->scrollTo(model_->index(static_cast<int>(rows.back()), 0));
    fileList_->scrollTo(first);
}

void MainWindow::commandsChanged() {
    for (const app::CommandRow& row : app::commandRows()) {
        action(row.id)->setEnabled(app_->canRun(row.id));
        if (row.checked) action(row.id)->setChecked(std::invoke(row.checked, *app_));
    }
    preview_->setVisible(app_->previewShown());
    preview_->showFile(app_->previewPath());
}

void MainWindow::recentProjectsChanged() {
    // The entries stay and change their texts: one may be running this very call.
    const auto& recent = app_->recentProjects();
    const QList<QAction*> entries = recentMenu_->actions();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QAction* entry = entries[i];
        const bool used = static_cast<std::size_t>(i) < recent.size();
        const std::string path = used ? recent[static_cast<std::size_t>(i)] : std::string();
        entry->setText(used ? fromBytes(app::recentProjectText(static_cast<std::size_t>(i), recent)) : QString());
        entry->setToolTip(fromBytes(path));
        entry->setStatusTip(fromBytes(path));
        entry->setVisible(used);
        entry->setEnabled(used);
    }
    recentMenu_->setEnabled(!recent.empty());
}

void MainWindow::createStatusBar() {
    statusFiles_ = new QLabel(this);
    statusFiles_->setObjectName(QStringLiteral("lStatus_Files"));
    statusCheck_ = new QLabel(this);
    statusCheck_->setObjectName(QStringLiteral("lStatus_Check"));
    statusBar()->setObjectName(QStringLiteral("sbStatus"));
    // A screen reader's "read the status bar" finds it by this name.
    statusBar()->setAccessibleName(QStringLiteral("Status"));
    // The count and the limit are shown whole; the check's text gives way
    // first, and both tell their whole text in a tooltip.
    statusFiles_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    statusCheck_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(statusFiles_);
    statusBar()->addWidget(statusCheck_, 1);
    checkTimer_ = new QTimer(this);
    checkTimer_->setInterval(0);  // a slice whenever the window is idle
    connect(checkTimer_, &QTimer::timeout, this, [this] {
        if (!app_->continueCheck()) checkTimer_->stop();
    });
}

void MainWindow::statusChanged() {
    for (auto [label, text] :
         {std::pair{statusFiles_, app_->statusFiles()}, std::pair{statusCheck_, app_->statusCheck()}}) {
        label->setText(fromBytes(text));
        label->setToolTip(label->text());
    }
}

void MainWindow::checkPending() { checkTimer_->start(); }

void MainWindow::fieldsChanged() {
    destinationEdit_->setText(fromBytes(app_->project().destination()));
    scriptEdit_->setText(fromBytes(app_->project().script()));
    mappingBox_->setChecked(app_->project().mapping());
}

void MainWindow::titleChanged(const std::string& title) {
    setWindowTitle(fromBytes(title) + QStringLiteral("[*]"));
    setWindowModified(app_->unsaved());
}

void MainWindow::compileStateChanged(app::CompileState state) { setEnabled(state == app::CompileState::Idle); }

void MainWindow::showAbout() { about_->exec(); }

void MainWindow::showScriptBlock(const std::string& text) {
    ScriptBlockWindow window(fromBytes(text), this);
    window.exec();
}

void MainWindow::copyText(const std::string& text) { QGuiApplication::clipboard()->setText(fromBytes(text)); }

void MainWindow::showRowMenu(const QPoint& where) {
    if (!fileList_->indexAt(where).isValid()) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pmFiles"));
    for (const app::CommandRow* row : app::rowMenuLayout()) {
        if (row)
            menu.addAction(action(row->id));
        else
            menu.addSeparator();
    }
    menu.exec(fileList_->viewport()->mapToGlobal(where));
}

void MainWindow::closeWindow() { close(); }

// ---------------------------------------------------------------- window events

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // After the window has appeared, so that warnings and errors sit on top of it.
    QMetaObject::invokeMethod(
        this, [this] { app_->openStartProject(toBytes(startProject_)); }, Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A path typed but not yet taken is taken first: the unsaved-changes
    // question then knows of it.
    if (QWidget* field = QApplication::focusWidget(); field == destinationEdit_ || field == scriptEdit_)
        field->clearFocus();
    if (!app_->closeRequested()) {
        event->ignore();
        return;
    }
    const QRect normal = normalGeometry();
    app_->setWindowPlace({normal.left(), normal.top(), normal.right() + 1, normal.bottom() + 1, isMaximized()});
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    // Beside the list: at its end.
    addDroppedFiles(event->mimeData(), model_->rowCount());
}

void MainWindow::addDroppedFiles(const QMimeData* data, int before) {
    std::vector<std::string> paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.push_back(toBytes(QFileInfo(url.toLocalFile()).absoluteFilePath()));
    // After the drop has ended: a question about hidden files must not run inside it.
    QMetaObject::invokeMethod(
        this, [this, paths, before] { app_->addDroppedFiles(paths, static_cast<std::size_t>(before)); },
        Qt::QueuedConnection);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Back from another program: the files may have changed meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && app_) app_->windowActivated();
}

void MainWindow::takeField(QLineEdit* field) {
    if (!app_) return;  // the window is going
    const auto typed = [field] { return toBytes(field->text()); };
    if (field == destinationEdit_)
        app_->setResourcePath(typed);
    else
        app_->setScriptPath(typed);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == destinationEdit_ || watched == scriptEdit_) && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            takeField(static_cast<QLineEdit*>(watched));
    }
    // Entering the list reads a row at once: the first is current if none is.
    if (watched == fileList_ && event->type() == QEvent::FocusIn && !fileList_->currentIndex().isValid() &&
        model_->rowCount() > 0)
        fileList_->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
    if (watched == fileList_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const auto row = key == Qt::Key_Delete                           ? std::optional(app::RowEvent::DeleteKey)
                         : key == Qt::Key_Return || key == Qt::Key_Enter ? std::optional(app::RowEvent::EnterKey)
                                                                         : std::nullopt;
        if (row) {
            app_->trigger(app::rowCommand(*row));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace ravelbox::qt
