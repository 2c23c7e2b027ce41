/*
 * Runs the main project window: a file list, destination fields, menus and a toolbar that all act
 * on project_. User input comes from actions, browse buttons, the mapping check box, dropped files
 * and the Delete key. Each goes through run(), which turns any std::exception into an error box,
 * and then calls a project_ method. The window is also project_'s listener, so changes come back
 * through entriesInserted, selectionChanged, fieldsChanged and stateChanged, which update
 * FilesModel, the tree view, the fields and the title. attach() must be called before Compile or
 * About is used, because those handlers dereference fCompiler_ and fAbout_ without a check.
 */
#include "tfresource.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "files_model.h"
#include "packing/compiler.h"
#include "platform/files.h"
#include "project/project_file.h"
#include "tfabout.h"
#include "tfcompiler.h"
#include "text.h"

// The pictures are compiled into the static library, whose initialiser the
// linker would otherwise leave out.
static void loadPictures() { Q_INIT_RESOURCE(ravelbox); }

namespace ravelbox::ui {

namespace {


// Maps a short icon name to its resource path. For example, "save" becomes ":/icons/save.svg".
QIcon picture(const char* name) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name))); }

// Shared by the Open and Save dialogs, so both offer the same project filter and "All Files"
// fallback.
const QString kProjectFilter = QStringLiteral("Ravelbox projects (*.rsc)|*.rsc|All Files (*.*)|*.*");

// Shows the loader's warnings as "Warning" boxes.
class WarningBoxes : public WarningSink {
public:
    // Holds only references. An instance lives on the stack for one load (see LoadProject), so the
    // Dialogs object and parent easily outlive it.
    WarningBoxes(Dialogs& dialogs, QWidget* parent) : dialogs_(dialogs), parent_(parent) {}
    void warning(const std::string& message) override { dialogs_.warning(parent_, fromBytes(message)); }

private:
    Dialogs& dialogs_;
    QWidget* parent_;
};

}  // namespace

// Appends a full stop when the last byte is above '.', which the unsigned cast makes true for
// every byte from 0x80 up. "Cannot open file" ends in 'd' (0x64), so it gets a stop. "Done." and
// "Failed!" ('!' is 0x21) are left unchanged. An empty message stays empty.
QString errorBoxText(const std::string& message) {
    QString shown = fromBytes(message);
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') shown += QLatin1Char('.');
    return shown;
}

// Each FileDialogSetup names its dialog and gives its filter, default suffix and mode. odAdd is
// the only one that allows several files.
TfResource::TfResource(Dialogs& dialogs, QString startProject)
    : odAdd{QStringLiteral("odAdd"), QStringLiteral("All Files (*.*)|*.*"), {}, FileDialogSetup::Mode::OpenFiles, false},
      odOpen{QStringLiteral("odOpen"), kProjectFilter, QStringLiteral("rsc"), FileDialogSetup::Mode::OpenFile, false},
      sdSave{QStringLiteral("sdSave"), kProjectFilter, QStringLiteral("rsc"), FileDialogSetup::Mode::Save, true},
      sdResource{QStringLiteral("sdResource"), QStringLiteral("VDS Resource Files (*.dsr)|*.dsr|All Files (*.*)|*.*"),
                 QStringLiteral("dsr"), FileDialogSetup::Mode::Save, true},
      sdMap{QStringLiteral("sdMap"), QStringLiteral("VDS Scripts (*.dsc)|*.dsc|All Files (*.*)|*.*"),
            QStringLiteral("dsc"), FileDialogSetup::Mode::Save, false},
      dialogs_(dialogs),
      startProject_(std::move(startProject)) {
    // Must run before any picture() call, since the icons live in the resource it registers.
    loadPictures();
    setObjectName(QStringLiteral("fResource"));
    setWindowIcon(QIcon(QStringLiteral(":/ravelbox.svg")));
    // The model is built over project_ before createFilesGroup attaches it to the view. The
    // actions must exist before the toolbar and menus, which only add them.
    model_ = new FilesModel(project_, this);
    createActions();
    createToolBar();
    createMenus();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(createFilesGroup(), 1);
    layout->addWidget(createDestinationGroup());
    setCentralWidget(central);
    setAcceptDrops(true);

    // Registered only after every widget exists, because the listener callbacks write to lvFiles,
    // eResource, eMap and chMap. The two direct calls then fill the title and fields from the
    // project's initial state.
    project_.setListener(this);
    stateChanged();
    fieldsChanged();
    setMinimumSize(473, 325);
    resize(560, 440);
    // Centres the window on its screen's free area. This is skipped when screen() returns null.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// QObject children, such as model_, are deleted only after members such as project_ are destroyed.
// Clearing the listener and detaching the model keeps the view from reading a destroyed project in
// between.
TfResource::~TfResource() {
    // The project goes before the child widgets do; nothing may show it after.
    project_.setListener(nullptr);
    lvFiles->setModel(nullptr);
}

void TfResource::attach(TfCompiler& compiler, TfAbout& about) {
    fCompiler_ = &compiler;
    fAbout_ = &about;
}

// ---------------------------------------------------------------- building

void TfResource::createActions() {
    // Every handler is wrapped by command(), so an exception from any menu or toolbar action ends
    // in an error box, not in Qt's event loop. A null icon leaves the action without one, as for
    // Exit.
    auto action = [this](const char* name, const QString& menuText, const QString& hint, const char* icon,
                         void (TfResource::*handler)()) {
        auto* a = new QAction(menuText, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        if (icon) a->setIcon(picture(icon));
        connect(a, &QAction::triggered, this, command(handler));
        return a;
    };
    miNew = action("miNew", QStringLiteral("&New..."), QStringLiteral("New"), "new", &TfResource::tbNewClick);
    miNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    miOpen = action("miOpen", QStringLiteral("&Open..."), QStringLiteral("Open..."), "open", &TfResource::tbOpenClick);
    miOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    miCompile = action("miCompile", QStringLiteral("&Compile..."), QStringLiteral("Compile..."), "compile",
                       &TfResource::tbCompileClick);
    miCompile->setShortcut(QKeySequence(Qt::Key_F9));
    miExit = action("miExit", QStringLiteral("E&xit"), {}, nullptr, &TfResource::miExitClick);
    miAdd_File = action("miAdd_File", QStringLiteral("&Add File"), QStringLiteral("Add File"), "add-file",
                        &TfResource::tbAddFileClick);
    miRemove_File = action("miRemove_File", QStringLiteral("&Remove File"), QStringLiteral("Remove File"),
                           "remove-file", &TfResource::tbRemoveFileClick);
    miMove_Up = action("miMove_Up", QStringLiteral("Move &Up"), QStringLiteral("Move Up"), "move-up",
                       &TfResource::tbUpClick);
    miMove_Down = action("miMove_Down", QStringLiteral("Move &Down"), QStringLiteral("Move Down"), "move-down",
                         &TfResource::tbDownClick);
    miVantrel_Home = action("miVantrel_Home", QStringLiteral("Vantrel &Home"), QStringLiteral("Vantrel Home"), "home",
                            &TfResource::tbVantrel_HomeClick);
    miAbout = action("miAbout", QStringLiteral("&About..."), QStringLiteral("About"), "about", &TfResource::miAboutClick);

    // Save and Save As share one handler, which tells them apart by the sender.
    for (QAction** save : {&miSave, &miSave_As}) {
        const bool saveAs = save == &miSave_As;
        auto* a = new QAction(saveAs ? QStringLiteral("Save &As...") : QStringLiteral("&Save"), this);
        a->setObjectName(saveAs ? QStringLiteral("miSave_As") : QStringLiteral("miSave"));
        if (!saveAs) {
            a->setToolTip(QStringLiteral("Save"));
            a->setIcon(picture("save"));
            a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        }
        // Passing a itself lets tbSaveClick compare it with miSave_As. This still works although
        // *save is assigned only after the connect, because the pointer is the same.
        connect(a, &QAction::triggered, this, [this, a] { run([this, a] { tbSaveClick(a); }); });
        *save = a;
    }
}

void TfResource::createToolBar() {
    tbaResource = addToolBar(QStringLiteral("Toolbar"));
    tbaResource->setObjectName(QStringLiteral("tbaResource"));
    tbaResource->setMovable(false);
    tbaResource->setFloatable(false);
    tbaResource->setIconSize(QSize(16, 16));
    tbaResource->setContextMenuPolicy(Qt::PreventContextMenu);
    auto button = [this](QAction* action, const char* name) {
        tbaResource->addAction(action);
        // addAction creates a QToolButton for each action. widgetForAction returns it, so the cast
        // result is used unchecked.
        auto* b = qobject_cast<QToolButton*>(tbaResource->widgetForAction(action));
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(24, 23);
        return b;
    };
    tbNew = button(miNew, "tbNew");
    tbOpen = button(miOpen, "tbOpen");
    tbSave = button(miSave, "tbSave");
    tbaResource->addSeparator();
    tbAddFile = button(miAdd_File, "tbAddFile");
    tbRemoveFile = button(miRemove_File, "tbRemoveFile");
    tbaResource->addSeparator();
    tbUp = button(miMove_Up, "tbUp");
    tbDown = button(miMove_Down, "tbDown");
    tbaResource->addSeparator();
    tbCompile = button(miCompile, "tbCompile");
    tbaResource->addSeparator();
    tbVantrel_Home = button(miVantrel_Home, "tbVantrel_Home");
    tbAbout = button(miAbout, "tbAbout");
}

void TfResource::createMenus() {
    mmResource = menuBar();
    mmResource->setObjectName(QStringLiteral("mmResource"));
    QMenu* file = mmResource->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("miFile"));
    file->addActions({miNew, miOpen, miSave, miSave_As});
    file->addSeparator();
    file->addAction(miCompile);
    file->addSeparator();
    file->addAction(miExit);
    QMenu* projectMenu = mmResource->addMenu(QStringLiteral("&Project"));
    projectMenu->setObjectName(QStringLiteral("miProject"));
    projectMenu->addActions({miAdd_File, miRemove_File});
    projectMenu->addSeparator();
    projectMenu->addActions({miMove_Up, miMove_Down});
    QMenu* help = mmResource->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("miHelp"));
    help->addActions({miVantrel_Home, miAbout});
}

QWidget* TfResource::createFilesGroup() {
    gbFiles = new QGroupBox(QStringLiteral("&Files"), this);
    gbFiles->setObjectName(QStringLiteral("gbFiles"));
    // The underlined F is shown, but Alt+F stays the File menu's: with two
    // owners of one shortcut, Qt would leave both dead. The box grabbed its
    // mnemonic just now, so its id neighbours a fresh probe's (Qt counts ids
    // down, older versions up); a release only takes ids this box owns.
    const int probe = gbFiles->grabShortcut(QKeySequence(Qt::Key_F35));
    // The probe's own id is in the list too, so the temporary F35 grab is released along with the
    // box's mnemonic.
    for (int id : {probe, probe + 1, probe - 1}) gbFiles->releaseShortcut(id);

    lvFiles = new QTreeView(gbFiles);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setModel(model_);
    lvFiles->setRootIsDecorated(false);
    lvFiles->setUniformRowHeights(true);
    lvFiles->setItemsExpandable(false);
    lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->setAcceptDrops(false);  // drops go to the window, which adds the files
    lvFiles->header()->setSectionsClickable(false);
    lvFiles->header()->setSectionsMovable(false);
    lvFiles->header()->setStretchLastSection(false);
    // Header stretching is off, so the three sections keep these pixel widths: 280 for section 0
    // and 70 each for sections 1 and 2.
    lvFiles->header()->resizeSection(0, 280);
    lvFiles->header()->resizeSection(1, 70);
    lvFiles->header()->resizeSection(2, 70);
    // The selection stays visible when the list loses focus.
    QPalette keep = lvFiles->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        keep.setColor(QPalette::Inactive, role, keep.color(QPalette::Active, role));
    lvFiles->setPalette(keep);
    // Lets eventFilter catch the Delete key in the list.
    lvFiles->installEventFilter(this);
    connect(lvFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = lvFiles->selectionModel()->selectedRows();
        // With single selection, at most one row is selected. An empty selection is passed on as
        // nullopt, so the project knows nothing is selected.
        project_.select(rows.isEmpty() ? std::nullopt : std::optional<std::size_t>(rows.first().row()));
    });

    auto* layout = new QVBoxLayout(gbFiles);
    layout->addWidget(lvFiles);
    return gbFiles;
}

QWidget* TfResource::createDestinationGroup() {
    gbDestination = new QGroupBox(QStringLiteral("Destination"), this);
    gbDestination->setObjectName(QStringLiteral("gbDestination"));
    // The fields are read-only. They change only through the browse buttons and fieldsChanged.
    auto field = [this](const char* name) {
        auto* edit = new QLineEdit(gbDestination);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        return edit;
    };
    // The hint goes into the accessible description, not a tooltip. The click goes through
    // command() like the menu actions.
    auto browse = [this](const char* name, const QString& hint, void (TfResource::*handler)()) {
        auto* b = new QToolButton(gbDestination);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        b->setIcon(picture("browse"));
        b->setText(QStringLiteral("..."));
        b->setAccessibleDescription(hint);
        connect(b, &QToolButton::clicked, this, command(handler));
        return b;
    };
    eResource = field("eResource");
    lResource = new QLabel(QStringLiteral("&Resource filename:"), gbDestination);
    lResource->setObjectName(QStringLiteral("lResource"));
    lResource->setBuddy(eResource);
    sbResource = browse("sbResource", QStringLiteral("Select resource file..."), &TfResource::sbResourceClick);
    chMap = new QCheckBox(QStringLiteral("Add &mappings to script"), gbDestination);
    chMap->setObjectName(QStringLiteral("chMap"));
    // clicked, not toggled: setChecked in fieldsChanged never emits clicked, so showing the
    // project's value does not write it back.
    connect(chMap, &QCheckBox::clicked, this, command(&TfResource::chMapClick));
    eMap = field("eMap");
    lMap = new QLabel(QStringLiteral("&Script filename:"), gbDestination);
    lMap->setObjectName(QStringLiteral("lMap"));
    lMap->setBuddy(eMap);
    sbMap = browse("sbMap", QStringLiteral("Select map file..."), &TfResource::sbMapClick);

    auto* grid = new QGridLayout(gbDestination);
    grid->addWidget(lResource, 0, 0);
    grid->addWidget(eResource, 0, 1);
    grid->addWidget(sbResource, 0, 2);
    grid->addWidget(chMap, 1, 0, 1, 3);
    grid->addWidget(lMap, 2, 0);
    grid->addWidget(eMap, 2, 1);
    grid->addWidget(sbMap, 2, 2);
    grid->setColumnStretch(1, 1);
    return gbDestination;
}

// ---------------------------------------------------------------- the project shown

void TfResource::entriesReset() { model_->rebuilt(); }
// Each project notification is passed to the model with the same indices, so rows appear, vanish
// or repaint in step with the project.
void TfResource::entriesInserted(std::size_t first, std::size_t count) { model_->inserted(first, count); }
void TfResource::entryRemoved(std::size_t index) { model_->removed(index); }
void TfResource::entriesChanged(std::size_t first, std::size_t last) { model_->changed(first, last); }

// Mirrors the project's selection into the view. No selection clears the view's selection.
// Otherwise the whole row is selected, made current and scrolled into view.
void TfResource::selectionChanged() {
    const auto row = project_.selection();
    if (!row) {
        lvFiles->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model_->index(static_cast<int>(*row), 0);
    lvFiles->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lvFiles->scrollTo(index);
}

void TfResource::fieldsChanged() {
    eResource->setText(fromBytes(project_.destination()));
    eMap->setText(fromBytes(project_.script()));
    chMap->setChecked(project_.mapping());
}

void TfResource::stateChanged() { setWindowTitle(fromBytes(project_.windowTitle())); }

// ---------------------------------------------------------------- commands

bool TfResource::run(const std::function<void()>& command) {
    // FileError is caught first, so its reason() becomes the box's detail text. Any other
    // std::exception gets no detail. Exceptions not derived from std::exception pass through. The
    // result is true only when the command completes.
    try {
        command();
        return true;
    } catch (const FileError& e) {
        dialogs_.error(errorParent(), errorBoxText(e.what()), fromBytes(e.reason()));
    } catch (const std::exception& e) {
        dialogs_.error(errorParent(), errorBoxText(e.what()), {});
    }
    return false;
}

// Turns a plain handler into a slot body that runs inside run(), discarding its result.
std::function<void()> TfResource::command(void (TfResource::*handler)()) {
    return [this, handler] { run([this, handler] { (this->*handler)(); }); };
}

QWidget* TfResource::errorParent() {
    // While the progress window is up, this window is disabled.
    return fCompiler_ && fCompiler_->isVisible() ? static_cast<QWidget*>(fCompiler_) : this;
}

// Returns true when there is nothing to save. Yes saves through the Save path, which may open a
// dialog. No clears the modified flag so callers go ahead. Any other answer returns false. A
// cancelled save dialog also returns true with the project still modified, so callers check
// modified() again.
bool TfResource::QuerySave() {
    if (!project_.modified()) return true;
    switch (dialogs_.confirm(this, QStringLiteral("The project contains unsaved changes, would you like to save them?"))) {
    case QMessageBox::Yes:
        tbSaveClick(miSave);
        return true;
    case QMessageBox::No:
        project_.setModified(false);
        return true;
    default:
        return false;
    }
}

void TfResource::tbNewClick() {
    // The second check stops a reset after the user cancelled the save dialog offered by
    // QuerySave.
    if (QuerySave() && !project_.modified()) project_.reset();
}

void TfResource::tbOpenClick() {
    if (!QuerySave() || project_.modified()) return;
    const QStringList chosen = dialogs_.chooseFiles(this, odOpen);
    if (!chosen.isEmpty()) LoadProject(chosen.first());
}

void TfResource::tbSaveClick(QObject* sender) {
    // Save As always asks for a path. Save asks only while the project has no file name yet, for
    // example a new project.
    std::string path = sender == miSave_As ? std::string() : project_.projectFileName();
    if (path.empty()) {
        const QStringList chosen = dialogs_.chooseFiles(this, sdSave);
        if (chosen.isEmpty()) return;
        path = toBytes(chosen.first());
    }
    saveProject(project_, path);
}

// Loader warnings appear as boxes during the load. Errors are thrown and reach the caller's run().
void TfResource::LoadProject(const QString& path) {
    WarningBoxes warnings(dialogs_, this);
    loadProject(project_, toBytes(path), warnings);
}

// Requires attach(): fCompiler_ is dereferenced unchecked and also serves as the compile's log.
void TfResource::tbCompileClick() { compile(project_, *fCompiler_); }

void TfResource::miExitClick() { close(); }

// If the dialog is cancelled, chosen is empty and an empty path list still goes to addFiles.
void TfResource::tbAddFileClick() {
    const QStringList chosen = dialogs_.chooseFiles(this, odAdd);
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(chosen.size()));
    for (const QString& path : chosen) paths.push_back(toBytes(path));
    project_.addFiles(paths);
}

void TfResource::tbRemoveFileClick() { project_.removeSelected(); }
void TfResource::tbUpClick() { project_.moveUp(); }
void TfResource::tbDownClick() { project_.moveDown(); }

void TfResource::tbVantrel_HomeClick() { dialogs_.openUrl(this, QUrl(QStringLiteral(RAVELBOX_HOME_URL))); }

// Runs the About dialog modally and blocks this window until it closes.
void TfResource::miAboutClick() { fAbout_->exec(); }

// A cancelled dialog leaves the destination unchanged. The same applies to the script path in
// sbMapClick.
void TfResource::sbResourceClick() {
    const QStringList chosen = dialogs_.chooseFiles(this, sdResource);
    if (!chosen.isEmpty()) project_.setDestination(toBytes(chosen.first()));
}

void TfResource::sbMapClick() {
    const QStringList chosen = dialogs_.chooseFiles(this, sdMap);
    if (!chosen.isEmpty()) project_.setScript(toBytes(chosen.first()));
}

void TfResource::chMapClick() { project_.setMapping(chMap->isChecked()); }

// ---------------------------------------------------------------- window events

void TfResource::showEvent(QShowEvent* event) {
    // showEvent fires again after a minimise and restore. shown_ limits the start project load to
    // the first showing.
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // After the window has appeared, so that warnings and errors sit on top of it.
    QMetaObject::invokeMethod(this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TfResource::FormShow() {
    // Goes through run(), so a bad start project shows an error box over the window instead of
    // escaping the event loop.
    if (!startProject_.isEmpty()) run([this] { LoadProject(startProject_); });
}

void TfResource::closeEvent(QCloseEvent* event) {
    // Starts false, so the close is refused while disabled, when the user cancels, when the save
    // dialog is cancelled, or when saving throws.
    bool allowed = false;
    // Disabled means a compile holds the project until its OK is pressed.
    if (isEnabled()) run([&] { allowed = QuerySave() && !project_.modified(); });
    if (allowed) {
        event->accept();
    } else {
        event->ignore();
    }
}

// Accepts any URL drag here. dropEvent then keeps only local files.
void TfResource::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Keeps only local regular files, as absolute paths, and skips folders and remote URLs. If none
// remain, the drop is not accepted and the project is untouched.
void TfResource::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QFileInfo file(url.toLocalFile());
        if (url.isLocalFile() && file.isFile()) paths.push_back(toBytes(file.absoluteFilePath()));
    }
    if (paths.empty()) return;
    event->acceptProposedAction();
    run([&] { project_.addFiles(paths); });
}

// Delete in the file list removes the selected file through command(), so errors become boxes.
// Returning true stops the view from also handling the key.
bool TfResource::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvFiles && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        command(&TfResource::tbRemoveFileClick)();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace ravelbox::ui
