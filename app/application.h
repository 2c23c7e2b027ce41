#pragma once
// The desktop program's main window without a toolkit: every command of its
// toolbar, menu, browse buttons and check box, and the window state that is
// not the project's (title, selected row). A face (Qt, Win32) builds the
// widgets, forwards each event here and shows what MainView is told; it keeps
// no state of its own. Application coordinates the parts, each its own file:
// the document (app/document.h), the check (app/resource_check.h), the runs
// (app/runs.h), recent projects and the window's place
// (app/recent_projects.h), and the status text (app/status_text.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/dialogs.h"
#include "app/document.h"
#include "app/main_view.h"
#include "app/recent_projects.h"
#include "app/resource_check.h"
#include "app/runs.h"
#include "app/settings.h"
#include "app/status_text.h"
#include "packing/compiler.h"
#include "packing/extract.h"
#include "platform/folders.h"
#include "project/project.h"
#include "project/list_rules.h"

namespace ravelbox::app {

// The main window's file dialogs.
extern const FileDialog kAddFilesDialog;   // odAdd
extern const FileDialog kOpenDialog;       // odOpen
extern const FileDialog kSaveDialog;       // sdSave, for Save and Save As
extern const FileDialog kResourceDialog;   // sdResource
extern const FileDialog kScriptDialog;     // sdMap
extern const FileDialog kAddFolderDialog;  // odAddFolder
extern const FileDialog kExtractDialog;    // odExtract: the folder the packed files go back into

// Asked after loading a project whose folder was moved or copied with its files.
inline constexpr const char* kRelocationQuestion =
    "None of the project's files is where it says, but each one is in the same place under the "
    "project file's folder. Take the files from there?";
// Asked after loading a project that seems to be in a copy of its folder.
inline constexpr const char* kCopyQuestion =
    "Each of the project's files is also in the same place under the project file's folder, as in a copy "
    "of the project's folder; a compile would write the resource and script of the original. "
    "Take the files, the resource and the script from there?";

// Asked when the script chosen is in the file list: packed before its block is
// refilled, the resource would always hold the script of the compile before.
inline std::string scriptListedQuestion(const std::string& script) {
    return "The script \"" + script +
           "\" is also in the file list, where a compile refuses it. Take it out of the list?";
}

// The warning's lines naming what an add left out because the system cannot
// name it in a path the program keeps (on Windows: a character outside the
// ANSI code page); names as shown to the user.
std::vector<std::string> unnamableWarning(const std::vector<std::string>& names);

// Shown by Save when the loaded project file held a NUL byte.
inline constexpr const char* kNulNotKeptWarning =
    "The project file held a NUL byte; the text after it is not kept by this save.";

// Said when a close is refused because a run is on.
inline constexpr const char* kCloseDuringRun =
    "Ravelbox is still writing the files: Cancel stops it, then OK closes the window.";

inline constexpr const char* kUnsavedChangesQuestion =
    "The project contains unsaved changes, would you like to save them?";

// The error box's text: the message with a full stop added when its last
// character sorts after ".".
std::string errorBoxText(const std::string& message);

class Application {
public:
    // progress is the face's compile progress window; programFolder tells
    // where the running program is, to find the guide installed with it.
    Application(Dialogs& dialogs, Settings& settings, MainView& view, CompileLog& progress,
                std::function<std::string()> programFolder = ravelbox::programFolder);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // What the main window shows.
    const Project& project() const { return document_.project(); }
    std::string title() const { return windowTitle(project().projectFileName(), recent_.paths()); }
    // Whether the project has changes that are not saved: the title shows a mark.
    bool unsaved() const { return document_.unsaved(); }
    // The selected rows, ascending.
    const std::vector<std::size_t>& selectedRows() const { return selected_; }
    CompileState compileState() const { return runs_.state(); }
    // Whether a command of the menu and toolbar can act: what both faces show
    // as its entry's and button's enabled state.
    bool canRun(Command id) const;
    // Runs a command, as its menu entry, toolbar button or shortcut does,
    // once the path field being edited is taken (not when it is refused).
    // So do openRecent(), the browse buttons, the mapping box and a close.
    void trigger(Command id);
    // The commands' own conditions, which canRun() asks through the command rows.
    bool canRemove() const;
    bool canMoveUp() const;
    bool canMoveDown() const;
    bool canOpenContainingFolder() const;
    bool canExtractFiles() const;
    bool canShowScriptBlock() const;
    bool canUndo() const;
    bool canRedo() const;
    bool canCopy() const;
    // View > Preview: whether the preview pane is shown (remembered between
    // runs), and the file it shows: the selected row's when one row is
    // selected and the pane is shown, else empty. The face reads it again
    // each time it is told commandsChanged().
    bool previewShown() const;
    std::string previewPath() const;
    // The projects last opened or saved, newest first.
    const std::vector<std::string>& recentProjects() const { return recent_.paths(); }

    // The status bar: "3 files, 4,368 bytes" (with the distance to the
    // largest resource there can be when it is near), and the result of the
    // last check of the resource ("resource up to date", "1 file missing; 2
    // files changed since the resource was written; 1 file not in the
    // resource yet"; empty without a destination), then a resource name that
    // VDS would misread.
    std::string statusFiles() const;
    std::string statusCheck() const;
    // What the last check found about a row ("Changed since the resource was
    // written"...), for its mark and tooltip; empty when nothing.
    std::string rowDifference(std::size_t row) const;
    // When the script's block names a resource beside the script but the
    // resource lies elsewhere: "the script looks for data.dsr in its own
    // folder", which the check's status ends with; empty otherwise.
    std::string resourceAway() const;
    // The block the next compile writes into the script, lines ended by CR LF.
    std::string scriptBlock() const;

    // The commands, as the controls named beside them run them. Each shows
    // its own failures in the error box.
    void newProject();            // tbNew, miNew
    void open();                  // tbOpen, miOpen
    void save();                  // tbSave, miSave
    void saveAs();                // miSave_As
    void compile();               // tbCompile, miCompile (F9)
    void exit();                  // miExit
    void addFiles();              // tbAddFile, miAdd_File
    void removeFile();            // tbRemoveFile, miRemove_File, Delete in lvFiles
    void moveUp();                // tbUp, miMove_Up
    void moveDown();              // tbDown, miMove_Down
    void addFolder();             // miAdd_Folder
    void openContainingFolder();  // miOpen_Containing_Folder
    // miExtract_Files: the packed files of the last compile written back into
    // a folder the user picks, the progress window showing each one; asks
    // before writing over files the folder holds already.
    void extractFiles();
    void showScriptBlock();  // miScript_Block
    void undo();             // miUndo (Ctrl+Z)
    void redo();             // miRedo (Ctrl+Y, Ctrl+Shift+Z)
    // miCopy_Path, miCopy_Variable: the selected rows' paths or variables, a line each.
    void copyPath();
    void copyVariable();
    void togglePreview();                // miPreview (F3)
    void openRecent(std::size_t index);  // the File > Recent projects entries, newest first
    void cancelCompile();                // bbCancel, Escape in the progress window (a compile or an extract)
    void openGuide();                    // miContents (F1): the guide in the browser
    void openHomePage();                 // tbVantrel_Home, miVantrel_Home
    void about();                        // tbAbout, miAbout
    void browseResource();               // sbResource
    void browseScript();                 // sbMap
    // A path typed or pasted into eResource, eMap, taken on Enter or when the
    // field is left (and before every command: MainView::editedField()), as
    // the browse buttons take a chosen one. typed gives the field's text as
    // paths are kept; it may fail (on Windows: a character the code page
    // cannot hold), which the error box shows.
    void setResourcePath(const std::function<std::string()>& typed);
    void setScriptPath(const std::function<std::string()>& typed);
    void setMapping(bool on);  // chMap

    // The user selected rows of lvFiles (none: empty).
    void select(std::vector<std::size_t> rows);
    // The user dragged the selected rows in front of the row before (the row
    // count: to the end).
    void moveSelectedBefore(std::size_t before);
    // Paths dropped onto the list in front of the row before (the row count
    // or more: at the end): files as Add File adds them, folders as Add Folder does.
    // Unnamable: dropped names the face could not make a path of, named in a
    // warning and left out. A path typed into a field is taken first, as
    // before a command.
    void addDroppedFiles(const std::vector<std::string>& paths, std::size_t before = SIZE_MAX,
                         const std::vector<std::string>& unnamable = {});
    // The project named on the command line, opened once the main window is
    // first shown. Nothing happens for an empty path.
    void openStartProject(const std::string& path);
    // Opens a web address, the About window's links among them; an error box
    // when it cannot be opened.
    void openWebPage(const std::string& url);

    // A close request of the main window (Exit, title bar, system menu):
    // true when the window may close. Refused while a compile is running
    // (saying why) or waits for its OK; otherwise takes the path field being
    // edited and asks about unsaved changes.
    bool closeRequested();
    // The desktop session is ending (logout, shutdown). When the user may be
    // asked, this is a close request: true when the session may end. When
    // not, a modified project that has its file is saved there (the
    // question cannot be shown), and the session may end.
    bool sessionEnding(bool mayAsk);
    // OK or a close request of the progress window: true when it may hide,
    // which is only once the run has finished (a request during the run is
    // told why not); the main window then takes commands again.
    bool closeProgress();
    // Escape in the progress window: Cancel while the run is on, else a close
    // request (closeProgress()). True when the window may hide.
    bool escapeProgress();

    // The main window's place as it last closed, if one was kept.
    std::optional<WindowPlace> windowPlace() const;
    void setWindowPlace(const WindowPlace& place);

    // The main window became the active one again: files may have changed
    // meanwhile, so the resource is checked again.
    void windowActivated();
    // Does the next slice of a pending check; true while more remains. The
    // face calls it when idle, after checkPending().
    bool continueCheck();

private:
    // Asks about unsaved changes: true to go on. Answered Yes, it saves; a
    // cancelled save dialog then stops the command.
    bool maybeSave();
    // False when the save dialog was cancelled.
    bool saveTo(bool askForPath);
    void load(const std::string& path);
    // Adds the files, then moves them in front of the row before.
    void add(const std::vector<std::string>& paths, std::size_t before);
    // The files Add Folder takes from folder, after asking about hidden ones;
    // nothing when the question was cancelled.
    std::optional<std::vector<std::string>> filesOfFolder(const std::string& folder);
    // Runs a change of the project so that Undo can take it back.
    template <class Change>
    void edit(Change&& change) {
        document_.edit(selected_, std::forward<Change>(change));
    }
    // Undo (back) or Redo.
    void stepHistory(bool back);
    // The selected rows' entries, a line each, with what of each.
    std::string selectedLines(const std::string FileEntry::*part) const;
    // The paths that a project file can hold; a warning names the others.
    std::vector<std::string> withoutLineBreaks(std::vector<std::string> paths);
    void offerRelocation();
    // Takes the destination, the script and the project file out of paths
    // found in a folder, saying so in one warning.
    void leaveOutOwnFiles(std::vector<std::string>& paths);
    // The rows that list the file at path, however spelled.
    std::vector<std::size_t> rowsOf(const std::string& path) const;
    // Takes rows (ascending) out of the list and shows it; part of an edit.
    void removeRows(const std::vector<std::size_t>& rows);
    void showMovedRows(std::vector<std::size_t> rows);
    // current: the file the dialog chooses again, if any (dialogStart()).
    std::vector<std::string> choose(const FileDialog& dialog, const std::string& current = {});
    // A path typed into a field, taken as the browse buttons take a chosen
    // one: true when the field's text is the project's path now, false when
    // it was refused or the user stopped.
    bool takeTyped(PathField field, const std::function<std::string()>& typed);
    // The path field being edited, taken before a command runs: false when it
    // was refused or failed, and the command must not act on the old path.
    bool takeEditedField();
    // The destination or the script as chosen or typed; refused with a line
    // break (false), as when the user cancels the question about a listed script.
    bool takeResource(const std::string& path);
    bool takeScript(const std::string& path);
    // Of the paths to add, those the list holds already are added again only
    // when the user says so; nullopt when the question was cancelled.
    std::optional<std::vector<std::string>> askAboutListed(std::vector<std::string> paths);
    // Asks where an extract writes, and whether over files there: the folder
    // and the answer, or nothing when the user stopped.
    std::optional<std::pair<std::string, Overwrite>> extractTarget(const ExtractPlan& plan);
    void setSelected(std::vector<std::size_t> rows);
    void showTitle();
    template <class Command>
    void run(Command&& command);

    Dialogs& dialogs_;
    Settings& settings_;
    MainView& view_;
    std::function<std::string()> programFolder_;
    Document document_;
    ResourceCheck check_;
    Runs runs_;
    RecentProjects recent_;
    std::vector<std::size_t> selected_;
    std::string shownTitle_;
    bool shownUnsaved_ = false;
};

}  // namespace ravelbox::app
