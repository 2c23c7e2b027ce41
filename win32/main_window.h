#pragma once
// The main window (fResource): the toolbar, the menu, the file list and the
// destination group. It forwards every command to the application and shows
// what the application tells it; it keeps no state of its own.

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/file_rows.h"
#include "app/main_view.h"
#include "drop_target.h"
#include "preview_pane.h"
#include "window_parts.h"

namespace ravelbox::app {
class Application;
}  // namespace ravelbox::app

namespace ravelbox::win32 {

class AboutWindow;

class MainWindow : public app::MainView {
public:
    MainWindow();
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND handle() const { return window_; }
    HACCEL accelerators() const { return accelerators_; }
    // What OLE hands files dragged over the list to.
    IDropTarget& dropTarget() const { return *dropTarget_; }
    // The WM_COMMAND identifier of a command's menu entry, toolbar button and
    // shortcut, and of File > Recent Projects' entry for the project at index.
    static int commandId(app::Command id);
    static int recentProjectId(std::size_t index);
    // The timer that scrolls the list while a drag is at its top or bottom edge.
    static constexpr UINT_PTR kDragScrollTimer = 1;
    // Does the next slice of a pending check of the resource, for the message
    // loop when no message waits: true while more remains.
    bool continueCheck();
    void attach(app::Application& application, AboutWindow& about);
    // Shows the window where it was last closed (else centred); the project
    // named on the command line, if any, is opened once it is on screen.
    void show(std::wstring startProject);

    // app::MainView
    void beginResetEntries() override {}
    void endResetEntries() override;
    void beginInsertEntries(std::size_t, std::size_t) override {}
    void endInsertEntries() override;
    void beginRemoveEntry(std::size_t) override {}
    void endRemoveEntry() override;
    void entriesChanged(std::size_t first, std::size_t last) override;
    void selectionChanged(const std::vector<std::size_t>& rows) override;
    void commandsChanged() override;
    void recentProjectsChanged() override;
    void statusChanged() override;
    void checkPending() override { checkPending_ = true; }
    void fieldsChanged() override;
    std::optional<app::EditedField> editedField() const override;
    void titleChanged(const std::string& title) override;
    void compileStateChanged(app::CompileState state) override;
    void showAbout() override;
    void showScriptBlock(const std::string& text) override;
    void copyText(const std::string& text) override;
    void closeWindow() override;

    // For dialogProcedure.
    void attachHandle(HWND window) { window_ = window; }
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void initialize();
    void createMenu();
    void createAccelerators();
    void createToolBar();
    void loadPictures();
    void layout();
    void fitColumns(bool texts);
    // A notification of the list's header: TRUE to refuse a change.
    LRESULT headerNotified(const NMHEADERW& change);
    static LRESULT CALLBACK listProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR window);
    void fitToScreen();
    bool restorePlacement();
    void savePlacement();
    void drawMenuPicture(const DRAWITEMSTRUCT& item);
    // notification: what a control's WM_COMMAND says beside its id.
    void command(int id, int notification);
    // A path typed or pasted into eResource or eMap, taken on Enter or when
    // the field is left; before any command, the application asks editedField().
    void takeField(int id);
    // result: what the notification answers (DWLP_MSGRESULT).
    INT_PTR notify(const NMHDR& header, LRESULT& result);
    void showRowCount();
    void showEntry(NMLVDISPINFOW& info);
    void showRowTip(NMLVGETINFOTIPW& tip);
    // The menu of the rows, at a point of the screen (-1, -1: at the focused row).
    void showRowMenu(POINT where);
    void listSelectionChanged();
    void createStatusBar();
    // Dragging rows within the list: the insertion mark follows the mouse,
    // and the release moves the selected rows there.
    void beginDrag();
    int dropBefore(LPARAM mousePosition);
    // A drag (of rows or of files) at point, in the main window's client
    // coordinates: the insertion mark shows where it would land, and at the
    // list's top or bottom edge the rows scroll a row at a time, slowly.
    int dragOver(POINT point);
    // The drag is over: no mark, no scrolling.
    void dragEnded();
    // -1 at (or beyond) the top edge of the rows, 1 at the bottom, else 0.
    int edgeAt(POINT point) const;
    void scrollAtEdge();
    // The insertion mark in front of row before (the row count: after the last); none for -1.
    void showInsertMark(int before);
    // Drawn over the painted list: the list's own insertion mark is not
    // there everywhere (Wine has none).
    void drawInsertMark(HDC dc) const;
    // The row in front of which something dropped at point (in the main
    // window's client coordinates) goes: the upper half of a row is before it;
    // beyond the rows shown, the first or last place shown.
    int rowBefore(POINT point) const;
    void endDrag(LPARAM mousePosition, bool drop);
    void dropFiles(HDROP drop);
    // Files dragged from elsewhere over the list (in screen coordinates).
    void filesOverList(POINT screen);
    // Dropped names added in front of row before (SIZE_MAX: at the end).
    void addDropped(const std::vector<std::wstring>& names, std::size_t before);
    void openStartProject();

    HWND window_ = nullptr;
    HWND toolBar_ = nullptr;
    HWND list_ = nullptr;
    HWND statusBar_ = nullptr;
    HACCEL accelerators_ = nullptr;
    HMENU recentMenu_ = nullptr;          // File > Recent Projects
    HMENU recentOwner_ = nullptr;         // the menu it is in,
    int recentPlace_ = 0;                 // at this place
    std::vector<std::wstring> toolTips_;  // for each command row
    HIMAGELIST pictures_ = nullptr;       // the toolbar's and the menu's
    Icon browseIcon_;
    app::Application* application_ = nullptr;
    AboutWindow* about_ = nullptr;
    std::wstring startProject_;
    std::wstring shownText_;  // the list cell last handed out
    bool painting_ = false;   // the list is drawing its rows
    bool showingSelection_ = false;
    bool checkPending_ = false;
    bool dragging_ = false;
    int insertMark_ = -1;  // the row the mark is in front of; -1: none
    POINT dragPoint_{};    // where the drag over the list last was
    std::unique_ptr<FileDropTarget> dropTarget_;
    UINT columnsDpi_ = 0;                   // the DPI the columns' widths are for
    app::TextWidths variableWidths_;        // the Variable cells' texts in the list's font
    bool fittingColumns_ = false;           // the columns' widths are being set, not dragged
    std::unique_ptr<PreviewPane> preview_;  // under the list
};

}  // namespace ravelbox::win32
