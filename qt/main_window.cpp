#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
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
#include <QScopedValueRollback>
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

// Qt's pixels are the 96-DPI pixels the columns' widths are given in; Qt scales them.
constexpr double kScale = 1.0;

app::Column columnOf(int section) { return app::kColumns[static_cast<std::size_t>(section)].id; }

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
    // Tab goes as the window is laid out: top to bottom, left to right.
    QWidget* order[] = {fileList_,        preview_->findChild<QWidget*>(QStringLiteral("mePreview")),
                        destinationEdit_, browseResource_,
                        mappingBox_,      scriptEdit_,
                        browseScript_};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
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
    connect(fileList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // What the application selected itself it knows: reading many rows back is slow.
        if (showingSelection_) return;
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
    // Every divider can be dragged, never below the column's least width;
    // Filename then takes the room left beside the others.
    connect(fileList_->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (fittingColumns_) return;
        const int least = section == FilesModel::Filename
                              ? app::filenameWidth(kScale, fileList_->viewport()->width(), othersWidth())
                              : app::leastWidth(columnOf(section), kScale, numberWidth_);
        if (size < least) {
            fittingColumns_ = true;
            fileList_->header()->resizeSection(section, least);
            fittingColumns_ = false;
        }
        if (section != FilesModel::Filename) fitColumns(false);
    });
    for (int section : {FilesModel::Offset, FilesModel::Size})
        fileList_->header()->resizeSection(section, app::fittedWidth(columnOf(section), kScale, numberWidth_, 0));
    fitColumns(true);
    restorePlaceOrCentre();
    titleChanged(application.title());
    fieldsChanged();
    commandsChanged();
    recentProjectsChanged();
    statusChanged();
}

// Where the window was when it last closed, if that is still on a screen;
// else centred. Either way within the screen's work area, its frame too.
void MainWindow::restorePlaceOrCentre() {
    const auto place = app_->windowPlace();
    QRect normal =
        place ? QRect(QPoint(place->left, place->top), QPoint(place->right - 1, place->bottom - 1)) : QRect();
    const QScreen* on = place ? QGuiApplication::screenAt(normal.center()) : nullptr;
    if (!on) {
        normal = QRect(0, 0, 720, 440);
        on = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!on) return;
        normal.moveCenter(on->availableGeometry().center());
    }
    // The frame is not known before the window is shown: a title bar's
    // height and a border are kept free for it.
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QRect work = on->availableGeometry().adjusted(border, title + border, -border, -border);
    setMinimumSize(std::min(minimumWidth(), work.width()), std::min(minimumHeight(), work.height()));
    normal.setSize(normal.size().boundedTo(work.size()));
    normal.moveLeft(std::clamp(normal.left(), work.left(), work.right() + 1 - normal.width()));
    normal.moveTop(std::clamp(normal.top(), work.top(), work.bottom() + 1 - normal.height()));
    setGeometry(normal);
    if (place && place->maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

int MainWindow::othersWidth() const {
    const QHeaderView* header = fileList_->header();
    return header->sectionSize(FilesModel::Offset) + header->sectionSize(FilesModel::Size) +
           header->sectionSize(FilesModel::Variable);
}

// Variable fits its texts (texts: once the rows have changed); Filename
// takes what the list shows beside the others.
void MainWindow::fitColumns(bool texts) {
    if (!model_) return;
    QHeaderView* header = fileList_->header();
    fittingColumns_ = true;
    if (texts) {
        const QFontMetrics metrics = fileList_->fontMetrics();
        const app::ColumnSpec& variable = app::kColumns[FilesModel::Variable];
        const int widest = std::max(header->fontMetrics().horizontalAdvance(QLatin1String(variable.heading)),
                                    variableWidths_.widest(app_->project().entries(), variable.id,
                                                           [&](const std::string& text) {
                                                               return metrics.horizontalAdvance(fromBytes(text));
                                                           })) +
                           2 * cellMargin_;
        header->resizeSection(FilesModel::Variable, app::fittedWidth(variable.id, kScale, numberWidth_, widest));
    }
    header->resizeSection(FilesModel::Filename,
                          app::filenameWidth(kScale, fileList_->viewport()->width(), othersWidth()));
    fittingColumns_ = false;
}

// ---------------------------------------------------------------- building

void MainWindow::createActions() {
    for (const app::CommandRow& row : app::commandRows()) {
        auto* action = new QAction(QString::fromUtf8(row.text), this);
        action->setObjectName(QLatin1String(row.objectName));
        if (*row.toolTip) action->setToolTip(QString::fromUtf8(app::toolTipText(row)));
        if (*row.icon) action->setIcon(picture(row.icon));
        QList<QKeySequence> keys;
        for (const char* key : {row.shortcut, row.secondShortcut, row.listShortcut})
            if (*key) keys << QKeySequence(QLatin1String(key), QKeySequence::PortableText);
        action->setShortcuts(keys);
        // The list's own keys act while it has the keyboard (the list is
        // given the action when it is made); a field keeps Delete and Ctrl+C.
        if (*row.listShortcut) action->setShortcutContext(Qt::WidgetShortcut);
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
    for (const app::CommandRow& row : app::commandRows())
        if (*row.listShortcut) fileList_->addAction(action(row.id));
    QHeaderView* header = fileList_->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    // Offset and Size are as wide as the largest number a resource has, in
    // the list's font at any scale, and can be widened; Filename takes the
    // rest. A narrow window scrolls the columns sideways.
    cellMargin_ = style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 4;
    numberWidth_ =
        fileList_->fontMetrics().horizontalAdvance(QString::fromStdString(app::widestNumber())) + 2 * cellMargin_;
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Interactive);
    fileList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fileList_->viewport()->installEventFilter(this);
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
    // A typed or pasted path is taken on Enter, when the field is left
    // (eventFilter) and before any command (editedField); not when another
    // window takes the keyboard (a box the application shows, another
    // program), after which the field has it again.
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
    browseResource_ = browse("sbResource", QStringLiteral("Choose the resource file"),
                             QStringLiteral("Select resource file..."), &app::Application::browseResource);
    browseScript_ = browse("sbMap", QStringLiteral("Choose the script"), QStringLiteral("Select map file..."),
                           &app::Application::browseScript);
    mappingBox_ = new QCheckBox(QStringLiteral("Add &mappings to script"), group);
    mappingBox_->setObjectName(QStringLiteral("chMap"));
    connect(mappingBox_, &QCheckBox::clicked, this, [this](bool on) { app_->setMapping(on); });

    auto* grid = new QGridLayout(group);
    grid->addWidget(label("lResource", QStringLiteral("&Resource filename:"), destinationEdit_), 0, 0);
    grid->addWidget(destinationEdit_, 0, 1);
    grid->addWidget(browseResource_, 0, 2);
    grid->addWidget(mappingBox_, 1, 0, 1, 3);
    grid->addWidget(label("lMap", QStringLiteral("&Script filename:"), scriptEdit_), 2, 0);
    grid->addWidget(scriptEdit_, 2, 1);
    grid->addWidget(browseScript_, 2, 2);
    grid->setColumnStretch(1, 1);
    return group;
}

// ---------------------------------------------------------------- what the application shows

void MainWindow::beginResetEntries() { model_->beginReset(); }
// A new list (a load, New, Undo) takes the keyboard, its first row marked as
// the current one even with nothing selected, so that the arrows work at once.
void MainWindow::endResetEntries() {
    model_->endReset();
    fitColumns(true);
    if (model_->rowCount() > 0)
        fileList_->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
    fileList_->setFocus();
}
void MainWindow::beginInsertEntries(std::size_t first, std::size_t count) { model_->beginInsert(first, count); }
void MainWindow::endInsertEntries() {
    model_->endInsert();
    fitColumns(true);
}
void MainWindow::beginRemoveEntry(std::size_t row) { model_->beginRemove(row); }
void MainWindow::endRemoveEntry() {
    model_->endRemove();
    fitColumns(true);
}
void MainWindow::entriesChanged(std::size_t first, std::size_t last) { model_->changed(first, last); }

void MainWindow::selectionChanged(const std::vector<std::size_t>& rows) {
    QItemSelectionModel* selection = fileList_->selectionModel();
    const QScopedValueRollback showing(showingSelection_, true);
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

// Typed into since the project's path was shown (setText clears the mark).
std::optional<app::EditedField> MainWindow::editedField() const {
    for (QLineEdit* field : {destinationEdit_, scriptEdit_})
        if (field->isModified())
            return app::EditedField{field == destinationEdit_ ? app::PathField::Resource : app::PathField::Script,
                                    [field] { return toBytes(field->text()); }};
    return std::nullopt;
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

void MainWindow::showRowMenu(QPoint where) {
    if (where == kAtCurrentRow) {  // the menu key or Shift+F10: under the current row
        const QModelIndex current = fileList_->currentIndex();
        if (!current.isValid()) return;
        const QRect row = fileList_->visualRect(current.siblingAtColumn(0));
        where = QPoint(std::max(row.left(), 0) + row.height(), row.center().y());
    }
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
    if (event->type() == QEvent::FontChange) variableWidths_.forget();
    // Back from another program: the files may have changed meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && app_) app_->windowActivated();
}

void MainWindow::takeField(QLineEdit* field) {
    // The window is going; or the field shows the project's path, which an
    // Undo leaving it for the list may have changed already.
    if (!app_ || !field->isModified()) return;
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
    if (watched == fileList_->viewport() && event->type() == QEvent::Resize) fitColumns(false);
    // The menu key comes as a context menu event of the keyboard; Shift+F10
    // as a key, which Qt leaves alone.
    if (watched == fileList_ && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        showRowMenu(kAtCurrentRow);
        return true;
    }
    if (watched == fileList_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            showRowMenu(kAtCurrentRow);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            app_->trigger(app::rowCommand(app::RowEvent::EnterKey));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace ravelbox::qt
