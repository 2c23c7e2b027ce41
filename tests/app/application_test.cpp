// The main window's command flows, driven through the application layer with
// a fake face: what each command asks, shows, writes and leaves selected.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/file_rows.h"
#include "app/paced_log.h"
#include "app/project_names.h"
#include "app/questions.h"
#include "fake_face.h"
#include "packing/extract.h"
#include "platform/folders.h"
#include "platform/staging.h"
#include "project/project_file.h"
#include "temp_dir.h"

using namespace ravelbox;
using namespace ravelbox::app;
using ravelbox::test::FakeFace;
using ravelbox::test::Lines;
using Rows = std::vector<std::size_t>;
using ravelbox::test::slurp;
using ravelbox::test::TempDir;

using namespace std::string_literals;

namespace {

// Each test gets a fresh temporary folder and a FakeFace. Its fake dialogs take their answers
// ahead of time through fileAnswers and confirmAnswers, and they record what was shown, asked and
// warned. app and dialogs are references into the face, so they must be declared after it.
class ApplicationTest : public ::testing::Test {
protected:
    TempDir dir;
    FakeFace face;
    Application& app = face.app;
    test::FakeDialogs& dialogs = face.dialogs;

    // file writes the bytes under the temporary folder and returns the full path; path only builds
    // the path and writes nothing.
    std::string file(const std::string& name, const std::string& bytes) { return dir.write(name, bytes); }
    std::string path(const std::string& name) { return dir.path(name); }

    // Filename (name part), offset and size of every row.
    Lines rows() {
        // Each line reads name|offset|size, for example "b.bin|10|0". A row that has no measured
        // size gives empty cells, as in "gone1||".
        Lines out;
        for (const auto& e : app.project().entries())
            out.push_back(std::filesystem::path(e.path).filename().string() + "|" +
                          app::cellText(e, app::Column::Offset) + "|" + app::cellText(e, app::Column::Size));
        return out;
    }
    void add(const Lines& paths) {
        // The paths are queued as the next file dialog's answer, so addFiles takes them without a
        // real dialog.
        dialogs.fileAnswers.push_back(paths);
        app.addFiles();
    }
    // A project with two files, never saved.
    void makeModifiedProject() {
        add({file("a.bin", "aaa"), file("b.bin", "bb")});
        // ASSERT_TRUE returns only from this helper; the calling test carries on after a failure
        // here.
        ASSERT_TRUE(app.project().modified());
        // Clearing shown lets each test compare only the dialogs opened by its own commands.
        dialogs.shown.clear();
    }
    // Saves to path, which leaves the project unmodified.
    void saveAs(const std::string& to) {
        // Queued as the Save As dialog's answer. Clearing shown keeps that dialog's sdSave entry
        // out of the caller's expectations.
        dialogs.fileAnswers.push_back({to});
        app.saveAs();
        dialogs.shown.clear();
    }
};

// A fresh application has a title without a project name, no selection, no compile running, no
// rows, and no dialog opened at start.
TEST_F(ApplicationTest, StartsUntitledAndIdle) {
    EXPECT_EQ(app.title(), "Ravelbox");
    EXPECT_TRUE(app.selectedRows().empty());
    EXPECT_EQ(app.compileState(), CompileState::Idle);
    EXPECT_TRUE(app.project().entries().empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

// Which command meets the unsaved-changes question in the table below.
enum class Asking { New, Open, Close };

// One row of the table: the answer given to the question, the dialogs expected in order, and
// whether the two rows and the modified flag survive.
struct UnsavedCase {
    const char* name;
    Asking command;
    Answer answer;
    Lines shown;
    bool projectKept;
    bool stillModified;
};

class UnsavedChangesQuestion : public ApplicationTest, public ::testing::WithParamInterface<UnsavedCase> {};

// A modified two-row project gets one queued answer. No file answer is queued, so any file dialog
// that follows Yes or No is cancelled.
TEST_P(UnsavedChangesQuestion, GoesOnOnlyWhenNothingIsLeftUnsaved) {
    const UnsavedCase& c = GetParam();
    makeModifiedProject();
    dialogs.confirmAnswers.push_back(c.answer);
    bool closed = false;
    switch (c.command) {
        case Asking::New:
            app.newProject();
            break;
        case Asking::Open:
            app.open();
            break;
        case Asking::Close:
            // Only a close reports a result: true lets the window close.
            closed = app.closeRequested();
            break;
    }
    EXPECT_EQ(dialogs.shown, c.shown);
    EXPECT_EQ(app.project().entries().size() == 2, c.projectKept);
    EXPECT_EQ(app.project().modified(), c.stillModified);
    // Only No to the close question lets the window close. Yes does not, because its Save dialog
    // is cancelled.
    EXPECT_EQ(closed, c.command == Asking::Close && c.answer == Answer::No);
    // The folder holds only a.bin and b.bin, so no answer led to a project being written.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), {}), 2);  // nothing was written
}

// Yes runs Save; its dialog cancelled leaves the project modified, so the command stops.
const Lines kYesThenCancelledSave{"Confirm", "sdSave"};
// Reading one row: for OpenNo, Confirm is followed by the open dialog, which is cancelled; the
// rows stay, but the project no longer counts as modified. NewNo instead clears the rows. Every
// Yes stops after the cancelled save.
INSTANTIATE_TEST_SUITE_P(
    Table, UnsavedChangesQuestion,
    ::testing::Values(UnsavedCase{"NewYesSaveCancelled", Asking::New, Answer::Yes, kYesThenCancelledSave, true, true},
                      UnsavedCase{"NewNo", Asking::New, Answer::No, {"Confirm"}, false, false},
                      UnsavedCase{"NewCancel", Asking::New, Answer::Cancel, {"Confirm"}, true, true},
                      UnsavedCase{"OpenYesSaveCancelled", Asking::Open, Answer::Yes, kYesThenCancelledSave, true, true},
                      UnsavedCase{"OpenNo", Asking::Open, Answer::No, {"Confirm", "odOpen"}, true, false},
                      UnsavedCase{"OpenCancel", Asking::Open, Answer::Cancel, {"Confirm"}, true, true},
                      UnsavedCase{"CloseYesSaveCancelled", Asking::Close, Answer::Yes, kYesThenCancelledSave, true,
                                  true},
                      UnsavedCase{"CloseNo", Asking::Close, Answer::No, {"Confirm"}, true, false},
                      UnsavedCase{"CloseCancel", Asking::Close, Answer::Cancel, {"Confirm"}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Logout or shutdown: the close question where the session lets the program
// ask; where it does not, a project with a file of its own is saved there.
TEST_F(ApplicationTest, TheSessionsEndAsksOrSavesWhatItCannotAskAbout) {
    // With true, the session lets the program ask, so Confirm is shown and Cancel refuses the
    // session's end.
    makeModifiedProject();
    dialogs.confirmAnswers.push_back(Answer::Cancel);
    EXPECT_FALSE(app.sessionEnding(true));
    EXPECT_EQ(dialogs.shown, (Lines{"Confirm"}));
    EXPECT_TRUE(app.project().modified());

    EXPECT_TRUE(app.sessionEnding(false));  // untitled: nothing can be saved without a dialog
    EXPECT_EQ(dialogs.shown, (Lines{"Confirm"}));

    // Once the project has a file of its own, a later change is saved there without any dialog
    // when the program may not ask. The modified flag clears and the file names c.bin.
    saveAs(path("p.rsc"));
    add({file("c.bin", "c")});
    dialogs.shown.clear();
    EXPECT_TRUE(app.sessionEnding(false));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(app.project().modified());
    EXPECT_NE(slurp(path("p.rsc")).find(path("c.bin")), std::string::npos);
}

// Yes, with a path queued, saves the project first; New then goes on and leaves an empty untitled
// project.
TEST_F(ApplicationTest, AnsweredYesSavesAndGoesOn) {
    makeModifiedProject();
    const std::string saved = path("p.rsc");
    dialogs.confirmAnswers.push_back(Answer::Yes);
    dialogs.fileAnswers.push_back({saved});
    app.newProject();
    EXPECT_EQ(dialogs.shown, (Lines{"Confirm", "sdSave"}));
    EXPECT_TRUE(app.project().entries().empty());
    EXPECT_EQ(app.title(), "Ravelbox");
    // Only checks that something was written; the layout is checked elsewhere.
    EXPECT_NE(slurp(saved), "");
}

// An unmodified project asks nothing. open shows only its dialog, which is cancelled because no
// answer is queued.
TEST_F(ApplicationTest, NewOpenAndCloseAskNothingWhenUnchanged) {
    app.newProject();
    app.open();  // the open dialog is cancelled
    EXPECT_TRUE(app.closeRequested());
    EXPECT_EQ(dialogs.shown, (Lines{"odOpen"}));
}

// Save on an untitled project opens the Save dialog; after that, Save writes to the same path
// silently.
TEST_F(ApplicationTest, SaveAsksOnlyForAnUntitledProjectSaveAsAlways) {
    makeModifiedProject();
    const std::string first = path("first.rsc"), second = path("second.rsc");
    dialogs.fileAnswers.push_back({first});
    app.save();
    EXPECT_EQ(dialogs.shown, (Lines{"sdSave"}));
    EXPECT_EQ(face.view.title, "Ravelbox - first.rsc");
    EXPECT_FALSE(app.project().modified());
    // The project file as written here: three lines for the destination, the mapping flag and the
    // script, all empty, then one path per line, each ending in CR LF.
    EXPECT_EQ(slurp(first), "\r\n\r\n\r\n" + path("a.bin") + "\r\n" + path("b.bin") + "\r\n");

    dialogs.shown.clear();
    // Removing row 0 (a.bin) and saving leaves only b.bin's line after the three empty ones.
    app.select({0});
    app.removeFile();
    app.save();  // titled: writes without asking
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(slurp(first), "\r\n\r\n\r\n" + path("b.bin") + "\r\n");

    dialogs.fileAnswers.push_back({second});
    app.saveAs();
    EXPECT_EQ(dialogs.shown, (Lines{"sdSave"}));
    EXPECT_EQ(face.view.title, "Ravelbox - second.rsc");
    EXPECT_TRUE(std::filesystem::exists(second));

    // No answer is queued, so the dialog gives nothing back, and the title and file name stay.
    app.saveAs();  // cancelled: nothing changes
    EXPECT_EQ(app.title(), "Ravelbox - second.rsc");
    EXPECT_EQ(app.project().projectFileName(), second);
}

// The chosen path's folder does not exist, so the file cannot be created. The error ends with a
// full stop, and the project stays untitled and modified.
TEST_F(ApplicationTest, AFailedSaveShowsTheErrorAndKeepsTheChanges) {
    makeModifiedProject();
    const std::string bad = path("no-folder/p.rsc");
    dialogs.fileAnswers.push_back({bad});
    app.save();
    EXPECT_EQ(dialogs.errors, (Lines{"Cannot create file " + bad + "."}));
    EXPECT_EQ(app.title(), "Ravelbox");
    EXPECT_EQ(app.project().projectFileName(), "");
    EXPECT_TRUE(app.project().modified());
}

// No answers are queued, so every dialog is cancelled. Only the recorded requests are checked, in
// order, by their object names.
TEST_F(ApplicationTest, EachCommandShowsItsOwnDialog) {
    app.addFiles();
    app.open();
    app.browseResource();
    app.browseScript();
    app.saveAs();
    EXPECT_EQ(dialogs.shown, (Lines{"odAdd", "odOpen", "sdResource", "sdMap", "sdSave"}));
    const auto& d = dialogs.fileDialogs;
    // Filters are description|pattern pairs joined by |; the project dialog's filter holds two
    // pairs.
    EXPECT_EQ(d[0].filter, "All Files (*.*)|*.*");
    EXPECT_EQ(d[0].mode, FileDialog::Mode::OpenFiles);
    EXPECT_EQ(d[1].filter, "Ravelbox projects (*.rsc)|*.rsc|All Files (*.*)|*.*");
    EXPECT_EQ(d[1].defaultSuffix, "rsc");
    EXPECT_EQ(d[1].mode, FileDialog::Mode::OpenFile);
    EXPECT_EQ(d[2].filter, "VDS Resource Files (*.dsr)|*.dsr|All Files (*.*)|*.*");
    EXPECT_EQ(d[2].defaultSuffix, "dsr");
    // The resource dialog confirms overwriting; the script dialog picks an existing file without
    // that question.
    EXPECT_TRUE(d[2].confirmOverwrite);
    EXPECT_EQ(d[3].filter, "VDS Scripts (*.dsc)|*.dsc|All Files (*.*)|*.*");
    EXPECT_FALSE(d[3].confirmOverwrite);
    EXPECT_EQ(d[4].mode, FileDialog::Mode::Save);
    EXPECT_TRUE(d[4].confirmOverwrite);
    EXPECT_EQ(d[4].defaultSuffix, "rsc");
    Lines titles;
    for (const auto& dialog : d) titles.push_back(dialog.title);
    EXPECT_EQ(titles,
              (Lines{"Add Files", "Open Project", "Choose the Resource File", "Choose the Script", "Save Project As"}));
}

// folders records the starting folder each dialog was given. An empty one means the application
// left the choice to the face.
TEST_F(ApplicationTest, EachDialogOpensWhereItWasLastUsedOrInTheProjectsFolder) {
    app.addFiles();
    EXPECT_EQ(dialogs.folders.back(), "");  // untitled, never used: the face's choice
    std::filesystem::create_directory(path("projects"));
    saveAs(path("projects/p.rsc"));
    // The Save dialog was opened while the project was still untitled, so it got no folder either.
    // From now on the project has a folder, and any dialog not yet used starts there.
    EXPECT_EQ(dialogs.folders.back(), "");
    add({file("pics/a.bin", "a")});
    EXPECT_EQ(dialogs.folders.back(), path("projects/"));  // the project's folder
    app.addFiles();
    EXPECT_EQ(dialogs.folders.back(), path("pics/"));  // where it was last used
    app.browseScript();
    EXPECT_EQ(dialogs.folders.back(), path("projects/"));  // each dialog remembers its own
    // Each dialog's last folder is kept in the settings under its own key, with a trailing
    // separator.
    EXPECT_EQ(face.settings.value("folders/add-files"), path("pics/"));
    EXPECT_EQ(face.settings.value("folders/save-project"), path("projects/"));
}

// Each field change marks the project modified, even choosing the same file again. saveAs between
// the steps clears the flag, so each step is checked on its own.
TEST_F(ApplicationTest, BrowseButtonsAndTheMappingBoxFollowTheChangeRules) {
    const std::string dest = path("r.dsr"), script = path("s.dsc");
    dialogs.fileAnswers.push_back({dest});
    app.browseResource();
    EXPECT_EQ(app.project().destination(), dest);
    EXPECT_TRUE(app.project().modified());

    saveAs(path("p.rsc"));
    dialogs.fileAnswers.push_back({dest});
    app.browseResource();  // the same file again still counts as a change
    EXPECT_TRUE(app.project().modified());

    saveAs(path("p.rsc"));
    dialogs.fileAnswers.push_back({script});
    app.browseScript();
    EXPECT_EQ(app.project().script(), script);
    EXPECT_TRUE(app.project().mapping());  // picking a script ticks the box
    EXPECT_TRUE(app.project().modified());

    saveAs(path("p.rsc"));
    app.setMapping(false);
    EXPECT_FALSE(app.project().mapping());
    EXPECT_TRUE(app.project().modified());

    app.browseScript();  // cancelled: nothing changes
    EXPECT_EQ(app.project().script(), script);
}

// a is 10 bytes, b is empty and c is 5 bytes. Offsets are running sums, so b and c both start at
// 10.
TEST_F(ApplicationTest, ListCommandsKeepOffsetsAndSelection) {
    const std::string a = file("a.bin", std::string(10, 'a')), b = file("b.bin", ""), c = file("c.bin", "ccccc");
    add({a, b});
    add({c});
    EXPECT_EQ(rows(), (Lines{"a.bin|0|10", "b.bin|10|0", "c.bin|10|5"}));

    saveAs(path("p.rsc"));
    // Moves that cannot act change nothing and leave the project unmodified: with nothing
    // selected, the top row moved up, and the bottom row moved down.
    app.select({});
    app.moveUp();  // nothing selected
    app.select({0});
    app.moveUp();  // the first row
    app.select({2});
    app.moveDown();  // the last row
    EXPECT_FALSE(app.project().modified());

    // Row 2 (c) moves up. Offsets are computed again, so c starts at 10 and b at 15, and the
    // selection follows c to row 1 in both the application and the view.
    app.moveUp();
    EXPECT_EQ(rows(), (Lines{"a.bin|0|10", "c.bin|10|5", "b.bin|15|0"}));
    EXPECT_EQ(app.selectedRows(), Rows{1});
    EXPECT_EQ(face.view.selection, Rows{1});
    EXPECT_TRUE(app.project().modified());
    app.moveUp();
    EXPECT_EQ(rows(), (Lines{"c.bin|0|5", "a.bin|5|10", "b.bin|15|0"}));
    // Two moves down bring back a, b, c, with c still selected, now as row 2.
    app.moveDown();
    app.moveDown();
    EXPECT_EQ(rows(), (Lines{"a.bin|0|10", "b.bin|10|0", "c.bin|10|5"}));
    EXPECT_EQ(face.view.selection, Rows{2});

    app.select({});
    app.removeFile();  // nothing selected
    EXPECT_EQ(rows().size(), 3u);
}

// Six one-byte files f1..f6, so each row's offset equals its index.
TEST_F(ApplicationTest, RemoveSelectsTheRowThatTookThePlace) {
    Lines files;
    for (const char* name : {"f1", "f2", "f3", "f4", "f5", "f6"}) files.push_back(file(name, "x"));
    add(files);
    app.select({1});
    // Removing row 1 selects the row that slid into its place (f3, now row 1), and the offsets
    // close up.
    app.removeFile();
    EXPECT_EQ(rows(), (Lines{"f1|0|1", "f3|1|1", "f4|2|1", "f5|3|1", "f6|4|1"}));
    EXPECT_EQ(face.view.selection, Rows{1});
    app.removeFile();
    EXPECT_EQ(rows().at(1), "f4|1|1");
    app.select({3});
    app.removeFile();  // the last row: the new last row is selected
    EXPECT_EQ(rows(), (Lines{"f1|0|1", "f4|1|1", "f5|2|1"}));
    EXPECT_EQ(face.view.selection, Rows{2});
    // Three more removes empty the list, and the selection ends empty instead of pointing past the
    // end.
    app.removeFile();
    app.removeFile();
    app.removeFile();
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(face.view.selection.empty());
    EXPECT_TRUE(app.selectedRows().empty());
}

// A drop without a position adds at the end and counts as a change.
TEST_F(ApplicationTest, DroppedFilesAreAdded) {
    app.addDroppedFiles({file("drop.bin", "1234")});
    EXPECT_EQ(rows(), (Lines{"drop.bin|0|4"}));
    EXPECT_TRUE(app.project().modified());
}

// Names the face could not make a path of are named in the warning; the
// others are added all the same.
TEST_F(ApplicationTest, DroppedNamesWithoutAPathAreNamedAndTheOthersAdded) {
    // The third argument lists dropped names the face could not turn into paths. They come back in
    // one warning built by unnamableWarning, and drop.bin is still added.
    app.addDroppedFiles({file("drop.bin", "1234")}, SIZE_MAX, {"??.bmp"});
    EXPECT_EQ(dialogs.warnings, (std::vector<Lines>{app::unnamableWarning({"??.bmp"})}));
    EXPECT_EQ(rows(), (Lines{"drop.bin|0|4"}));
    // With no paths and only an unnamable name, a second warning appears and no row is added.
    app.addDroppedFiles({}, SIZE_MAX, {"only.bmp"});
    EXPECT_EQ(dialogs.warnings.size(), 2u);
    EXPECT_EQ(rows().size(), 1u);
}

// A key or the mouse on a row does what the row's command does, the same in both faces.
struct RowEventCase {
    app::RowEvent event;
    Lines rowsAfter;
    Lines filesShown;
};

class RowEventTest : public ApplicationTest, public ::testing::WithParamInterface<RowEventCase> {};

// Two one-byte files with row 1 selected. rowCommand maps the key or the click to a command.
// filesShown holds bare names, which are made into full paths before comparing.
TEST_P(RowEventTest, RunsItsCommandOnTheSelectedRow) {
    const std::string a = file("a", "x"), b = file("b", "x");
    add({a, b});
    app.select({1});
    app.trigger(app::rowCommand(GetParam().event));
    EXPECT_EQ(rows(), GetParam().rowsAfter);
    Lines shown = GetParam().filesShown;
    for (auto& name : shown) name = dir.path(name);
    EXPECT_EQ(dialogs.filesShown, shown);
}

// Enter and a double-click both act as Open Containing Folder here: the rows stay, and b is shown
// in its folder.
INSTANTIATE_TEST_SUITE_P(Keys, RowEventTest,
                         ::testing::Values(RowEventCase{app::RowEvent::EnterKey, {"a|0|1", "b|1|1"}, {"b"}},
                                           RowEventCase{app::RowEvent::DoubleClick, {"a|0|1", "b|1|1"}, {"b"}}));

// A missing path and a non-regular file are dropped after a.bin. The error names only the
// non-regular file, and the list ends with three rows.
TEST_F(ApplicationTest, AnUnopenableFileShowsTheErrorAndTheRowsAddedSoFar) {
    const std::string fifo = dir.nonRegularFile();
    add({file("a.bin", "aa")});
    app.addDroppedFiles({dir.path("never"), fifo});
    EXPECT_EQ(dialogs.errors, (Lines{"Cannot open file " + fifo + "."}));
    EXPECT_EQ(rows().size(), 3u);
}

// A project whose destination and script are set, saved so that it is unmodified.
class CompileTest : public ApplicationTest {
protected:
    // One 3-byte file, then the resource and the script set through queued answers; setting the
    // script also ticks mapping. Nothing is saved here, so the project stays modified.
    void SetUp() override {
        add({file("a.txt", "abc")});
        dialogs.fileAnswers.push_back({dest});
        app.browseResource();
        dialogs.fileAnswers.push_back({script});
        app.browseScript();
    }
    // Member initializers run before SetUp, so both paths exist when SetUp uses them. The script
    // is written with one line; the resource is only a path.
    std::string dest = path("r.dsr"), script = file("s.dsc", "title x\r\n");
};

TEST_F(CompileTest, SucceedsAndOkHandsBackTheMainWindow) {
    CompileState duringRun = CompileState::Idle;
    bool closeDuringRun = true, progressClosedDuringRun = true;
    // onStep runs inside the compile at each progress step, so these calls check what the
    // application refuses while a run is going.
    face.progress.onStep = [&] {
        duringRun = face.view.state;
        closeDuringRun = app.closeRequested();
        progressClosedDuringRun = app.closeProgress();
        // The nested call must not start a run; only one compile's log is checked afterwards.
        app.compile();  // a second compile cannot start
    };
    app.compile();
    EXPECT_EQ(duringRun, CompileState::Running);
    EXPECT_FALSE(closeDuringRun);
    EXPECT_FALSE(progressClosedDuringRun);
    // Two warnings: one for the refused closeRequested and one for the refused closeProgress.
    EXPECT_EQ(dialogs.warnings, (std::vector<Lines>{{app::kCloseDuringRun}, {app::kCloseDuringRun}}))
        << "each refused close says why";
    // The log starts with the version line and ends with the success line, with CR LF line ends
    // throughout.
    EXPECT_TRUE(face.progress.text.ends_with("done.\r\n\r\nCompilation succeeded.")) << face.progress.text;
    EXPECT_EQ(face.progress.text.find("Ravelbox V1.3\r\n"), 0u);
    EXPECT_EQ(slurp(dest), "abc");
    // The script now holds the block, and the only file starts at offset 0.
    EXPECT_NE(slurp(script).find("%%rscfile|0"), std::string::npos);
    EXPECT_EQ(face.view.state, CompileState::Finished);
    EXPECT_TRUE(face.progress.okEnabled);
    EXPECT_TRUE(app.project().modified());  // a compile neither asks nor saves
    // Finished but not yet closed: the main window refuses to close until closeProgress, the OK,
    // brings the state back to Idle.
    EXPECT_FALSE(app.closeRequested());     // the main window waits for OK
    // Passes when no dialog was shown at all, or when the last one was not the unsaved-changes
    // question.
    EXPECT_TRUE(dialogs.shown.empty() || dialogs.shown.back() != "Confirm");

    EXPECT_TRUE(app.closeProgress());
    EXPECT_EQ(face.view.state, CompileState::Idle);
    EXPECT_TRUE(dialogs.errors.empty());
}

// The destination is set to a.txt, a file already in the list, so the compile refuses before
// writing anything. The log gives the reason as a fatal error, and the error box gives the same
// sentence starting with a capital.
TEST_F(CompileTest, RefusedRunIsToldInTheLogAndInAnErrorBox) {
    dialogs.fileAnswers.push_back({path("a.txt")});
    app.browseResource();  // the resource is in the list
    app.compile();
    EXPECT_EQ(face.progress.text,
              "Ravelbox V1.3\r\n\r\n\r\nFatal error: the destination file is also in the file list!");
    EXPECT_EQ(face.view.state, CompileState::Finished);
    EXPECT_EQ(dialogs.errors, (Lines{"The destination file is also in the file list!"}));
    EXPECT_TRUE(app.closeProgress());
}

// F9 on a project without a resource: refused at once, in the log and a box.
TEST_F(ApplicationTest, CompileWithoutAResourceShowsTheRefusalInAnErrorBox) {
    // Only a file is added, so there is no destination; Compile goes through trigger, as F9 sends
    // it.
    add({file("a.txt", "abc")});
    app.trigger(Command::Compile);
    EXPECT_TRUE(face.progress.text.ends_with("Fatal error: you should specify a destination file!"))
        << face.progress.text;
    EXPECT_EQ(dialogs.errors, (Lines{"You should specify a destination file!"}));
    EXPECT_EQ(face.view.state, CompileState::Finished);
    EXPECT_TRUE(app.closeProgress());
}

// a.txt is removed after SetUp listed it, so the compile cannot open it. details holds the
// system's reason, which the log also appends after a colon.
TEST_F(CompileTest, FailedRunShowsTheErrorAndFinishes) {
    const std::string gone = path("a.txt");
    std::filesystem::remove(gone);
    app.compile();
    EXPECT_EQ(dialogs.errors, (Lines{"Cannot open file " + gone + "."}));
    ASSERT_EQ(dialogs.details.size(), 1u);
    ASSERT_FALSE(dialogs.details.front().empty());
    // At once, before the resource is made or a byte copied; the log keeps the system's reason too.
    EXPECT_EQ(face.progress.text,
              "Ravelbox V1.3\r\n\r\n\r\nFatal error: Cannot open file " + gone + ": " + dialogs.details.front());
    EXPECT_EQ(face.view.state, CompileState::Finished);
    EXPECT_TRUE(app.closeProgress());
    EXPECT_EQ(face.view.state, CompileState::Idle);
}

// A project that cannot be read changes nothing: Save writes where it did.
TEST_F(ApplicationTest, AProjectThatCannotBeReadShowsTheErrorAndLeavesTheWindowAsItWas) {
    // Opening a missing file at start shows the error and leaves the title unchanged and the
    // project untitled.
    const std::string missing = path("missing.rsc");
    app.openStartProject(missing);
    EXPECT_EQ(dialogs.errors, (Lines{"Cannot open file " + missing + "."}));
    EXPECT_EQ(app.title(), "Ravelbox");
    EXPECT_TRUE(app.project().projectFileName().empty());

    add({file("a.bin", "1")});
    saveAs(path("p.rsc"));
    add({file("b.bin", "2")});
    dialogs.shown.clear();
    // The project is saved and then changed. After No to the question, a missing file is chosen in
    // the open dialog. The error leaves the title, rows, unsaved mark and recent list as they
    // were, and Save still writes p.rsc.
    dialogs.confirmAnswers.push_back(Answer::No);
    dialogs.fileAnswers.push_back({missing});
    app.open();
    EXPECT_EQ(dialogs.shown, (Lines{"Confirm", "odOpen", "Error"}));
    EXPECT_EQ(app.title(), "Ravelbox - p.rsc");
    EXPECT_TRUE(app.unsaved());
    EXPECT_EQ(rows(), (Lines{"a.bin|0|1", "b.bin|1|1"}));
    EXPECT_EQ(app.recentProjects(), Lines{path("p.rsc")});
    app.save();
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_NE(slurp(path("p.rsc")).find("b.bin"), std::string::npos);
    dialogs.shown.clear();
    app.openStartProject("");  // none named: nothing happens
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ApplicationTest, TheWarningsOfOneLoadShareOneBox) {
    const std::string a = file("a.bin", "12");
    const std::string project =
        file("p.rsc", path("r.dsr") + "\r\n1\r\n\r\n" + path("gone1") + "\r\n" + a + "\r\n" + path("gone2") + "\r\n");
    add({a});
    app.select({0});
    saveAs(path("q.rsc"));
    app.openStartProject(project);
    EXPECT_EQ(dialogs.shown, (Lines{"Warning"}));
    EXPECT_EQ(dialogs.warnings, (std::vector<Lines>{{"The file \"" + path("gone1") + "\" no longer exists!",
                                                     "The file \"" + path("gone2") + "\" no longer exists!"}}));
    EXPECT_EQ(face.view.title, "Ravelbox - p.rsc");
    // Missing files stay as rows without offset or size. a.bin still starts at 0, since a missing
    // file adds no bytes.
    EXPECT_EQ(rows(), (Lines{"gone1||", "a.bin|0|2", "gone2||"}));
    EXPECT_TRUE(app.project().mapping());
    EXPECT_FALSE(app.project().modified());
    // Loading clears the selection made before it.
    EXPECT_TRUE(face.view.selection.empty());
}

// openHomePage hands one address to the face. With urlsOpen false, the face reports failure, and
// the error names the address.
TEST_F(ApplicationTest, WebPagesAboutAndExit) {
    app.openHomePage();
    ASSERT_EQ(dialogs.urls.size(), 1u);
    EXPECT_TRUE(dialogs.errors.empty());
    dialogs.urlsOpen = false;  // no browser
    app.openWebPage("https://example.org/x");
    EXPECT_EQ(dialogs.errors, (Lines{"No program could open the web address https://example.org/x."}));

    app.about();
    // about and exit only ask the view: one About shown, one close asked.
    EXPECT_EQ(face.view.aboutShown, 1);
    app.exit();
    EXPECT_EQ(face.view.closeAsked, 1);
}

// Help > Contents (F1) opens the guide installed with the program: beside it
// (Windows, the zip, a build folder) or in share/ravelbox beside its bin
// folder (Linux), the first of them when both hold one.
TEST_F(ApplicationTest, ContentsOpensTheGuideBesideTheProgramOrInItsShareFolder) {
    // The expected paths are joined with test::kSeparator, the separator of the platform the test
    // runs on.
    const std::string s(1, test::kSeparator);
    const std::string bin = path("usr") + s + "bin" + s;
    const std::string beside = bin + "guide.html";
    const std::string shared = bin + ".." + s + "share" + s + "ravelbox" + s + "guide.html";
    dir.write("usr/bin/ravelbox", "");
    face.programFolder = bin;
    struct Case {
        std::vector<std::string> installed;
        std::string opened;
    };
    // Three installs: only under share, only beside the program, and both. When both exist, the
    // guide beside the program is opened.
    for (const Case& c : {Case{{"usr/share/ravelbox/guide.html"}, shared}, Case{{"usr/bin/guide.html"}, beside},
                          Case{{"usr/share/ravelbox/guide.html", "usr/bin/guide.html"}, beside}}) {
        for (const std::string& file : c.installed) dir.write(file, "<html></html>");
        dialogs.urls.clear();
        app.trigger(Command::HelpContents);
        EXPECT_EQ(dialogs.urls, (Lines{fileUrl(c.opened)})) << c.opened;
        EXPECT_TRUE(dialogs.errors.empty());
        // Both guides are removed after each case, so a case sees only the files it installed.
        for (const std::string& file : {beside, shared}) std::filesystem::remove(file);
    }
}

// With no guide anywhere, no address is opened, and the error names both places looked at, the one
// beside the program first.
TEST_F(ApplicationTest, ContentsSaysWhereItLookedWhenTheGuideIsMissing) {
    const std::string s(1, test::kSeparator);
    face.programFolder = path("bin") + s;
    app.trigger(Command::HelpContents);
    EXPECT_TRUE(dialogs.urls.empty());
    EXPECT_EQ(dialogs.errors,
              (Lines{"Cannot find the guide: neither " + path("bin") + s + "guide.html nor " + path("bin") + s + ".." +
                     s + "share" + s + "ravelbox" + s + "guide.html exists."}));

    // Found, but nothing opens it.
    dir.write("bin/guide.html", "<html></html>");
    dialogs.urlsOpen = false;
    app.trigger(Command::HelpContents);
    EXPECT_EQ(dialogs.errors.back(),
              "No program could open the web address " + fileUrl(path("bin") + s + "guide.html") + ".");
}

// A message that ends otherwise gets a full stop; one ending in a stop or ! is kept as it is, and
// an empty message stays empty.
TEST(ErrorBoxText, AddsAFullStopAfterCharactersSortingAfterIt) {
    EXPECT_EQ(errorBoxText("Cannot open file a"), "Cannot open file a.");
    EXPECT_EQ(errorBoxText("ends with a stop."), "ends with a stop.");
    EXPECT_EQ(errorBoxText("bang!"), "bang!");
    EXPECT_EQ(errorBoxText(""), "");
}

// ---------------------------------------------------------------- several rows

class RowsTest : public ApplicationTest {
protected:
    // Six one-byte files f0..f5 with nothing selected, so each test picks its own rows.
    void SetUp() override {
        Lines files;
        for (const char* name : {"f0", "f1", "f2", "f3", "f4", "f5"}) files.push_back(file(name, "x"));
        add(files);
        app.select({});
    }
    std::string order() {
        std::string out;
        // Each path's last character, its digit, so the order reads as a string such as "035".
        for (const auto& e : app.project().entries()) out += e.path.back();
        return out;
    }
    // Remove, Move Up, Move Down, Open Containing Folder: which can act.
    std::string commands() {
        // Four letters, one for each command that can act, or - where it cannot; for example
        // "R-DO" for the first row alone.
        return std::string(app.canRemove() ? "R" : "-") + (app.canMoveUp() ? "U" : "-") +
               (app.canMoveDown() ? "D" : "-") + (app.canOpenContainingFolder() ? "O" : "-");
    }
};

TEST_F(RowsTest, CommandsAreAvailableOnlyWhenTheyCanAct) {
    EXPECT_EQ(commands(), "----");
    app.select({0});
    // Row 0 cannot move up. Rows 5 and 2 together can move up but not down, since one of them is
    // last. Row 3 allows all four.
    EXPECT_EQ(commands(), "R-DO");
    app.select({5, 2});
    EXPECT_EQ(commands(), "RU-O");
    app.select({3});
    EXPECT_EQ(commands(), "RUDO");
    app.select({9});  // no such row
    EXPECT_EQ(commands(), "----");
}

TEST_F(RowsTest, RemoveTakesEverySelectedRow) {
    // Rows 1, 2 and 4 go at once, leaving f0, f3 and f5. The selection goes to row 1, and f5's
    // offset becomes 2.
    app.select({4, 1, 2});
    app.removeFile();
    EXPECT_EQ(order(), "035");
    EXPECT_EQ(face.view.selection, Rows{1});  // where the first removed row was
    EXPECT_EQ(rows().back(), "f5|2|1");
    app.select({1, 2});
    app.removeFile();  // the last rows: the new last row is selected
    EXPECT_EQ(order(), "0");
    EXPECT_EQ(face.view.selection, Rows{0});
}

// One move command, with the rows selected before, the order after, and where the selection ends.
struct MoveCase {
    const char* name;
    std::function<void(Application&)> move;
    Rows selected;
    std::string order;
    Rows selectedAfter;
};
// Prints only the case's name in failure messages, since std::function cannot be printed.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MoveSelected : public RowsTest, public ::testing::WithParamInterface<MoveCase> {};

// The first row must start at 0 after each move, so offsets are computed again after the reorder.
TEST_P(MoveSelected, MovesTheRowsInTheirOrderAndKeepsThemSelected) {
    app.select(GetParam().selected);
    GetParam().move(app);
    EXPECT_EQ(order(), GetParam().order);
    EXPECT_EQ(app.selectedRows(), GetParam().selectedAfter);
    EXPECT_EQ(face.view.selection, GetParam().selectedAfter);
    EXPECT_EQ(rows().front(), std::string("f") + GetParam().order[0] + "|0|1");
}

// Up with rows 2 and 4: each swaps with the row above, giving 0 2 1 4 3 5 and selection 1, 3.
// moveSelectedBefore(1) with rows 3 and 5 puts them, in their order, before row 1: 0 3 5 1 2 4.
// moveSelectedBefore(6), one past the last row, moves rows 0 and 2 to the end.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveSelected,
    ::testing::Values(MoveCase{"Up", [](Application& a) { a.moveUp(); }, {2, 4}, "021435", {1, 3}},
                      MoveCase{"Down", [](Application& a) { a.moveDown(); }, {2, 3}, "014235", {3, 4}},
                      MoveCase{"DragUp", [](Application& a) { a.moveSelectedBefore(1); }, {3, 5}, "035124", {1, 2}},
                      MoveCase{
                          "DragToTheEnd", [](Application& a) { a.moveSelectedBefore(6); }, {0, 2}, "134502", {4, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the first selected row's file is shown. When the face cannot show it, the error names that
// file's folder as folderPart gives it.
TEST_F(RowsTest, OpenContainingFolderShowsTheFirstSelectedRowsFileInItsFolder) {
    app.openContainingFolder();  // nothing selected
    EXPECT_TRUE(dialogs.filesShown.empty());
    app.select({2, 4});
    app.openContainingFolder();
    EXPECT_EQ(dialogs.filesShown, (Lines{path("f2")}));
    dialogs.urlsOpen = false;
    app.openContainingFolder();
    EXPECT_EQ(dialogs.errors, (Lines{"No program could show the folder " + folderPart(path("f2")) + "."}));
}

// ---------------------------------------------------------------- Add Folder

#ifndef _WIN32  // hidden means a name starting with "." here, an attribute on Windows
struct FolderCase {
    const char* name;
    std::vector<Answer> answers;
    Lines shown;
    std::string added;  // name parts in order
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class AddFolder : public ApplicationTest, public ::testing::WithParamInterface<FolderCase> {};

// pics holds b, B, a/z and the hidden .h and .git/c; one answer is queued for the hidden-files
// question.
TEST_P(AddFolder, AddsEveryFileByPathAskingAboutHiddenOnes) {
    for (const char* name : {"pics/b", "pics/a/z", "pics/.h", "pics/.git/c", "pics/B"}) file(name, "1");
    dialogs.fileAnswers.push_back({path("pics")});
    dialogs.confirmAnswers = GetParam().answers;
    app.addFolder();
    EXPECT_EQ(dialogs.shown, GetParam().shown);
    // Named, and Enter leaves them out.
    EXPECT_EQ(dialogs.questions, Lines{"The folder holds 2 hidden files: .git/c and .h. Add them as well?"});
    EXPECT_EQ(dialogs.styles.front().byDefault, Answer::No);
    EXPECT_TRUE(dialogs.styles.front().withCancel);
    std::string added;
    // Each added path with the pics prefix cut off, so the expected strings start with /.
    for (const auto& e : app.project().entries()) added += e.path.substr(path("pics").size()) + " ";
    EXPECT_EQ(added, GetParam().added);
    EXPECT_EQ(dialogs.fileDialogs.front().mode, FileDialog::Mode::Folder);
}

// Yes adds all five in byte order of their paths: .git/c, .h, B, a/z, b, since '.' sorts before
// 'B' and 'B' before 'a'. No leaves out the two hidden files, and Cancel adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, AddFolder,
    ::testing::Values(FolderCase{"WithHidden", {Answer::Yes}, {"odAddFolder", "Confirm"}, "/.git/c /.h /B /a/z /b "},
                      FolderCase{"WithoutHidden", {Answer::No}, {"odAddFolder", "Confirm"}, "/B /a/z /b "},
                      FolderCase{"Cancelled", {Answer::Cancel}, {"odAddFolder", "Confirm"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// plain adds its one file. empty shows its dialog and then a warning, since there is nothing to
// add, yet the folder setting still records it. none does not exist, so it gives an error.
TEST_F(ApplicationTest, AddFolderAsksNothingWithoutHiddenFilesAndSaysWhenThereIsNothing) {
    file("plain/x", "1");
    std::filesystem::create_directory(path("empty"));
    dialogs.fileAnswers = {{path("plain")}, {path("empty")}};
    app.addFolder();
    app.addFolder();
    EXPECT_EQ(dialogs.shown, (Lines{"odAddFolder", "odAddFolder", "Warning"}));
    EXPECT_EQ(rows(), (Lines{"x|0|1"}));
    EXPECT_EQ(face.settings.value("folders/add-folder"), path("empty"));
    dialogs.fileAnswers = {{path("none")}};
    app.addFolder();
    EXPECT_EQ(dialogs.errors, (Lines{"Cannot open folder " + path("none") + "."}));
}

// The folder holds the project file, the resource and the script besides a.bin. Only a.bin is
// added, and one warning lists the three left out, the project file first.
TEST_F(ApplicationTest, AddFolderLeavesOutTheProjectsOwnFilesAndSaysSo) {
    file("game/a.bin", "1");
    const std::string resource = file("game/r.dsr", "old"), script = file("game/s.dsc", "");
    file("game/p.rsc", "");
    dialogs.fileAnswers = {{resource}, {script}};
    app.browseResource();
    app.browseScript();
    saveAs(path("game/p.rsc"));
    dialogs.fileAnswers = {{path("game")}};
    app.addFolder();
    EXPECT_EQ(rows(), (Lines{"a.bin|0|1"}));
    // Spelt as the folder's listing spells them (with backslashes on Windows).
    const auto listed = [](const std::string& p) { return std::filesystem::path(p).make_preferred().string(); };
    ASSERT_EQ(dialogs.warnings.size(), 1u);
    EXPECT_EQ(dialogs.warnings.front(),
              (Lines{kOwnFilesLeftOut + ("\"" + listed(path("game/p.rsc")) + "\", \"" + listed(resource) + "\", \"" +
                                         listed(script) + "\".")}));
}

// Added by Add File or dropped, the project's own files are refused as Add
// Folder leaves them out: packed, the script would always be one compile behind.
TEST_F(ApplicationTest, AddFileAndDropsRefuseTheProjectsOwnFiles) {
    // With the resource and script set, adding a and the script keeps only a. A drop of the script
    // at position 0 is refused with the same warning.
    const std::string a = file("a.bin", "1"), resource = file("r.dsr", "old"), script = file("s.dsc", "title x\r\n");
    dialogs.fileAnswers = {{resource}, {script}};
    app.browseResource();
    app.browseScript();
    const Lines refused{kOwnFilesLeftOut + ("\"" + script + "\".")};
    add({a, script});
    EXPECT_EQ(rows(), (Lines{"a.bin|0|1"}));
    EXPECT_EQ(dialogs.warnings, (std::vector<Lines>{refused}));
    app.addDroppedFiles({script}, 0);
    EXPECT_EQ(rows(), (Lines{"a.bin|0|1"}));
    EXPECT_EQ(dialogs.warnings.back(), refused);
}

// A script chosen while the list holds it: Yes takes it out of the list in the
// same step, No keeps it there (a compile then refuses), Cancel changes nothing.
struct ListedScriptCase {
    const char* name;
    Answer answer;
    Lines rows;
    bool scriptSet;
};
void PrintTo(const ListedScriptCase& c, std::ostream* os) { *os << c.name; }

class ListedScript : public ApplicationTest, public ::testing::WithParamInterface<ListedScriptCase> {};

// The script is the middle of three listed files, so choosing it brings the question. Yes takes it
// out of the list, and b.bin's offset falls from 10 to 1, since the script is 9 bytes.
TEST_P(ListedScript, IsOfferedToBeTakenOutOfTheList) {
    const ListedScriptCase& c = GetParam();
    const std::string script = file("s.dsc", "title x\r\n");
    add({file("a.bin", "1"), script, file("b.bin", "22")});
    dialogs.shown.clear();
    dialogs.confirmAnswers.push_back(c.answer);
    dialogs.fileAnswers.push_back({script});
    app.browseScript();
    EXPECT_EQ(dialogs.shown, (Lines{"sdMap", "Confirm"}));
    EXPECT_EQ(dialogs.questions, (Lines{scriptListedQuestion(script)}));
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(app.project().script(), c.scriptSet ? script : "");
    // After Cancel no script is set, so there is nothing to undo.
    if (!c.scriptSet) return;
    app.undo();  // one step
    EXPECT_EQ(rows(), (Lines{"a.bin|0|1", "s.dsc|1|9", "b.bin|10|2"}));
    EXPECT_EQ(app.project().script(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ListedScript,
    ::testing::Values(ListedScriptCase{"Yes", Answer::Yes, {"a.bin|0|1", "b.bin|1|2"}, true},
                      ListedScriptCase{"No", Answer::No, {"a.bin|0|1", "s.dsc|1|9", "b.bin|10|2"}, true},
                      ListedScriptCase{"Cancel", Answer::Cancel, {"a.bin|0|1", "s.dsc|1|9", "b.bin|10|2"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A VDS script or a picture opened as a project is refused with a warning;
// the window keeps its project, and Save still writes the project, never the file.
TEST_F(ApplicationTest, AFileThatIsNoProjectIsRefusedAndTheWindowStaysAsItWas) {
    // Two files that are not projects: a script's text and a picture's first bytes. Each pass
    // opens one of them over a project that was saved and then changed.
    for (const std::string& other : {"title Game\r\n\r\n  dialog create,Game,-1,0,240,160\r\n  wait event\r\n"s,
                                     "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s}) {
        // Each pass gets a separate temporary folder for the file it opens.
        TempDir folder;
        add({file("a.bin", "1")});
        saveAs(path("p.rsc"));
        add({file("b.bin", "2")});
        const std::string title = app.title();
        const Lines recent = app.recentProjects();
        const std::string script = folder.write("game.dsc", other);
        dialogs.confirmAnswers.push_back(Answer::No);
        dialogs.fileAnswers.push_back({script});
        app.open();
        EXPECT_EQ(dialogs.warnings, (std::vector<Lines>{{script + " is not a Ravelbox project."}}));
        EXPECT_EQ(app.title(), title);
        EXPECT_EQ(rows(), (Lines{"a.bin|0|1", "b.bin|1|1"}));
        EXPECT_EQ(app.recentProjects(), recent);
        // The earlier edit can still be undone, so the refused open left the history alone.
        EXPECT_TRUE(app.canUndo());
        app.save();
        // Save writes p.rsc and leaves the opened file as it was, byte for byte.
        EXPECT_EQ(slurp(script), other);
        EXPECT_EQ(slurp(path("p.rsc")).substr(0, 6), "\r\n\r\n\r\n");
        dialogs.warnings.clear();
        // newProject clears the window before the next pass saves p.rsc again.
        app.newProject();
    }
}

// ---------------------------------------------------------------- Recent projects

TEST_F(ApplicationTest, RecentProjectsKeepTheLastEightOpenedOrSaved) {
    // Ten projects are saved in turn; the recent list keeps the eight newest, newest first.
    Lines saved;
    for (int i = 0; i < 10; ++i) {
        saved.push_back(path("p" + std::to_string(i) + ".rsc"));
        saveAs(saved.back());
    }
    EXPECT_EQ(app.recentProjects(),
              (Lines{saved[9], saved[8], saved[7], saved[6], saved[5], saved[4], saved[3], saved[2]}));
    app.openStartProject(saved[4]);  // opened again: first, not twice
    EXPECT_EQ(app.recentProjects().front(), saved[4]);
    EXPECT_EQ(app.recentProjects().size(), kRecentProjects);
    EXPECT_EQ(std::count(app.recentProjects().begin(), app.recentProjects().end(), saved[4]), 1);

    // Kept in the settings for the next start.
    test::FakeFace restarted;
    restarted.settings = face.settings;
    // A second Application built over a copy of the settings reads back the same list.
    app::Application again(restarted.dialogs, restarted.settings, restarted.view, restarted.progress);
    EXPECT_EQ(again.recentProjects(), app.recentProjects());
}

// one.rsc and then two.rsc are saved, so two is recent 0 and one is recent 1; opening one moves it
// to the front.
TEST_F(ApplicationTest, ARecentProjectOpensAndAMissingOneIsRemovedWithAMessage) {
    add({file("a.bin", "1")});
    saveAs(path("one.rsc"));
    saveAs(path("two.rsc"));
    app.newProject();
    app.openRecent(1);
    EXPECT_EQ(app.title(), "Ravelbox - one.rsc");
    EXPECT_EQ(app.recentProjects(), (Lines{path("one.rsc"), path("two.rsc")}));

    // two.rsc is now index 1 and has been deleted. Opening it warns, removes it from the list,
    // empties its settings entry and leaves one.rsc open.
    std::filesystem::remove(path("two.rsc"));
    app.openRecent(1);
    EXPECT_EQ(dialogs.shown, (Lines{"Warning"}));
    EXPECT_EQ(dialogs.warnings.back(), (Lines{"The project \"" + path("two.rsc") +
                                              "\" no longer exists; it was removed from the recent projects."}));
    EXPECT_EQ(app.recentProjects(), (Lines{path("one.rsc")}));
    EXPECT_EQ(face.settings.value("recent-projects/2"), "");
    EXPECT_EQ(app.title(), "Ravelbox - one.rsc");

    add({file("b.bin", "2")});  // modified: the question comes first
    dialogs.confirmAnswers.push_back(Answer::Cancel);
    app.openRecent(0);
    EXPECT_EQ(dialogs.shown.back(), "Confirm");
    EXPECT_EQ(rows().size(), 2u);
}

// ---------------------------------------------------------------- a moved project folder

class MovedProject : public ApplicationTest {
protected:
    // A project written in old/ and its folder copied to new/.
    void SetUp() override {
        // The project file names an old/ folder that does not exist; the files exist under new/,
        // where the project file now is. The second line, 1, is the mapping flag.
        const std::string old = path("old/"), now = path("new/");
        file("new/pics/a.bmp", "aa");
        file("new/b.wav", "b");
        file("new/p.rsc",
             old + "data.dsr\r\n1\r\n" + old + "game.dsc\r\n" + old + "pics/a.bmp\r\n" + old + "b.wav\r\n");
    }
};

// The missing-files warning comes first, then the question. Yes moves the rows, resource and
// script under new/ and marks the project modified.
TEST_F(MovedProject, YesTakesTheFilesFromTheProjectsNewFolder) {
    dialogs.confirmAnswers.push_back(Answer::Yes);
    app.openStartProject(path("new/p.rsc"));
    EXPECT_EQ(dialogs.shown, (Lines{"Warning", "Confirm"}));
    EXPECT_EQ(rows(), (Lines{"a.bmp|0|2", "b.wav|2|1"}));
    EXPECT_EQ(app.project().entries()[0].path, path("new/pics/a.bmp"));
    EXPECT_EQ(app.project().destination(), path("new/data.dsr"));
    EXPECT_EQ(app.project().script(), path("new/game.dsc"));
    EXPECT_TRUE(app.project().modified());
}

// No keeps the old paths, and the project stays unmodified.
TEST_F(MovedProject, NoLeavesThePaths) {
    dialogs.confirmAnswers.push_back(Answer::No);
    app.openStartProject(path("new/p.rsc"));
    EXPECT_EQ(dialogs.shown, (Lines{"Warning", "Confirm"}));
    EXPECT_EQ(app.project().entries()[0].path, path("old/pics/a.bmp"));
    EXPECT_FALSE(app.project().modified());
}

// A copy of the project's folder beside the original: the copy's compile would
// write the original's resource and script, so the copy's files are offered.
TEST_F(MovedProject, ACopyWhoseOriginalsRemainIsOfferedItsOwnFiles) {
    // old/ and new/ hold the same files, so there is no missing-file warning, only the copy
    // question; Yes points everything at new/.
    file("old/pics/a.bmp", "aa");
    file("old/b.wav", "b");
    dialogs.confirmAnswers.push_back(Answer::Yes);
    app.openStartProject(path("new/p.rsc"));
    EXPECT_EQ(dialogs.shown, (Lines{"Confirm"}));
    EXPECT_EQ(dialogs.questions, (Lines{kCopyQuestion}));
    EXPECT_EQ(app.project().entries()[0].path, path("new/pics/a.bmp"));
    EXPECT_EQ(app.project().destination(), path("new/data.dsr"));
    EXPECT_EQ(app.project().script(), path("new/game.dsc"));

    file("old/b.wav", "bigger");  // not the same files: nothing is offered
    dialogs.shown.clear();
    app.openStartProject(path("new/p.rsc"));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MovedProject, NotOfferedWhenAFileIsStillWhereItWasOrOneIsMissingHere) {
    file("old/b.wav", "b");
    app.openStartProject(path("new/p.rsc"));
    std::filesystem::remove(path("old/b.wav"));
    std::filesystem::remove(path("new/b.wav"));
    app.openStartProject(path("new/p.rsc"));
    EXPECT_EQ(dialogs.shown, (Lines{"Warning", "Warning"}));
}

// ---------------------------------------------------------------- Cancel

TEST_F(CompileTest, CancelStopsTheRunWithoutAnErrorBox) {
    // Cancel is asked for at the first progress step. The log ends with the cancel line, the
    // script keeps its old text, and no error box appears.
    face.progress.onStep = [&] { app.cancelCompile(); };
    app.compile();
    EXPECT_TRUE(face.progress.text.ends_with("\r\n\r\nCompilation cancelled.")) << face.progress.text;
    EXPECT_EQ(slurp(script), "title x\r\n");
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(face.view.state, CompileState::Finished);
    app.cancelCompile();  // not running: nothing to cancel
    EXPECT_TRUE(app.closeProgress());
    face.progress.onStep = nullptr;
    app.compile();  // the next run is not cancelled
    EXPECT_TRUE(face.progress.text.ends_with("Compilation succeeded."));
}

// ---------------------------------------------------------------- the status bar

TEST_F(CompileTest, TheStatusSaysWhetherTheResourceIsUpToDateAndMarksRows) {
    // finishCheck runs the pending check to its end. Before any compile, the status counts one
    // file of 3 bytes and says the resource is missing.
    face.finishCheck();
    EXPECT_EQ(app.statusFiles(), "1 file, 3 bytes");
    EXPECT_EQ(app.statusCheck(), "the resource is missing");
    EXPECT_EQ(app.rowDifference(0), "");

    app.compile();
    app.closeProgress();
    // After a compile and its OK, the application asks the view to start a check, and the status
    // says so until the check finishes.
    EXPECT_TRUE(face.view.checkAsked);
    EXPECT_EQ(app.statusCheck(), "Checking the resource...");
    face.finishCheck();
    EXPECT_EQ(app.statusCheck(), "resource up to date");

    // Two new files make 3 files and 6 bytes. Row 1 is marked as not yet in the resource, and the
    // summary counts both new files and notes that the script's block differs.
    add({file("b.txt", "bb"), file("c.txt", "c")});
    face.finishCheck();
    EXPECT_EQ(app.statusFiles(), "3 files, 6 bytes");
    EXPECT_EQ(app.rowDifference(1), "Not in the resource yet");
    EXPECT_EQ(app.statusCheck(), "2 files not in the resource yet; the script's block differs");
    app.compile();
    app.closeProgress();
    face.finishCheck();
    EXPECT_EQ(app.statusCheck(), "resource up to date");

    // Changed behind the program's back: seen when the window is active again.
    std::ofstream(path("a.txt"), std::ios::binary) << "abcd";
    std::filesystem::remove(path("c.txt"));
    // Nothing is measured until the window is active again, so the status still says up to date.
    EXPECT_EQ(app.statusCheck(), "resource up to date");
    app.windowActivated();
    face.finishCheck();
    EXPECT_EQ(app.rowDifference(0), "Size 3 -> 4 since the resource was written");
    EXPECT_EQ(app.rowDifference(1), "");
    EXPECT_EQ(app.rowDifference(2), "Missing");
    EXPECT_EQ(app.statusCheck(),
              "1 file missing; 1 file changed since the resource was written; the script's block differs");
    // The list shows what a compile would write now; the missing row shows no numbers.
    EXPECT_EQ(rows(), (Lines{"a.txt|0|4", "b.txt|4|2", "c.txt||"}));
    EXPECT_EQ(app.statusFiles(), "3 files, 1 of unknown size");
    EXPECT_FALSE(face.view.checkAsked) << "new numbers are no new project to check";
}

// A resource name VDS would misread is told in the log and, from the first
// check on, at the end of the status bar; the compile writes all the same.
TEST_F(CompileTest, AResourceNameVdsWouldMisreadIsWarnedOf) {
    // A resource named with %1: the warning follows the status from the first check on and appears
    // in the log as a Warning line, but the compile still writes the resource.
    const std::string warning =
        "the resource's name \"r%1.dsr\" holds \"%1\", which VDS reads as a variable: the "
        "script would look for another file";
    dialogs.fileAnswers.push_back({path("r%1.dsr")});
    app.browseResource();
    face.finishCheck();
    EXPECT_EQ(app.statusCheck(), "the resource is missing; " + warning);
    app.compile();
    app.closeProgress();
    EXPECT_NE(face.progress.text.find("\r\nWarning: " + warning + "\r\n"), std::string::npos) << face.progress.text;
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(slurp(path("r%1.dsr")), "abc");
    face.finishCheck();
    EXPECT_EQ(app.statusCheck(), "resource up to date; " + warning);
}

// A compile killed between putting the resource and the script in place (the
// old resource still under its kept name, the new script under its landing
// name, each recorded as the compile named it) is named as such until a
// compile mends it.
TEST_F(CompileTest, TheStatusNamesACompileInterruptedBetweenItsRenames) {
    // After a good compile, an interrupted compile is set up by hand. The old resource is
    // hard-linked under its kept name and recorded, the new script is copied under its landing
    // name and recorded, and the resource is then replaced by other bytes.
    app.compile();
    app.closeProgress();
    const std::string kept = path(".r.dsr.ravelbox-old"), landing = path(".s.dsc.ravelbox");
    std::filesystem::create_hard_link(dest, kept);
    staging::record(dest, staging::Hidden::Kept, kept, *staging::identityOf(kept));
    std::filesystem::copy_file(script, landing);
    staging::record(script, staging::Hidden::Staged, landing, *staging::identityOf(landing));
    std::filesystem::remove(dest);
    std::ofstream(dest, std::ios::binary) << "xyz";
    app.windowActivated();
    face.finishCheck();
    // The status gives only the interrupted-compile text; a new compile brings it back to up to
    // date.
    EXPECT_EQ(app.statusCheck(), kInterruptedCompile);
    app.compile();
    app.closeProgress();
    face.finishCheck();
    EXPECT_EQ(app.statusCheck(), "resource up to date");
}

// A sparse file of 2,000,000,000 bytes. The status tells the distance below the limit:
// 2,147,483,647 - 2,000,000,000 = 147,483,647.
TEST_F(ApplicationTest, TheStatusTellsHowFarTheLimitIsWhenItIsNear) {
    const std::string big = path("big");
    std::ofstream(big, std::ios::binary).close();
    std::filesystem::resize_file(big, 2000000000);  // sparse
    add({big});
    EXPECT_EQ(app.statusFiles(), "1 file, 2,000,000,000 bytes, 147,483,647 below the 2,147,483,647-byte limit");
    dialogs.confirmAnswers.push_back(Answer::Yes);  // in the list already: added again
    add({big});
    // Two copies make 4,000,000,000 bytes, which is 1,852,516,353 over the limit.
    EXPECT_EQ(app.statusFiles(), "2 files, 4,000,000,000 bytes, 1,852,516,353 over the 2,147,483,647-byte limit");
    app.select({0});
    app.removeFile();
    std::filesystem::resize_file(big, 1000000000);
    app.windowActivated();
    // Shrunk to 1,000,000,000 and measured again on activation; the total is far from the limit,
    // so no distance is told.
    EXPECT_EQ(app.statusFiles(), "1 file, 1,000,000,000 bytes") << "measured again when the window is active again";
    EXPECT_EQ(app.statusCheck(), "") << "no destination, nothing to check";
}

// A compiled project whose two files were then lost with their folder.
class ExtractTest : public ApplicationTest {
protected:
    // A compile writes r.dsr and the script's block, then the files folder is deleted. The dialog
    // records and the progress window are reset, so each test sees only what it does itself.
    void SetUp() override {
        add({file("files/a.txt", "abc"), file("files/b.txt", "hello")});
        dialogs.fileAnswers.push_back({path("r.dsr")});
        app.browseResource();
        dialogs.fileAnswers.push_back({path("s.dsc")});
        app.browseScript();
        app.compile();
        ASSERT_TRUE(app.closeProgress());
        std::filesystem::remove_all(dir.root() / "files");
        dialogs.shown.clear();
        face.progress.text.clear();
        face.progress.shown = false;
    }
    const std::string files = path("files");
};

TEST_F(ExtractTest, WritesTheFilesBackWithTheLinesInTheProgressWindow) {
    // Ready to extract: a destination has been compiled and the list holds files.
    ASSERT_TRUE(app.canExtractFiles());
    CompileState duringRun = CompileState::Idle;
    face.progress.onStep = [&] { duringRun = face.view.state; };
    dialogs.fileAnswers.push_back({files});
    app.extractFiles();
    EXPECT_EQ(dialogs.shown, (Lines{"odExtract"}));
    EXPECT_EQ(dialogs.fileDialogs.back().mode, FileDialog::Mode::Folder);
    EXPECT_EQ(duringRun, CompileState::Running);
    // Each line gives a file's name, size and offset; b.txt starts at 3 because a.txt is 3 bytes.
    // The totals are 2 files and 8 bytes.
    EXPECT_EQ(face.progress.text,
              "extracted a.txt (3 bytes, from 0)\r\nextracted b.txt (5 bytes, from 3)\r\n\r\n2 files, 8 bytes");
    EXPECT_EQ(face.progress.kind, RunKind::Extract);
    EXPECT_EQ(face.view.state, CompileState::Finished);
    EXPECT_FALSE(app.canExtractFiles());  // until OK
    EXPECT_TRUE(app.closeProgress());
    EXPECT_EQ(slurp(path("files/b.txt")), "hello");
    // After extraction the files match the resource again, so the check finds it up to date.
    face.finishCheck();
    EXPECT_EQ(app.statusCheck(), "resource up to date");
    EXPECT_TRUE(dialogs.errors.empty());
}

// Without the block, the places come from the files' sizes today, which a
// changed file makes wrong: a warning says so before the folder is asked for.
TEST_F(ApplicationTest, ExtractWarnsWhenThePlacesComeFromTheFilesSizes) {
    // No script is set, so the compile writes no block. Extraction warns before the folder dialog,
    // which is then cancelled because no answer is queued.
    add({file("a.txt", "abc"), file("b.txt", "hello")});
    dialogs.fileAnswers.push_back({path("r.dsr")});
    app.browseResource();
    app.compile();
    ASSERT_TRUE(app.closeProgress());
    dialogs.shown.clear();
    app.extractFiles();  // the folder dialog cancelled
    EXPECT_EQ(dialogs.shown, (Lines{"Warning", "odExtract"}));
    ASSERT_EQ(dialogs.warnings.size(), 1u);
    ASSERT_EQ(dialogs.warnings.back().size(), 1u);
    // Only the start of the warning is checked.
    EXPECT_EQ(dialogs.warnings.back().front().substr(0, 16), "No script block ");
}

// b.txt already exists with other bytes. The first extract asks, and No stops it before anything
// is written: no progress window and no a.txt. The second, with Yes, writes over b.txt.
TEST_F(ExtractTest, AsksBeforeWritingOverFilesTheFolderHolds) {
    const std::string mine = file("files/b.txt", "mine");
    dialogs.fileAnswers = {{files}, {files}};
    dialogs.confirmAnswers = {Answer::No, Answer::Yes};
    app.extractFiles();
    EXPECT_EQ(dialogs.shown, (Lines{"odExtract", "Confirm"}));
    // Yes or No, and Enter writes over nothing.
    EXPECT_FALSE(dialogs.styles.front().withCancel);
    EXPECT_EQ(dialogs.styles.front().byDefault, Answer::No);
    EXPECT_FALSE(face.progress.shown);
    EXPECT_EQ(slurp(mine), "mine");
    EXPECT_FALSE(std::filesystem::exists(path("files/a.txt")));
    app.extractFiles();
    EXPECT_EQ(slurp(mine), "hello");
    EXPECT_TRUE(app.closeProgress());
}

TEST_F(ExtractTest, ARefusalIsToldBeforeAFolderIsAskedFor) {
    app.setMapping(false);  // no block to go by, and no files to measure
    app.extractFiles();
    // The refusal comes at once: an error starting with kNotDescribed, no folder dialog, and the
    // state still Idle.
    EXPECT_EQ(dialogs.shown, (Lines{"Error"}));
    EXPECT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors.front().find(kNotDescribed), 0u) << dialogs.errors.front();
    EXPECT_EQ(face.view.state, CompileState::Idle);
}

TEST_F(ExtractTest, CancelStopsAfterTheFileBeingWritten) {
    // Cancel at the first step: a.txt is written whole, b.txt is never started, and no error is
    // shown.
    face.progress.onStep = [&] { app.cancelCompile(); };
    dialogs.fileAnswers.push_back({files});
    app.extractFiles();
    EXPECT_EQ(face.progress.text, "extracted a.txt (3 bytes, from 0)\r\n\r\nExtraction cancelled.");
    EXPECT_FALSE(std::filesystem::exists(path("files/b.txt")));
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(app.closeProgress());
}

// Without a destination, extraction is unavailable with or without files, and extractFiles then
// shows nothing.
TEST_F(ApplicationTest, ExtractNeedsADestinationAndFiles) {
    EXPECT_FALSE(app.canExtractFiles());
    add({file("a.txt", "abc")});
    EXPECT_FALSE(app.canExtractFiles());
    dialogs.shown.clear();
    app.extractFiles();
    EXPECT_TRUE(dialogs.shown.empty());
}

// ---------------------------------------------------------------- hostile names and files

// A path holding CR or LF would split into two lines of the project file: it is
// refused wherever it comes in, with a warning naming it, and the rest goes on.
TEST(LineBreaks, APathHoldingOneIsRefusedWhereItComesIn) {
    // Each case brings in a path holding CR or LF in its own way. It also gives the path the
    // warning must name and the file names still listed afterwards.
    struct Case {
        const char* name;
        std::function<void(FakeFace&, const TempDir&)> enter;
        std::function<std::string(const TempDir&)> refused;  // the path the warning names
        Lines rows;                                          // the name parts listed after
    };
    const auto good = [](const TempDir& d) { return d.write("good", "1"); };
    const Case cases[] = {
        {"AddFile",
         [&](FakeFace& f, const TempDir& d) {
             // The bad path comes first in the answer, yet good is still added after it.
             f.dialogs.fileAnswers.push_back({d.path("b\nad"), good(d)});
             f.app.addFiles();
         },
         [](const TempDir& d) { return d.path("b\nad"); },
         {"good"}},
        {"Drop",
         [&](FakeFace& f, const TempDir& d) {
             f.app.addDroppedFiles({good(d), d.path("b\rad")});
         },
         [](const TempDir& d) { return d.path("b\rad"); },
         {"good"}},
        {"Destination",
         [](FakeFace& f, const TempDir& d) {
             f.dialogs.fileAnswers.push_back({d.path("r\r\n.dsr")});
             f.app.browseResource();
         },
         [](const TempDir& d) { return d.path("r\r\n.dsr"); },
         {}},
        {"Script",
         [](FakeFace& f, const TempDir& d) {
             f.dialogs.fileAnswers.push_back({d.path("s\n.dsc")});
             f.app.browseScript();
         },
         [](const TempDir& d) { return d.path("s\n.dsc"); },
         {}},
#ifndef _WIN32  // names the system refuses itself
        {"AFolderHoldingOne",
         [&](FakeFace& f, const TempDir& d) {
             d.write("folder/ok", "1");
             d.write("folder/b\nad", "2");
             f.dialogs.fileAnswers.push_back({d.path("folder")});
             f.app.addFolder();
         },
         [](const TempDir& d) { return d.path("folder/b\nad"); },
         {"ok"}},
        {"AFolderNamedWithOne",
         [&](FakeFace& f, const TempDir& d) {
             d.write("fol\nder/ok", "1");
             f.dialogs.fileAnswers.push_back({d.path("fol\nder")});
             f.app.addFolder();
         },
         [](const TempDir& d) { return d.path("fol\nder"); },
         {}},
        {"AMovedProjectsNewFolder",
         [&](FakeFace& f, const TempDir& d) {
             // The project's new folder has a line break in its name, so taking the files from it
             // is refused even though a.bmp exists there; the row keeps its old path.
             d.write("new\nplace/a.bmp", "aa");
             f.dialogs.confirmAnswers.push_back(Answer::Yes);
             f.app.openStartProject(d.write("new\nplace/p.rsc", "\r\n\r\n\r\n" + d.path("old/a.bmp") + "\r\n"));
         },
         [](const TempDir& d) { return d.path("new\nplace/"); },
         {"a.bmp"}},
#endif
    };
    // Each case gets a fresh folder and face, so warnings and rows do not carry over from one case
    // to the next.
    for (const Case& c : cases) {
        TempDir dir;
        FakeFace face;
        c.enter(face, dir);
        EXPECT_EQ(face.dialogs.warnings.back(), Lines{lineBreakWarning(c.refused(dir))}) << c.name;
        // A refused path asks no question, so Confirm never appears.
        EXPECT_EQ(std::count(face.dialogs.shown.begin(), face.dialogs.shown.end(), "Confirm"), 0) << c.name;
        Lines names;
        for (const auto& entry : face.app.project().entries())
            names.push_back(std::filesystem::path(entry.path).filename().string());
        EXPECT_EQ(names, c.rows) << c.name;
        // A refused path never sets either field.
        EXPECT_EQ(face.app.project().destination(), "") << c.name;
        EXPECT_EQ(face.app.project().script(), "") << c.name;
    }
}

// A file that is not a project (a script opened through "All Files") loads as
// a corrupted project; Save must not write a project over it without asking.
TEST_F(ApplicationTest, AfterACorruptedLoadSaveAsksWhereToSave) {
    // A script opened as a project gives the corrupted warning and no recent entry. Save then asks
    // where to save and never writes over the script.
    const std::string script = file("game.dsc", "title x\r\n");
    app.openStartProject(script);
    EXPECT_EQ(dialogs.warnings, (std::vector<Lines>{{kCorruptedWarning}}));
    EXPECT_TRUE(app.recentProjects().empty()) << "not a project, so not a recent one";
    dialogs.shown.clear();
    app.save();  // cancelled
    EXPECT_EQ(dialogs.shown, (Lines{"sdSave"}));
    EXPECT_EQ(slurp(script), "title x\r\n");

    const std::string saved = path("saved.rsc");
    dialogs.fileAnswers.push_back({saved});
    app.save();
    // Saved to a new path: the project has no destination, mapping or script, so the file holds
    // only the three empty lines.
    EXPECT_EQ(slurp(saved), "\r\n\r\n\r\n");
    dialogs.shown.clear();
    app.save();  // a project now: saved where it is
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(slurp(script), "title x\r\n");
}

// A project file read up to a NUL byte: saving over it says what is lost.
TEST_F(ApplicationTest, SavingOverAProjectReadUpToANulByteWarns) {
    // The project file holds a NUL byte followed by more text. Loading reads up to the NUL and
    // warns. The first Save warns that the rest is dropped and writes only the part that was read.
    const std::string a = file("a", "1");
    const std::string project = file("p.rsc", "\r\n\r\n\r\n" + a + "\r\n" + "\0tail\r\n"s);
    app.openStartProject(project);
    EXPECT_EQ(dialogs.warnings, (std::vector<Lines>{{kNulWarning}}));
    app.save();
    EXPECT_EQ(dialogs.warnings.back(), Lines{kNulNotKeptWarning});
    EXPECT_EQ(slurp(project), "\r\n\r\n\r\n" + a + "\r\n");
    dialogs.shown.clear();
    app.save();
    EXPECT_TRUE(dialogs.shown.empty()) << "said once";
}

// The error box names the system's reason beside the message.
TEST_F(CompileTest, TheErrorBoxGivesTheSystemsReason) {
    // A resource in a folder that does not exist: the error box gives the short message, details
    // gives the system's reason, and the log ends with both.
    const std::string unreachable = path("no-folder/r.dsr");
    dialogs.fileAnswers.push_back({unreachable});
    app.browseResource();
    app.compile();
    EXPECT_EQ(dialogs.errors, (Lines{"Cannot create file " + unreachable + "."}));
    ASSERT_EQ(dialogs.details.size(), 1u);
    EXPECT_FALSE(dialogs.details[0].empty());
#ifndef _WIN32
    // The reason is checked word for word only off Windows, where it is the C library's text for a
    // missing folder.
    EXPECT_EQ(dialogs.details[0], "No such file or directory");
#endif
    EXPECT_TRUE(
        face.progress.text.ends_with("Fatal error: Cannot create file " + unreachable + ": " + dialogs.details[0]))
        << "the log keeps its text and the system's reason";
}

// The block a VDS program reads its files through names the resource beside
// the script; a destination elsewhere is found only if the user copies it there.
TEST_F(CompileTest, TheStatusSaysWhenTheScriptLooksForTheResourceElsewhere) {
    // With the resource beside the script, the status is up to date. Once the resource is moved to
    // out/ and compiled, the status first says the script looks for r.dsr in its own folder. With
    // mapping off there is no block, and the note goes away.
    app.compile();
    app.closeProgress();
    face.finishCheck();
    EXPECT_EQ(app.statusCheck(), "resource up to date");
    dialogs.fileAnswers.push_back({file("out/r.dsr", "")});
    app.browseResource();
    app.compile();
    app.closeProgress();
    face.finishCheck();
    EXPECT_EQ(app.statusCheck(), "the script looks for r.dsr in its own folder; resource up to date");
    app.setMapping(false);
    face.finishCheck();
    EXPECT_EQ(app.statusCheck(), "resource up to date") << "no block, nothing looks for it";
}

// Before any compile the status bar says where the script looks, first.
TEST_F(CompileTest, TheScriptLooksElsewhereBeforeTheFirstCompile) {
    // Before any compile, the same note comes before the missing-resource text.
    dialogs.fileAnswers.push_back({path("out/r.dsr")});
    app.browseResource();
    face.finishCheck();
    EXPECT_EQ(app.statusCheck(), "the script looks for r.dsr in its own folder; the resource is missing");
}

TEST_F(CompileTest, ScriptBlockShowsWhatTheNextCompileWrites) {
    // a.txt (3 bytes), b c.txt (2) and sub/a.txt (1). Variable names come from the file names,
    // with the space and dot as _, and the second a_txt gets the suffix 1. The offsets are 0, 3
    // and 5.
    add({file("b c.txt", "xy"), file("sub/a.txt", "z")});
    ASSERT_TRUE(app.canShowScriptBlock());
    app.showScriptBlock();
    const std::string expected =
        "  %%rscfile = @path(%0)r.dsr\r\n"
        "  rem *** Generated by Ravelbox - do not modify *** [r.dsr]\r\n"
        "  %%a_txt = %%rscfile|0\r\n"
        "  %%b_c_txt = %%rscfile|3\r\n"
        "  %%a_txt1 = %%rscfile|5\r\n"
        "  rem *** End of code generated by Ravelbox ***\r\n";
    EXPECT_EQ(face.view.scriptBlocks, (Lines{expected}));
    app.compile();
    app.closeProgress();
    EXPECT_NE(slurp(script).find(expected), std::string::npos) << "the compile writes the same block";
    // Each row's variable, as the list shows it and Copy Variable copies it.
    app.select({1, 2});
    // With rows 1 and 2 selected, copyVariable and copyPath each copy one line per row, joined
    // with LF.
    app.copyVariable();
    app.copyPath();
    EXPECT_EQ(face.view.copied, (Lines{"%%b_c_txt\n%%a_txt1", path("b c.txt") + "\n" + path("sub/a.txt")}));
    // The first row keeps %%a_txt; the suffix goes to the later row with the same name.
    EXPECT_EQ(app.project().entries()[0].variable, "%%a_txt");
}

// ma.bin, mb.bin and mc.bin compiled; each check after the window is active
// again measures them, so every number shown is what the next compile writes.
class NumbersTest : public CompileTest {
protected:
    // a.txt is replaced by three files of 1000, 2000 and 3333 bytes, which are compiled, and the
    // first check is run.
    void SetUp() override {
        CompileTest::SetUp();
        app.select({0});
        app.removeFile();
        add({file("ma.bin", std::string(1000, 'a')), file("mb.bin", std::string(2000, 'b')),
             file("mc.bin", std::string(3333, 'c'))});
        app.compile();
        ASSERT_TRUE(app.closeProgress());
        face.finishCheck();
    }
    // Stands for the window becoming active again: measure, then finish the check.
    void activate() {
        app.windowActivated();
        face.finishCheck();
    }
    // The block's lines as Script Block shows them.
    std::string shownBlock() {
        app.showScriptBlock();
        return face.view.scriptBlocks.back();
    }
    // The block a compile writes into the script.
    std::string compiledBlock() {
        app.compile();
        app.closeProgress();
        const std::string text = slurp(script);
        const std::string shown = shownBlock();
        // Fails unless Script Block shows exactly the text the compile wrote into the script.
        EXPECT_NE(text.find(shown), std::string::npos) << "Script Block showed\n"
                                                       << shown << "the compile wrote\n"
                                                       << text;
        return shown;
    }
};

TEST_F(NumbersTest, AGrownFileAndOneMovedAwayAndBackShowWhatACompileWrites) {
    // ma grows to 1234 bytes. The offsets become 1234 and 3234 (1234 + 2000), and the total is
    // 1234 + 2000 + 3333 = 6,567.
    std::filesystem::resize_file(path("ma.bin"), 1234);
    activate();
    EXPECT_EQ(rows(), (Lines{"ma.bin|0|1234", "mb.bin|1234|2000", "mc.bin|3234|3333"}));
    EXPECT_EQ(app.statusFiles(), "3 files, 6,567 bytes");

    // With mb moved away, its row loses its numbers and mc's offset drops to 1234. The block shows
    // ? for mb's offset.
    std::filesystem::rename(path("mb.bin"), path("away.bin"));
    activate();
    EXPECT_EQ(rows(), (Lines{"ma.bin|0|1234", "mb.bin||", "mc.bin|1234|3333"})) << "a missing file has no numbers";
    EXPECT_EQ(app.statusFiles(), "3 files, 1 of unknown size");
    EXPECT_NE(shownBlock().find("  %%mb_bin = %%rscfile|?\r\n"), std::string::npos);

    std::filesystem::rename(path("away.bin"), path("mb.bin"));
    activate();
    EXPECT_EQ(rows(), (Lines{"ma.bin|0|1234", "mb.bin|1234|2000", "mc.bin|3234|3333"}));
    EXPECT_EQ(app.statusFiles(), "3 files, 6,567 bytes");
    EXPECT_NE(compiledBlock().find("  %%mc_bin = %%rscfile|3234\r\n"), std::string::npos);
    face.finishCheck();
    EXPECT_EQ(rows(), (Lines{"ma.bin|0|1234", "mb.bin|1234|2000", "mc.bin|3234|3333"}));
}

TEST_F(NumbersTest, AFailedCompileOfAMissingFileAndItsReturnShowWhatTheNextCompileWrites) {
    // mc shrinks to 100 and mb goes away before the compile, so the compile fails. Once mb is
    // back, two activations measure again, giving offsets 0, 1000 and 3000 and a total of 3,100
    // bytes.
    std::filesystem::resize_file(path("mc.bin"), 100);
    std::filesystem::rename(path("mb.bin"), path("away.bin"));
    app.compile();  // F9: "Cannot open file"
    app.closeProgress();
    ASSERT_EQ(dialogs.errors.size(), 1u);
    std::filesystem::rename(path("away.bin"), path("mb.bin"));
    activate();
    activate();
    EXPECT_EQ(rows(), (Lines{"ma.bin|0|1000", "mb.bin|1000|2000", "mc.bin|3000|100"}));
    EXPECT_EQ(app.statusFiles(), "3 files, 3,100 bytes");
    // The resource still holds the earlier sizes, so the check is not up to date until the next
    // compile.
    EXPECT_NE(app.statusCheck(), "resource up to date");
    EXPECT_NE(compiledBlock().find("  %%mc_bin = %%rscfile|3000\r\n"), std::string::npos);
    face.finishCheck();
    EXPECT_EQ(app.statusCheck(), "resource up to date");
}

// A list changed since the compile is told as that, not as files that changed.
struct ListEditCase {
    const char* name;
    std::function<void(Application&)> edit;
};
void PrintTo(const ListEditCase& c, std::ostream* os) { *os << c.name; }

class ListChanged : public NumbersTest, public ::testing::WithParamInterface<ListEditCase> {};

// After a compiled row is removed or moved, the status says the list differs, and no row is marked
// as changed.
TEST_P(ListChanged, IsToldApartFromChangedFilesInTheCheckTheMarksAndExtract) {
    GetParam().edit(app);
    face.finishCheck();
    EXPECT_EQ(app.statusCheck(), "the list differs from the resource: compile again");
    for (std::size_t row = 0; row < app.project().entries().size(); ++row)
        EXPECT_EQ(app.rowDifference(row), "") << "row " << row << " is unchanged";

    // Extract gives back what the resource holds: the files of the last compile.
    dialogs.fileAnswers.push_back({path("out")});
    app.extractFiles();
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
    ASSERT_EQ(dialogs.warnings.size(), 1u);
    EXPECT_EQ(dialogs.warnings.front().front(),
              "The list differs from the resource: its files come back as the last compile packed them.");
    // mb and mc, kept in the list by both edits, come back at their compiled sizes.
    EXPECT_EQ(slurp(path("out/mb.bin")), std::string(2000, 'b'));
    EXPECT_EQ(slurp(path("out/mc.bin")), std::string(3333, 'c'));

    // A file that changed is still told as one.
    app.closeProgress();
    // A file removed now is still reported, after the note about the list.
    std::filesystem::remove(path("mc.bin"));
    app.windowActivated();
    face.finishCheck();
    EXPECT_EQ(app.statusCheck(), "the list differs from the resource: compile again; 1 file missing");
}

INSTANTIATE_TEST_SUITE_P(Table, ListChanged,
                         ::testing::Values(ListEditCase{"Remove",
                                                        [](Application& app) {
                                                            app.select({0});
                                                            app.removeFile();
                                                        }},
                                           ListEditCase{"MoveDown",
                                                        [](Application& app) {
                                                            app.select({0});
                                                            app.moveDown();
                                                        }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApplicationTest, ScriptBlockAndCopyNeedWhatTheyShow) {
    EXPECT_FALSE(app.canShowScriptBlock()) << "no destination to name";
    add({file("a.bin", "1")});
    app.select({});
    EXPECT_FALSE(app.canCopy());
    // With nothing selected, copyPath copies nothing.
    app.copyPath();
    EXPECT_TRUE(face.view.copied.empty());
}

// Below 1024 bytes the count is exact, with commas. 1,536 / 1024 gives 1.5 KiB, and 12,900,000 /
// 1,048,576 gives 12.3 MiB. 2,147,483,647 bytes is just under 2 GiB and shows as 2. TiB is the
// largest unit, so 2048 TiB keeps four figures.
TEST(ReadableSize, ShowsThreeFiguresAtMost) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},         {1, "1 byte"},
        {1023, "1,023 bytes"},  {1024, "1 KiB"},
        {1536, "1.5 KiB"},      {12900000, "12.3 MiB"},
        {629145600, "600 MiB"}, {2147483647, "2 GiB"},
        {5368709120, "5 GiB"},  {1099511627776ull * 2048, "2048 TiB"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(readableSize(bytes), text) << bytes;
}

// Every change to the list and the fields is one step back, and the title's
// unsaved mark follows where the steps lead.
class UndoTest : public ApplicationTest {
public:
    using ApplicationTest::add, ApplicationTest::app, ApplicationTest::dialogs, ApplicationTest::file,
        ApplicationTest::path;
    // Creates name/x holding one byte and adds the folder through a queued dialog answer.
    void addFolder(const char* name) {
        file(std::string(name) + "/x", "4");
        dialogs.fileAnswers.push_back({path(name)});
        app.addFolder();
    }

protected:
    // Three files a, b and c of 1, 2 and 3 bytes. They are saved and reopened, so the history
    // starts empty and the title shows no unsaved mark.
    void SetUp() override {
        add({file("a", "1"), file("b", "22"), file("c", "333")});
        saveAs(path("p.rsc"));
        dialogs.fileAnswers.push_back({path("p.rsc")});
        app.open();
        ASSERT_FALSE(face.view.unsaved);
        ASSERT_FALSE(app.canUndo());
    }
    std::string order() {
        std::string out;
        // Joins the rows' file names, for example "abc".
        for (const auto& e : app.project().entries()) out += std::filesystem::path(e.path).filename().string();
        return out;
    }
    std::string fields() {
        const Project& p = app.project();
        // Destination, mapping and script as destination|mapping|script, by file name, for example
        // "r.dsr|on|".
        return std::filesystem::path(p.destination()).filename().string() + "|" + (p.mapping() ? "on" : "off") + "|" +
               std::filesystem::path(p.script()).filename().string();
    }
};

struct EditCase {
    const char* name;
    std::function<void(UndoTest&)> change;
    const char* order;   // after the change
    const char* fields;  // after the change
};

class EachEdit : public UndoTest, public ::testing::WithParamInterface<EditCase> {};

// Applies one edit, then undoes it back to the saved state, where the project is neither unsaved
// nor modified and the offsets are measured again. It then redoes the edit.
TEST_P(EachEdit, IsUndoneAndRedoneWithTheSavedStateUnmodified) {
    const std::string before = order(), beforeFields = fields();
    const Lines rowsBefore = rows();
    GetParam().change(*this);
    ASSERT_EQ(order(), GetParam().order);
    ASSERT_EQ(fields(), GetParam().fields);
    const Lines rowsAfter = rows();
    EXPECT_TRUE(face.view.unsaved);
    ASSERT_TRUE(app.canRun(Command::Undo));
    EXPECT_FALSE(app.canRun(Command::Redo));

    app.trigger(Command::Undo);
    EXPECT_EQ(order(), before);
    EXPECT_EQ(fields(), beforeFields);
    EXPECT_EQ(rows(), rowsBefore) << "offsets and sizes measured again";
    EXPECT_FALSE(face.view.unsaved) << "back at the saved state";
    EXPECT_FALSE(app.project().modified());
    EXPECT_FALSE(app.canRun(Command::Undo));

    app.trigger(Command::Redo);
    EXPECT_EQ(order(), GetParam().order);
    EXPECT_EQ(fields(), GetParam().fields);
    EXPECT_EQ(rows(), rowsAfter);
    EXPECT_TRUE(face.view.unsaved);
    EXPECT_TRUE(dialogs.errors.empty());
}

// Drag moves row 2 before row 0, giving c a b. AddFolder adds sub/x. Script also turns mapping on,
// and Mapping alone turns it on.
INSTANTIATE_TEST_SUITE_P(
    Table, EachEdit,
    ::testing::Values(EditCase{"Add", [](UndoTest& t) { t.add({t.file("d", "4444")}); }, "abcd", "|off|"},
                      EditCase{"Remove",
                               [](UndoTest& t) {
                                   t.app.select({0, 2});
                                   t.app.removeFile();
                               },
                               "b", "|off|"},
                      EditCase{"MoveDown",
                               [](UndoTest& t) {
                                   t.app.select({0});
                                   t.app.moveDown();
                               },
                               "bac", "|off|"},
                      EditCase{"Drag",
                               [](UndoTest& t) {
                                   t.app.select({2});
                                   t.app.moveSelectedBefore(0);
                               },
                               "cab", "|off|"},
                      EditCase{"AddFolder", [](UndoTest& t) { t.addFolder("sub"); }, "abcx", "|off|"},
                      EditCase{"Destination",
                               [](UndoTest& t) {
                                   t.dialogs.fileAnswers.push_back({t.path("r.dsr")});
                                   t.app.browseResource();
                               },
                               "abc", "r.dsr|off|"},
                      EditCase{"Script",
                               [](UndoTest& t) {
                                   t.dialogs.fileAnswers.push_back({t.path("s.dsc")});
                                   t.app.browseScript();
                               },
                               "abc", "|on|s.dsc"},
                      EditCase{"Mapping", [](UndoTest& t) { t.app.setMapping(true); }, "abc", "|on|"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three edits (move up, mapping on, remove) are undone in turn. An undo restores the selection
// that held when its change was made.
TEST_F(UndoTest, StepsGoBackInTurnAndANewChangeForgetsTheRedo) {
    app.select({2});
    app.moveUp();  // acb
    app.setMapping(true);
    app.select({0});
    app.removeFile();  // cb
    app.undo();
    EXPECT_EQ(order(), "acb");
    EXPECT_EQ(app.selectedRows(), Rows{0}) << "the rows selected when the change was made";
    app.undo();
    EXPECT_FALSE(app.project().mapping());
    app.undo();
    EXPECT_EQ(order(), "abc");
    EXPECT_FALSE(app.canUndo());
    app.redo();
    EXPECT_EQ(order(), "acb");
    EXPECT_TRUE(app.canRedo());
    // A new move made after a redo drops the remaining redo steps.
    app.select({0});
    app.moveDown();  // cab
    EXPECT_FALSE(app.canRedo()) << "a new change starts a new way forward";
    app.undo();
    app.undo();
    EXPECT_FALSE(face.view.unsaved);
    app.redo();
    // Saving at acb makes that the unmodified state, so undoing from it marks the project unsaved.
    saveAs(path("q.rsc"));
    EXPECT_FALSE(face.view.unsaved);
    app.undo();
    EXPECT_TRUE(face.view.unsaved) << "the state saved last is the unmodified one";
}

TEST_F(UndoTest, LoadAndNewStartWithNothingToUndoAndUnchangedStepsAreNotKept) {
    // A move that cannot act, and mapping set to the value it already has, record no step.
    app.select({0});
    app.moveUp();           // cannot act: nothing to undo
    app.setMapping(false);  // unchanged
    EXPECT_FALSE(app.canUndo());
    app.setMapping(true);
    app.save();
    dialogs.fileAnswers.push_back({path("p.rsc")});
    app.open();
    EXPECT_FALSE(app.canUndo());
    app.setMapping(false);
    dialogs.confirmAnswers = {Answer::No};
    app.newProject();
    EXPECT_FALSE(app.canUndo());
    EXPECT_FALSE(face.view.unsaved);
}

// The kept steps are bounded by their number and by the rows they hold
// together, so a long list keeps fewer steps; the newest is always kept.
TEST(EditHistory, ForgetsTheOldestStepsBeyondItsLimits) {
    // Each step records a Fields change that carries rows - 1 row numbers and sets the destination
    // to pI. All kept steps are then undone into a blank project. The result is the number of
    // steps kept and the destination the oldest one restores.
    const auto steps = [](EditHistory& history, std::size_t count, std::size_t rows) {
        for (std::size_t i = 0; i < count; ++i) {
            // A step that sets the destination back to "pI", weighing rows.
            ProjectChange change{ProjectChange::Kind::Fields, std::vector<std::size_t>(rows - 1), {}, {}, {}};
            change.fields.destination = "p" + std::to_string(i);
            history.record({{change}, {}});
        }
        Project project;
        std::size_t kept = 0;
        for (; history.canUndo(); ++kept) history.undo(project, {});
        return std::pair{kept, project.destination()};
    };
    EditHistory many;
    // 150 light steps keep kLimit, and the oldest kept is p50, so kLimit is 100. Built with 10:
    // five steps of 4 rows keep two (8 rows), the oldest being p3. Three steps of 50 rows each
    // exceed it, yet the newest, p2, is kept alone.
    EXPECT_EQ(steps(many, 150, 1), (std::pair<std::size_t, std::string>{EditHistory::kLimit, "p50"}));
    EditHistory large(10);
    EXPECT_EQ(steps(large, 5, 4), (std::pair<std::size_t, std::string>{2, "p3"}));
    EditHistory huge(10);
    EXPECT_EQ(steps(huge, 3, 50), (std::pair<std::size_t, std::string>{1, "p2"}));
}

// Undo is queried and triggered from inside the compile. It is unavailable, and the fields keep
// what was set before the run.
TEST_F(UndoTest, NothingIsUndoneWhileACompileRuns) {
    app.setMapping(true);
    dialogs.fileAnswers.push_back({path("r.dsr")});
    app.browseResource();
    bool undoDuringRun = true;
    face.progress.onStep = [&] {
        undoDuringRun = app.canRun(Command::Undo);
        app.trigger(Command::Undo);
    };
    app.compile();
    EXPECT_FALSE(undoDuringRun);
    EXPECT_EQ(fields(), "r.dsr|on|");
}

}  // namespace

// ---------------------------------------------------------------- typed paths

namespace {

struct TypedCase {
    const char* name;
    bool script;        // the Script field, else the Resource field
    std::string typed;  // "@" stands for the test's folder
    std::string taken;  // the field's path after Enter, "@" as above
    std::size_t warnings = 0;
    bool changed = true;  // an Undo step and the unsaved mark
};
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

// "@/" as the test folder's path, the rest as given.
std::string atFolder(std::string text, const test::TempDir& dir) {
    // Only the first "@/" is replaced; dir.path("") gives the folder with its trailing separator.
    if (const auto at = text.find("@/"); at != std::string::npos) text.replace(at, 2, dir.path(""));
    return text;
}

// A path as the system spells it whole: with backslashes on Windows.
std::string spelt(const std::string& path) { return std::filesystem::path(path).make_preferred().string(); }

}  // namespace

class TypedPath : public ApplicationTest, public ::testing::WithParamInterface<TypedCase> {};

// The resource old.dsr and the script old.dsc are set in projects/ and the project is saved there.
// The typed text then goes through the setter, and a relative text is taken against the project's
// folder.
TEST_P(TypedPath, IsTakenAsTheBrowseButtonTakesAChosenOne) {
    const TypedCase& c = GetParam();
    const auto field = [&] { return c.script ? app.project().script() : app.project().destination(); };
    const auto type = [&](const std::string& text) {
        // The setters take a function that gives the text, not the text itself.
        c.script ? app.setScriptPath([&] { return text; }) : app.setResourcePath([&] { return text; });
    };
    std::filesystem::create_directory(path("projects"));
    dialogs.fileAnswers = {{path("projects/old.dsr")}, {path("projects/old.dsc")}};
    app.browseResource();
    app.browseScript();
    saveAs(path("projects/p.rsc"));
    const std::string before = field();

    type(atFolder(c.typed, dir));
    EXPECT_EQ(field(), c.changed ? spelt(atFolder(c.taken, dir)) : before);
    EXPECT_EQ(dialogs.warnings.size(), c.warnings);
    EXPECT_EQ(app.unsaved(), c.changed);
    EXPECT_EQ(face.view.unsaved, c.changed);  // as the title shows it
    if (!c.changed) return;
    app.undo();  // one step
    EXPECT_EQ(field(), before);
    EXPECT_FALSE(app.unsaved());
    EXPECT_TRUE(app.project().mapping());
}

// out/../r.dsr resolves to projects/r.dsr. Quotes around a path are dropped. old.dsr alone names
// the current resource, so it is no change. A line break warns once and keeps the old path. An
// empty field clears the path, which counts as a change.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedPath,
    ::testing::Values(TypedCase{"Resource", false, "@/r.dsr", "@/r.dsr"},
                      TypedCase{"ResourceBesideTheProject", false, "out/../r.dsr", "@/projects/r.dsr"},
                      TypedCase{"ResourceInQuotes", false, "\"@/r.dsr\"", "@/r.dsr"},
                      TypedCase{"ResourceWithALineBreak", false, "@/r\n.dsr", "@/projects/old.dsr", 1, false},
                      TypedCase{"ResourceUnchanged", false, "@/projects/old.dsr", "@/projects/old.dsr", 0, false},
                      TypedCase{"ResourceSpeltOtherwise", false, "old.dsr", "@/projects/old.dsr", 0, false},
                      TypedCase{"ResourceEmptied", false, "", ""}, TypedCase{"Script", true, "@/s.dsc", "@/s.dsc"},
                      TypedCase{"ScriptBesideTheProject", true, "s.dsc", "@/projects/s.dsc"},
                      TypedCase{"ScriptWithALineBreak", true, "@/s\r.dsc", "@/projects/old.dsc", 1, false},
                      TypedCase{"ScriptUnchanged", true, "@/projects/old.dsc", "@/projects/old.dsc", 0, false},
                      TypedCase{"ScriptEmptied", true, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A listed script is typed in. With no answer queued, the question is cancelled. Yes sets the
// script and removes its row. Emptying the field turns mapping off, and one undo restores both the
// script and mapping.
TEST_F(ApplicationTest, AnEmptiedScriptFieldTurnsMappingOffAndAListedScriptIsOffered) {
    const std::string script = file("s.dsc", "x");
    add({script});
    app.setScriptPath([&] { return script; });
    EXPECT_EQ(dialogs.questions, Lines{scriptListedQuestion(script)});
    EXPECT_TRUE(app.project().script().empty()) << "cancelled";
    dialogs.confirmAnswers = {Answer::Yes};
    app.setScriptPath([&] { return script; });
    EXPECT_EQ(app.project().script(), script);
    EXPECT_TRUE(rows().empty());
    app.setScriptPath([] { return std::string(); });
    EXPECT_FALSE(app.project().mapping());
    app.undo();
    EXPECT_EQ(app.project().script(), script);
    EXPECT_TRUE(app.project().mapping());
}

// ---------------------------------------------------------------- a field still being edited

namespace {

struct EditedCase {
    const char* name;
    bool script;  // the Script field, else the Resource field
    Command command;
};
void PrintTo(const EditedCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

// A path typed into a field, then a command without Enter or leaving the field.
class FieldBeingEdited : public CompileTest, public ::testing::WithParamInterface<EditedCase> {
protected:
    // The project is saved to p.rsc, so it starts unmodified here.
    void SetUp() override {
        CompileTest::SetUp();
        saveAs(project);
    }
    // The field's text, as the face gives it.
    void type(bool script, const std::string& text) {
        // edited stands for a field whose text is not yet committed; the application reads that
        // text through the function before it acts.
        face.view.edited = EditedField{script ? PathField::Script : PathField::Resource, [text] { return text; }};
    }
    std::string field(bool script) const { return script ? app.project().script() : app.project().destination(); }
    std::string project = path("p.rsc");
};

// The typed path is taken before the command acts: the compile writes to the typed resource or
// script, and a save writes it into the project. One undo restores the old path.
TEST_P(FieldBeingEdited, IsTakenBeforeTheCommandActs) {
    const EditedCase& c = GetParam();
    const std::string before = field(c.script);
    const std::string typed = c.script ? file("t.dsc", "title t\r\n") : path("t.dsr");
    type(c.script, typed);
    // Save As needs a file answer; it saves over p.rsc.
    if (c.command == Command::SaveAs) dialogs.fileAnswers.push_back({project});
    app.trigger(c.command);
    EXPECT_EQ(field(c.script), typed);
    EXPECT_FALSE(face.view.edited) << "the field shows the project's path again";
    if (c.command == Command::Compile) {
        EXPECT_TRUE(app.closeProgress());
        EXPECT_EQ(slurp(c.script ? dest : typed), "abc");
        EXPECT_NE(slurp(c.script ? typed : script).find("%%rscfile|0"), std::string::npos);
        // dest exists only when the typed field was the script, so the old resource is never
        // written.
        EXPECT_EQ(std::filesystem::exists(dest), c.script) << "nothing written to the old resource";
        EXPECT_EQ(slurp(script).find("%%rscfile") != std::string::npos, !c.script) << "nor the old script";
    } else {
        EXPECT_FALSE(app.unsaved());
        EXPECT_NE(slurp(project).find(std::filesystem::path(typed).filename().string()), std::string::npos);
    }
    app.undo();  // one step
    EXPECT_EQ(field(c.script), before);
}

INSTANTIATE_TEST_SUITE_P(Table, FieldBeingEdited,
                         ::testing::Values(EditedCase{"ResourceThenF9", false, Command::Compile},
                                           EditedCase{"ScriptThenF9", true, Command::Compile},
                                           EditedCase{"ResourceThenCtrlS", false, Command::Save},
                                           EditedCase{"ScriptThenCtrlS", true, Command::Save},
                                           EditedCase{"ResourceThenCtrlShiftS", false, Command::SaveAs}),
                         [](const auto& info) { return std::string(info.param.name); });

// Refused as on Enter: the command does not act on the old path either.
TEST_F(FieldBeingEdited, RefusedStopsTheCommand) {
    // A typed path with a line break is refused as on Enter: a warning, then the command stops,
    // with nothing saved or compiled.
    const std::string before = field(false);
    for (const Command command : {Command::Compile, Command::Save}) {
        app.setMapping(false);  // something to save
        dialogs.shown.clear();
        type(false, path("t\n.dsr"));
        app.trigger(command);
        EXPECT_EQ(dialogs.shown, Lines{"Warning"});
        EXPECT_EQ(field(false), before);
        EXPECT_FALSE(face.progress.shown);
        EXPECT_TRUE(app.unsaved());
    }
    // So does a listed script whose question is cancelled.
    type(true, path("a.txt"));
    app.trigger(Command::Compile);
    EXPECT_EQ(dialogs.questions, Lines{scriptListedQuestion(path("a.txt"))});
    EXPECT_EQ(field(true), script);
    EXPECT_FALSE(face.progress.shown);
}

// A close, a recent project, the browse buttons and a drop take it too: the
// unsaved-changes question knows of it, a dialog starts from it, and Undo
// takes back the drop before the typed path.
TEST_F(FieldBeingEdited, IsTakenBeforeACloseARecentProjectABrowseButtonAndADrop) {
    // The close asks about the typed path, which now counts as unsaved; with no answer queued the
    // question is cancelled, but the path is kept.
    type(false, path("t.dsr"));
    EXPECT_FALSE(app.closeRequested()) << "the question is cancelled";
    EXPECT_EQ(dialogs.questions, Lines{kUnsavedChangesQuestion});
    EXPECT_EQ(field(false), path("t.dsr"));

    type(false, path("u.dsr"));
    app.openRecent(0);
    EXPECT_EQ(dialogs.questions.size(), 2u) << "asked again about the changes";
    EXPECT_EQ(field(false), path("u.dsr"));

    type(false, path("v.dsr"));
    app.browseResource();
    // The browse dialog starts with the typed file name filled in. It gets no answer, so the typed
    // path stays.
    EXPECT_EQ(dialogs.names.back(), "v.dsr");
    EXPECT_EQ(field(false), path("v.dsr"));

    const std::size_t rows = app.project().entries().size();
    type(false, path("w.dsr"));
    app.addDroppedFiles({file("dropped", "1")});
    EXPECT_EQ(field(false), path("w.dsr"));
    EXPECT_EQ(app.project().entries().size(), rows + 1);
    // Undo takes back the drop first, then the typed w.dsr, going back to v.dsr.
    app.undo();
    EXPECT_EQ(app.project().entries().size(), rows);
    EXPECT_EQ(field(false), path("w.dsr"));
    app.undo();
    EXPECT_EQ(field(false), path("v.dsr"));
}

// ---------------------------------------------------------------- added rows

TEST_F(ApplicationTest, AddedRowsAreSelectedWhereverTheyLand) {
    // Added rows are selected wherever they land: the first two, the folder's two at rows 2 and 3,
    // a drop inserted at row 1, and a drop at the end, row 5.
    add({file("a", "1"), file("b", "2")});
    EXPECT_EQ(face.view.selection, (Rows{0, 1}));
    EXPECT_EQ(app.selectedRows(), (Rows{0, 1}));
    file("f/x", "1");
    file("f/y", "1");
    dialogs.fileAnswers.push_back({path("f")});
    app.addFolder();
    EXPECT_EQ(face.view.selection, (Rows{2, 3}));
    app.addDroppedFiles({file("c", "3")}, 1);
    EXPECT_EQ(face.view.selection, Rows{1});
    app.addDroppedFiles({file("d", "4")});
    EXPECT_EQ(face.view.selection, Rows{5});
    EXPECT_TRUE(app.canRemove());
}

namespace {

struct ListedCase {
    const char* name;
    Lines added;  // names under the test's folder; a.bin .. g.bin are listed already
    std::vector<Answer> answers;
    std::string question;
    std::string rows;  // the rows after the listed seven, by name
};
void PrintTo(const ListedCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class AlreadyListed : public ApplicationTest, public ::testing::WithParamInterface<ListedCase> {};

// Seven files a..g are listed; then the case's files are added, some of them listed already. The
// question names those files and defaults to No.
TEST_P(AlreadyListed, IsAddedAgainOnlyWhenTheUserSaysSo) {
    Lines listed;
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin", "f.bin", "g.bin"})
        listed.push_back(file(name, name));
    add(listed);
    file("new.bin", "n");
    Lines added;
    for (const auto& name : GetParam().added) added.push_back(path(name));
    dialogs.confirmAnswers = GetParam().answers;
    add(added);
    EXPECT_EQ(dialogs.questions, Lines{GetParam().question});
    EXPECT_EQ(dialogs.styles.front().byDefault, Answer::No);
    std::string rest;
    for (std::size_t i = listed.size(); i < app.project().entries().size(); ++i)
        rest += namePart(app.project().entries()[i].path) + " ";
    EXPECT_EQ(rest, GetParam().rows);
}

// The question names up to five files and counts the rest, so seven give a..e and 2 more. No adds
// only the new ones, Cancel adds nothing, and Yes adds everything.
INSTANTIATE_TEST_SUITE_P(
    Table, AlreadyListed,
    ::testing::Values(
        ListedCase{"OneNo", {"a.bin"}, {Answer::No}, "a.bin is already in the list: add it again?", ""},
        ListedCase{"OneYes", {"a.bin"}, {Answer::Yes}, "a.bin is already in the list: add it again?", "a.bin "},
        ListedCase{"WithANewOneNo",
                   {"new.bin", "b.bin", "c.bin"},
                   {Answer::No},
                   "b.bin and c.bin are already in the list: add them again?",
                   "new.bin "},
        ListedCase{"WithANewOneCancel",
                   {"new.bin", "b.bin"},
                   {Answer::Cancel},
                   "b.bin is already in the list: add it again?",
                   ""},
        ListedCase{"SevenYes",
                   {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin", "f.bin", "g.bin"},
                   {Answer::Yes},
                   "a.bin, b.bin, c.bin, d.bin, e.bin and 2 more are already in the list: add them again?",
                   "a.bin b.bin c.bin d.bin e.bin f.bin g.bin "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SomeNames, NamesUpToFiveThenCountsTheRest) {
    EXPECT_EQ(someNames({"a"}), "a");
    EXPECT_EQ(someNames({"a", "b"}), "a and b");
    EXPECT_EQ(someNames({"a", "b", "c", "d", "e"}), "a, b, c, d and e");
    EXPECT_EQ(someNames({"a", "b", "c", "d", "e", "f"}), "a, b, c, d, e and 1 more");
    EXPECT_EQ(hiddenFilesQuestion("1 hidden file", "/game", {"/game/.env"}),
              "The folder holds 1 hidden file: .env. Add it as well?");
}

// ---------------------------------------------------------------- projects of one name

TEST(ProjectName, ShowsTheShortestEndOfTheFolderThatTellsNamesakesApart) {
    // game.rsc sits in x/a, y/a and b. x/a and y/a share their last folder, so two folder parts
    // are needed to tell them apart; b needs one.
    const Lines recent{"/p/x/a/game.rsc", "/p/y/a/game.rsc", "/p/b/game.rsc", "/q/other.rsc"};
    EXPECT_EQ(projectName("/p/x/a/game.rsc", recent), "game.rsc - x/a");
    EXPECT_EQ(projectName("/p/y/a/game.rsc", recent), "game.rsc - y/a");
    EXPECT_EQ(projectName("/p/b/game.rsc", recent), "game.rsc - b");
    EXPECT_EQ(projectName("/q/other.rsc", recent), "other.rsc");
    EXPECT_EQ(projectName("/r/game.rsc", recent), "game.rsc - r");  // not among them itself
    // A project in the root folder shows / as its folder.
    EXPECT_EQ(projectName("/game.rsc", {"/game.rsc", "/a/game.rsc"}), "game.rsc - /");
    EXPECT_EQ(projectName("/a/game.rsc", {"/game.rsc", "/a/game.rsc"}), "game.rsc - a");
}

// After the second save both game.rsc files are recent, so the title and the menu entries add the
// folder. A menu entry starts with & and a number counted from 1.
TEST_F(ApplicationTest, TwoProjectsOfOneNameAreToldApartInRecentAndTheTitle) {
    std::filesystem::create_directories(path("projects/a"));
    std::filesystem::create_directories(path("projects/b"));
    add({file("x.bin", "1")});
    saveAs(path("projects/a/game.rsc"));
    EXPECT_EQ(face.view.title, "Ravelbox - game.rsc");
    saveAs(path("projects/b/game.rsc"));
    EXPECT_EQ(face.view.title, "Ravelbox - game.rsc - b");
    EXPECT_EQ(recentProjectText(0, app.recentProjects()), "&1 game.rsc - b");
    EXPECT_EQ(recentProjectText(1, app.recentProjects()), "&2 game.rsc - a");
    app.openRecent(1);
    EXPECT_EQ(face.view.title, "Ravelbox - game.rsc - a");
}

// ---------------------------------------------------------------- where file dialogs open

namespace {

struct StartCase {
    const char* name;
    std::function<void(Application&)> command;
    std::string folder, name_;  // "@" stands for the test's folder
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class DialogStartTest : public ApplicationTest, public ::testing::WithParamInterface<StartCase> {};

// A project in projects/ whose resource is in out/, whose script is not set,
// and whose Add File dialog was last used in pics/.
TEST_P(DialogStartTest, OpensWhereTheProjectsFileIsWithItsNameFilledIn) {
    // The resource is in out/, the project in projects/, and Add File was last used in pics/. Each
    // case records its dialog's starting folder and filled-in name.
    std::filesystem::create_directories(path("projects"));
    std::filesystem::create_directories(path("out"));
    add({file("pics/a.bin", "1")});
    dialogs.fileAnswers = {{path("out/r.dsr")}};
    app.browseResource();
    saveAs(path("projects/p.rsc"));
    dialogs.folders.clear();
    dialogs.names.clear();
    GetParam().command(app);
    EXPECT_EQ(dialogs.folders, Lines{atFolder(GetParam().folder, dir)});
    EXPECT_EQ(dialogs.names, Lines{GetParam().name_});
}

// Resource starts at its own file's folder with its name. Script, Save As and Add Folder start in
// the project's folder, and Save As names p.rsc. Add File starts where it was last used.
INSTANTIATE_TEST_SUITE_P(
    Table, DialogStartTest,
    ::testing::Values(StartCase{"Resource", [](Application& a) { a.browseResource(); }, "@/out/", "r.dsr"},
                      StartCase{"Script", [](Application& a) { a.browseScript(); }, "@/projects/", ""},
                      StartCase{"SaveAs", [](Application& a) { a.saveAs(); }, "@/projects/", "p.rsc"},
                      StartCase{"AddFile", [](Application& a) { a.addFiles(); }, "@/pics/", ""},
                      StartCase{"AddFolder", [](Application& a) { a.addFolder(); }, "@/projects/", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the progress window's numbers

struct NumbersCase {
    const char* name;
    RunNumbers numbers;
    const char* text;
};

class ProgressNumbers : public ::testing::TestWithParam<NumbersCase> {};

// While running, the file shown is filesDone + 1, so 15 done of 31 shows file 16; finished shows
// the count. The percent is cut down, not rounded: 930,311,517 of 1,860,623,035 shows 49%.
TEST_P(ProgressNumbers, TellBytesPercentFilesAndTimeLeftOnceItCanBeTold) {
    EXPECT_EQ(progressText(GetParam().numbers), GetParam().text);
}

using std::chrono::milliseconds;
using std::chrono::seconds;
// timeLeft: 250 of 1000 bytes in 100 s, so the other 750 take 300 s at that rate, shown as 5 min 0
// s. nearlyDone: 10 bytes left after 990 in 10 s, shown as about 1 s. tooEarly has under one
// second elapsed, and tooLittle only 2% done, so neither tells a time.
INSTANTIATE_TEST_SUITE_P(
    Runs, ProgressNumbers,
    ::testing::Values(
        NumbersCase{"started", {}, "Compiling..."},
        NumbersCase{"extractStarted", {.kind = RunKind::Extract}, "Extracting files..."},
        NumbersCase{"tooEarlyForTimeLeft",
                    {.bytesDone = 930'311'517,
                     .bytesTotal = 1'860'623'035,
                     .filesDone = 15,
                     .fileCount = 31,
                     .elapsed = milliseconds(900)},
                    "Compiling: 930,311,517 of 1,860,623,035 bytes (49%), file 16 of 31"},
        NumbersCase{"tooLittleDoneForTimeLeft",
                    {.bytesDone = 2, .bytesTotal = 100, .filesDone = 0, .fileCount = 2, .elapsed = seconds(5)},
                    "Compiling: 2 of 100 bytes (2%), file 1 of 2"},
        NumbersCase{"timeLeft",
                    {.kind = RunKind::Extract,
                     .bytesDone = 250,
                     .bytesTotal = 1000,
                     .filesDone = 1,
                     .fileCount = 4,
                     .elapsed = seconds(100)},
                    "Extracting files: 250 of 1,000 bytes (25%), file 2 of 4, about 5 min 0 s left"},
        NumbersCase{"nearlyDone",
                    {.bytesDone = 990, .bytesTotal = 1000, .filesDone = 3, .fileCount = 4, .elapsed = seconds(10)},
                    "Compiling: 990 of 1,000 bytes (99%), file 4 of 4, about 1 s left"},
        NumbersCase{
            "finished",
            {.bytesDone = 8, .bytesTotal = 8, .filesDone = 2, .fileCount = 2, .finished = true, .elapsed = seconds(30)},
            "Compiling: 8 of 8 bytes (100%), file 2 of 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A progress window as the faces build it, keeping what it was told to show.
class NumbersWindow : public PacedLog {
public:
    // Every text passed to showNumbers, in order.
    std::vector<std::string> numbers;
    std::string text;

protected:
    void showRunStarted() override {}
    void showRunFinished() override {}
    void clearText() override { text.clear(); }
    void showText(const std::string& t) override { text += t; }
    void showProgress(int) override {}
    void showNumbers(const std::string& t) override { numbers.push_back(t); }
    // Does nothing, as the test runs no event loop.
    void letEventsRun() override {}
};

// Runs extract directly with this recording window, then floods it with progress calls. The count
// of numbers texts must stay within one per 250 ms of the whole run, plus a margin of three.
TEST_F(ExtractTest, TheProgressWindowTellsTheNumbersAFewTimesASecondAndTheTotalsAtTheEnd) {
    NumbersWindow window;
    const auto started = std::chrono::steady_clock::now();
    // The plan comes from the compiled project. Overwrite::No is used because SetUp removed the
    // files folder.
    const ExtractPlan plan = planExtract(app.project());
    extract(plan, files, Overwrite::No, window);
    EXPECT_EQ(window.numbers.front(), "Extracting files...");
    EXPECT_EQ(window.numbers.back(), "Extracting files: 8 of 8 bytes (100%), file 2 of 2");
    EXPECT_TRUE(window.text.ends_with("\r\n\r\n2 files, 8 bytes")) << window.text;
    // Many calls, few numbers: no more than the run's quarter seconds allow.
    CompileLog& log = window;
    for (int i = 0; i < 20'000; ++i) log.progress(static_cast<std::uint64_t>(i), 20'000);
    const auto quarters = (std::chrono::steady_clock::now() - started) / milliseconds(250);
    EXPECT_LE(window.numbers.size(), static_cast<std::size_t>(quarters) + 3);
}
