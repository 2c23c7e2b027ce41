#include "main_window.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cwchar>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "about_window.h"
#include "accessibility.h"
#include "app/application.h"
#include "app/file_rows.h"
#include "control_names.h"
#include "packing/compiler.h"
#include "platform/files.h"
#include "resource.h"
#include "platform/code_page.h"
#include "script_block_window.h"

namespace ravelbox::win32 {

namespace {

// Posted once the window is on screen: open the project named on the command line.
constexpr UINT kOpenStartProject = WM_APP + 1;

constexpr ControlName kControls[] = {
    {ID_tbaResource, L"tbaResource"},
    {ID_gbFiles, L"gbFiles"},
    {ID_lvFiles, L"lvFiles"},
    {ID_gbDestination, L"gbDestination"},
    {ID_lResource, L"lResource"},
    {ID_eResource, L"eResource"},
    {ID_sbResource, L"sbResource"},
    {ID_chMap, L"chMap"},
    {ID_lMap, L"lMap"},
    {ID_eMap, L"eMap"},
    {ID_sbMap, L"sbMap"},
    {ID_sbStatus, L"sbStatus"},
};

// What a list view leaves free around a label's text, at 96 DPI.
constexpr int kLabelMargin = 12;

// Text as DrawTextW shows it in the list's font within width pixels, a path
// losing its middle folders first.
std::wstring cutInMiddle(HWND list, std::wstring text, int width) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    RECT box{0, 0, std::max(width, 1), 1};
    text.append(4, L'\0');  // the room DT_MODIFYSTRING may need
    DrawTextW(dc, text.data(), -1, &box, DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS | DT_MODIFYSTRING);
    SelectObject(dc, old);
    DeleteDC(dc);
    text.resize(wcslen(text.c_str()));
    return text;
}

// The list's columns in app::kColumns' order.
enum ColumnIndex { kFilename, kOffset, kSize, kVariable, kColumnCount };

app::Column columnOf(int column) { return app::kColumns[static_cast<std::size_t>(column)].id; }

// The window's pixels per 96-DPI pixel.
double scaleOf(HWND window) { return GetDpiForWindow(window) / 96.0; }
// The pictures in front of a row's name.
enum RowMark { kWarningMark, kNoMark };

// The largest number a resource has, in the list's font at any scale, with
// the cell's margins: Offset and Size are never narrower.
int numberWidth(HWND list, HWND window) {
    return ListView_GetStringWidth(list, toWide(app::widestNumber()).c_str()) + scaled(window, kLabelMargin);
}

// The least width a divider may be dragged to: Filename's is the room the
// others leave, so that no empty band shows beside the columns.
int leastWidth(HWND list, HWND window, int column) {
    if (column != kFilename) return app::leastWidth(columnOf(column), scaleOf(window), numberWidth(list, window));
    RECT client;
    GetClientRect(list, &client);
    int others = 0;
    for (int i = kOffset; i < kColumnCount; ++i) others += ListView_GetColumnWidth(list, i);
    return app::filenameWidth(scaleOf(window), client.right, others);
}

// Whether a control is shown, while its window may still be hidden.
bool isShown(HWND control) { return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

// The main window's smallest client area, at 96 DPI.
constexpr SIZE kMinimumClient{473, 325};

// How often a drag at the list's edge scrolls it by a row.
constexpr UINT kDragScrollInterval = 250;

constexpr int kFirstCommand = 1001;
// Below the controls' identifiers (1100 on), with room for more commands.
constexpr int kFirstRecentProject = 1080;

// Where the command's picture is in pictures_: the rows' pictures, in table order.
int pictureOf(app::Command id) {
    int picture = 0;
    for (const app::CommandRow& row : app::commandRows()) {
        if (row.id == id) return *row.icon ? picture : -1;
        if (*row.icon) ++picture;
    }
    return -1;
}

// An accelerator for a shortcut written as the command rows write it
// ("Ctrl+Shift+S", "F9", "Ins", "Ctrl+Up", "Ctrl+1").
ACCEL accelerator(std::string_view shortcut, int command) {
    ACCEL key{FVIRTKEY, 0, static_cast<WORD>(command)};
    for (auto [prefix, flag] : {std::pair{"Ctrl+", FCONTROL}, std::pair{"Shift+", FSHIFT}, std::pair{"Alt+", FALT}}) {
        if (shortcut.starts_with(prefix)) {
            key.fVirt |= flag;
            shortcut.remove_prefix(std::string_view(prefix).size());
        }
    }
    constexpr std::pair<std::string_view, WORD> kNamed[] = {{"Ins", VK_INSERT}, {"Del", VK_DELETE}, {"Up", VK_UP},
                                                            {"Down", VK_DOWN},  {"Home", VK_HOME},  {"End", VK_END}};
    if (shortcut.size() == 1 && std::isalnum(static_cast<unsigned char>(shortcut[0]))) {
        key.key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(shortcut[0])));
    } else if (shortcut.size() > 1 && shortcut[0] == 'F') {
        key.key = static_cast<WORD>(VK_F1 + std::stoi(std::string(shortcut.substr(1))) - 1);
    } else {
        for (auto [name, code] : kNamed)
            if (shortcut == name) key.key = code;
    }
    if (!key.key) throw std::logic_error("no key for the shortcut " + std::string(shortcut));
    return key;
}

// Whether the key just pressed, with the modifier keys held now, is shortcut's.
bool pressed(const ACCEL& shortcut, WORD key) {
    const auto held = [](int modifier) { return (GetKeyState(modifier) & 0x8000) != 0; };
    return key == shortcut.key && held(VK_CONTROL) == ((shortcut.fVirt & FCONTROL) != 0) &&
           held(VK_SHIFT) == ((shortcut.fVirt & FSHIFT) != 0) && held(VK_MENU) == ((shortcut.fVirt & FALT) != 0);
}

// A menu entry's text: its letter, then its shortcut after a tab.
std::wstring menuText(const char* text, const std::string& shortcut) {
    return toWide(text) + (shortcut.empty() ? std::wstring() : L"\t" + toWide(shortcut));
}

}  // namespace

MainWindow::MainWindow() {
    CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_fResource), nullptr, dialogProcedure<MainWindow>,
                       reinterpret_cast<LPARAM>(this));
    createAccelerators();
}

MainWindow::~MainWindow() {
    if (window_) DestroyWindow(window_);
    if (pictures_) ImageList_Destroy(pictures_);
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
}

int MainWindow::commandId(app::Command id) { return kFirstCommand + static_cast<int>(id); }

int MainWindow::recentProjectId(std::size_t index) { return kFirstRecentProject + static_cast<int>(index); }

void MainWindow::attach(app::Application& application, AboutWindow& about) {
    application_ = &application;
    about_ = &about;
    fieldsChanged();
    titleChanged(application.title());
    commandsChanged();
    recentProjectsChanged();
    statusChanged();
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
    preview_ = std::make_unique<PreviewPane>(window_, ID_pnPreview);
    createMenu();
    createToolBar();
    createStatusBar();
    nameControls(window_, L"fResource", kControls);
    makeMainWindowReadable(window_, [this](std::size_t row) {
        return application_ ? toWide(application_->rowDifference(row)) : std::wstring();
    });
    // INFOTIP: a marked row's tooltip says what differs.
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
    for (int i = 0; i < kColumnCount; ++i) {
        const app::ColumnSpec& spec = app::kColumns[static_cast<std::size_t>(i)];
        std::wstring heading = toWide(spec.heading);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = spec.alignRight ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.cx = app::fittedWidth(spec.id, scaleOf(window_), numberWidth(list_, window_), 0);
        column.pszText = heading.data();
        ListView_InsertColumn(list_, i, &column);
    }
    SetWindowSubclass(list_, listProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    loadPictures();
    // Files dragged over the list show where they will land; dropped
    // elsewhere on the window, they go at the end. Without OLE (a test's
    // thread) the list takes drops as the window does.
    dropTarget_ = std::make_unique<FileDropTarget>(
        FileDropTarget::Handlers{[this](POINT screen) { filesOverList(screen); }, [this] { dragEnded(); },
                                 [this](const std::vector<std::wstring>& names, POINT screen) {
                                     ScreenToClient(window_, &screen);
                                     addDropped(names, static_cast<std::size_t>(rowBefore(screen)));
                                 }});
    RegisterDragDrop(list_, dropTarget_.get());
    DragAcceptFiles(window_, TRUE);
    fitToScreen();
    layout();
    fitColumns(false);
}

void MainWindow::createToolBar() {
    toolBar_ =
        CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, 0, 0, 0,
                        0, window_, reinterpret_cast<HMENU>(ID_tbaResource), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(toolBar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    std::vector<TBBUTTON> buttons;
    for (const app::CommandRow* row : app::toolBarLayout()) {
        TBBUTTON button{};
        if (row) {
            button.iBitmap = pictureOf(row->id);
            button.idCommand = commandId(row->id);
            button.fsState = TBSTATE_ENABLED;
            button.fsStyle = BTNS_BUTTON;
        } else {
            button.fsStyle = BTNS_SEP;
        }
        button.iString = -1;
        buttons.push_back(button);
    }
    for (const app::CommandRow& row : app::commandRows()) toolTips_.push_back(toWide(app::toolTipText(row)));
    SendMessageW(toolBar_, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
}

// The menu bar from the command rows. The window keeps the client area its
// template gives it: the menu bar is added above.
void MainWindow::createMenu() {
    HMENU bar = CreateMenu();
    for (const app::MenuTitle& title : app::kMenus) {
        HMENU menu = CreatePopupMenu();
        for (const app::CommandRow* row : app::menuLayout(title.menu)) {
            if (!row) {
                AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(commandId(row->id)),
                        menuText(row->text, app::shownShortcut(*row)).c_str());
            if (row->id == app::kRecentProjectsAfter) {
                recentMenu_ = CreatePopupMenu();
                recentOwner_ = menu;
                recentPlace_ = GetMenuItemCount(menu);
                AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(recentMenu_),
                            toWide(app::kRecentProjectsText).c_str());
            }
        }
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), toWide(title.text).c_str());
    }
    RECT client, window;
    GetClientRect(window_, &client);
    SetMenu(window_, bar);
    RECT shrunk;
    GetClientRect(window_, &shrunk);
    GetWindowRect(window_, &window);
    SetWindowPos(window_, nullptr, 0, 0, window.right - window.left,
                 window.bottom - window.top + (client.bottom - shrunk.bottom),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The shortcuts of the command rows and of File > Recent Projects.
void MainWindow::createAccelerators() {
    std::vector<ACCEL> keys;
    for (const app::CommandRow& row : app::commandRows())
        for (const char* shortcut : {row.shortcut, row.secondShortcut})
            if (*shortcut) keys.push_back(accelerator(shortcut, commandId(row.id)));
    for (std::size_t i = 0; i < app::kRecentProjects; ++i)
        keys.push_back(accelerator(app::recentProjectShortcut(i), recentProjectId(i)));
    accelerators_ = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

void MainWindow::createStatusBar() {
    // TOOLTIPS: a part too narrow for its text shows the whole of it on hover.
    statusBar_ =
        CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | SBARS_TOOLTIPS, 0, 0, 0,
                        0, window_, reinterpret_cast<HMENU>(ID_sbStatus), GetModuleHandleW(nullptr), nullptr);
}

// The title bar's, the toolbar's, the menu's, the browse buttons' pictures and
// the list's mark, at the size the window's DPI asks for.
void MainWindow::loadPictures() {
    showProgramIcon(window_, IDI_RAVELBOX);
    const int size = scaled(window_, 16);
    if (pictures_) ImageList_Destroy(pictures_);
    pictures_ = ImageList_Create(size, size, ILC_COLOR32, 10, 0);
    HMENU menu = GetMenu(window_);
    for (const app::CommandRow& row : app::commandRows()) {
        if (!*row.icon) continue;
        const Icon icon(loadIcon(row.icon, size));
        ImageList_AddIcon(pictures_, icon.get());
        // Every command entry of the menu has a picture, which the window
        // draws when the menu asks (WM_DRAWITEM): drawn as an icon it keeps
        // its transparency everywhere.
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_BITMAP;
        item.hbmpItem = HBMMENU_CALLBACK;
        SetMenuItemInfoW(menu, static_cast<UINT>(commandId(row.id)), FALSE, &item);
    }
    // A row whose file is missing or changed shows the system's warning sign;
    // the others an empty picture, so that every row's text starts at one place.
    HIMAGELIST marks = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 2, 0);
    // The system keeps its shared icon; the image list takes a copy.
    ImageList_AddIcon(marks, static_cast<HICON>(LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, size, size, LR_SHARED)));
    // A mask all set and no colour: nothing drawn.
    const std::vector<BYTE> mask(static_cast<std::size_t>(size * ((size + 15) / 16 * 2)), 0xFF);
    const std::vector<BYTE> colour(mask.size(), 0);
    const Icon blank(CreateIcon(nullptr, size, size, 1, 1, mask.data(), colour.data()));
    ImageList_AddIcon(marks, blank.get());
    if (HIMAGELIST old = ListView_SetImageList(list_, marks, LVSIL_SMALL)) ImageList_Destroy(old);
    SendMessageW(toolBar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pictures_));
    SendMessageW(toolBar_, TB_AUTOSIZE, 0, 0);
    browseIcon_.reset(loadIcon("browse", size));
    for (int id : {ID_sbResource, ID_sbMap})
        SendDlgItemMessageW(window_, id, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(browseIcon_.get()));
    DrawMenuBar(window_);
}

// Lays the controls out in the client area, in dialog units, so that they
// follow the font and the DPI.
void MainWindow::layout() {
    if (!list_) return;
    SendMessageW(toolBar_, TB_AUTOSIZE, 0, 0);
    SendMessageW(statusBar_, WM_SIZE, 0, 0);
    RECT client, bar, status;
    GetClientRect(window_, &client);
    GetWindowRect(toolBar_, &bar);
    GetWindowRect(statusBar_, &status);
    client.bottom -= status.bottom - status.top;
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
    // The preview, when shown, takes two fifths under the list.
    const int previewHeight = isShown(preview_->handle()) ? std::max((groupTop - filesTop) * 2 / 5, y(50)) : 0;
    const int filesHeight = std::max(groupTop - y(3) - filesTop - (previewHeight ? previewHeight + y(3) : 0), y(40));
    if (previewHeight) place(ID_pnPreview, x(7), filesTop + filesHeight + y(3), width, previewHeight);

    place(ID_gbFiles, x(7), filesTop, width, filesHeight);
    place(ID_lvFiles, x(14), filesTop + y(11), width - x(14), filesHeight - y(18));
    place(ID_gbDestination, x(7), groupTop, width, groupHeight);

    // The labels are as wide as their text in their font, the fields beside them.
    int labelWidth = x(70);
    for (int id : {ID_lResource, ID_lMap})
        labelWidth = std::max<int>(labelWidth, textSize(GetDlgItem(window_, id)).cx + x(4));
    const int left = x(14), editLeft = left + labelWidth;
    const int editWidth = width - x(14) - labelWidth - field - x(3);
    int top = groupTop + y(11);
    for (auto [label, edit, browse] :
         {std::array{ID_lResource, ID_eResource, ID_sbResource}, std::array{ID_lMap, ID_eMap, ID_sbMap}}) {
        const int labelHeight = std::max<int>(y(8), textSize(GetDlgItem(window_, label)).cy);
        place(label, left, top + (field - labelHeight) / 2, labelWidth - x(2), labelHeight);
        place(edit, editLeft, top, editWidth, field);
        place(browse, editLeft + editWidth + x(3), top, field, field);
        if (label == ID_lResource) {
            top += field + y(4);
            place(ID_chMap, left, top, width - x(14), y(10));
            top += y(10) + y(4);
        }
    }

    InvalidateRect(window_, nullptr, TRUE);
}

// Offset and Size keep their widths (scaled with the DPI, and never narrower
// than the largest number); Variable fits its texts once the rows change
// (texts); Filename takes what the list shows beside them, so that neither
// number slides behind the vertical scroll bar. A list too narrow for them
// all scrolls sideways.
void MainWindow::fitColumns(bool texts) {
    fittingColumns_ = true;
    const UINT dpi = GetDpiForWindow(window_);
    for (int i : {kOffset, kSize, kVariable}) {
        const int shown = ListView_GetColumnWidth(list_, i);
        const int width =
            std::max(columnsDpi_ ? MulDiv(shown, static_cast<int>(dpi), static_cast<int>(columnsDpi_)) : shown,
                     leastWidth(list_, window_, i));
        if (width != shown) ListView_SetColumnWidth(list_, i, width);
    }
    if (dpi != columnsDpi_) variableWidths_.forget();  // the list's font is scaled with it
    columnsDpi_ = dpi;
    if (texts && application_) {
        const app::Column variable = columnOf(kVariable);
        const int widest = std::max(
            ListView_GetStringWidth(list_, toWide(app::kColumns[static_cast<std::size_t>(kVariable)].heading).c_str()),
            variableWidths_.widest(application_->project().entries(), variable, [&](const std::string& text) {
                return ListView_GetStringWidth(list_, toWide(text).c_str());
            }));
        ListView_SetColumnWidth(list_, kVariable,
                                app::fittedWidth(variable, scaleOf(window_), numberWidth(list_, window_),
                                                 widest + scaled(window_, kLabelMargin)));
    }
    const int filename = leastWidth(list_, window_, kFilename);
    if (filename != ListView_GetColumnWidth(list_, kFilename)) ListView_SetColumnWidth(list_, kFilename, filename);
    fittingColumns_ = false;
}

// A divider dragged: never below the column's least width, and drawn anew
// whole once it moved (the cells cut in the middle depend on the width).
LRESULT MainWindow::headerNotified(const NMHEADERW& change) {
    switch (change.hdr.code) {
        case HDN_ITEMCHANGINGW:
        case HDN_TRACKW:
            if (!fittingColumns_ && change.pitem && (change.pitem->mask & HDI_WIDTH) &&
                change.pitem->cxy < leastWidth(list_, window_, change.iItem)) {
                ListView_SetColumnWidth(list_, change.iItem, leastWidth(list_, window_, change.iItem));
                return TRUE;
            }
            return FALSE;
        case HDN_ITEMCHANGEDW:
        case HDN_ENDTRACKW:
            if (!fittingColumns_) {
                if (change.iItem != kFilename) fitColumns(false);
                InvalidateRect(list_, nullptr, TRUE);
            }
            return FALSE;
        default:
            return FALSE;
    }
}

// The list's client area changes with its size and whenever its vertical
// scroll bar comes or goes: the columns fit it again.
LRESULT CALLBACK MainWindow::listProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR window) {
    auto& self = *reinterpret_cast<MainWindow*>(window);
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->hwndFrom == ListView_GetHeader(list) &&
        self.headerNotified(*reinterpret_cast<const NMHEADERW*>(lParam)))
        return TRUE;
    if (message == WM_KEYDOWN && self.application_)
        for (const app::CommandRow& row : app::commandRows())
            if (*row.listShortcut && pressed(accelerator(row.listShortcut, 0), static_cast<WORD>(wParam))) {
                self.application_->trigger(row.id);
                return 0;
            }
    LRESULT result = DefSubclassProc(list, message, wParam, lParam);
    // Enter on a row is the row's, not the dialog's default button.
    if (message == WM_GETDLGCODE && lParam && reinterpret_cast<const MSG*>(lParam)->message == WM_KEYDOWN &&
        reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN)
        result |= DLGC_WANTMESSAGE;
    if (message == WM_SIZE) self.fitColumns(false);
    if (message == WM_NCDESTROY) RemoveWindowSubclass(list, listProcedure, 0);
    return result;
}

// ---------------------------------------------------------------- the project shown

void MainWindow::showRowCount() {
    ListView_SetItemCountEx(list_, static_cast<int>(application_->project().entries().size()), LVSICF_NOSCROLL);
    InvalidateRect(list_, nullptr, FALSE);
}

// A new list of rows (a project loaded, or a new one) takes the keyboard, and
// shows where it is.
void MainWindow::endResetEntries() {
    showRowCount();
    fitColumns(true);
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list_), TRUE);
    SendMessageW(list_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}
void MainWindow::endInsertEntries() {
    showRowCount();
    fitColumns(true);
}
void MainWindow::endRemoveEntry() {
    showRowCount();
    fitColumns(true);
}

void MainWindow::entriesChanged(std::size_t first, std::size_t last) {
    // Only the rows in view, the one partly shown below them included: the
    // others ask for their texts when scrolled to, and the list redraws rows
    // one by one, each a call into the system even out of view.
    const auto top = static_cast<std::size_t>(ListView_GetTopIndex(list_));
    first = std::max(first, top);
    last = std::min(last, top + static_cast<std::size_t>(ListView_GetCountPerPage(list_)));
    if (first <= last) ListView_RedrawItems(list_, static_cast<int>(first), static_cast<int>(last));
}

void MainWindow::showEntry(NMLVDISPINFOW& info) {
    const auto& entries = application_->project().entries();
    const auto row = static_cast<std::size_t>(info.item.iItem);
    if (row >= entries.size()) return;
    if (info.item.mask & LVIF_IMAGE)
        info.item.iImage = info.item.iSubItem != 0                    ? I_IMAGENONE
                           : application_->rowDifference(row).empty() ? kNoMark
                                                                      : kWarningMark;
    if (!(info.item.mask & LVIF_TEXT)) return;
    const auto column = static_cast<std::size_t>(std::clamp(info.item.iSubItem, 0, kColumnCount - 1));
    shownText_ = toWide(app::cellText(entries[row], app::kColumns[column].id));
    // The list cuts long texts at their end itself; a path drawn is cut in
    // its middle first, so its file's name shows. Anyone else asking (a
    // screen reader) gets the whole text.
    if (painting_ && app::kColumns[column].cut == app::Cut::Middle) {
        RECT cell{};
        ListView_GetSubItemRect(list_, info.item.iItem, info.item.iSubItem, LVIR_LABEL, &cell);
        shownText_ = cutInMiddle(list_, std::move(shownText_), cell.right - cell.left - scaled(window_, kLabelMargin));
    }
    lstrcpynW(info.item.pszText, shownText_.c_str(), info.item.cchTextMax);
}

// A row's tip: its size as people read it ("600 MiB") and what the last check
// found about it.
void MainWindow::showRowTip(NMLVGETINFOTIPW& tip) {
    const auto row = static_cast<std::size_t>(tip.iItem);
    const auto& entries = application_->project().entries();
    if (row >= entries.size()) return;
    const std::string text = app::rowTip(entries[row], application_->rowDifference(row));
    // The tip comes with the cell's text when it is cut short; this replaces it.
    lstrcpynW(tip.pszText, withCrLf(toWide(text)).c_str(), tip.cchTextMax);
}

void MainWindow::showRowMenu(POINT where) {
    if (ListView_GetSelectedCount(list_) == 0) return;
    if (where.x == -1 && where.y == -1) {  // the menu key or Shift+F10
        RECT row{};
        ListView_GetItemRect(list_, std::max(0, ListView_GetNextItem(list_, -1, LVNI_FOCUSED)), &row, LVIR_LABEL);
        where = {row.left, row.bottom};
        ClientToScreen(list_, &where);
    }
    HMENU menu = CreatePopupMenu();
    for (const app::CommandRow* row : app::rowMenuLayout()) {
        if (!row) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        AppendMenuW(menu, MF_STRING | (application_->canRun(row->id) ? MF_ENABLED : MF_GRAYED),
                    static_cast<UINT_PTR>(commandId(row->id)), menuText(row->text, app::shownShortcut(*row)).c_str());
    }
    // The chosen entry comes as WM_COMMAND, as the menu bar's do.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, where.x, where.y, 0, window_, nullptr);
    DestroyMenu(menu);
}

void MainWindow::selectionChanged(const std::vector<std::size_t>& rows) {
    showingSelection_ = true;
    // Every row at once is one message, not one a row.
    const bool all = !rows.empty() && rows.size() == static_cast<std::size_t>(ListView_GetItemCount(list_));
    ListView_SetItemState(list_, -1, all ? LVIS_SELECTED : 0, LVIS_SELECTED);
    if (!all)
        for (const std::size_t row : rows)
            ListView_SetItemState(list_, static_cast<int>(row), LVIS_SELECTED, LVIS_SELECTED);
    // The keyboard's place is the first selected row, or the first row when
    // none is selected, so that the list always shows where it is.
    const int focused = rows.empty() ? 0 : static_cast<int>(rows.front());
    if (focused < ListView_GetItemCount(list_)) {
        ListView_SetItemState(list_, focused, LVIS_FOCUSED, LVIS_FOCUSED);
        ListView_SetSelectionMark(list_, focused);
        // As many of the rows as fit are shown, the first of them always.
        if (!rows.empty()) ListView_EnsureVisible(list_, static_cast<int>(rows.back()), FALSE);
        ListView_EnsureVisible(list_, focused, FALSE);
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
    HMENU menu = GetMenu(window_);
    for (const app::CommandRow& row : app::commandRows()) {
        const bool on = application_->canRun(row.id);
        const int id = commandId(row.id);
        EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
        if (*row.buttonName) SendMessageW(toolBar_, TB_ENABLEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(on, 0));
        if (row.checked)
            CheckMenuItem(menu, static_cast<UINT>(id),
                          MF_BYCOMMAND | (std::invoke(row.checked, *application_) ? MF_CHECKED : MF_UNCHECKED));
    }
    if (application_->previewShown() != isShown(preview_->handle())) {
        ShowWindow(preview_->handle(), application_->previewShown() ? SW_SHOWNA : SW_HIDE);
        layout();
    }
    preview_->showFile(application_->previewPath());
}

void MainWindow::recentProjectsChanged() {
    // The entries are made again each time: "&1 game.rsc", newest first;
    // Ctrl+1 .. Ctrl+8 run them through the accelerators.
    while (GetMenuItemCount(recentMenu_) > 0) DeleteMenu(recentMenu_, 0, MF_BYPOSITION);
    const auto& projects = application_->recentProjects();
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const std::wstring text = menuText(app::recentProjectText(i, projects).c_str(), app::recentProjectShortcut(i));
        AppendMenuW(recentMenu_, MF_STRING, static_cast<UINT_PTR>(recentProjectId(i)), text.c_str());
    }
    EnableMenuItem(recentOwner_, static_cast<UINT>(recentPlace_),
                   MF_BYPOSITION | (projects.empty() ? MF_GRAYED : MF_ENABLED));
    DrawMenuBar(window_);
}

void MainWindow::statusChanged() {
    const std::wstring files = toWide(application_->statusFiles());
    // The first part is as wide as its text; the check's result takes the rest.
    SIZE extent{};
    GetTextExtentPoint32W(ControlDc(statusBar_).get(), files.c_str(), static_cast<int>(files.size()), &extent);
    int parts[] = {extent.cx + scaled(window_, 16), -1};
    SendMessageW(statusBar_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    const std::wstring check = toWide(application_->statusCheck());
    SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(files.c_str()));
    SendMessageW(statusBar_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(check.c_str()));
    SendMessageW(statusBar_, SB_SETTIPTEXTW, 0, reinterpret_cast<LPARAM>(files.c_str()));
    SendMessageW(statusBar_, SB_SETTIPTEXTW, 1, reinterpret_cast<LPARAM>(check.c_str()));
    // The rows' marks.
    InvalidateRect(list_, nullptr, FALSE);
}

bool MainWindow::continueCheck() {
    if (checkPending_ && application_) checkPending_ = application_->continueCheck();
    return checkPending_;
}

void MainWindow::fieldsChanged() {
    const Project& project = application_->project();
    for (auto [id, path] : {std::pair{ID_eResource, &project.destination()}, std::pair{ID_eMap, &project.script()}}) {
        setText(window_, id, toWide(*path));
        SendDlgItemMessageW(window_, id, EM_SETMODIFY, FALSE, 0);  // shown, not typed
    }
    CheckDlgButton(window_, ID_chMap, project.mapping() ? BST_CHECKED : BST_UNCHECKED);
}

std::optional<app::EditedField> MainWindow::editedField() const {
    if (!window_) return std::nullopt;
    for (const int id : {ID_eResource, ID_eMap})
        if (SendDlgItemMessageW(window_, id, EM_GETMODIFY, 0, 0))
            return app::EditedField{id == ID_eResource ? app::PathField::Resource : app::PathField::Script,
                                    [text = windowText(GetDlgItem(window_, id))] { return pathToAdd(text); }};
    return std::nullopt;
}

// An unsaved project is marked as Windows programs mark it, without changing the title itself.
void MainWindow::titleChanged(const std::string& title) {
    SetWindowTextW(window_, (toWide(title) + (application_->unsaved() ? L"*" : L"")).c_str());
}

void MainWindow::compileStateChanged(app::CompileState state) {
    EnableWindow(window_, state == app::CompileState::Idle);
}

void MainWindow::showAbout() { about_->showModal(window_); }

void MainWindow::showScriptBlock(const std::string& text) { ScriptBlockWindow().showModal(window_, text); }

void MainWindow::copyText(const std::string& text) { copyToClipboard(window_, toWide(text)); }

void MainWindow::closeWindow() { PostMessageW(window_, WM_CLOSE, 0, 0); }

// ---------------------------------------------------------------- events

void MainWindow::drawMenuPicture(const DRAWITEMSTRUCT& item) {
    const int index = static_cast<int>(item.itemID) - kFirstCommand;
    if (index < 0 || index >= static_cast<int>(app::commandRows().size())) return;
    const int picture = pictureOf(static_cast<app::Command>(index));
    if (picture < 0) return;
    int size = 0;
    ImageList_GetIconSize(pictures_, &size, &size);
    IMAGELISTDRAWPARAMS draw{};
    draw.cbSize = sizeof draw;
    draw.himl = pictures_;
    draw.i = picture;
    draw.hdcDst = item.hDC;
    draw.x = item.rcItem.left;
    draw.y = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - size) / 2;
    draw.fStyle = ILD_TRANSPARENT;
    // A greyed-out entry's picture is drawn in grey too.
    draw.fState = (item.itemState & ODS_GRAYED) ? ILS_SATURATE : ILS_NORMAL;
    ImageList_DrawIndirect(&draw);
}

void MainWindow::beginDrag() {
    dragging_ = true;
    SetCapture(window_);
}

// The row the dragged rows would go before, under the mouse (in the main
// window's client coordinates); the insertion mark shows it.
int MainWindow::rowBefore(POINT point) const {
    MapWindowPoints(window_, list_, &point, 1);
    const int count = ListView_GetItemCount(list_);
    RECT first{};
    if (count == 0 || !ListView_GetItemRect(list_, 0, &first, LVIR_BOUNDS)) return 0;
    // The list's own hit test for insertion marks answers nothing useful in
    // report view: the rows are all of one height, so the place is counted.
    // The upper half of a row is before it, the lower half after it.
    const int height = std::max<int>(1, first.bottom - first.top);
    const int before = static_cast<int>((point.y - first.top + height / 2) / height);
    // Above or below the list, a drop lands where the user can see it.
    const int top = ListView_GetTopIndex(list_);
    return std::clamp(before, top, std::min(count, top + ListView_GetCountPerPage(list_)));
}

int MainWindow::dropBefore(LPARAM mousePosition) {
    return dragOver({GET_X_LPARAM(mousePosition), GET_Y_LPARAM(mousePosition)});
}

int MainWindow::dragOver(POINT point) {
    dragPoint_ = point;
    // Ticks while the drag lasts; it scrolls only at an edge.
    if (insertMark_ < 0) SetTimer(window_, kDragScrollTimer, kDragScrollInterval, nullptr);
    const int before = rowBefore(point);
    showInsertMark(before);
    return before;
}

void MainWindow::dragEnded() {
    KillTimer(window_, kDragScrollTimer);
    showInsertMark(-1);
}

int MainWindow::edgeAt(POINT point) const {
    MapWindowPoints(window_, list_, &point, 1);
    RECT rows, header{}, first{};
    GetClientRect(list_, &rows);
    HWND heading = ListView_GetHeader(list_);
    if (heading && IsWindowVisible(heading)) {
        GetWindowRect(heading, &header);
        MapWindowPoints(nullptr, list_, reinterpret_cast<POINT*>(&header), 2);
        rows.top = std::max(rows.top, header.bottom);
    }
    // A quarter of a row high: only a pointer right at the edge scrolls.
    const int band =
        ListView_GetItemRect(list_, 0, &first, LVIR_BOUNDS) ? std::max<int>(2, (first.bottom - first.top) / 4) : 2;
    if (point.y < rows.top + band) return -1;
    if (point.y >= rows.bottom - band) return 1;
    return 0;
}

void MainWindow::scrollAtEdge() {
    const int edge = edgeAt(dragPoint_);
    RECT first{};
    if (insertMark_ < 0 || edge == 0 || !ListView_GetItemRect(list_, 0, &first, LVIR_BOUNDS)) return;
    ListView_Scroll(list_, 0, edge * (first.bottom - first.top));
    // The scroll moved the mark drawn before with the rows: all is drawn anew.
    insertMark_ = rowBefore(dragPoint_);
    InvalidateRect(list_, nullptr, TRUE);
}

void MainWindow::showInsertMark(int before) {
    if (before == insertMark_) return;
    insertMark_ = before;
    // Erased too: the list paints no background of its own between its
    // cells, where the old mark would stay.
    InvalidateRect(list_, nullptr, TRUE);
}

// A line two pixels high across the list, on the top edge of the row the
// mark is in front of, or on the bottom edge of the last row.
void MainWindow::drawInsertMark(HDC dc) const {
    const int count = ListView_GetItemCount(list_);
    if (insertMark_ < 0 || count == 0) return;
    RECT row{};
    if (!ListView_GetItemRect(list_, std::min(insertMark_, count - 1), &row, LVIR_BOUNDS)) return;
    const int y = insertMark_ < count ? row.top : row.bottom;
    RECT client;
    GetClientRect(list_, &client);
    const int thick = scaled(window_, 2);
    RECT line{client.left, y - thick / 2, client.right, y - thick / 2 + thick};
    FillRect(dc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
}

void MainWindow::filesOverList(POINT screen) {
    ScreenToClient(window_, &screen);
    dragOver(screen);
}

void MainWindow::endDrag(LPARAM mousePosition, bool drop) {
    if (!dragging_) return;
    dragging_ = false;
    const int before = drop ? dropBefore(mousePosition) : -1;
    dragEnded();
    if (GetCapture() == window_) ReleaseCapture();
    if (before >= 0) application_->moveSelectedBefore(static_cast<std::size_t>(before));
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
    const auto place = application_->windowPlace();
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!place) return false;
    RECT& r = placement.rcNormalPosition;
    r = {place->left, place->top, place->right, place->bottom};
    // Only a place that is still on one of the screens, and within its work
    // area, title bar and all.
    HMONITOR screen = MonitorFromRect(&r, MONITOR_DEFAULTTONULL);
    if (!screen) return false;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(screen, &monitor);
    const RECT& work = monitor.rcWork;
    const LONG width = std::min(r.right - r.left, work.right - work.left);
    const LONG height = std::min(r.bottom - r.top, work.bottom - work.top);
    const LONG left = std::clamp(r.left, work.left, work.right - width);
    const LONG top = std::clamp(r.top, work.top, work.bottom - height);
    r = {left, top, left + width, top + height};
    placement.showCmd = place->maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    return SetWindowPlacement(window_, &placement);
}

void MainWindow::savePlacement() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window_, &placement)) return;
    const RECT& r = placement.rcNormalPosition;
    application_->setWindowPlace({r.left, r.top, r.right, r.bottom, IsZoomed(window_) != FALSE});
}

void MainWindow::command(int id, int notification) {
    app::Application& a = *application_;
    if (id >= kFirstCommand && id < kFirstCommand + static_cast<int>(app::commandRows().size())) {
        a.trigger(static_cast<app::Command>(id - kFirstCommand));
        return;
    }
    if (id >= kFirstRecentProject && id < recentProjectId(app::kRecentProjects)) {
        a.openRecent(static_cast<std::size_t>(id - kFirstRecentProject));
        return;
    }
    switch (id) {
        case ID_sbResource:
            a.browseResource();
            break;
        case ID_sbMap:
            a.browseScript();
            break;
        case ID_chMap:
            a.setMapping(IsDlgButtonChecked(window_, ID_chMap) == BST_CHECKED);
            break;
        case ID_eResource:
        case ID_eMap:
            // Left for another control of the window; not when another window
            // takes the keyboard (a box, another program), after which the
            // field has it again.
            if (notification == EN_KILLFOCUS && IsChild(window_, GetFocus())) takeField(id);
            break;
        case IDOK:  // Enter, which a field takes as its own
            if (const int focused = GetDlgCtrlID(GetFocus()); focused == ID_eResource || focused == ID_eMap)
                takeField(focused);
            break;
        default:
            break;  // Escape (IDCANCEL) does nothing here
    }
}

void MainWindow::takeField(int id) {
    // The window is going; or the field shows the project's path, which an
    // Undo leaving it for the list may have changed already.
    if (!window_ || !SendDlgItemMessageW(window_, id, EM_GETMODIFY, 0, 0)) return;
    const std::wstring text = windowText(GetDlgItem(window_, id));
    const auto typed = [&text] { return pathToAdd(text); };
    if (id == ID_eResource)
        application_->setResourcePath(typed);
    else
        application_->setScriptPath(typed);
}

INT_PTR MainWindow::notify(const NMHDR& header, LRESULT& result) {
    if (header.code == TTN_GETDISPINFOW) {
        auto& tip = reinterpret_cast<NMTTDISPINFOW&>(const_cast<NMHDR&>(header));
        const auto index = static_cast<std::size_t>(header.idFrom) - kFirstCommand;
        if (header.idFrom >= kFirstCommand && index < toolTips_.size())
            tip.lpszText = const_cast<wchar_t*>(toolTips_[index].c_str());
        return TRUE;
    }
    if (header.idFrom != ID_lvFiles) return FALSE;
    switch (header.code) {
        case LVN_GETDISPINFOW:
            showEntry(reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header)));
            return TRUE;
        case LVN_GETINFOTIPW:
            showRowTip(reinterpret_cast<NMLVGETINFOTIPW&>(const_cast<NMHDR&>(header)));
            return TRUE;
        case LVN_ITEMCHANGED: {
            const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
            if ((change.uChanged & LVIF_STATE) && ((change.uNewState ^ change.uOldState) & LVIS_SELECTED))
                listSelectionChanged();
            return TRUE;
        }
        case LVN_ODSTATECHANGED: {  // a range of rows, as Shift+click selects them
            const auto& change = reinterpret_cast<const NMLVODSTATECHANGE&>(header);
            if ((change.uNewState ^ change.uOldState) & LVIS_SELECTED) listSelectionChanged();
            return TRUE;
        }
        case LVN_BEGINDRAG:
            beginDrag();
            return TRUE;
        case NM_CUSTOMDRAW: {
            const auto& draw = reinterpret_cast<const NMCUSTOMDRAW&>(header);
            if (draw.dwDrawStage == CDDS_PREPAINT) {
                painting_ = true;
                result = CDRF_NOTIFYPOSTPAINT;
            }
            if (draw.dwDrawStage == CDDS_POSTPAINT) {
                painting_ = false;
                drawInsertMark(draw.hdc);
            }
            return TRUE;
        }
        case NM_DBLCLK:
            if (reinterpret_cast<const NMITEMACTIVATE&>(header).iItem >= 0)
                application_->trigger(app::rowCommand(app::RowEvent::DoubleClick));
            return TRUE;
        case NM_RETURN:
            application_->trigger(app::rowCommand(app::RowEvent::EnterKey));
            return TRUE;
        default:
            return FALSE;
    }
}

void MainWindow::dropFiles(HDROP drop) {
    // Onto the list: where the pointer is; elsewhere in the window: at the end.
    POINT at{};
    DragQueryPoint(drop, &at);
    RECT list;
    GetWindowRect(list_, &list);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&list), 2);
    const std::size_t before = PtInRect(&list, at) ? static_cast<std::size_t>(rowBefore(at)) : SIZE_MAX;
    const std::vector<std::wstring> names = droppedNames(drop);
    DragFinish(drop);
    addDropped(names, before);
}

void MainWindow::addDropped(const std::vector<std::wstring>& names, std::size_t before) {
    const auto [paths, unnamable] = pathsToAdd(names);
    application_->addDroppedFiles(paths, before, unnamable);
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
            if (window_)
                reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = minimumTrackSize(window_, kMinimumClient);
            return TRUE;
        case WM_DPICHANGED:
            loadPictures();
            fitColumns(false);
            if (application_) statusChanged();  // the first part's width follows its text at the new size
            return FALSE;                       // the dialog manager scales the fonts and the window
        case WM_COMMAND:
            if (application_) command(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_NOTIFY: {
            if (!application_) return FALSE;
            LRESULT result = 0;
            const INT_PTR handled = notify(*reinterpret_cast<const NMHDR*>(lParam), result);
            SetWindowLongPtrW(window_, DWLP_MSGRESULT, result);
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
        case WM_ACTIVATE:
            // Back from another program: the files may have changed meanwhile.
            if (LOWORD(wParam) != WA_INACTIVE && application_) application_->windowActivated();
            return FALSE;  // the dialog manager puts the focus back
        case WM_MOUSEMOVE:
            if (dragging_) dropBefore(lParam);
            return TRUE;
        case WM_TIMER:
            if (wParam == kDragScrollTimer) scrollAtEdge();
            return TRUE;
        case WM_LBUTTONUP:
            endDrag(lParam, true);
            return TRUE;
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lParam) != window_) endDrag(0, false);
            return TRUE;
        case WM_CONTEXTMENU:
            if (reinterpret_cast<HWND>(wParam) != list_ || !application_) return FALSE;
            showRowMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return TRUE;
        case WM_DROPFILES:
            dropFiles(reinterpret_cast<HDROP>(wParam));
            return TRUE;
        case kOpenStartProject:
            openStartProject();
            return TRUE;
        case WM_QUERYENDSESSION: {
            // Logout or shutdown: the unsaved-changes question as for a close.
            const bool mayEnd = !application_ || application_->sessionEnding(true);
            SetWindowLongPtrW(window_, DWLP_MSGRESULT, mayEnd ? TRUE : FALSE);
            return TRUE;
        }
        case WM_ENDSESSION:
            if (wParam) savePlacement();  // the process ends without a close
            return TRUE;
        case WM_CLOSE:
            if (application_ && application_->closeRequested()) {
                savePlacement();
                DestroyWindow(window_);
            }
            return TRUE;
        case WM_DESTROY:
            RevokeDragDrop(list_);
            window_ = nullptr;
            PostQuitMessage(0);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace ravelbox::win32
