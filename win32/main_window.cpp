#include "main_window.h"

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <sstream>

#include "about_window.h"
#include "application.h"
#include "settings.h"
#include "control_names.h"
#include "platform/files.h"
#include "resource.h"
#include "platform/code_page.h"

namespace ravelbox::win32 {

namespace {

// Posted once the window is on screen: open the project named on the command line.
constexpr UINT kOpenStartProject = WM_APP + 1;

// The toolbar, left to right; a zero id is a separator. The buttons run the
// commands of the menu entries that share their ids.
struct ToolButton {
    int command;
    const wchar_t* name;
    const wchar_t* hint;  // the tooltip
    int icon;
};
constexpr ToolButton kToolBar[] = {
    {ID_miNew, L"tbNew", L"New", IDI_NEW},
    {ID_miOpen, L"tbOpen", L"Open...", IDI_OPEN},
    {ID_miSave, L"tbSave", L"Save", IDI_SAVE},
    {0, nullptr, nullptr, 0},
    {ID_miAdd_File, L"tbAddFile", L"Add File", IDI_ADD_FILE},
    {ID_miRemove_File, L"tbRemoveFile", L"Remove File", IDI_REMOVE_FILE},
    {0, nullptr, nullptr, 0},
    {ID_miMove_Up, L"tbUp", L"Move Up", IDI_MOVE_UP},
    {ID_miMove_Down, L"tbDown", L"Move Down", IDI_MOVE_DOWN},
    {0, nullptr, nullptr, 0},
    {ID_miCompile, L"tbCompile", L"Compile...", IDI_COMPILE},
    {0, nullptr, nullptr, 0},
    {ID_miVantrel_Home, L"tbVantrel_Home", L"Vantrel Home", IDI_HOME},
    {ID_miAbout, L"tbAbout", L"About", IDI_ABOUT},
};

constexpr ControlName kControls[] = {
    {ID_tbaResource, L"tbaResource"}, {ID_gbFiles, L"gbFiles"},   {ID_lvFiles, L"lvFiles"},
    {ID_gbDestination, L"gbDestination"}, {ID_lResource, L"lResource"}, {ID_eResource, L"eResource"},
    {ID_sbResource, L"sbResource"}, {ID_chMap, L"chMap"},         {ID_lMap, L"lMap"},
    {ID_eMap, L"eMap"},             {ID_sbMap, L"sbMap"},
};

// The list's columns: heading, width at 96 DPI, alignment.
struct Column {
    const wchar_t* heading;
    int width;
    int format;
};
constexpr Column kColumns[] = {{L"Filename", 280, LVCFMT_LEFT}, {L"Offset", 70, LVCFMT_RIGHT}, {L"Size", 70, LVCFMT_RIGHT}};

// Where the main window was when it was last closed: "left top right bottom
// maximised".
constexpr const char* kPlacementKey = "mainWindow/placement";

// The main window's smallest client area, at 96 DPI.
constexpr SIZE kMinimumClient{473, 325};

}  // namespace

MainWindow::MainWindow() {
    CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_fResource), nullptr,
                       dialogProcedure<MainWindow>, reinterpret_cast<LPARAM>(this));
    accelerators_ = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCELERATORS));
}

MainWindow::~MainWindow() {
    if (window_) DestroyWindow(window_);
    if (pictures_) ImageList_Destroy(pictures_);
}

void MainWindow::attach(app::Application& application, app::Dialogs& dialogs, app::Settings& settings,
                        AboutWindow& about) {
    application_ = &application;
    dialogs_ = &dialogs;
    settings_ = &settings;
    about_ = &about;
    fieldsChanged();
    titleChanged(application.title());
}

void MainWindow::show(std::wstring startProject) {
    startProject_ = std::move(startProject);
    if (!restorePlacement()) ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    // After the window has appeared, so that warnings and errors sit on top of it.
    PostMessageW(window_, kOpenStartProject, 0, 0);
}

// ---------------------------------------------------------------- building

void MainWindow::initialize() {
    list_ = GetDlgItem(window_, ID_lvFiles);
    createToolBar();
    nameControls(window_, L"fResource", kControls);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = kColumns[i].format;
        column.cx = scaled(window_, kColumns[i].width);
        column.pszText = const_cast<wchar_t*>(kColumns[i].heading);
        ListView_InsertColumn(list_, i, &column);
    }
    loadPictures();
    DragAcceptFiles(window_, TRUE);
    fitToScreen();
    layout();
}

void MainWindow::createToolBar() {
    toolBar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS,
                               0, 0, 0, 0, window_, reinterpret_cast<HMENU>(ID_tbaResource), GetModuleHandleW(nullptr),
                               nullptr);
    SendMessageW(toolBar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    std::vector<TBBUTTON> buttons;
    int picture = 0;
    for (const ToolButton& b : kToolBar) {
        TBBUTTON button{};
        if (b.command) {
            button.iBitmap = picture++;
            button.idCommand = b.command;
            button.fsState = TBSTATE_ENABLED;
            button.fsStyle = BTNS_BUTTON;
        } else {
            button.fsStyle = BTNS_SEP;
        }
        button.iString = -1;
        buttons.push_back(button);
    }
    SendMessageW(toolBar_, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
}

// The title bar's, the toolbar's, the menu's and the browse buttons' pictures,
// at the size the window's DPI asks for.
void MainWindow::loadPictures() {
    showProgramIcon(window_, IDI_RAVELBOX);
    const int size = scaled(window_, 16);
    if (pictures_) ImageList_Destroy(pictures_);
    pictures_ = ImageList_Create(size, size, ILC_COLOR32, 10, 0);
    HMENU menu = GetMenu(window_);
    for (const ToolButton& b : kToolBar) {
        if (!b.command) continue;
        const Icon icon(loadIcon(b.icon, size));
        ImageList_AddIcon(pictures_, icon.get());
        // Every command entry of the menu has a picture, the toolbar's, which
        // the window draws when the menu asks (WM_DRAWITEM): drawn as an icon
        // it keeps its transparency everywhere.
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_BITMAP;
        item.hbmpItem = HBMMENU_CALLBACK;
        SetMenuItemInfoW(menu, static_cast<UINT>(b.command), FALSE, &item);
    }
    SendMessageW(toolBar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pictures_));
    SendMessageW(toolBar_, TB_AUTOSIZE, 0, 0);
    browseIcon_.reset(loadIcon(IDI_BROWSE, size));
    for (int id : {ID_sbResource, ID_sbMap})
        SendDlgItemMessageW(window_, id, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(browseIcon_.get()));
    DrawMenuBar(window_);
}

// Lays the controls out in the client area, in dialog units, so that they
// follow the font and the DPI.
void MainWindow::layout() {
    if (!list_) return;
    SendMessageW(toolBar_, TB_AUTOSIZE, 0, 0);
    RECT client, bar;
    GetClientRect(window_, &client);
    GetWindowRect(toolBar_, &bar);
    const RECT u = dialogUnits(window_, 0, 0, 1000, 1000);  // 1000 dialog units, to scale from
    auto x = [&](int units) { return MulDiv(units, u.right, 1000); };
    auto y = [&](int units) { return MulDiv(units, u.bottom, 1000); };
    auto place = [this](int id, int left, int top, int width, int height) {
        win32::place(window_, id, left, top, width, height);
    };

    const int width = client.right - 2 * x(7);
    const int row = y(14), field = std::max(row, scaled(window_, 16) + y(4));  // room for the browse icon
    const int groupHeight = y(11) + field + y(4) + y(10) + y(4) + field + y(7);
    const int groupTop = client.bottom - y(7) - groupHeight;
    const int filesTop = (bar.bottom - bar.top) + y(3);
    const int filesHeight = std::max(groupTop - y(3) - filesTop, y(40));

    place(ID_gbFiles, x(7), filesTop, width, filesHeight);
    place(ID_lvFiles, x(14), filesTop + y(11), width - x(14), filesHeight - y(18));
    place(ID_gbDestination, x(7), groupTop, width, groupHeight);

    const int labelWidth = x(70), left = x(14), editLeft = left + labelWidth;
    const int editWidth = width - x(14) - labelWidth - field - x(3);
    int top = groupTop + y(11);
    for (auto [label, edit, browse] : {std::array{ID_lResource, ID_eResource, ID_sbResource},
                                       std::array{ID_lMap, ID_eMap, ID_sbMap}}) {
        place(label, left, top + (field - y(8)) / 2, labelWidth - x(2), y(8));
        place(edit, editLeft, top, editWidth, field);
        place(browse, editLeft + editWidth + x(3), top, field, field);
        if (label == ID_lResource) {
            top += field + y(4);
            place(ID_chMap, left, top, width - x(14), y(10));
            top += y(10) + y(4);
        }
    }

    // The Filename column takes the width the list gives it, 280 pixels at least.
    RECT listClient;
    GetClientRect(list_, &listClient);
    const int numbers = ListView_GetColumnWidth(list_, 1) + ListView_GetColumnWidth(list_, 2);
    ListView_SetColumnWidth(list_, 0, std::max<int>(scaled(window_, kColumns[0].width), listClient.right - numbers));
    InvalidateRect(window_, nullptr, TRUE);
}

// ---------------------------------------------------------------- the project shown

void MainWindow::showRowCount() {
    ListView_SetItemCountEx(list_, static_cast<int>(application_->project().entries().size()), LVSICF_NOSCROLL);
    InvalidateRect(list_, nullptr, FALSE);
}

void MainWindow::endResetEntries() { showRowCount(); }
void MainWindow::endInsertEntries() { showRowCount(); }
void MainWindow::endRemoveEntry() { showRowCount(); }

void MainWindow::entriesChanged(std::size_t first, std::size_t last) {
    ListView_RedrawItems(list_, static_cast<int>(first), static_cast<int>(last));
}

void MainWindow::showEntry(NMLVDISPINFOW& info) {
    if (!(info.item.mask & LVIF_TEXT)) return;
    const auto& entries = application_->project().entries();
    const auto row = static_cast<std::size_t>(info.item.iItem);
    if (row >= entries.size()) return;
    const FileEntry& entry = entries[row];
    shownText_ = toWide(info.item.iSubItem == 0 ? entry.path : info.item.iSubItem == 1 ? entry.offsetText : entry.sizeText);
    lstrcpynW(info.item.pszText, shownText_.c_str(), info.item.cchTextMax);
}

void MainWindow::selectionChanged(const std::vector<std::size_t>& rows) {
    showingSelection_ = true;
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (const std::size_t row : rows)
        ListView_SetItemState(list_, static_cast<int>(row), LVIS_SELECTED, LVIS_SELECTED);
    if (!rows.empty()) {
        const int first = static_cast<int>(rows.front());
        ListView_SetItemState(list_, first, LVIS_FOCUSED, LVIS_FOCUSED);
        ListView_EnsureVisible(list_, first, FALSE);
    }
    showingSelection_ = false;
}

void MainWindow::listSelectionChanged() {
    if (showingSelection_) return;
    std::vector<std::size_t> rows;
    for (int row = -1; (row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) >= 0;)
        rows.push_back(static_cast<std::size_t>(row));
    application_->select(std::move(rows));
}

void MainWindow::commandsChanged() {
    const HWND toolbar = GetDlgItem(window_, ID_tbaResource);
    const HMENU menu = GetMenu(window_);
    for (const auto& [command, enabled] : {std::pair{ID_miRemove_File, application_->canRemove()},
                                           std::pair{ID_miMove_Up, application_->canMoveUp()},
                                           std::pair{ID_miMove_Down, application_->canMoveDown()}}) {
        SendMessageW(toolbar, TB_ENABLEBUTTON, command, MAKELPARAM(enabled ? TRUE : FALSE, 0));
        EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
}

void MainWindow::fieldsChanged() {
    const Project& project = application_->project();
    setText(window_, ID_eResource, toWide(project.destination()));
    setText(window_, ID_eMap, toWide(project.script()));
    CheckDlgButton(window_, ID_chMap, project.mapping() ? BST_CHECKED : BST_UNCHECKED);
}

void MainWindow::titleChanged(const std::string& title) { SetWindowTextW(window_, toWide(title).c_str()); }

void MainWindow::compileStateChanged(app::CompileState state) { EnableWindow(window_, state == app::CompileState::Idle); }

void MainWindow::showAbout() { about_->showModal(window_); }

void MainWindow::closeWindow() { PostMessageW(window_, WM_CLOSE, 0, 0); }

// ---------------------------------------------------------------- events

void MainWindow::drawMenuPicture(const DRAWITEMSTRUCT& item) {
    for (int i = 0, picture = 0; i < static_cast<int>(std::size(kToolBar)); ++i) {
        if (!kToolBar[i].command) continue;
        if (static_cast<UINT>(kToolBar[i].command) == item.itemID) {
            int size = 0;
            ImageList_GetIconSize(pictures_, &size, &size);
            const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - size) / 2;
            ImageList_Draw(pictures_, picture, item.hDC, item.rcItem.left, top, ILD_TRANSPARENT);
            return;
        }
        ++picture;
    }
}

// The main window's first size fits the screen it opens on, centred.
void MainWindow::fitToScreen() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    RECT r;
    GetWindowRect(window_, &r);
    const int width = std::min<int>(r.right - r.left, work.right - work.left);
    const int height = std::min<int>(r.bottom - r.top, work.bottom - work.top);
    SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool MainWindow::restorePlacement() {
    std::istringstream saved(settings_->value(kPlacementKey));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    RECT& r = placement.rcNormalPosition;
    int maximised = 0;
    // Only a place that is still on one of the screens.
    if (!(saved >> r.left >> r.top >> r.right >> r.bottom >> maximised) || r.right <= r.left || r.bottom <= r.top ||
        !MonitorFromRect(&r, MONITOR_DEFAULTTONULL))
        return false;
    placement.showCmd = maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    return SetWindowPlacement(window_, &placement);
}

void MainWindow::savePlacement() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window_, &placement)) return;
    const RECT& r = placement.rcNormalPosition;
    std::ostringstream text;
    text << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << ' ' << (IsZoomed(window_) ? 1 : 0);
    settings_->setValue(kPlacementKey, text.str());
}

void MainWindow::command(int id) {
    app::Application& a = *application_;
    switch (id) {
    case ID_miNew: a.newProject(); break;
    case ID_miOpen: a.open(); break;
    case ID_miSave: a.save(); break;
    case ID_miSave_As: a.saveAs(); break;
    case ID_miCompile: a.compile(); break;
    case ID_miExit: a.exit(); break;
    case ID_miAdd_File: a.addFiles(); break;
    case ID_miRemove_File: a.removeFile(); break;
    case ID_miMove_Up: a.moveUp(); break;
    case ID_miMove_Down: a.moveDown(); break;
    case ID_miVantrel_Home: a.openHomePage(); break;
    case ID_miAbout: a.about(); break;
    case ID_sbResource: a.browseDestination(); break;
    case ID_sbMap: a.browseScript(); break;
    case ID_chMap: a.setMapping(IsDlgButtonChecked(window_, ID_chMap) == BST_CHECKED); break;
    default: break;  // Enter and Escape (IDOK, IDCANCEL) do nothing here
    }
}

INT_PTR MainWindow::notify(const NMHDR& header) {
    if (header.code == TTN_GETDISPINFOW) {
        auto& tip = reinterpret_cast<NMTTDISPINFOW&>(const_cast<NMHDR&>(header));
        for (const ToolButton& b : kToolBar)
            if (b.command && static_cast<UINT_PTR>(b.command) == header.idFrom) tip.lpszText = const_cast<wchar_t*>(b.hint);
        return TRUE;
    }
    if (header.idFrom != ID_lvFiles) return FALSE;
    switch (header.code) {
    case LVN_GETDISPINFOW:
        showEntry(reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header)));
        return TRUE;
    case LVN_ITEMCHANGED: {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if ((change.uChanged & LVIF_STATE) && ((change.uNewState ^ change.uOldState) & LVIS_SELECTED))
            listSelectionChanged();
        return TRUE;
    }
    case LVN_KEYDOWN:
        if (reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_DELETE) application_->removeFile();
        return TRUE;
    default:
        return FALSE;
    }
}

void MainWindow::dropFiles(HDROP drop) {
    std::vector<std::string> paths;
    try {
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::wstring path(DragQueryFileW(drop, i, nullptr, 0), L'\0');
            DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
            // Files only, as Add File chooses them.
            const DWORD attributes = GetFileAttributesW(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                paths.push_back(pathToAdd(path));
        }
    } catch (const FileError& e) {
        DragFinish(drop);
        dialogs_->error(app::errorBoxText(e.what()), e.reason());
        return;
    }
    DragFinish(drop);
    if (!paths.empty()) application_->addDroppedFiles(paths);
}

// A name the code page cannot hold names no file the program could open; the
// load fails on it with the usual error box.
void MainWindow::openStartProject() { application_->openStartProject(toAnsi(startProject_)); }

INT_PTR MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        initialize();
        return TRUE;
    case WM_SIZE:
        layout();
        return TRUE;
    case WM_GETMINMAXINFO:
        if (window_) reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = minimumTrackSize(window_, kMinimumClient);
        return TRUE;
    case WM_DPICHANGED:
        loadPictures();
        return FALSE;  // the dialog manager scales the fonts and the window
    case WM_COMMAND:
        if (application_) command(LOWORD(wParam));
        return TRUE;
    case WM_NOTIFY: {
        if (!application_) return FALSE;
        const INT_PTR handled = notify(*reinterpret_cast<const NMHDR*>(lParam));
        SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
        return handled;
    }
    case WM_MEASUREITEM: {
        auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item.CtlType != ODT_MENU) return FALSE;
        int size = 0;
        ImageList_GetIconSize(pictures_, &size, &size);
        item.itemWidth = static_cast<UINT>(size);
        item.itemHeight = static_cast<UINT>(size);
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlType != ODT_MENU) return FALSE;
        drawMenuPicture(item);
        return TRUE;
    }
    case WM_DROPFILES:
        dropFiles(reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case kOpenStartProject:
        openStartProject();
        return TRUE;
    case WM_CLOSE:
        if (application_ && application_->closeRequested()) {
            savePlacement();
            DestroyWindow(window_);
        }
        return TRUE;
    case WM_DESTROY:
        window_ = nullptr;
        PostQuitMessage(0);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace ravelbox::win32
