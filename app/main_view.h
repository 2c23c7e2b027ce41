#pragma once
// What a face shows of the main window. The application tells its view of
// every change; the view reads the values from Application (project(),
// title(), selectedRows(), compileState(), canRun(), recentProjects(), the
// status texts) and keeps none of its own.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ravelbox::app {

// Idle: the main window takes commands. Running: a compile is on, the main
// window is disabled and the progress window refuses to close. Finished: the
// run is over and the progress window's OK is enabled; the main window stays
// disabled until OK (or a close request) brings the state back to Idle.
enum class CompileState { Idle, Running, Finished };

// The fields a path can be typed or pasted into: eResource and eMap.
enum class PathField { Resource, Script };

// A path field whose text the user changed and has not had taken yet (no
// Enter, the keyboard still in it): which one, and its text as
// Application::setResourcePath() takes it.
struct EditedField {
    PathField field;
    std::function<std::string()> typed;
};

class MainView {
public:
    virtual ~MainView() = default;

    // The file list. Each change of rows comes as a begin/end pair around
    // it, as item views want to be told; the project still has the old rows
    // during begin and the new ones at end.
    virtual void beginResetEntries() = 0;
    virtual void endResetEntries() = 0;
    virtual void beginInsertEntries(std::size_t first, std::size_t count) = 0;
    virtual void endInsertEntries() = 0;
    virtual void beginRemoveEntry(std::size_t row) = 0;
    virtual void endRemoveEntry() = 0;
    // Paths, offsets or sizes of rows first..last changed.
    virtual void entriesChanged(std::size_t first, std::size_t last) = 0;

    // The application moved the selection (not echoed for select()): the
    // selected rows, ascending.
    virtual void selectionChanged(const std::vector<std::size_t>& rows) = 0;
    // Which commands can act may have changed (Application::canRemove() ...).
    virtual void commandsChanged() = 0;
    // The recent projects list changed (Application::recentProjects()).
    virtual void recentProjectsChanged() = 0;
    // The status bar's texts or the rows' marks changed
    // (Application::statusFiles(), statusCheck(), rowDifference()).
    virtual void statusChanged() = 0;
    // A check of the resource waits: call Application::continueCheck() from
    // the event loop, whenever the window is idle, until it returns false.
    virtual void checkPending() = 0;
    // Destination, mapping or script changed.
    virtual void fieldsChanged() = 0;
    // The path field being edited, if any: every command takes it first, as
    // Enter would, so that it acts on what the field shows.
    virtual std::optional<EditedField> editedField() const = 0;
    // The title or whether the project has unsaved changes
    // (Application::unsaved()) changed.
    virtual void titleChanged(const std::string& title) = 0;
    virtual void compileStateChanged(CompileState state) = 0;

    // The About command: show the About window modally.
    virtual void showAbout() = 0;
    // Script Block: show the block a compile would write, modally, with a way
    // to copy it.
    virtual void showScriptBlock(const std::string& text) = 0;
    // Copy Path, Copy Variable: put text on the clipboard.
    virtual void copyText(const std::string& text) = 0;
    // The Exit command: ask the window to close. Its close request then goes
    // to Application::closeRequested(), as every other close does.
    virtual void closeWindow() = 0;
};

}  // namespace ravelbox::app
