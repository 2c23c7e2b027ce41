// The command table as both faces draw it, and the presentation rules the
// faces share through the application layer.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "app/file_rows.h"
#include "fake_face.h"
#include "temp_dir.h"

using namespace ravelbox;
using namespace ravelbox::app;
using ravelbox::test::Lines;

namespace {

// Joins a layout into one string to compare in a single check: a null row is a separator and
// becomes "| ", and any other row gives its buttonName for the toolbar or its menu text otherwise,
// each followed by a space, so the File menu reads "&New... &Open... ... | E&xit ".
std::string layoutText(const std::vector<const CommandRow*>& layout, bool buttons) {
    std::string text;
    for (const CommandRow* row : layout)
        text += !row ? std::string("| ") : std::string(buttons ? row->buttonName : row->text) + " ";
    return text;
}

TEST(CommandTable, MenusAndToolbarStandInTheirOrderWithTheirSeparators) {
    EXPECT_EQ(layoutText(menuLayout(Menu::File), false), "&New... &Open... &Save Save &As... | &Compile... | E&xit ");
    EXPECT_EQ(layoutText(menuLayout(Menu::Edit), false), "&Undo &Redo | Copy &Path Copy &Variable ");
    EXPECT_EQ(layoutText(menuLayout(Menu::Project), false),
              "&Add File Add F&older... &Remove File | Move &Up Move &Down | Open &Containing Folder E&xtract Files... "
              "Script &Block... ");
    EXPECT_EQ(layoutText(menuLayout(Menu::View), false), "&Preview ");
    EXPECT_EQ(layoutText(menuLayout(Menu::Help), false), "&Contents | Vantrel &Home &About... ");
    EXPECT_EQ(layoutText(toolBarLayout(), true),
              "tbNew tbOpen tbSave | tbAddFile tbRemoveFile | tbUp tbDown | tbCompile | tbVantrel_Home tbAbout ");
    EXPECT_EQ(layoutText(rowMenuLayout(), false),
              "&Remove File Move &Up Move &Down | Open &Containing Folder Copy &Path Copy &Variable ");
}

// A letter twice in one menu, or a shortcut twice, would leave one entry unreachable.
TEST(CommandTable, NamesShortcutsAndMenuLettersAreEachUsedOnce) {
    // Object names of menus, rows and buttons share one set, so a row named like a menu fails too;
    // each shortcut slot of every row shares the other set.
    std::set<std::string> names, shortcuts;
    std::map<Menu, std::set<char>> letters;
    for (const MenuTitle& menu : kMenus) ASSERT_TRUE(names.insert(menu.objectName).second) << menu.objectName;
    for (const CommandRow& row : commandRows()) {
        EXPECT_TRUE(names.insert(row.objectName).second) << row.objectName;
        // An empty buttonName means the row has no toolbar button; only rows with one must carry a
        // tooltip and a picture.
        if (*row.buttonName) {
            EXPECT_TRUE(names.insert(row.buttonName).second) << row.buttonName;
            EXPECT_NE(*row.toolTip, '\0') << row.buttonName << " shows no tooltip";
            EXPECT_NE(*row.icon, '\0') << row.buttonName << " has no picture";
        }
        // Each row has three shortcut slots; empty ones are skipped, and every filled one must be
        // unused by any other slot of any row.
        for (const char* shortcut : {row.shortcut, row.secondShortcut, row.listShortcut}) {
            if (*shortcut) {
                EXPECT_TRUE(shortcuts.insert(shortcut).second) << shortcut;
            }
        }
        const std::string text = row.text;
        // Each text needs exactly one '&', and the letter after it, lowercased, must be new within
        // its menu: "Save &As..." takes 'a' in File.
        const auto amp = text.find('&');
        ASSERT_NE(amp, std::string::npos) << text;
        EXPECT_EQ(text.find('&', amp + 1), std::string::npos) << text;
        EXPECT_TRUE(letters[row.menu].insert(static_cast<char>(std::tolower(text[amp + 1]))).second) << text;
    }
    // The File menu's 'r' stays free for the Recent Projects submenu, which is not a command row
    // and so is not in the set.
    EXPECT_FALSE(letters[Menu::File].contains('r')) << "the Recent Projects submenu's letter";
    // The Ctrl+digit keys of the recent projects must not collide with any row's key.
    for (std::size_t i = 0; i < kRecentProjects; ++i) EXPECT_FALSE(shortcuts.contains(recentProjectShortcut(i)));
}

// The menus show a row's key, the list's own ones too; a tip names the key.
TEST(CommandTable, MenusAndTipsNameTheKeys) {
    // A row with no key shows an empty string, as About does.
    EXPECT_EQ(shownShortcut(commandRow(Command::RemoveFile)), "Del");
    EXPECT_EQ(shownShortcut(commandRow(Command::CopyPath)), "Ctrl+C");
    EXPECT_EQ(shownShortcut(commandRow(Command::Compile)), "F9");
    EXPECT_EQ(shownShortcut(commandRow(Command::About)), "");
    // The expected tips drop the '&' and the trailing dots of "&Compile..." and add the key in
    // parentheses only when there is one.
    EXPECT_EQ(toolTipText(commandRow(Command::Compile)), "Compile (F9)");
    EXPECT_EQ(toolTipText(commandRow(Command::RemoveFile)), "Remove File (Del)");
    EXPECT_EQ(toolTipText(commandRow(Command::MoveUp)), "Move Up (Ctrl+Up)");
    EXPECT_EQ(toolTipText(commandRow(Command::About)), "About");
}

// Columns fit their texts within their least width and their cap, at any
// scale; Filename takes the room left, and the list scrolls sideways when
// even its least does not fit.
TEST(FileColumns, FitTheirTextsAndFilenameTakesTheRest) {
    // At scale 1.0 the Variable column's widest text is held between its least, 120, and its cap,
    // 320; at 2.0 the cap becomes 640.
    EXPECT_EQ(fittedWidth(Column::Variable, 1.0, 80, 50), 120) << "never below its least";
    EXPECT_EQ(fittedWidth(Column::Variable, 1.0, 80, 200), 200) << "as wide as its widest text";
    EXPECT_EQ(fittedWidth(Column::Variable, 1.0, 80, 5000), 320) << "up to its cap";
    EXPECT_EQ(fittedWidth(Column::Variable, 2.0, 80, 5000), 640) << "scaled";
    EXPECT_EQ(fittedWidth(Column::Offset, 1.0, 96, 10), 96) << "the largest number whole";
    EXPECT_EQ(leastWidth(Column::Size, 1.0, 96), 96);
    // The least width does not simply double with scale: Size takes 96 at 1.0 but 140 at 2.0.
    EXPECT_EQ(leastWidth(Column::Size, 2.0, 96), 140);
    EXPECT_EQ(leastWidth(Column::Variable, 1.5, 96), 180);
    // Filename gets what the other columns leave, 700 - 300 = 400; with 350 only 50 would be left,
    // below its least, so it takes 120 and the list scrolls.
    EXPECT_EQ(filenameWidth(1.0, 700, 300), 400);
    EXPECT_EQ(filenameWidth(1.0, 350, 300), 120) << "its least: the list scrolls";
}

// A list fitted again after an edit measures only the texts it has not seen,
// and a text's new width once the font changed.
TEST(FileColumns, MeasureEachVariableTextOnceUntilTheFontChanges) {
    // Builds entries whose fourth field holds the given Variable text, with "x" as every path.
    const auto rows = [](std::initializer_list<const char*> variables) {
        std::vector<FileEntry> entries;
        for (const char* variable : variables) entries.push_back({"x", {}, {}, variable});
        return entries;
    };
    std::map<std::string, int> asked;
    int perByte = 7;
    // Counts each call per text and prices a text at its byte count times perByte, so "%%a" is 3 ×
    // 7 = 21 and "%%long" is 6 × 7 = 42.
    const auto measure = [&](const std::string& text) {
        ++asked[text];
        return static_cast<int>(text.size()) * perByte;
    };
    TextWidths widths;
    // "%%a" appears twice here but is measured once.
    EXPECT_EQ(widths.widest(rows({"%%a", "%%long", "%%a"}), Column::Variable, measure), 42);
    // Only "%%longer" is new: 8 × 7 = 56, while "%%a" comes from the cache.
    EXPECT_EQ(widths.widest(rows({"%%a", "%%longer"}), Column::Variable, measure), 56);
    // The widest is taken over the rows given now, not over every width seen, so 21 and not 56.
    EXPECT_EQ(widths.widest(rows({"%%a"}), Column::Variable, measure), 21) << "a text no row has counts no more";
    EXPECT_EQ(asked, (std::map<std::string, int>{{"%%a", 1}, {"%%long", 1}, {"%%longer", 1}}));
    perByte = 10;
    // After a font change, forget drops the cache: "%%long" is measured again at 6 × 10 = 60, and
    // "%%a" is asked for a second time.
    widths.forget();
    EXPECT_EQ(widths.widest(rows({"%%a", "%%long"}), Column::Variable, measure), 60);
    EXPECT_EQ(asked["%%a"], 2);
    // No rows give a width of 0.
    EXPECT_EQ(widths.widest({}, Column::Variable, measure), 0);
}

// Entry i is named miRecent(i+1) and keyed Ctrl+(i+1). Its text is "&(i+1) " and then the file
// name with every '&' doubled, so it shows as itself. Only the two entries sharing a&b.rsc also
// show their parent folder after " - ".
TEST(CommandTable, RecentProjectEntriesShowTheNameAndAnAmpersandAsItself) {
    EXPECT_EQ(recentProjectName(0), "miRecent1");
    EXPECT_EQ(recentProjectShortcut(7), "Ctrl+8");
    const std::vector<std::string> recent{"/home/me/games/a&b.rsc", "/p/&&x&.rsc", "plain.rsc", "/q&r/a&b.rsc"};
    EXPECT_EQ(recentProjectText(0, recent), "&1 a&&b.rsc - games");
    EXPECT_EQ(recentProjectText(1, recent), "&2 &&&&x&&.rsc");
    EXPECT_EQ(recentProjectText(2, recent), "&3 plain.rsc");
    EXPECT_EQ(recentProjectText(3, recent), "&4 a&&b.rsc - q&&r");
}

// app refers into face, so face must be declared before it; members start in their declared order.
class FaceRules : public ::testing::Test {
protected:
    test::TempDir dir;
    test::FakeFace face;
    Application& app = face.app;
};

// Three dropped files; with no selection the row commands cannot run but Save can, and row 0 at
// the top cannot move up.
TEST_F(FaceRules, TriggerRunsTheRowsCommandAndCanRunFollowsTheSelection) {
    app.addDroppedFiles({dir.write("a", "1"), dir.write("b", "2"), dir.write("c", "3")});
    app.select({});
    EXPECT_FALSE(app.canRun(Command::RemoveFile));
    EXPECT_FALSE(app.canRun(Command::OpenContainingFolder));
    EXPECT_TRUE(app.canRun(Command::Save));
    app.select({0});
    EXPECT_TRUE(app.canRun(Command::RemoveFile));
    EXPECT_FALSE(app.canRun(Command::MoveUp));
    EXPECT_TRUE(app.canRun(Command::MoveDown));
    // Triggering MoveDown moves a to row 1, and the selection follows it there.
    app.trigger(Command::MoveDown);
    EXPECT_EQ(app.project().entries()[1].path, dir.path("a"));
    EXPECT_EQ(app.selectedRows(), (std::vector<std::size_t>{1}));
    app.trigger(Command::About);
    EXPECT_EQ(face.view.aboutShown, 1);
}

// A call at the first step of the run cancels the run and returns false; only after the run has
// finished does Escape close the window and return the state to Idle.
TEST_F(FaceRules, EscapeInTheProgressWindowCancelsARunElseCloses) {
    EXPECT_FALSE(app.escapeProgress()) << "no run: nothing to close";
    app.addDroppedFiles({dir.write("a", "1")});
    bool hiddenDuringRun = true;
    // stepLogged clears onStep before calling it, so this runs at the first step only.
    face.progress.onStep = [&] { hiddenDuringRun = app.escapeProgress(); };
    app.compile();  // no destination: the run is refused, after the flush
    EXPECT_FALSE(hiddenDuringRun);
    EXPECT_EQ(app.compileState(), CompileState::Finished);
    EXPECT_TRUE(app.escapeProgress());
    EXPECT_EQ(app.compileState(), CompileState::Idle);
}

// Paths of the entries in project order, for comparing whole lists.
std::vector<std::string> paths(const Project& project) {
    std::vector<std::string> out;
    for (const FileEntry& entry : project.entries()) out.push_back(entry.path);
    return out;
}

// The name parts: a folder's files are named with the system's own separator.
std::string names(const Project& project) {
    std::string out;
    for (const FileEntry& entry : project.entries()) out += namePart(entry.path);
    return out;
}

// A drop lands where the mark showed: in front of the row under the pointer.
TEST_F(FaceRules, DroppedFilesAndFoldersGoWhereTheyAreDropped) {
    // Trace: a is 1 byte and b is 2; the drop at row 1 puts y (4 bytes, from sub/deep) and x (3)
    // ahead of z (1), so b lands at offset 1 + 4 + 3 + 1 = 9. The three dropped rows end up
    // selected.
    const std::string a = dir.write("a", "1"), b = dir.write("b", "22");
    app.addDroppedFiles({a, b});
    dir.write("sub/x", "333");
    dir.write("sub/deep/y", "4444");
    app.addDroppedFiles({dir.path("sub"), dir.write("z", "5")}, 1);
    EXPECT_EQ(names(app.project()), "ayxzb");
    EXPECT_EQ(app.project().entries()[4].offset, 9u);
    EXPECT_EQ(app.selectedRows(), (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_TRUE(face.dialogs.shown.empty());
    // Past the end is at the end; one Undo takes the whole drop back.
    app.addDroppedFiles({dir.write("w", "6")}, 99);
    EXPECT_EQ(paths(app.project()).back(), dir.path("w"));
    app.undo();
    app.undo();
    EXPECT_EQ(paths(app.project()), (Lines{a, b}));
}

#ifndef _WIN32  // hidden means a name starting with "." here, an attribute on Windows
TEST_F(FaceRules, ADroppedFolderAsksAboutHiddenFilesAsAddFolderDoes) {
    // No leaves out only the hidden file; Cancel drops "other" as well, and each drop asks once.
    const std::string kept = dir.write("sub/f.bin", "12");
    dir.write("sub/.hidden", "3");
    face.dialogs.confirmAnswers = {Answer::No};
    app.addDroppedFiles({dir.path("sub")});
    EXPECT_EQ(paths(app.project()), (Lines{kept}));
    face.dialogs.confirmAnswers = {Answer::Cancel};
    app.addDroppedFiles({dir.path("sub"), dir.write("other", "4")});
    EXPECT_EQ(paths(app.project()), (Lines{kept})) << "a cancelled question drops nothing";
    EXPECT_EQ(face.dialogs.shown, (Lines{"Confirm", "Confirm"}));
}
#endif

TEST_F(FaceRules, TheWindowsPlaceIsKeptInTheSettings) {
    // A fresh settings store has no place.
    EXPECT_FALSE(app.windowPlace());
    app.setWindowPlace({-20, 10, 700, 500, true});
    const auto place = app.windowPlace();
    ASSERT_TRUE(place);
    EXPECT_EQ(place->left, -20);
    EXPECT_EQ(place->bottom, 500);
    EXPECT_TRUE(place->maximised);
    // Each broken stored text gives no place at all.
    for (const char* broken : {"", "1 2 3", "10 10 5 20 0", "x y z w 0"}) {
        face.settings.setValue(kWindowPlaceKey, broken);
        EXPECT_FALSE(app.windowPlace()) << broken;
    }
}

}  // namespace
