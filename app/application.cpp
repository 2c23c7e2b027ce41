/*
 * Carries out the main window's commands on the project: each goes through run(), which shows any
 * FileError or std::exception in one error box and then brings the title, the commands' state and
 * the background check up to date. Project state lives in document_, which loads, saves, steps
 * through history and holds the project; changes to it go through edit(), and every change to the
 * list is bracketed by the view's begin/end calls, with Finally making sure the end call comes
 * even when the change throws. selected_ is the one selection, kept sorted, without duplicates and
 * within the list. Compiles and extractions run through runs_, and the checker check_ is stopped
 * or restarted around them; file and folder choices go through choose(), which remembers the last
 * folder of each dialog in settings_.
 */
#include "app/application.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <functional>
#include <utility>

#include "app/file_choice.h"
#include "app/guide.h"
#include "app/project_names.h"
#include "app/questions.h"
#include "packing/check_words.h"
#include "packing/extract.h"
#include "packing/script_block.h"
#include "packing/var_names.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "project/project_file.h"
#include "version.h"
#include "web_links.h"

namespace ravelbox::app {

namespace {

// Pairs of a description and its pattern, separated by '|', in the same form as the other dialogs'
// filters.
const char* const kProjectFilter = "Ravelbox projects (*.rsc)|*.rsc|All Files (*.*)|*.*";

// Collects the warnings of one load, so that they are shown in one box.
class CollectedWarnings : public WarningSink {
public:
    // Lines are kept in the order they arrive; load() shows them all in one warning box once the
    // list has been redrawn.
    void warning(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// Calls done() however the scope is left, so that a view told "begin" is
// always told "end", a failure in between included.
template <class Done>
class Finally {
public:
    // Not copyable, so each Finally runs its done() once, on a normal return as well as while an
    // exception unwinds the scope.
    explicit Finally(Done done) : done_(std::move(done)) {}
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;
    ~Finally() { done_(); }

private:
    Done done_;
};

}  // namespace

// Each dialog's last folder is kept in settings under folderKey(dialog); see choose(). OpenFiles
// lets several files be chosen at once.
const FileDialog kAddFilesDialog{.name = "odAdd",
                                 .id = "add-files",
                                 .filter = "All Files (*.*)|*.*",
                                 .defaultSuffix = "",
                                 .mode = FileDialog::Mode::OpenFiles,
                                 .confirmOverwrite = false,
                                 .title = "Add Files"};
const FileDialog kOpenDialog{.name = "odOpen",
                             .id = "open-project",
                             .filter = kProjectFilter,
                             .defaultSuffix = "rsc",
                             .mode = FileDialog::Mode::OpenFile,
                             .confirmOverwrite = false,
                             .title = "Open Project"};
// Save mode with confirmOverwrite: choosing an existing project file asks before it is written
// over.
const FileDialog kSaveDialog{.name = "sdSave",
                             .id = "save-project",
                             .filter = kProjectFilter,
                             .defaultSuffix = "rsc",
                             .mode = FileDialog::Mode::Save,
                             .confirmOverwrite = true,
                             .title = "Save Project As",
                             .startsInProject = true};
const FileDialog kResourceDialog{.name = "sdResource",
                                 .id = "resource",
                                 .filter = "VDS Resource Files (*.dsr)|*.dsr|All Files (*.*)|*.*",
                                 .defaultSuffix = "dsr",
                                 .mode = FileDialog::Mode::Save,
                                 .confirmOverwrite = true,
                                 .title = "Choose the Resource File",
                                 .startsInProject = true};
// Save mode but no overwrite question: an existing script can be chosen without being asked about
// it.
const FileDialog kScriptDialog{.name = "sdMap",
                               .id = "script",
                               .filter = "VDS Scripts (*.dsc)|*.dsc|All Files (*.*)|*.*",
                               .defaultSuffix = "dsc",
                               .mode = FileDialog::Mode::Save,
                               .confirmOverwrite = false,
                               .title = "Choose the Script",
                               .startsInProject = true};
// Folder mode needs no filter or suffix; choose() remembers the chosen folder itself rather than
// its parent.
const FileDialog kAddFolderDialog{.name = "odAddFolder",
                                  .id = "add-folder",
                                  .filter = "",
                                  .defaultSuffix = "",
                                  .mode = FileDialog::Mode::Folder,
                                  .confirmOverwrite = false,
                                  .title = "Add Folder"};
const FileDialog kExtractDialog{.name = "odExtract",
                                .id = "extract",
                                .filter = "",
                                .defaultSuffix = "",
                                .mode = FileDialog::Mode::Folder,
                                .confirmOverwrite = false,
                                .title = "Extract Files Into"};

// A full stop is added when the last byte is above '.': "Cannot read" becomes "Cannot read.",
// while "Done." or "(file)" stay as they are, because '.' and ')' are not above '.'. Bytes from
// 0x80 count as above, through the unsigned cast. An empty message stays empty.
std::string errorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
    return message;
}

// The explanation comes first, then each name on its own line of the same box.
std::vector<std::string> unnamableWarning(const std::vector<std::string>& names) {
    std::vector<std::string> lines{
        "These were not added: their names have characters that the system's code page cannot hold, so neither a "
        "project file nor a script could name them. Rename them and add them again."};
    lines.insert(lines.end(), names.begin(), names.end());
    return lines;
}

// The comma expression runs moveOldKeys(settings) before recent_ is built from settings, so the
// recent list reads keys already moved. shownTitle_ starts as the current title, so showTitle()
// tells the view only of later changes.
Application::Application(Dialogs& dialogs, Settings& settings, MainView& view, CompileLog& progress,
                         std::function<std::string()> programFolder)
    : dialogs_(dialogs),
      settings_(settings),
      view_(view),
      programFolder_(std::move(programFolder)),
      check_(view),
      runs_(view, progress),
      recent_((moveOldKeys(settings), settings), view),
      shownTitle_(title()) {}

// ---------------------------------------------------------------- running commands

template <class Command>
void Application::run(Command&& command) {
    // FileError is caught first so that its reason() reaches the error box; any other
    // std::exception gets an empty reason. Anything else is not caught here. Whether the command
    // ends normally or in an exception, the steps below run.
    try {
        command();
    } catch (const FileError& e) {
        dialogs_.error(errorBoxText(e.what()), e.reason());
    } catch (const std::exception& e) {
        dialogs_.error(errorBoxText(e.what()), {});
    }
    // Whatever the command did before it failed is shown.
    showTitle();
    view_.commandsChanged();
    // The check is only started while no compile or extraction runs.
    if (runs_.idle()) check_.startIfChanged(project());
}

// True when no field is being edited, or when its text was taken. False when takeTyped refused it
// or threw; taken then stays false, and the caller gives up its command.
bool Application::takeEditedField() {
    const std::optional<EditedField> edited = view_.editedField();
    if (!edited) return true;
    bool taken = false;
    run([&] { taken = takeTyped(edited->field, edited->typed); });
    return taken;
}

// ---------------------------------------------------------------- Undo and Redo

void Application::undo() {
    // Undo and Redo do nothing while a run is going on or there is no history in that direction.
    if (!canUndo()) return;
    run([this] { stepHistory(true); });
}

void Application::redo() {
    if (!canRedo()) return;
    run([this] { stepHistory(false); });
}

void Application::stepHistory(bool back) {
    std::vector<std::size_t> selected;
    view_.beginResetEntries();
    Finally shown([&] {
        view_.endResetEntries();
        view_.fieldsChanged();
        selected_.clear();
        setSelected(std::move(selected));
        view_.selectionChanged(selected_);
    });
    selected = document_.step(back, selected_);
}

void Application::showTitle() {
    std::string now = title();
    // The view hears of the title only when its text or the unsaved mark has changed since it was
    // last told.
    if (now == shownTitle_ && unsaved() == shownUnsaved_) return;
    shownTitle_ = std::move(now);
    shownUnsaved_ = unsaved();
    view_.titleChanged(shownTitle_);
}

// Example with six entries: {5, 2, 2, 9} becomes {2, 5}. After sorting, only rows at the end can
// be past the list, so popping from the back is enough. An unchanged selection is not told again.
void Application::setSelected(std::vector<std::size_t> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    while (!rows.empty() && rows.back() >= project().entries().size()) rows.pop_back();
    if (rows == selected_) return;
    selected_ = std::move(rows);
    view_.selectionChanged(selected_);
}

std::vector<std::string> Application::choose(const FileDialog& dialog, const std::string& current) {
    // dialogStart() picks the folder and name to start in from the dialog, the current value, the
    // remembered folder and the project file's name.
    const DialogStart start =
        dialogStart(dialog, current, settings_.value(folderKey(dialog)), project().projectFileName());
    std::vector<std::string> chosen = dialogs_.chooseFiles(dialog, start.folder, start.name);
    // A chosen folder is remembered itself, a chosen file by its folder.
    if (!chosen.empty())
        settings_.setValue(folderKey(dialog),
                           dialog.mode == FileDialog::Mode::Folder ? chosen.front() : folderPart(chosen.front()));
    return chosen;
}

// ---------------------------------------------------------------- the unsaved-changes question

bool Application::maybeSave() {
    // True means the project may be replaced. Yes saves, and is false when the save dialog is
    // cancelled. No drops the changes, so that a later question is not asked about them again.
    // Cancel gives false.
    if (!unsaved()) return true;
    switch (dialogs_.confirm(kUnsavedChangesQuestion)) {
        case Answer::Yes:
            return saveTo(false);
        case Answer::No:
            document_.dropChanges();
            return true;
        case Answer::Cancel:
            break;
    }
    return false;
}

// ---------------------------------------------------------------- File

void Application::newProject() {
    run([this] {
        if (!maybeSave()) return;
        // Nothing is reset when the save question is cancelled; the reset clears the selection and
        // redraws the path fields.
        view_.beginResetEntries();
        document_.reset();
        view_.endResetEntries();
        selected_.clear();
        view_.selectionChanged(selected_);
        view_.fieldsChanged();
    });
}

void Application::open() {
    run([this] {
        if (!maybeSave()) return;
        // Only the first chosen file is loaded.
        const std::vector<std::string> chosen = choose(kOpenDialog);
        if (!chosen.empty()) load(chosen.front());
    });
}

void Application::openStartProject(const std::string& path) {
    // An empty path means no project was given at start, and nothing happens.
    if (!path.empty()) run([&] { load(path); });
}

void Application::load(const std::string& path) {
    ProjectFileText text;
    // NotAProject ends here with a warning, so run() shows no error box for it. Any other
    // exception from the read reaches run() instead.
    try {
        text = readProjectFile(path);
    } catch (const NotAProject& refused) {
        // The window stays as it was, and the file is not offered again.
        dialogs_.warning({refused.what()});
        return;
    }
    // Nor does a file that cannot be read change anything: Save must not write
    // there, and changes the unsaved-changes question let go are still marked.
    if (text.unreadable) {
        // The changes the question dropped are kept marked as unsaved, and the exception goes on
        // to run()'s error box.
        document_.keepChanges();
        std::rethrow_exception(text.unreadable);
    }
    CollectedWarnings warnings;
    {
        // The Finally redraws and shows the load's warnings even when document_.load() throws, so
        // they come before run()'s error box.
        view_.beginResetEntries();
        Finally shown([&] {
            view_.endResetEntries();
            selected_.clear();
            view_.selectionChanged(selected_);
            view_.fieldsChanged();
            showTitle();
            // One box for every warning of the load, before any error box.
            if (!warnings.lines.empty()) dialogs_.warning(warnings.lines);
        });
        document_.load(path, std::move(text), warnings);
    }
    // A file that is no project is not offered again under File > Recent Projects.
    if (!document_.loadedNoProject()) recent_.remember(path);
    offerRelocation();
    check_.start(project());
}

// After the warnings of a load: a project whose folder was moved or copied
// with its files can take them from where they are now.
void Application::offerRelocation() {
    // Nothing is asked when no relocation is found, or when its target holds a line break;
    // withoutLineBreaks() has already warned about that.
    const auto relocation = findRelocation(project());
    if (!relocation) return;
    if (withoutLineBreaks({relocation->to}).empty()) return;
    // A copied folder and a moved one are asked about with different questions; only Yes changes
    // the project.
    if (dialogs_.confirm(relocation->copied ? kCopyQuestion : kRelocationQuestion) != Answer::Yes) return;
    // The new paths are set through edit(), inside the view's reset bracket.
    edit([&] {
        view_.beginResetEntries();
        Finally shown([this] {
            view_.endResetEntries();
            view_.fieldsChanged();
        });
        relocate(document_.project(), *relocation);
    });
}

void Application::openRecent(std::size_t index) {
    // The edited field is taken first; an index past the list or a refused field ends the command.
    if (index >= recent_.paths().size() || !takeEditedField()) return;
    run([this, index] {
        // A copy, not a reference: forget() changes the list the path came from.
        const std::string path = recent_.paths()[index];
        if (!fileExists(path)) {
            // A missing project is dropped from the list before any save question, and nothing is
            // loaded.
            recent_.forget(index);
            dialogs_.warning(
                {"The project \"" + path + "\" no longer exists; it was removed from the recent projects."});
            return;
        }
        if (!maybeSave()) return;
        load(path);
    });
}

void Application::save() {
    run([this] { saveTo(false); });
}
void Application::saveAs() {
    run([this] { saveTo(true); });
}

// askForPath always opens the dialog; otherwise it only opens when the document has no path to
// save to yet. Example: a new project's Save behaves like Save As.
bool Application::saveTo(bool askForPath) {
    std::string path = askForPath ? std::string() : document_.savePath();
    if (path.empty()) {
        const std::vector<std::string> chosen = choose(kSaveDialog, project().projectFileName());
        // False only on a cancelled dialog; a failed write throws to run().
        if (chosen.empty()) return false;
        path = chosen.front();
    }
    // The warning is shown, and the save still goes ahead.
    if (document_.saveLosesText(path)) dialogs_.warning({kNulNotKeptWarning});
    document_.save(path);
    showTitle();
    recent_.remember(path);
    return true;
}

void Application::compile() {
    if (!runs_.idle()) return;
    // A check must not read the resource while it is being written.
    check_.stop();
    run([this] {
        runs_.run([this](CompileLog& log) {
            // The compile measures the offsets afresh; the list shows them even when it fails.
            Finally shown([this] {
                // Every row is redrawn, since the compile may have changed any offset.
                if (!project().entries().empty()) view_.entriesChanged(0, project().entries().size() - 1);
                check_.start(project());
            });
            ravelbox::compile(document_.project(), log);
        });
        // A refusal is told in the log and, like a failure, in the error box.
        if (std::string refusal = runs_.refusal(); !refusal.empty()) {
            refusal.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(refusal.front())));
            dialogs_.error(errorBoxText(refusal), {});
        }
    });
}

void Application::cancelCompile() { runs_.cancel(); }

void Application::exit() { view_.closeWindow(); }

// The warning only comes for a running compile. The close is refused while runs_ is not idle, when
// the edited field is refused, or when the save question is cancelled or its save fails.
bool Application::closeRequested() {
    if (runs_.state() == CompileState::Running) dialogs_.warning({kCloseDuringRun});
    if (!runs_.idle() || !takeEditedField()) return false;
    bool allowed = false;
    run([&] { allowed = maybeSave(); });
    return allowed;
}

// A session end that may not ask anything never opens a dialog: the project is saved only when it
// has a path and no run is going on. It always returns true, so the session end is not held up.
bool Application::sessionEnding(bool mayAsk) {
    if (mayAsk) return closeRequested();
    const bool savesWithoutAsking = !document_.savePath().empty();
    if (runs_.idle() && unsaved() && savesWithoutAsking) save();
    return true;
}

bool Application::closeProgress() {
    if (runs_.state() == CompileState::Running) dialogs_.warning({kCloseDuringRun});
    // The close goes ahead only when runs_.close() allows it.
    return runs_.close();
}

bool Application::escapeProgress() { return runs_.escape(); }

std::optional<WindowPlace> Application::windowPlace() const { return keptWindowPlace(settings_); }

void Application::setWindowPlace(const WindowPlace& place) { keepWindowPlace(settings_, place); }

// ---------------------------------------------------------------- Project

void Application::addFiles() {
    // Files chosen here go to the end of the list.
    run([this] { add(choose(kAddFilesDialog), project().entries().size()); });
}

void Application::addDroppedFiles(const std::vector<std::string>& paths, std::size_t before,
                                  const std::vector<std::string>& unnamable) {
    // Nothing happens during a run, for an empty drop, or when the edited field is refused.
    if (!runs_.idle() || (paths.empty() && unnamable.empty()) || !takeEditedField()) return;
    run([&] {
        if (!unnamable.empty()) dialogs_.warning(unnamableWarning(unnamable));
        std::vector<std::string> files;
        for (const std::string& path : withoutLineBreaks(paths)) {
            // A path that cannot be looked up is still passed on as a file; only a folder is
            // opened up into its files.
            if (const auto status = fileStatus(path); !status || !status->directory) {
                files.push_back(path);
            } else if (auto found = filesOfFolder(path)) {
                files.insert(files.end(), std::make_move_iterator(found->begin()),
                             std::make_move_iterator(found->end()));
            } else {
                // Files already gathered from earlier paths are let go too.
                return;  // the question about hidden files was cancelled: nothing is dropped
            }
        }
        add(files, before);
    });
}

// Every refused path gets a line in one warning box, and the rest are returned. Example: {"a",
// "b\nc"} warns about "b\nc" and returns {"a"}. An empty string holds no line break, so {""} comes
// back as it went in; callers passing one path read an empty result as refused.
std::vector<std::string> Application::withoutLineBreaks(std::vector<std::string> paths) {
    std::vector<std::string> refused;
    for (const auto& path : paths)
        if (holdsLineBreak(path)) refused.push_back(lineBreakWarning(path));
    if (refused.empty()) return paths;
    dialogs_.warning(refused);
    std::erase_if(paths, [](const std::string& path) { return holdsLineBreak(path); });
    return paths;
}

void Application::addFolder() {
    run([this] {
        const std::vector<std::string> chosen = withoutLineBreaks(choose(kAddFolderDialog));
        if (chosen.empty()) return;
        if (const auto paths = filesOfFolder(chosen.front())) add(*paths, project().entries().size());
    });
}

std::optional<std::vector<std::string>> Application::filesOfFolder(const std::string& folder) {
    // Hidden files are asked about once for the whole folder, with No as the default and a Cancel.
    const auto [found, unnamable] = filesUnder(folder);
    std::vector<std::string> hidden;
    for (const FoundFile& file : found)
        if (file.hidden) hidden.push_back(file.path);
    bool withHidden = false;
    if (!hidden.empty()) {
        // Enter must not pack .git/config or .env unseen.
        const Answer answer =
            dialogs_.confirm(hiddenFilesQuestion(counted(hidden.size(), "hidden file", "hidden files"), folder, hidden),
                             {.withCancel = true, .byDefault = Answer::No});
        // Cancel gives nullopt, which both callers read as abandoning the add; Yes keeps the
        // hidden files and No leaves them out.
        if (answer == Answer::Cancel) return std::nullopt;
        withHidden = answer == Answer::Yes;
    }
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (const auto& file : found)
        if (withHidden || !file.hidden) paths.push_back(file.path);
    // A warning about unnamable files takes the place of the "no files" one, so only one of them
    // is shown.
    if (!unnamable.empty())
        dialogs_.warning(unnamableWarning(unnamable));
    else if (paths.empty())
        dialogs_.warning({"The folder \"" + folder + "\" holds no files to add."});
    return paths;
}

void Application::leaveOutOwnFiles(std::vector<std::string>& paths) {
    // The project's own files are taken out of paths; a warning is shown only when something was
    // taken out.
    if (const std::string warning = ravelbox::leaveOutOwnFiles(document_.project(), paths); !warning.empty())
        dialogs_.warning({warning});
}

// The order is: line breaks, the project's own files, then the already-listed question; each may
// shorten the list, and Cancel on the question ends the add. The files always go in at the end and
// are then moved before row "before" when that lies inside the old list.
void Application::add(const std::vector<std::string>& chosen, std::size_t before) {
    std::vector<std::string> paths = withoutLineBreaks(chosen);
    leaveOutOwnFiles(paths);
    if (auto asked = askAboutListed(std::move(paths))) {
        paths = std::move(*asked);
    } else {
        return;
    }
    if (paths.empty()) return;
    edit([&] {
        const std::size_t end = project().entries().size();
        {
            view_.beginInsertEntries(end, paths.size());
            Finally shown([this] {
                view_.endInsertEntries();
                // The refresh may move the offsets of every row.
                view_.entriesChanged(0, project().entries().size() - 1);
            });
            document_.project().addFiles(paths);
        }
        // The new rows are selected, and so shown.
        std::vector<std::size_t> added(paths.size());
        // Example: four entries and two new files give added = {4, 5}; with before = 1 they are
        // moved, and the rows moveTo() returns are selected.
        for (std::size_t i = 0; i < added.size(); ++i) added[i] = end + i;
        if (before >= end) {
            setSelected(std::move(added));
            return;
        }
        showMovedRows(document_.project().moveTo(added, before));
    });
}

// isListed is worked out once, so the question's names and the files left out agree. Yes keeps the
// duplicates, No leaves them out, Cancel gives nullopt.
std::optional<std::vector<std::string>> Application::askAboutListed(std::vector<std::string> paths) {
    std::vector<std::string> listed;
    std::vector<bool> isListed(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        isListed[i] = !rowsOf(paths[i]).empty();
        if (isListed[i]) listed.push_back(namePart(paths[i]));
    }
    if (listed.empty()) return paths;
    switch (dialogs_.confirm(alreadyListedQuestion(listed), {.withCancel = true, .byDefault = Answer::No})) {
        case Answer::Yes:
            return paths;
        case Answer::No:
            break;
        case Answer::Cancel:
            return std::nullopt;
    }
    std::vector<std::string> fresh;
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!isListed[i]) fresh.push_back(std::move(paths[i]));
    return fresh;
}

bool Application::canRun(Command id) const {
    // A command row without a canRun test is always enabled.
    const auto canRun = commandRow(id).canRun;
    return !canRun || std::invoke(canRun, *this);
}

void Application::trigger(Command id) {
    if (takeEditedField()) std::invoke(commandRow(id).run, *this);
}

bool Application::canRemove() const { return runs_.idle() && !selected_.empty(); }

// front() and back() are the lowest and highest rows because selected_ is kept sorted.
bool Application::canMoveUp() const { return canRemove() && selected_.front() > 0; }

bool Application::canMoveDown() const { return canRemove() && selected_.back() + 1 < project().entries().size(); }

bool Application::canOpenContainingFolder() const { return !selected_.empty(); }

bool Application::canCopy() const { return !selected_.empty(); }

bool Application::canShowScriptBlock() const { return !project().destination().empty(); }

bool Application::canUndo() const { return runs_.idle() && document_.canUndo(); }

bool Application::canRedo() const { return runs_.idle() && document_.canRedo(); }

// Extraction needs no run going on, a resource path and at least one entry.
bool Application::canExtractFiles() const {
    return runs_.idle() && !project().destination().empty() && !project().entries().empty();
}

void Application::extractFiles() {
    if (!canExtractFiles()) return;
    run([this] {
        // Why the files cannot come back is told before a folder is asked for.
        const ExtractPlan plan = planExtract(project());
        // Slices worked out from today's sizes may be wrong: said before anything is written.
        if (!plan.warning.empty()) {
            std::string warning = plan.warning;
            warning.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(warning.front())));
            dialogs_.warning({warning + "."});
        }
        const auto target = extractTarget(plan);
        if (!target) return;
        runs_.run([&](CompileLog& log) {
            // Files given back into their own folder change what the check finds.
            Finally checked([this] { check_.start(project()); });
            ravelbox::extract(plan, target->first, target->second, log);
        });
    });
}

// nullopt means cancelled. When files of the same names are in the folder, the question has no
// Cancel and defaults to No; anything but Yes cancels.
std::optional<std::pair<std::string, Overwrite>> Application::extractTarget(const ExtractPlan& plan) {
    const std::vector<std::string> chosen = choose(kExtractDialog);
    if (chosen.empty()) return std::nullopt;
    const std::string& folder = chosen.front();
    const auto taken = takenNames(plan, folder);
    if (taken.empty()) return std::pair{folder, Overwrite::No};
    const std::string question = "The folder \"" + folder + "\" holds " + counted(taken.size(), "file", "files") +
                                 " of the same name already. Write over them?";
    if (dialogs_.confirm(question, {.withCancel = false, .byDefault = Answer::No}) != Answer::Yes) return std::nullopt;
    return std::pair{folder, Overwrite::Yes};
}

void Application::removeFile() {
    if (!canRemove()) return;
    run([this] {
        const std::vector<std::size_t> rows = selected_;
        edit([&] { removeRows(rows); });
    });
}

// Example: five entries with rows {1, 3} removed leave three, and row min(1, 2) = 1 is selected;
// removing row 4 of five selects the new last row, 3. An emptied list leaves nothing selected.
void Application::removeRows(const std::vector<std::size_t>& rows) {
    // One row goes as one removed row; several as a new list, which an item
    // view takes at once.
    if (rows.size() == 1) {
        view_.beginRemoveEntry(rows.front());
    } else {
        view_.beginResetEntries();
    }
    Finally shown([this, &rows] {
        if (rows.size() == 1) {
            view_.endRemoveEntry();
        } else {
            view_.endResetEntries();
        }
        const std::size_t count = project().entries().size();
        if (count > 0) view_.entriesChanged(0, count - 1);
        // The row that took the first removed one's place, or the new last
        // row. Told even when unchanged: the view's selection went with the rows.
        selected_.clear();
        // rows.front() is the first removed row when rows is sorted, as selected_ is.
        if (count > 0) selected_.push_back(std::min(rows.front(), count - 1));
        view_.selectionChanged(selected_);
    });
    document_.project().removeFiles(rows);
}

void Application::moveUp() {
    if (!canMoveUp()) return;
    run([this] {
        edit([this] {
            std::vector<std::size_t> rows = selected_;
            // moveUp() takes the rows by reference; what it leaves in them is selected.
            document_.project().moveUp(rows);
            showMovedRows(std::move(rows));
        });
    });
}

void Application::moveDown() {
    if (!canMoveDown()) return;
    run([this] {
        edit([this] {
            std::vector<std::size_t> rows = selected_;
            document_.project().moveDown(rows);
            showMovedRows(std::move(rows));
        });
    });
}

void Application::moveSelectedBefore(std::size_t before) {
    if (!canRemove()) return;
    run([this, before] {
        edit([&] {
            // A target past the end is brought back to the list's size, which moves the rows to
            // the end.
            showMovedRows(document_.project().moveTo(selected_, std::min(before, project().entries().size())));
        });
    });
}

void Application::showMovedRows(std::vector<std::size_t> rows) {
    // Every row is redrawn, then the moved rows are selected.
    view_.entriesChanged(0, project().entries().size() - 1);
    setSelected(std::move(rows));
}

// The same tidying as setSelected(), but selectionChanged is not sent back to the view; only the
// commands' state is redrawn.
void Application::select(std::vector<std::size_t> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    while (!rows.empty() && rows.back() >= project().entries().size()) rows.pop_back();
    selected_ = std::move(rows);
    view_.commandsChanged();
}

// part picks which string of each entry is joined, in row order with "\n" between. Example: rows
// {0, 2} with paths "a" and "c" give "a\nc".
std::string Application::selectedLines(const std::string FileEntry::*part) const {
    std::string text;
    for (const std::size_t row : selected_) text += (text.empty() ? "" : "\n") + project().entries()[row].*part;
    return text;
}

void Application::copyPath() {
    if (canCopy()) view_.copyText(selectedLines(&FileEntry::path));
}

void Application::copyVariable() {
    if (canCopy()) view_.copyText(selectedLines(&FileEntry::variable));
}

std::string Application::scriptBlock() const {
    // The offsets as the list shows them: what a compile would write now,
    // "?" where a file's place is unknown.
    std::vector<std::string> lines;
    lines.reserve(project().entries().size());
    for (const FileEntry& entry : project().entries()) {
        // substr(2) drops the first two characters of the variable.
        const std::string name = entry.variable.substr(2);  // without its "%%"
        lines.push_back(mappingLine(name, entry.offset.value_or(0)));
        // A line is made for offset 0, then its last character becomes "?".
        if (!entry.offset) lines.back().back() = '?';
    }
    // The block is built as for a script with no text yet.
    std::string text = updateScriptText({}, namePart(project().destination()), lines, {});
    // A new script's block is followed by an empty line, which is not the block's.
    if (text.ends_with("\r\n\r\n")) text.resize(text.size() - 2);
    return text;
}

void Application::showScriptBlock() {
    if (canShowScriptBlock()) view_.showScriptBlock(scriptBlock());
}

void Application::openContainingFolder() {
    if (!canOpenContainingFolder()) return;
    // Only the first selected row's folder is shown.
    const std::string& file = project().entries()[selected_.front()].path;
    if (!dialogs_.showInFolder(file))
        dialogs_.error(errorBoxText("No program could show the folder " + folderPart(file)), {});
}

// ---------------------------------------------------------------- Resource and script

void Application::browseResource() {
    if (!takeEditedField()) return;
    run([this] {
        const std::vector<std::string> chosen = choose(kResourceDialog, project().destination());
        if (!chosen.empty()) takeResource(chosen.front());
    });
}

// typed is only called inside takeTyped(), after the current value has been read.
void Application::setResourcePath(const std::function<std::string()>& typed) {
    run([&] { takeTyped(PathField::Resource, typed); });
}

void Application::setScriptPath(const std::function<std::string()>& typed) {
    run([&] { takeTyped(PathField::Script, typed); });
}

bool Application::takeTyped(PathField field, const std::function<std::string()>& typed) {
    // The field shows the project's path again when the text is refused or fails.
    Finally shown([this] { view_.fieldsChanged(); });
    const bool resource = field == PathField::Resource;
    const std::string current = resource ? project().destination() : project().script();
    const std::string text = typed();
    // Unchanged text counts as taken without an edit; text with a line break is refused.
    if (text == current) return true;
    if (withoutLineBreaks({text}).empty()) return false;
    // typedPath() turns the typed text into a path, given the project file's name.
    const std::string path = typedPath(text, project().projectFileName());
    // Another spelling of the same file changes nothing either.
    if (!path.empty() && !current.empty() && sameFile(path, current)) return true;
    return resource ? takeResource(path) : takeScript(path);
}

bool Application::takeResource(const std::string& path) {
    // Only a path holding a line break is refused here, since a single path otherwise comes back
    // as it went in.
    if (withoutLineBreaks({path}).empty()) return false;
    edit([&] { document_.project().setDestination(path); });
    view_.fieldsChanged();
    return true;
}

void Application::browseScript() {
    if (!takeEditedField()) return;
    run([this] {
        const std::vector<std::string> chosen = choose(kScriptDialog, project().script());
        if (!chosen.empty()) takeScript(chosen.front());
    });
}

bool Application::takeScript(const std::string& script) {
    if (withoutLineBreaks({script}).empty()) return false;
    // An emptied field leaves the script out: nothing for a compile to fill in.
    if (script.empty()) {
        edit([this] {
            document_.project().setScript({});
            document_.project().setMapping(false);
        });
        view_.fieldsChanged();
        return true;
    }
    const std::vector<std::size_t> listed = rowsOf(script);
    bool takeOut = false;
    if (!listed.empty()) {
        // When the script is in the list, Yes takes those rows out, No keeps them, and Cancel
        // leaves the script unchanged and reports a refusal.
        const Answer answer = dialogs_.confirm(scriptListedQuestion(script));
        if (answer == Answer::Cancel) return false;
        takeOut = answer == Answer::Yes;
    }
    // Setting the script and removing its rows happen in one edit.
    edit([&] {
        document_.project().setScript(script);  // turns mapping on
        if (takeOut) removeRows(listed);
    });
    view_.fieldsChanged();
    return true;
}

std::vector<std::size_t> Application::rowsOf(const std::string& path) const {
    std::vector<std::size_t> rows;
    const auto status = fileStatus(path);
    // A missing file or a folder matches no row.
    if (!status || status->directory) return rows;
    // Only a row of the file's size can be it; the look-up tells.
    const auto& entries = project().entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].size == status->size && sameFile(entries[i].path, path)) rows.push_back(i);
    return rows;
}

void Application::setMapping(bool on) {
    if (!takeEditedField()) return;
    run([this, on] {
        edit([&] { document_.project().setMapping(on); });
        view_.fieldsChanged();
    });
}

// ---------------------------------------------------------------- Help

void Application::openGuide() {
    // Inside run(), so anything thrown while the guide is found reaches the error box.
    run([this] { openWebPage(fileUrl(findGuide(programFolder_()))); });
}

void Application::openHomePage() { openWebPage(kHomePageUrl); }

void Application::about() { view_.showAbout(); }

void Application::openWebPage(const std::string& url) {
    // Used for every web address, the About window's links included; a false answer becomes an
    // error box.
    if (!dialogs_.openUrl(url)) dialogs_.error(errorBoxText("No program could open the web address " + url), {});
}

// ---------------------------------------------------------------- the status bar

void Application::windowActivated() {
    // Coming back to the window starts the check again, unless a run is going on.
    if (runs_.idle()) check_.restart(document_.project());
}

bool Application::continueCheck() {
    // False while a compile is running; otherwise what advance() returns.
    return runs_.state() != CompileState::Running && check_.advance(document_.project());
}

std::string Application::statusFiles() const { return app::statusFiles(project()); }

std::string Application::statusCheck() const { return check_.status(project()); }

std::string Application::rowDifference(std::size_t row) const { return check_.rowDifference(row); }

std::string Application::resourceAway() const { return ResourceCheck::resourceAway(project()); }

}  // namespace ravelbox::app
