#pragma once
// Every command of the main window's menu and toolbar, each as one row: its
// names, texts, picture, shortcut, places and what runs it. The faces build
// their menus, toolbars and shortcut keys from these rows in a loop and ask
// Application::canRun() which of them can act; no face writes a command's
// text, shortcut or place itself.
//
// Shortcuts are written as Qt's portable key names ("Ctrl+Shift+S", "F9",
// "Ins", "Ctrl+Up"), which is also how both faces show them in the menu.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace ravelbox::app {

class Application;

enum class Command {
    New,
    Open,
    Save,
    SaveAs,
    Compile,
    Exit,
    AddFile,
    AddFolder,
    RemoveFile,
    MoveUp,
    MoveDown,
    OpenContainingFolder,
    ExtractFiles,
    ScriptBlock,
    Undo,
    Redo,
    CopyPath,
    CopyVariable,
    Preview,
    HelpContents,
    HomePage,
    About,
};

enum class Menu { File, Edit, View, Project, Help };

struct MenuTitle {
    Menu menu;
    const char* objectName;
    const char* text;  // & before its letter
};

// The menu bar, left to right.
inline constexpr MenuTitle kMenus[] = {{Menu::File, "miFile", "&File"},
                                       {Menu::Edit, "miEdit", "&Edit"},
                                       {Menu::View, "miView", "&View"},
                                       {Menu::Project, "miProject", "&Project"},
                                       {Menu::Help, "miHelp", "&Help"}};

struct CommandRow {
    Command id;
    const char* objectName;  // the menu entry's
    const char* text;        // the menu entry's, & before its letter
    const char* toolTip;     // the toolbar button's; empty when it has none
    const char* icon;        // a picture of resources/icons, without ".svg"; empty: none
    const char* shortcut;    // empty: none
    Menu menu;               // the rows of a menu stand in table order,
    int menuGroup;           // with a separator where the group changes
    const char* buttonName;  // the toolbar button's; empty: not on the toolbar
    int toolBarPlace;        // left to right; the tens are the groups between separators
    void (Application::*run)();
    bool (Application::*canRun)() const;             // null: the command can always act
    const char* secondShortcut = "";                 // another key for the same command, not shown in the menu
    bool (Application::*checked)() const = nullptr;  // a command that turns something on and off: whether it is on
    // A key that runs it while the file list has the keyboard only (in a
    // field it keeps its own meaning), shown in the menus as a shortcut is.
    const char* listShortcut = "";
};

// Every row, in the order of the Command values.
std::span<const CommandRow> commandRows();
const CommandRow& commandRow(Command id);

// The key a menu shows beside the command: its shortcut, or its list's key.
std::string shownShortcut(const CommandRow& row);
// The toolbar button's tip: its text, and the key in brackets ("Compile (F9)").
std::string toolTipText(const CommandRow& row);

// A menu top to bottom, the toolbar left to right: the rows, with a null
// entry for each separator.
std::vector<const CommandRow*> menuLayout(Menu menu);
std::vector<const CommandRow*> toolBarLayout();
// The menu a right click on the file list opens, top to bottom, with a null
// entry for each separator.
std::vector<const CommandRow*> rowMenuLayout();

// File > Recent Projects, a submenu right after the row of kRecentProjectsAfter.
inline constexpr Command kRecentProjectsAfter = Command::Open;
inline constexpr const char* kRecentProjectsName = "miRecent_Projects";
inline constexpr const char* kRecentProjectsText = "&Recent Projects";
// Its entry for the project at index of recent (0: the newest): "miRecent1",
// "&1 a&&b.rsc" (the project's name told apart from the others, projectName(),
// an & doubled so that it shows as itself) and "Ctrl+1".
std::string recentProjectName(std::size_t index);
std::string recentProjectText(std::size_t index, const std::vector<std::string>& recent);
std::string recentProjectShortcut(std::size_t index);

}  // namespace ravelbox::app
