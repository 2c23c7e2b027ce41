/*
 * Holds every main-window command as one constant table in Command order, checked at compile time,
 * and derives from it what the faces build: a row looked up by its id, the key shown beside it,
 * the toolbar tip, and the layouts of each menu, the toolbar and the file list's right-click menu
 * with a null entry per separator. The layouts point into the static table, so their pointers stay
 * valid while the program runs. The Recent Projects entries, which are not in the table, get their
 * names, texts and keys here too.
 */
#include "app/commands.h"

#include <algorithm>

#include "app/application.h"
#include "app/project_names.h"

namespace ravelbox::app {

namespace {

using A = Application;

// Rows that stop before the last members take their defaults: no second shortcut, no list key, and
// no checked state. A toolBarPlace of 0 leaves the row off the toolbar; the places in use are 11
// to 13, 21 and 22, 31 and 32, 41, and 51 and 52, so the toolbar has five groups.
constexpr CommandRow kCommands[] = {
    // id, objectName, text, toolTip, icon, shortcut, menu, group, button, place, run, canRun
    {Command::New, "miNew", "&New...", "New", "new", "Ctrl+N", Menu::File, 1, "tbNew", 11, &A::newProject, nullptr},
    {Command::Open, "miOpen", "&Open...", "Open...", "open", "Ctrl+O", Menu::File, 1, "tbOpen", 12, &A::open, nullptr},
    {Command::Save, "miSave", "&Save", "Save", "save", "Ctrl+S", Menu::File, 1, "tbSave", 13, &A::save, nullptr},
    {Command::SaveAs, "miSave_As", "Save &As...", "", "", "Ctrl+Shift+S", Menu::File, 1, "", 0, &A::saveAs, nullptr},
    {Command::Compile, "miCompile", "&Compile...", "Compile...", "compile", "F9", Menu::File, 2, "tbCompile", 41,
     &A::compile, nullptr},
    {Command::Exit, "miExit", "E&xit", "", "", "Ctrl+Q", Menu::File, 3, "", 0, &A::exit, nullptr},
    {Command::AddFile, "miAdd_File", "&Add File", "Add File", "add-file", "Ins", Menu::Project, 1, "tbAddFile", 21,
     &A::addFiles, nullptr},
    {Command::AddFolder, "miAdd_Folder", "Add F&older...", "", "add-folder", "", Menu::Project, 1, "", 0, &A::addFolder,
     nullptr},
    {Command::RemoveFile, "miRemove_File", "&Remove File", "Remove File", "remove-file", "", Menu::Project, 1,
     "tbRemoveFile", 22, &A::removeFile, &A::canRemove, "", nullptr, "Del"},
    {Command::MoveUp, "miMove_Up", "Move &Up", "Move Up", "move-up", "Ctrl+Up", Menu::Project, 2, "tbUp", 31,
     &A::moveUp, &A::canMoveUp},
    {Command::MoveDown, "miMove_Down", "Move &Down", "Move Down", "move-down", "Ctrl+Down", Menu::Project, 2, "tbDown",
     32, &A::moveDown, &A::canMoveDown},
    {Command::OpenContainingFolder, "miOpen_Containing_Folder", "Open &Containing Folder", "", "containing-folder", "",
     Menu::Project, 3, "", 0, &A::openContainingFolder, &A::canOpenContainingFolder},
    {Command::ExtractFiles, "miExtract_Files", "E&xtract Files...", "", "", "", Menu::Project, 3, "", 0,
     &A::extractFiles, &A::canExtractFiles},
    {Command::ScriptBlock, "miScript_Block", "Script &Block...", "", "", "", Menu::Project, 3, "", 0,
     &A::showScriptBlock, &A::canShowScriptBlock},
    {Command::Undo, "miUndo", "&Undo", "", "", "Ctrl+Z", Menu::Edit, 1, "", 0, &A::undo, &A::canUndo},
    {Command::Redo, "miRedo", "&Redo", "", "", "Ctrl+Y", Menu::Edit, 1, "", 0, &A::redo, &A::canRedo, "Ctrl+Shift+Z"},
    {Command::CopyPath, "miCopy_Path", "Copy &Path", "", "", "", Menu::Edit, 2, "", 0, &A::copyPath, &A::canCopy, "",
     nullptr, "Ctrl+C"},
    {Command::CopyVariable, "miCopy_Variable", "Copy &Variable", "", "", "", Menu::Edit, 2, "", 0, &A::copyVariable,
     &A::canCopy},
    {Command::Preview, "miPreview", "&Preview", "", "", "F3", Menu::View, 1, "", 0, &A::togglePreview, nullptr, "",
     &A::previewShown},
    {Command::HelpContents, "miContents", "&Contents", "", "contents", "F1", Menu::Help, 1, "", 0, &A::openGuide,
     nullptr},
    {Command::HomePage, "miVantrel_Home", "Vantrel &Home", "Vantrel Home", "home", "", Menu::Help, 2, "tbVantrel_Home",
     51, &A::openHomePage, nullptr},
    {Command::About, "miAbout", "&About...", "About", "about", "", Menu::Help, 2, "tbAbout", 52, &A::about, nullptr},
};

// Each row's id value must equal its index, so that commandRow() can index the table directly. A
// Command added without a row at the same place stops the build.
constexpr bool rowsInOrder() {
    for (std::size_t i = 0; i < std::size(kCommands); ++i)
        if (static_cast<std::size_t>(kCommands[i].id) != i) return false;
    return true;
}
static_assert(rowsInOrder(), "commandRow() finds a row by its id's value");

// A row may have a list key or window keys, never both. Here only RemoveFile ("Del") and CopyPath
// ("Ctrl+C") have a list key, and neither has a window shortcut.
constexpr bool oneKindOfShortcut() {
    for (const CommandRow& row : kCommands)
        if (*row.listShortcut && (*row.shortcut || *row.secondShortcut)) return false;
    return true;
}
static_assert(oneKindOfShortcut(), "a face binds a row's keys either to the window or to the list");

// The rows with a separator (null) between two whose groups differ.
std::vector<const CommandRow*> separated(const std::vector<const CommandRow*>& rows, int (*group)(const CommandRow&)) {
    std::vector<const CommandRow*> layout;
    for (const CommandRow* row : rows) {
        // A separator goes only between two rows, never first or last, and each row is compared
        // only with the one before it. The File menu's groups 1,1,1,1,2,3 thus give New, Open,
        // Save, Save As, null, Compile, null, Exit.
        if (!layout.empty() && group(*layout.back()) != group(*row)) layout.push_back(nullptr);
        layout.push_back(row);
    }
    return layout;
}

}  // namespace

std::span<const CommandRow> commandRows() { return kCommands; }

const CommandRow& commandRow(Command id) { return kCommands[static_cast<std::size_t>(id)]; }

// By the rule checked above, at most one of the two can be set, so this picks whichever is. It is
// empty when the row has neither.
std::string shownShortcut(const CommandRow& row) { return *row.shortcut ? row.shortcut : row.listShortcut; }

std::string toolTipText(const CommandRow& row) {
    std::string tip = row.toolTip;
    const std::string key = shownShortcut(row);
    // For "Compile..." with F9 the tip becomes "Compile (F9)", and for "Open..." with Ctrl+O it
    // becomes "Open (Ctrl+O)". Without a key, the tip keeps its dots.
    if (key.empty()) return tip;
    // With the key named, the dots that promise a window read as clutter.
    if (tip.ends_with("...")) tip.resize(tip.size() - 3);
    return tip + " (" + key + ")";
}

std::vector<const CommandRow*> menuLayout(Menu menu) {
    std::vector<const CommandRow*> rows;
    for (const CommandRow& row : kCommands)
        if (row.menu == menu) rows.push_back(&row);
    return separated(rows, [](const CommandRow& row) { return row.menuGroup; });
}

std::vector<const CommandRow*> toolBarLayout() {
    std::vector<const CommandRow*> rows;
    for (const CommandRow& row : kCommands)
        if (row.toolBarPlace) rows.push_back(&row);
    // The sort is needed because table order differs from toolbar order: Compile (41) comes before
    // MoveUp in the table but after MoveDown (32) on the toolbar. The places are distinct, so the
    // order is fully set.
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->toolBarPlace < b->toolBarPlace; });
    return separated(rows, [](const CommandRow& row) { return row.toolBarPlace / 10; });
}

std::vector<const CommandRow*> rowMenuLayout() {
    // The grouping below relies on Command order: RemoveFile, MoveUp and MoveDown are at most
    // MoveDown. The menu is therefore Remove File, Move Up, Move Down, a separator, Open
    // Containing Folder, Copy Path, Copy Variable.
    const Command rows[] = {Command::RemoveFile,           Command::MoveUp,   Command::MoveDown,
                            Command::OpenContainingFolder, Command::CopyPath, Command::CopyVariable};
    std::vector<const CommandRow*> layout;
    for (const Command id : rows) layout.push_back(&commandRow(id));
    // Changing the list, then looking at the file.
    return separated(layout, [](const CommandRow& row) { return row.id <= Command::MoveDown ? 1 : 2; });
}

std::string recentProjectName(std::size_t index) { return "miRecent" + std::to_string(index + 1); }

std::string recentProjectText(std::size_t index, const std::vector<std::string>& recent) {
    // The leading & makes the entry's number its access key. Index 0 with the name "a&b.rsc" gives
    // "&1 a&&b.rsc", and recent.at() throws std::out_of_range for an index past the list.
    std::string text = "&" + std::to_string(index + 1) + " ";
    for (const char c : projectName(recent.at(index), recent)) text += c == '&' ? std::string("&&") : std::string(1, c);
    return text;
}

std::string recentProjectShortcut(std::size_t index) { return "Ctrl+" + std::to_string(index + 1); }

}  // namespace ravelbox::app
