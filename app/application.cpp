#include "app/application.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <functional>
#include <sstream>
#include <utility>

#include "app/file_choice.h"
#include "app/guide.h"
#include "app/project_names.h"
#include "app/questions.h"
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

const char* const kProjectFilter = "Ravelbox projects (*.rsc)|*.rsc|All Files (*.*)|*.*";

// Collects the warnings of one load, so that they are shown in one box.
class CollectedWarnings : public WarningSink {
public:
    void warning(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// Calls done() however the scope is left, so that a view told "begin" is
// always told "end", a failure in between included.
template <class Done>
class Finally {
public:
    explicit Finally(Done done) : done_(std::move(done)) {}
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;
    ~Finally() { done_(); }

private:
    Done done_;
};

// Bytes read by one slice of a check: a moment even from a slow disk.
constexpr std::uint64_t kCheckSlice = 4u << 20;

// 4368 as "4,368".
std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string counted(std::size_t n, const char* one, const char* many) {
    return grouped(n) + " " + (n == 1 ? one : many);
}

// Whether two paths lie in the same folder, as the system compares names.
bool sameFolder(const std::string& a, const std::string& b) {
    const std::string folderA = folderPart(a), folderB = folderPart(b);
    return folderA == folderB || sameFile(folderA, folderB);
}

}  // namespace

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
const FileDialog kScriptDialog{.name = "sdMap",
                               .id = "script",
                               .filter = "VDS Scripts (*.dsc)|*.dsc|All Files (*.*)|*.*",
                               .defaultSuffix = "dsc",
                               .mode = FileDialog::Mode::Save,
                               .confirmOverwrite = false,
                               .title = "Choose the Script",
                               .startsInProject = true};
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

std::string errorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
    return message;
}

std::vector<std::string> unnamableWarning(const std::vector<std::string>& names) {
    std::vector<std::string> lines{
        "These were not added: their names have characters that the system's code page cannot hold, so neither a "
        "project file nor a script could name them. Rename them and add them again."};
    lines.insert(lines.end(), names.begin(), names.end());
    return lines;
}

std::string windowTitle(const std::string& projectFileName, const std::vector<std::string>& recent) {
    if (projectFileName.empty()) return kProgramName;
    return std::string(kProgramName) + " - " + projectName(projectFileName, recent);
}

std::string readableSize(std::uint64_t bytes) {
    if (bytes < 1024) return counted(bytes, "byte", "bytes");
    const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    // Three figures at most: "1.5 KiB", "12.3 MiB", "600 MiB".
    char text[32];
    std::snprintf(text, sizeof text, value < 100 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    std::string shown = text;
    if (const auto zero = shown.find(".0 "); zero != std::string::npos) shown.erase(zero, 2);
    return shown;
}

// The progress window as the compile sees it: forwards every step to the
// face's window and keeps the compile state.
class Application::ProgressLog : public CompileLog {
public:
    explicit ProgressLog(Application& app) : app_(app) {}
    void begin() override {
        app_.progress_.begin();
        app_.setCompileState(CompileState::Running);
    }
    void set(const std::string& text) override { app_.progress_.set(text); }
    void append(const std::string& text) override { app_.progress_.append(text); }
    void flush() override { app_.progress_.flush(); }
    void progress(std::uint64_t done, std::uint64_t total) override { app_.progress_.progress(done, total); }
    void finish() override {
        app_.progress_.finish();
        app_.setCompileState(CompileState::Finished);
    }
    bool cancelRequested() override { return app_.cancelRequested_; }

private:
    Application& app_;
};

Application::Application(Dialogs& dialogs, Settings& settings, MainView& view, CompileLog& progress,
                         std::function<std::string()> programFolder)
    : dialogs_(dialogs),
      settings_(settings),
      view_(view),
      progress_(progress),
      programFolder_(std::move(programFolder)),
      shownTitle_(title()) {
    moveOldKeys(settings_);
    for (std::size_t i = 0; i < kRecentProjects; ++i)
        if (std::string path = settings_.value(recentProjectKey(i)); !path.empty()) recent_.push_back(std::move(path));
}

// ---------------------------------------------------------------- running commands

template <class Command>
void Application::run(Command&& command) {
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
    checkIfChanged();
}

// ---------------------------------------------------------------- Undo and Redo

template <class Change>
void Application::edit(Change&& change) {
    std::vector<std::size_t> before = selected_;
    project_.keepJournal();
    try {
        change();
    } catch (...) {
        // What changed before the failure is shown, so it can be undone too.
        record(std::move(before));
        throw;
    }
    record(std::move(before));
}

void Application::record(std::vector<std::size_t> selectedBefore) {
    std::vector<ProjectChange> changes = project_.takeJournal();
    // A field set to what it held changes nothing.
    std::erase_if(changes, [this](const ProjectChange& change) {
        return change.kind == ProjectChange::Kind::Fields && change.fields == project_.fields();
    });
    if (!changes.empty()) history_.record({std::move(changes), std::move(selectedBefore)});
}

void Application::undo() {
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
    selected = back ? history_.undo(project_, selected_) : history_.redo(project_, selected_);
    project_.setModified(!history_.atSaved());
}

void Application::showTitle() {
    std::string now = title();
    if (now == shownTitle_ && unsaved() == shownUnsaved_) return;
    shownTitle_ = std::move(now);
    shownUnsaved_ = unsaved();
    view_.titleChanged(shownTitle_);
}

void Application::setSelected(std::vector<std::size_t> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    while (!rows.empty() && rows.back() >= project_.entries().size()) rows.pop_back();
    if (rows == selected_) return;
    selected_ = std::move(rows);
    view_.selectionChanged(selected_);
}

void Application::setCompileState(CompileState state) {
    if (state == compileState_) return;
    compileState_ = state;
    view_.compileStateChanged(state);
}

std::vector<std::string> Application::choose(const FileDialog& dialog, const std::string& current) {
    const DialogStart start =
        dialogStart(dialog, current, settings_.value(folderKey(dialog)), project_.projectFileName());
    std::vector<std::string> chosen = dialogs_.chooseFiles(dialog, start.folder, start.name);
    // A chosen folder is remembered itself, a chosen file by its folder.
    if (!chosen.empty())
        settings_.setValue(folderKey(dialog),
                           dialog.mode == FileDialog::Mode::Folder ? chosen.front() : folderPart(chosen.front()));
    return chosen;
}

// ---------------------------------------------------------------- the unsaved-changes question

bool Application::maybeSave() {
    if (!project_.modified()) return true;
    switch (dialogs_.confirm(kUnsavedChangesQuestion)) {
        case Answer::Yes:
            return saveTo(false);
        case Answer::No:
            project_.setModified(false);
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
        view_.beginResetEntries();
        project_.reset();
        view_.endResetEntries();
        history_.clear();
        saveAsksForPath_ = loadedUpToNul_ = false;
        selected_.clear();
        view_.selectionChanged(selected_);
        view_.fieldsChanged();
    });
}

void Application::open() {
    run([this] {
        if (!maybeSave()) return;
        const std::vector<std::string> chosen = choose(kOpenDialog);
        if (!chosen.empty()) load(chosen.front());
    });
}

void Application::openStartProject(const std::string& path) {
    if (!path.empty()) run([&] { load(path); });
}

void Application::load(const std::string& path) {
    ProjectFileText text;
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
        project_.setModified(!history_.atSaved());
        std::rethrow_exception(text.unreadable);
    }
    CollectedWarnings warnings;
    {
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
        saveAsksForPath_ = loadedUpToNul_ = false;
        // What was there before cannot come back once another project is in.
        history_.clear();
        const LoadFindings findings = loadProject(project_, path, std::move(text), warnings);
        saveAsksForPath_ = findings.corrupted;
        loadedUpToNul_ = findings.heldNul;
    }
    // A file that is no project is not offered again under File > Recent Projects.
    if (!saveAsksForPath_) rememberRecent(path);
    offerRelocation();
    startCheck();
}

// After the warnings of a load: a project whose folder was moved or copied
// with its files can take them from where they are now.
void Application::offerRelocation() {
    const auto relocation = findRelocation(project_);
    if (!relocation) return;
    if (withoutLineBreaks({relocation->to}).empty()) return;
    if (dialogs_.confirm(relocation->copied ? kCopyQuestion : kRelocationQuestion) != Answer::Yes) return;
    edit([&] {
        view_.beginResetEntries();
        Finally shown([this] {
            view_.endResetEntries();
            view_.fieldsChanged();
        });
        relocate(project_, *relocation);
    });
}

void Application::openRecent(std::size_t index) {
    if (index >= recent_.size()) return;
    run([this, index] {
        const std::string path = recent_[index];
        if (!fileExists(path)) {
            recent_.erase(recent_.begin() + static_cast<std::ptrdiff_t>(index));
            storeRecent();
            dialogs_.warning(
                {"The project \"" + path + "\" no longer exists; it was removed from the recent projects."});
            return;
        }
        if (!maybeSave()) return;
        load(path);
    });
}

void Application::rememberRecent(const std::string& path) {
    recent_.erase(std::remove(recent_.begin(), recent_.end(), path), recent_.end());
    recent_.insert(recent_.begin(), path);
    if (recent_.size() > kRecentProjects) recent_.resize(kRecentProjects);
    storeRecent();
}

void Application::storeRecent() {
    for (std::size_t i = 0; i < kRecentProjects; ++i)
        settings_.setValue(recentProjectKey(i), i < recent_.size() ? recent_[i] : std::string());
    view_.recentProjectsChanged();
}

void Application::save() {
    run([this] { saveTo(false); });
}
void Application::saveAs() {
    run([this] { saveTo(true); });
}

bool Application::saveTo(bool askForPath) {
    std::string path = askForPath || saveAsksForPath_ ? std::string() : project_.projectFileName();
    if (path.empty()) {
        const std::vector<std::string> chosen = choose(kSaveDialog, project_.projectFileName());
        if (chosen.empty()) return false;
        path = chosen.front();
    }
    if (loadedUpToNul_ && sameFile(path, project_.projectFileName())) dialogs_.warning({kNulNotKeptWarning});
    saveProject(project_, path);
    history_.markSaved();
    saveAsksForPath_ = loadedUpToNul_ = false;
    showTitle();
    rememberRecent(path);
    return true;
}

void Application::compile() {
    if (compileState_ != CompileState::Idle) return;
    // A check must not read the resource while it is being written.
    check_.reset();
    cancelRequested_ = false;
    run([this] {
        ProgressLog log(*this);
        // The compile measures the offsets afresh; the list shows them even when it fails.
        Finally shown([this] {
            if (!project_.entries().empty()) view_.entriesChanged(0, project_.entries().size() - 1);
            startCheck();
        });
        ravelbox::compile(project_, log);
    });
}

void Application::cancelCompile() {
    if (compileState_ == CompileState::Running) cancelRequested_ = true;
}

void Application::exit() { view_.closeWindow(); }

bool Application::closeRequested() {
    if (compileState_ == CompileState::Running) dialogs_.warning({kCloseDuringRun});
    if (compileState_ != CompileState::Idle) return false;
    bool allowed = false;
    run([&] { allowed = maybeSave(); });
    return allowed;
}

bool Application::sessionEnding(bool mayAsk) {
    if (mayAsk) return closeRequested();
    const bool savesWithoutAsking = !project_.projectFileName().empty() && !saveAsksForPath_;
    if (compileState_ == CompileState::Idle && project_.modified() && savesWithoutAsking) save();
    return true;
}

bool Application::closeProgress() {
    if (compileState_ == CompileState::Running) dialogs_.warning({kCloseDuringRun});
    if (compileState_ != CompileState::Finished) return false;
    setCompileState(CompileState::Idle);
    view_.commandsChanged();
    return true;
}

bool Application::escapeProgress() {
    if (compileState_ != CompileState::Running) return closeProgress();
    cancelCompile();
    return false;
}

std::optional<WindowPlace> Application::windowPlace() const {
    std::istringstream saved(settings_.value(kWindowPlaceKey));
    WindowPlace p;
    if (!(saved >> p.left >> p.top >> p.right >> p.bottom >> p.maximised) || p.right <= p.left || p.bottom <= p.top)
        return std::nullopt;
    return p;
}

void Application::setWindowPlace(const WindowPlace& p) {
    std::ostringstream text;
    text << p.left << ' ' << p.top << ' ' << p.right << ' ' << p.bottom << ' ' << (p.maximised ? 1 : 0);
    settings_.setValue(kWindowPlaceKey, text.str());
}

// ---------------------------------------------------------------- Project

void Application::addFiles() {
    run([this] { add(choose(kAddFilesDialog), project_.entries().size()); });
}

void Application::addDroppedFiles(const std::vector<std::string>& paths, std::size_t before,
                                  const std::vector<std::string>& unnamable) {
    if (compileState_ != CompileState::Idle || (paths.empty() && unnamable.empty())) return;
    run([&] {
        if (!unnamable.empty()) dialogs_.warning(unnamableWarning(unnamable));
        std::vector<std::string> files;
        for (const std::string& path : withoutLineBreaks(paths)) {
            if (const auto status = fileStatus(path); !status || !status->directory) {
                files.push_back(path);
            } else if (auto found = filesOfFolder(path)) {
                files.insert(files.end(), std::make_move_iterator(found->begin()),
                             std::make_move_iterator(found->end()));
            } else {
                return;  // the question about hidden files was cancelled: nothing is dropped
            }
        }
        add(files, before);
    });
}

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
        if (const auto paths = filesOfFolder(chosen.front())) add(*paths, project_.entries().size());
    });
}

std::optional<std::vector<std::string>> Application::filesOfFolder(const std::string& folder) {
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
        if (answer == Answer::Cancel) return std::nullopt;
        withHidden = answer == Answer::Yes;
    }
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (const auto& file : found)
        if (withHidden || !file.hidden) paths.push_back(file.path);
    if (!unnamable.empty())
        dialogs_.warning(unnamableWarning(unnamable));
    else if (paths.empty())
        dialogs_.warning({"The folder \"" + folder + "\" holds no files to add."});
    return paths;
}

void Application::leaveOutOwnFiles(std::vector<std::string>& paths) {
    if (const std::string warning = ravelbox::leaveOutOwnFiles(project_, paths); !warning.empty())
        dialogs_.warning({warning});
}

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
        const std::size_t end = project_.entries().size();
        {
            view_.beginInsertEntries(end, paths.size());
            Finally shown([this] {
                view_.endInsertEntries();
                // The refresh may move the offsets of every row.
                view_.entriesChanged(0, project_.entries().size() - 1);
            });
            project_.addFiles(paths);
        }
        // The new rows are selected, and so shown.
        std::vector<std::size_t> added(paths.size());
        for (std::size_t i = 0; i < added.size(); ++i) added[i] = end + i;
        if (before >= end) {
            setSelected(std::move(added));
            return;
        }
        showMovedRows(project_.moveTo(added, before));
    });
}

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
    const auto canRun = commandRow(id).canRun;
    return !canRun || std::invoke(canRun, *this);
}

void Application::trigger(Command id) { std::invoke(commandRow(id).run, *this); }

bool Application::canRemove() const { return compileState_ == CompileState::Idle && !selected_.empty(); }

bool Application::canMoveUp() const { return canRemove() && selected_.front() > 0; }

bool Application::canMoveDown() const { return canRemove() && selected_.back() + 1 < project_.entries().size(); }

bool Application::canOpenContainingFolder() const { return !selected_.empty(); }

bool Application::canCopy() const { return !selected_.empty(); }

bool Application::canShowScriptBlock() const { return !project_.destination().empty(); }

bool Application::canUndo() const { return compileState_ == CompileState::Idle && history_.canUndo(); }

bool Application::canRedo() const { return compileState_ == CompileState::Idle && history_.canRedo(); }

bool Application::canExtractFiles() const {
    return compileState_ == CompileState::Idle && !project_.destination().empty() && !project_.entries().empty();
}

void Application::extractFiles() {
    if (!canExtractFiles()) return;
    cancelRequested_ = false;
    run([this] {
        // Why the files cannot come back is told before a folder is asked for.
        const ExtractPlan plan = planExtract(project_);
        // Slices worked out from today's sizes may be wrong: said before anything is written.
        if (!plan.warning.empty()) {
            std::string warning = plan.warning;
            warning.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(warning.front())));
            dialogs_.warning({warning + "."});
        }
        const std::vector<std::string> chosen = choose(kExtractDialog);
        if (chosen.empty()) return;
        const std::string& folder = chosen.front();
        auto overwrite = Overwrite::No;
        if (const auto taken = takenNames(plan, folder); !taken.empty()) {
            const std::string question = "The folder \"" + folder + "\" holds " +
                                         counted(taken.size(), "file", "files") +
                                         " of the same name already. Write over them?";
            if (dialogs_.confirm(question, {.withCancel = false, .byDefault = Answer::No}) != Answer::Yes) return;
            overwrite = Overwrite::Yes;
        }
        ProgressLog log(*this);
        // Files given back into their own folder change what the check finds.
        Finally checked([this] { startCheck(); });
        ravelbox::extract(plan, folder, overwrite, log);
    });
}

void Application::removeFile() {
    if (!canRemove()) return;
    run([this] {
        const std::vector<std::size_t> rows = selected_;
        edit([&] { removeRows(rows); });
    });
}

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
        const std::size_t count = project_.entries().size();
        if (count > 0) view_.entriesChanged(0, count - 1);
        // The row that took the first removed one's place, or the new last
        // row. Told even when unchanged: the view's selection went with the rows.
        selected_.clear();
        if (count > 0) selected_.push_back(std::min(rows.front(), count - 1));
        view_.selectionChanged(selected_);
    });
    project_.removeFiles(rows);
}

void Application::moveUp() {
    if (!canMoveUp()) return;
    run([this] {
        edit([this] {
            std::vector<std::size_t> rows = selected_;
            project_.moveUp(rows);
            showMovedRows(std::move(rows));
        });
    });
}

void Application::moveDown() {
    if (!canMoveDown()) return;
    run([this] {
        edit([this] {
            std::vector<std::size_t> rows = selected_;
            project_.moveDown(rows);
            showMovedRows(std::move(rows));
        });
    });
}

void Application::moveSelectedBefore(std::size_t before) {
    if (!canRemove()) return;
    run([this, before] {
        edit([&] { showMovedRows(project_.moveTo(selected_, std::min(before, project_.entries().size()))); });
    });
}

void Application::showMovedRows(std::vector<std::size_t> rows) {
    view_.entriesChanged(0, project_.entries().size() - 1);
    setSelected(std::move(rows));
}

void Application::select(std::vector<std::size_t> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    while (!rows.empty() && rows.back() >= project_.entries().size()) rows.pop_back();
    selected_ = std::move(rows);
    view_.commandsChanged();
}

std::string Application::selectedLines(const std::string FileEntry::*part) const {
    std::string text;
    for (const std::size_t row : selected_) text += (text.empty() ? "" : "\n") + project_.entries()[row].*part;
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
    lines.reserve(project_.entries().size());
    for (const FileEntry& entry : project_.entries()) {
        const std::string name = entry.variable.substr(2);  // without its "%%"
        lines.push_back(mappingLine(name, entry.offset.value_or(0)));
        if (!entry.offset) lines.back().back() = '?';
    }
    std::string text = updateScriptText({}, namePart(project_.destination()), lines, {});
    // A new script's block is followed by an empty line, which is not the block's.
    if (text.ends_with("\r\n\r\n")) text.resize(text.size() - 2);
    return text;
}

void Application::showScriptBlock() {
    if (canShowScriptBlock()) view_.showScriptBlock(scriptBlock());
}

void Application::openContainingFolder() {
    if (!canOpenContainingFolder()) return;
    const std::string& file = project_.entries()[selected_.front()].path;
    if (!dialogs_.showInFolder(file))
        dialogs_.error(errorBoxText("No program could show the folder " + folderPart(file)), {});
}

// ---------------------------------------------------------------- Resource and script

void Application::browseResource() {
    run([this] {
        const std::vector<std::string> chosen = choose(kResourceDialog, project_.destination());
        if (!chosen.empty()) takeResource(chosen.front());
    });
}

void Application::setResourcePath(const std::function<std::string()>& typed) {
    run([&] {
        // The field shows the project's path again when the text is refused or fails.
        Finally shown([this] { view_.fieldsChanged(); });
        const std::string text = typed();
        if (text == project_.destination() || withoutLineBreaks({text}).empty()) return;
        const std::string path = typedPath(text, project_.projectFileName());
        // Another spelling of the same file changes nothing either.
        if (path.empty() || project_.destination().empty() || !sameFile(path, project_.destination()))
            takeResource(path);
    });
}

void Application::takeResource(const std::string& path) {
    if (withoutLineBreaks({path}).empty()) return;
    edit([&] { project_.setDestination(path); });
    view_.fieldsChanged();
}

void Application::browseScript() {
    run([this] {
        const std::vector<std::string> chosen = choose(kScriptDialog, project_.script());
        if (!chosen.empty()) takeScript(chosen.front());
    });
}

void Application::setScriptPath(const std::function<std::string()>& typed) {
    run([&] {
        Finally shown([this] { view_.fieldsChanged(); });
        const std::string text = typed();
        if (text == project_.script() || withoutLineBreaks({text}).empty()) return;
        const std::string path = typedPath(text, project_.projectFileName());
        // Another spelling of the same file changes nothing either.
        if (path.empty() || project_.script().empty() || !sameFile(path, project_.script())) takeScript(path);
    });
}

void Application::takeScript(const std::string& script) {
    if (withoutLineBreaks({script}).empty()) return;
    // An emptied field leaves the script out: nothing for a compile to fill in.
    if (script.empty()) {
        edit([this] {
            project_.setScript({});
            project_.setMapping(false);
        });
        view_.fieldsChanged();
        return;
    }
    const std::vector<std::size_t> listed = rowsOf(script);
    bool takeOut = false;
    if (!listed.empty()) {
        const Answer answer = dialogs_.confirm(scriptListedQuestion(script));
        if (answer == Answer::Cancel) return;
        takeOut = answer == Answer::Yes;
    }
    edit([&] {
        project_.setScript(script);  // turns mapping on
        if (takeOut) removeRows(listed);
    });
    view_.fieldsChanged();
}

std::vector<std::size_t> Application::rowsOf(const std::string& path) const {
    std::vector<std::size_t> rows;
    const auto status = fileStatus(path);
    if (!status || status->directory) return rows;
    // Only a row of the file's size can be it; the look-up tells.
    const auto& entries = project_.entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].size == status->size && sameFile(entries[i].path, path)) rows.push_back(i);
    return rows;
}

void Application::setMapping(bool on) {
    run([this, on] {
        edit([&] { project_.setMapping(on); });
        view_.fieldsChanged();
    });
}

// ---------------------------------------------------------------- Help

void Application::openGuide() {
    run([this] { openWebPage(fileUrl(findGuide(programFolder_()))); });
}

void Application::openHomePage() { openWebPage(kHomePageUrl); }

void Application::about() { view_.showAbout(); }

void Application::openWebPage(const std::string& url) {
    if (!dialogs_.openUrl(url)) dialogs_.error(errorBoxText("No program could open the web address " + url), {});
}

// ---------------------------------------------------------------- the status bar

void Application::startCheck() {
    check_.reset();
    report_.reset();
    checkFailure_.clear();
    checked_.reset();
    if (checkable()) {
        checked_ = verifyRequest(project_);
        check_ = std::make_unique<Verification>(*checked_);
        view_.checkPending();
    }
    view_.statusChanged();
}

// After a command: the last check no longer answers for a project that changed.
void Application::checkIfChanged() {
    if (compileState_ != CompileState::Idle) return;
    if (checkable() ? checked_ && *checked_ == verifyRequest(project_) : !checked_) {
        view_.statusChanged();  // the sizes may have changed all the same
        return;
    }
    startCheck();
}

void Application::windowActivated() {
    if (compileState_ != CompileState::Idle) return;
    if (checkable()) {
        startCheck();  // which measures every file again
        return;
    }
    try {
        project_.refreshOffsets();
    } catch (const std::exception&) {
        // The file that cannot be opened and those after it show no numbers.
    }
    if (!project_.entries().empty()) view_.entriesChanged(0, project_.entries().size() - 1);
    view_.statusChanged();
}

bool Application::checkable() const { return !project_.destination().empty() && !project_.entries().empty(); }

bool Application::continueCheck() {
    if (!check_ || compileState_ == CompileState::Running) return false;
    try {
        if (!check_->advance(kCheckSlice)) return true;
        report_ = check_->report();
    } catch (const std::exception& e) {
        checkFailure_ = e.what();
    }
    // The sizes the check found are the ones a compile would find now: the
    // list shows them, and the offsets they give.
    if (auto sizes = check_->sizes(); sizes && sizes->size() == project_.entries().size()) project_.takeSizes(*sizes);
    check_.reset();
    if (!project_.entries().empty()) view_.entriesChanged(0, project_.entries().size() - 1);
    view_.statusChanged();
    return false;
}

std::string Application::statusFiles() const {
    const std::uint64_t total = project_.totalSize();
    std::string text = counted(project_.entries().size(), "file", "files") + ", ";
    // A total without some files' sizes is not what a compile would write.
    if (const std::size_t unknown = project_.unknownSizes(); unknown > 0)
        return text + grouped(unknown) + " of unknown size";
    text += counted(total, "byte", "bytes");
    if (total > kMaxResourceSize)
        text += ", " + grouped(total - kMaxResourceSize) + " over the " + grouped(kMaxResourceSize) + "-byte limit";
    else if (total >= kMaxResourceSize - kMaxResourceSize / 10)
        text += ", " + grouped(kMaxResourceSize - total) + " below the " + grouped(kMaxResourceSize) + "-byte limit";
    return text;
}

std::string Application::statusCheck() const {
    // The script's wrong folder first, before any check or compile: a narrow
    // status bar cuts the end of the text.
    std::string text;
    for (const std::string& part :
         {resourceAway(), checkFindings(), percentInNameWarning(namePart(project_.destination()))})
        if (!part.empty()) text += (text.empty() ? "" : "; ") + part;
    return text;
}

std::string Application::checkFindings() const {
    if (!checkFailure_.empty()) return "Cannot check the resource: " + checkFailure_;
    if (check_) return "Checking the resource...";
    if (!report_) return {};
    const VerifyReport& r = *report_;
    if (r.upToDate()) return "resource up to date";
    if (r.interrupted) return kInterruptedCompile;
    if (r.resource == ResourceState::Missing) return "the resource is missing";
    std::vector<std::string> parts;
    if (r.listDiffers) parts.push_back(kListDiffers);
    std::size_t missing = 0, changed = 0, notPacked = 0;
    for (const EntryCheck& entry : r.entries) {
        if (entry.state == EntryState::Missing) ++missing;
        if (entry.state == EntryState::Changed || entry.state == EntryState::SizeChanged) ++changed;
        if (entry.state == EntryState::NotPacked) ++notPacked;
    }
    if (missing) parts.push_back(counted(missing, "file", "files") + " missing");
    if (changed) parts.push_back(counted(changed, "file", "files") + " changed since the resource was written");
    if (notPacked) parts.push_back(counted(notPacked, "file", "files") + " not in the resource yet");
    if (r.resource == ResourceState::Longer) parts.push_back("the resource is longer than the files");
    if (r.script == ScriptState::Differs) parts.push_back("the script's block differs");
    if (r.script == ScriptState::NoBlock) parts.push_back("the script has no block");
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

std::string Application::resourceAway() const {
    if (!project_.mapping() || project_.script().empty() || project_.destination().empty() ||
        sameFolder(project_.destination(), project_.script()))
        return {};
    return "the script looks for " + namePart(project_.destination()) + " in its own folder";
}

std::string Application::rowDifference(std::size_t row) const {
    if (!report_ || row >= report_->entries.size()) return {};
    const EntryCheck& check = report_->entries[row];
    switch (check.state) {
        case EntryState::Missing:
            return "Missing";
        case EntryState::Changed:
            return "Changed since the resource was written";
        case EntryState::NotPacked:
            return "Not in the resource yet";
        case EntryState::SizeChanged:
            return "Size " + grouped(check.oldSize) + " -> " + grouped(check.size) + " since the resource was written";
        case EntryState::UpToDate:
        case EntryState::Unchecked:
            break;
    }
    return {};
}

}  // namespace ravelbox::app
