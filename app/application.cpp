#include "application.h"

#include <exception>
#include <utility>

#include "platform/files.h"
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

// The folder part of a path: everything before the name part.
std::string folderOf(const std::string& path) { return path.substr(0, path.size() - namePart(path).size()); }

std::string folderKey(const FileDialog& dialog) { return "folders/" + dialog.name; }

}  // namespace

const FileDialog kAddFilesDialog{"odAdd", "All Files (*.*)|*.*", "", FileDialog::Mode::OpenFiles, false};
const FileDialog kOpenDialog{"odOpen", kProjectFilter, "rsc", FileDialog::Mode::OpenFile, false};
const FileDialog kSaveDialog{"sdSave", kProjectFilter, "rsc", FileDialog::Mode::Save, true};
const FileDialog kDestinationDialog{"sdResource", "VDS Resource Files (*.dsr)|*.dsr|All Files (*.*)|*.*", "dsr",
                                    FileDialog::Mode::Save, true};
const FileDialog kScriptDialog{"sdMap", "VDS Scripts (*.dsc)|*.dsc|All Files (*.*)|*.*", "dsc",
                               FileDialog::Mode::Save, false};

std::string errorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
    return message;
}

std::string windowTitle(const std::string& projectFileName) {
    if (projectFileName.empty()) return kProgramName;
    return std::string(kProgramName) + " - " + namePart(projectFileName);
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

private:
    Application& app_;
};

Application::Application(Dialogs& dialogs, Settings& settings, MainView& view, CompileLog& progress)
    : dialogs_(dialogs), settings_(settings), view_(view), progress_(progress), shownTitle_(title()) {}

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
}

void Application::showTitle() {
    std::string now = title();
    if (now == shownTitle_) return;
    shownTitle_ = std::move(now);
    view_.titleChanged(shownTitle_);
}

void Application::setSelected(std::optional<std::size_t> row) {
    if (row && *row >= project_.entries().size()) row.reset();
    if (row == selected_) return;
    selected_ = row;
    view_.selectionChanged(selected_);
}

void Application::setCompileState(CompileState state) {
    if (state == compileState_) return;
    compileState_ = state;
    view_.compileStateChanged(state);
}

std::vector<std::string> Application::choose(const FileDialog& dialog) {
    // The folder last used for this dialog; before that, the project's.
    std::string folder = settings_.value(folderKey(dialog));
    if (folder.empty()) folder = folderOf(project_.projectFileName());
    std::vector<std::string> chosen = dialogs_.chooseFiles(dialog, folder);
    if (!chosen.empty()) settings_.setValue(folderKey(dialog), folderOf(chosen.front()));
    return chosen;
}

// ---------------------------------------------------------------- the unsaved-changes question

bool Application::maybeSave() {
    if (!project_.modified()) return true;
    switch (dialogs_.confirm(kUnsavedChangesQuestion)) {
    case Answer::Yes:
        saveTo(false);
        return true;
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
        if (!maybeSave() || project_.modified()) return;
        view_.beginResetEntries();
        project_.reset();
        view_.endResetEntries();
        selected_.reset();
        view_.selectionChanged(selected_);
        view_.fieldsChanged();
    });
}

void Application::open() {
    run([this] {
        if (!maybeSave() || project_.modified()) return;
        const std::vector<std::string> chosen = choose(kOpenDialog);
        if (!chosen.empty()) load(chosen.front());
    });
}

void Application::openStartProject(const std::string& path) {
    if (!path.empty()) run([&] { load(path); });
}

void Application::load(const std::string& path) {
    CollectedWarnings warnings;
    {
        view_.beginResetEntries();
        Finally shown([&] {
            view_.endResetEntries();
            selected_.reset();
            view_.selectionChanged(selected_);
            view_.fieldsChanged();
            showTitle();
            // One box for every warning of the load, before any error box.
            if (!warnings.lines.empty()) dialogs_.warning(warnings.lines);
        });
        loadProject(project_, path, warnings);
    }
}

void Application::save() { run([this] { saveTo(false); }); }
void Application::saveAs() { run([this] { saveTo(true); }); }

void Application::saveTo(bool askForPath) {
    std::string path = askForPath ? std::string() : project_.projectFileName();
    if (path.empty()) {
        const std::vector<std::string> chosen = choose(kSaveDialog);
        if (chosen.empty()) return;
        path = chosen.front();
    }
    saveProject(project_, path);
    showTitle();
}

void Application::compile() {
    if (compileState_ != CompileState::Idle) return;
    run([this] {
        ProgressLog log(*this);
        // The compile measures the offsets afresh; the list shows them even when it fails.
        Finally shown([this] {
            if (!project_.entries().empty()) view_.entriesChanged(0, project_.entries().size() - 1);
        });
        ravelbox::compile(project_, log);
    });
}

void Application::exit() { view_.closeWindow(); }

bool Application::closeRequested() {
    if (compileState_ != CompileState::Idle) return false;
    bool allowed = false;
    run([&] { allowed = maybeSave() && !project_.modified(); });
    return allowed;
}

bool Application::closeProgress() {
    if (compileState_ != CompileState::Finished) return false;
    setCompileState(CompileState::Idle);
    return true;
}

// ---------------------------------------------------------------- Project

void Application::addFiles() {
    run([this] { add(choose(kAddFilesDialog)); });
}

void Application::addDroppedFiles(const std::vector<std::string>& paths) {
    run([&] { add(paths); });
}

void Application::add(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    view_.beginInsertEntries(project_.entries().size(), paths.size());
    Finally shown([this] {
        view_.endInsertEntries();
        // The refresh may move the offsets of every row.
        view_.entriesChanged(0, project_.entries().size() - 1);
    });
    project_.addFiles(paths);
}

void Application::removeFile() {
    if (!selected_) return;
    run([this] {
        const std::size_t row = *selected_;
        view_.beginRemoveEntry(row);
        Finally shown([this, row] {
            view_.endRemoveEntry();
            const std::size_t count = project_.entries().size();
            if (count > 0) view_.entriesChanged(0, count - 1);
            // The row that took the removed one's place, or the new last row.
            // Told even when unchanged: the view's selection went with the row.
            if (count == 0) {
                selected_.reset();
            } else {
                selected_ = row < count ? row : count - 1;
            }
            view_.selectionChanged(selected_);
        });
        project_.removeFile(row);
    });
}

void Application::moveUp() {
    if (selected_ && *selected_ > 0) moveSelectedTo(*selected_ - 1);
}

void Application::moveDown() {
    if (selected_ && *selected_ + 1 < project_.entries().size()) moveSelectedTo(*selected_ + 1);
}

void Application::moveSelectedTo(std::size_t row) {
    run([this, row] {
        const std::size_t from = *selected_;
        Finally shown([this, from, row] {
            view_.entriesChanged(0, project_.entries().size() - 1);
            setSelected(row);
        });
        if (row < from) {
            project_.moveUp(from);
        } else {
            project_.moveDown(from);
        }
    });
}

void Application::select(std::optional<std::size_t> row) {
    if (row && *row >= project_.entries().size()) row.reset();
    selected_ = row;
}

// ---------------------------------------------------------------- Destination

void Application::browseDestination() {
    run([this] {
        const std::vector<std::string> chosen = choose(kDestinationDialog);
        if (chosen.empty()) return;
        project_.setDestination(chosen.front());
        view_.fieldsChanged();
    });
}

void Application::browseScript() {
    run([this] {
        const std::vector<std::string> chosen = choose(kScriptDialog);
        if (chosen.empty()) return;
        project_.setScript(chosen.front());  // turns mapping on
        view_.fieldsChanged();
    });
}

void Application::setMapping(bool on) {
    project_.setMapping(on);
    view_.fieldsChanged();
}

// ---------------------------------------------------------------- Help

void Application::openHomePage() { openWebPage(kHomePageUrl); }

void Application::about() { view_.showAbout(); }

void Application::openWebPage(const std::string& url) {
    if (!dialogs_.openUrl(url)) dialogs_.error(errorBoxText("No program could open the web address " + url), {});
}

}  // namespace ravelbox::app
