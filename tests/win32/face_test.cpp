// The Windows face's windows as built, driven through their controls: every
// control under its name, the Tab order, the menus with their letters and
// the shortcuts, the list's columns, the list and fields showing the
// project, several rows selected, Delete, the commands greyed out, the
// status bar, Recent Projects, the marks of changed rows, the columns beside
// the scroll bar, the focus after a load, a double-clicked row, Enter on a
// row, a long path cut in its middle, dragged rows, and the progress window's
// close rules and Escape. The command flows
// themselves are the application layer's, tested in tests/app.

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/preview.h"
#include "control_names.h"
#include "desktop_dialogs.h"
#include "face_windows.h"
#include "platform/code_page.h"
#include "platform/folders.h"
#include "reading_order.h"
#include "resource.h"
#include "script_block_window.h"
#include "temp_dir.h"

namespace ravelbox::win32 {
namespace {

using Texts = std::vector<std::wstring>;

int id(app::Command command) { return MainWindow::commandId(command); }

HWND findNamed(HWND window, const std::wstring& name) {
    struct Search {
        const std::wstring& name;
        HWND found = nullptr;
    } search{name};
    if (const wchar_t* own = nameOf(window); own && name == own) return window;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM lParam) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(lParam);
            const wchar_t* n = nameOf(child);
            if (n && s.name == n) s.found = child;
            return s.found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Each entry's text, "-" for a separator.
Texts menuTexts(HMENU menu) {
    Texts texts;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = L"";
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        texts.push_back(*text ? text : L"-");
    }
    return texts;
}

std::wstring itemText(HWND list, int row, int column) {
    wchar_t text[MAX_PATH] = L"";
    ListView_GetItemText(list, row, column, text, MAX_PATH);
    return text;
}

class FaceTest : public FaceWindows {
protected:
    HWND control(const wchar_t* name) const { return findNamed(main(), name); }
};

TEST_F(FaceTest, EveryControlHasItsName) {
    for (const wchar_t* name : {L"fResource", L"tbaResource", L"gbFiles", L"lvFiles", L"gbDestination", L"lResource",
                                L"eResource", L"sbResource", L"chMap", L"lMap", L"eMap", L"sbMap", L"sbStatus"})
        EXPECT_NE(control(name), nullptr) << name;
    for (const wchar_t* name : {L"fCompiler", L"lCompiler", L"pbCompiler", L"bbOK", L"bbCancel"})
        EXPECT_NE(findNamed(fCompiler.handle(), name), nullptr) << name;
}

// Tab from the first control goes as the window is laid out, top to bottom
// and left to right: the list, the destination's fields each with its browse
// button, the box between; then back to the list.
TEST_F(FaceTest, TabFollowsTheLayout) {
    ShowWindow(main(), SW_SHOW);
    SetForegroundWindow(main());
    std::vector<test::Placed<std::wstring>> stops;
    EnumChildWindows(
        main(),
        [](HWND child, LPARAM found) -> BOOL {
            if ((GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(child) &&
                IsWindowEnabled(child)) {
                RECT r;
                GetWindowRect(child, &r);
                const wchar_t* name = nameOf(child);
                reinterpret_cast<std::vector<test::Placed<std::wstring>>*>(found)->push_back(
                    {name ? name : L"?", r.left, r.top, r.right, r.bottom});
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&stops));
    Texts laidOut = test::readingOrder(std::move(stops));
    EXPECT_EQ(laidOut, (Texts{L"lvFiles", L"eResource", L"sbResource", L"chMap", L"eMap", L"sbMap"}));
    ASSERT_FALSE(laidOut.empty());
    SetFocus(control(laidOut.front().c_str()));
    Texts walked{nameOf(GetFocus())};
    for (std::size_t i = 0; i < laidOut.size(); ++i) {
        MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
        IsDialogMessageW(main(), &tab);
        const wchar_t* name = nameOf(GetFocus());
        walked.push_back(name ? name : L"?");
    }
    laidOut.push_back(laidOut.front());
    EXPECT_EQ(walked, laidOut);
}

TEST_F(FaceTest, MenusHaveTheirEntriesLettersAndShortcuts) {
    HMENU bar = GetMenu(main());
    EXPECT_EQ(menuTexts(bar), (Texts{L"&File", L"&Edit", L"&View", L"&Project", L"&Help"}));
    EXPECT_EQ(menuTexts(GetSubMenu(bar, 0)),
              (Texts{L"&New...\tCtrl+N", L"&Open...\tCtrl+O", L"&Recent Projects", L"&Save\tCtrl+S",
                     L"Save &As...\tCtrl+Shift+S", L"-", L"&Compile...\tF9", L"-", L"E&xit\tCtrl+Q"}));
    EXPECT_EQ(menuTexts(GetSubMenu(bar, 1)),
              (Texts{L"&Undo\tCtrl+Z", L"&Redo\tCtrl+Y", L"-", L"Copy &Path\tCtrl+C", L"Copy &Variable"}));
    EXPECT_EQ(menuTexts(GetSubMenu(bar, 2)), (Texts{L"&Preview\tF3"}));
    EXPECT_EQ(
        menuTexts(GetSubMenu(bar, 3)),
        (Texts{L"&Add File\tIns", L"Add F&older...", L"&Remove File\tDel", L"-", L"Move &Up\tCtrl+Up",
               L"Move &Down\tCtrl+Down", L"-", L"Open &Containing Folder", L"E&xtract Files...", L"Script &Block..."}));
    EXPECT_EQ(menuTexts(GetSubMenu(bar, 4)), (Texts{L"&Contents\tF1", L"-", L"Vantrel &Home", L"&About..."}));

    std::vector<ACCEL> keys(static_cast<std::size_t>(CopyAcceleratorTableW(fResource.accelerators(), nullptr, 0)));
    CopyAcceleratorTableW(fResource.accelerators(), keys.data(), static_cast<int>(keys.size()));
    std::vector<std::tuple<int, int, int>> shortcuts;
    for (const ACCEL& key : keys) shortcuts.emplace_back(key.fVirt & ~FNOINVERT, key.key, key.cmd);
    std::vector<std::tuple<int, int, int>> expected{{FVIRTKEY | FCONTROL, 'N', id(app::Command::New)},
                                                    {FVIRTKEY | FCONTROL, 'O', id(app::Command::Open)},
                                                    {FVIRTKEY | FCONTROL, 'S', id(app::Command::Save)},
                                                    {FVIRTKEY | FCONTROL | FSHIFT, 'S', id(app::Command::SaveAs)},
                                                    {FVIRTKEY, VK_F9, id(app::Command::Compile)},
                                                    {FVIRTKEY | FCONTROL, 'Q', id(app::Command::Exit)},
                                                    {FVIRTKEY, VK_INSERT, id(app::Command::AddFile)},
                                                    {FVIRTKEY | FCONTROL, VK_UP, id(app::Command::MoveUp)},
                                                    {FVIRTKEY | FCONTROL, VK_DOWN, id(app::Command::MoveDown)},
                                                    {FVIRTKEY | FCONTROL, 'Z', id(app::Command::Undo)},
                                                    {FVIRTKEY | FCONTROL, 'Y', id(app::Command::Redo)},
                                                    {FVIRTKEY | FCONTROL | FSHIFT, 'Z', id(app::Command::Redo)},
                                                    {FVIRTKEY, VK_F3, id(app::Command::Preview)},
                                                    {FVIRTKEY, VK_F1, id(app::Command::HelpContents)}};
    for (int i = 0; i < 8; ++i)
        expected.emplace_back(FVIRTKEY | FCONTROL, '1' + i, MainWindow::recentProjectId(static_cast<std::size_t>(i)));
    EXPECT_EQ(shortcuts, expected);
}

// The build puts the guide beside the programs, where F1 finds it as the
// installed program finds its own.
TEST_F(FaceTest, F1OpensTheGuideBesideTheProgram) {
    MSG key{main(), WM_KEYDOWN, VK_F1, 0, 0, {}};
    ASSERT_TRUE(TranslateAcceleratorW(main(), fResource.accelerators(), &key));
    EXPECT_EQ(dialogs.urls, (test::Lines{fileUrl(programFolder() + "guide.html")}));
    EXPECT_TRUE(dialogs.errors.empty());
}

// A 4 x 3 PNG picture, all red.
const std::string kRedPng(
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x03\x08"
    "\x02\x00\x00\x00\x3B\x96\x39\x91\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9C\x63\xF8\xCF\xC0\x00\x47\x0C"
    "\x38\x39\x00\xF5\x31\x0B\xF5\x35\x7B\xFB\x82\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82",
    73);

bool shown(HWND control) { return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

// How many pixels of the pane, as it paints itself, are pure red.
int redPixels(HWND pane) {
    RECT client;
    GetClientRect(pane, &client);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(pane, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    const int red = static_cast<int>(std::count_if(pixels, pixels + client.right * client.bottom,
                                                   [](std::uint32_t p) { return (p & 0xFFFFFF) == 0xFF0000; }));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return red;
}

// F3 shows the pane under the list with the selected row's picture, decoded
// by WIC and drawn at its size under its kind and pixel size; F3 hides it.
TEST_F(FaceTest, ThePreviewShowsAPictureWithItsSize) {
    test::TempDir dir;
    app.addDroppedFiles({dir.write("red.png", kRedPng)});
    HWND pane = control(L"pnPreview");
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(shown(pane));
    ListView_SetItemState(control(L"lvFiles"), 0, LVIS_SELECTED, LVIS_SELECTED);
    MSG key{main(), WM_KEYDOWN, VK_F3, 0, 0, {}};
    ASSERT_TRUE(TranslateAcceleratorW(main(), fResource.accelerators(), &key));
    EXPECT_TRUE(shown(pane));
    EXPECT_EQ(GetMenuState(GetMenu(main()), id(app::Command::Preview), MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // The read comes back as a message to the pane, which then shows its heading.
    const std::wstring none = toWide(app::kNoPreview);
    wchar_t heading[80] = L"";
    // (An earlier test's window may have left a quit message: it is passed over.)
    for (MSG message; GetWindowTextW(pane, heading, 80), heading == none;)
        if (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    EXPECT_STREQ(heading, L"PNG picture, 4 x 3 pixels");
    EXPECT_EQ(redPixels(pane), 4 * 3);

    ASSERT_TRUE(TranslateAcceleratorW(main(), fResource.accelerators(), &key));
    EXPECT_FALSE(shown(pane));
    EXPECT_EQ(GetMenuState(GetMenu(main()), id(app::Command::Preview), MF_BYCOMMAND) & MF_CHECKED, 0u);
}

bool menuEnabled(HWND window, int command) {
    return !(GetMenuState(GetMenu(window), static_cast<UINT>(command), MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
}

bool buttonEnabled(HWND toolBar, int command) {
    return SendMessageW(toolBar, TB_ISBUTTONENABLED, static_cast<WPARAM>(command), 0) != 0;
}

// Each command row as its menu entry, toolbar button and tooltip show it,
// with the enabled state the application gives, for no, the first and the
// last row selected.
TEST_F(FaceTest, EveryCommandRowIsShownAsItsRowSays) {
    test::TempDir dir;
    app.addDroppedFiles({dir.write("a.bin", "a"), dir.write("b.bin", "b")});
    HWND list = control(L"lvFiles"), toolBar = control(L"tbaResource");
    HWND tips = reinterpret_cast<HWND>(SendMessageW(toolBar, TB_GETTOOLTIPS, 0, 0));
    for (int selected : {-1, 0, 1}) {
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        if (selected >= 0) ListView_SetItemState(list, selected, LVIS_SELECTED, LVIS_SELECTED);
        for (const app::CommandRow& row : app::commandRows()) {
            std::size_t menuIndex = 0;
            while (app::kMenus[menuIndex].menu != row.menu) ++menuIndex;
            HMENU menu = GetSubMenu(GetMenu(main()), static_cast<int>(menuIndex));
            wchar_t text[64] = L"";
            ASSERT_GT(GetMenuStringW(menu, static_cast<UINT>(id(row.id)), text, 64, MF_BYCOMMAND), 0) << row.objectName;
            const std::string shortcut = app::shownShortcut(row);
            EXPECT_EQ(text, toWide(row.text) + (shortcut.empty() ? L"" : L"\t" + toWide(shortcut)));
            EXPECT_EQ(menuEnabled(main(), id(row.id)), app.canRun(row.id)) << row.objectName;
            const bool onToolBar = *row.buttonName;
            EXPECT_EQ(SendMessageW(toolBar, TB_COMMANDTOINDEX, static_cast<WPARAM>(id(row.id)), 0) >= 0, onToolBar)
                << row.objectName;
            if (!onToolBar) continue;
            EXPECT_EQ(buttonEnabled(toolBar, id(row.id)), app.canRun(row.id)) << row.buttonName;
            NMTTDISPINFOW tip{};
            tip.hdr = {tips, static_cast<UINT_PTR>(id(row.id)), TTN_GETDISPINFOW};
            SendMessageW(main(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
            ASSERT_NE(tip.lpszText, nullptr);
            EXPECT_EQ(std::wstring(tip.lpszText), toWide(app::toolTipText(row)));
        }
    }
}

TEST_F(FaceTest, TheListIsAReportOfFourColumnsWithSeveralSelectedRows) {
    HWND list = control(L"lvFiles");
    const auto style = GetWindowLongPtrW(list, GWL_STYLE);
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_FALSE(style & LVS_SINGLESEL);
    EXPECT_TRUE(style & LVS_SHOWSELALWAYS);
    EXPECT_TRUE(style & LVS_NOSORTHEADER);
    Texts headings;
    for (int i = 0; i < 4; ++i) {
        wchar_t text[32] = L"";
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT;
        column.pszText = text;
        column.cchTextMax = 32;
        ASSERT_TRUE(ListView_GetColumn(list, i, &column));
        headings.push_back(text);
        const bool number = i == 1 || i == 2;
        EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, number ? LVCFMT_RIGHT : LVCFMT_LEFT) << i;
        // The largest offset or size fits whole.
        if (number) {
            EXPECT_GT(ListView_GetColumnWidth(list, i), ListView_GetStringWidth(list, L"2147483647")) << i;
        }
    }
    EXPECT_EQ(headings, (Texts{L"Filename", L"Offset", L"Size", L"Variable"}));
}

TEST_F(FaceTest, TheListAndFieldsShowTheProjectAndDeleteRemovesTheSelectedRow) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (const char* name : {"one.bin", "two.bin"}) paths.push_back(dir.write(name, "abc"));
    app.addDroppedFiles(paths);
    ListView_SetItemState(control(L"lvFiles"), -1, 0, LVIS_SELECTED);  // the added rows were selected
    HWND list = control(L"lvFiles");
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    EXPECT_EQ(itemText(list, 1, 0), toWide(paths[1]));
    EXPECT_EQ(itemText(list, 1, 1), L"3");
    EXPECT_EQ(itemText(list, 1, 2), L"3");

    // Selecting a row in the list selects it for the commands.
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(app.selectedRows(), (std::vector<std::size_t>{0}));
    SendMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_EQ(ListView_GetItemCount(list), 1);
    EXPECT_EQ(itemText(list, 0, 0), toWide(paths[1]));

    SendMessageW(control(L"chMap"), BM_CLICK, 0, 0);
    EXPECT_TRUE(app.project().mapping());
    EXPECT_EQ(IsDlgButtonChecked(main(), ID_chMap), BST_CHECKED);
}

// Logout or shutdown asks the unsaved-changes question, and a Cancel keeps
// the session (and the changes) going.
TEST_F(FaceTest, TheSessionsEndAsksAboutUnsavedChanges) {
    test::TempDir dir;
    app.addDroppedFiles({dir.write("one.bin", "abc")});
    dialogs.confirmAnswers = {app::Answer::Cancel, app::Answer::No};
    EXPECT_EQ(SendMessageW(main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
    EXPECT_EQ(dialogs.shown, (test::Lines{"Confirm"}));
    EXPECT_TRUE(app.project().modified());
    EXPECT_EQ(SendMessageW(main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_EQ(dialogs.shown, (test::Lines{"Confirm", "Confirm"}));
}

std::wstring statusText(HWND statusBar, int part) {
    wchar_t text[256] = L"";
    SendMessageW(statusBar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
    return text;
}

// Every number shown is what the next compile writes: a file that grew, one
// moved away and back, each seen when the window is active again.
TEST_F(FaceTest, TheNumbersShownAreWhatACompileWrites) {
    test::TempDir dir;
    const std::string ma = dir.write("ma.bin", std::string(1000, 'a')),
                      mb = dir.write("mb.bin", std::string(2000, 'b'));
    app.addDroppedFiles({ma, mb, dir.write("mc.bin", std::string(3333, 'c'))});
    dialogs.fileAnswers.push_back({dir.path("r.dsr")});
    app.browseResource();
    app.compile();
    ASSERT_TRUE(app.closeProgress());
    const auto activated = [this] {
        SendMessageW(main(), WM_ACTIVATE, WA_ACTIVE, 0);
        while (fResource.continueCheck()) {}
    };
    const auto rows = [this] {
        HWND list = control(L"lvFiles");
        Texts out;
        for (int row = 0; row < ListView_GetItemCount(list); ++row)
            out.push_back(itemText(list, row, 1) + L"|" + itemText(list, row, 2));
        return out;
    };
    std::filesystem::resize_file(ma, 1234);
    activated();
    std::filesystem::rename(mb, dir.path("away.bin"));
    activated();
    EXPECT_EQ(rows(), (Texts{L"0|1234", L"|", L"1234|3333"}));
    EXPECT_EQ(statusText(control(L"sbStatus"), 0), L"3 files, 1 of unknown size");
    std::filesystem::rename(dir.path("away.bin"), mb);
    activated();
    EXPECT_EQ(rows(), (Texts{L"0|1234", L"1234|2000", L"3234|3333"}));
    EXPECT_EQ(statusText(control(L"sbStatus"), 0), L"3 files, 6,567 bytes");
}

// A list changed since the compile is no file changed since it.
TEST_F(FaceTest, AChangedListIsNotChangedFiles) {
    test::TempDir dir;
    app.addDroppedFiles({dir.write("a.bin", "aaa"), dir.write("b.bin", "bb"), dir.write("c.bin", "c")});
    ListView_SetItemState(control(L"lvFiles"), -1, 0, LVIS_SELECTED);  // the added rows were selected
    dialogs.fileAnswers.push_back({dir.path("r.dsr")});
    app.browseResource();
    dialogs.fileAnswers.push_back({dir.write("s.dsc", "title x\r\n")});
    app.browseScript();
    app.compile();
    ASSERT_TRUE(app.closeProgress());
    while (fResource.continueCheck()) {}
    HWND list = control(L"lvFiles");
    ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    SendMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    while (fResource.continueCheck()) {}
    EXPECT_EQ(statusText(control(L"sbStatus"), 1), L"the list differs from the resource: compile again");
    for (int row = 0; row < 2; ++row) {
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        ListView_GetItem(list, &item);
        EXPECT_NE(item.iImage, 0) << "row " << row << " is marked";
    }
}

TEST_F(FaceTest, SeveralRowsMoveAndGoTogetherAndTheCommandsThatCannotActAreGreyedOut) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"}) paths.push_back(dir.write(name, "abc"));
    app.addDroppedFiles(paths);
    HWND list = control(L"lvFiles"), toolBar = control(L"tbaResource");
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    EXPECT_FALSE(menuEnabled(main(), id(app::Command::RemoveFile)));
    EXPECT_FALSE(buttonEnabled(toolBar, id(app::Command::RemoveFile)));
    EXPECT_FALSE(menuEnabled(main(), id(app::Command::OpenContainingFolder)));
    EXPECT_FALSE(menuEnabled(main(), id(app::Command::ExtractFiles)));  // no destination yet

    for (int row : {0, 2}) ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(app.selectedRows(), (std::vector<std::size_t>{0, 2}));
    EXPECT_TRUE(menuEnabled(main(), id(app::Command::RemoveFile)));
    EXPECT_TRUE(buttonEnabled(toolBar, id(app::Command::RemoveFile)));
    EXPECT_FALSE(menuEnabled(main(), id(app::Command::MoveUp))) << "the first row cannot go up";
    EXPECT_FALSE(buttonEnabled(toolBar, id(app::Command::MoveUp)));
    EXPECT_TRUE(menuEnabled(main(), id(app::Command::MoveDown)));

    // Ctrl+Down, as the accelerator gives it: both rows go down one, in their order.
    SendMessageW(main(), WM_COMMAND, MAKEWPARAM(id(app::Command::MoveDown), 1), 0);
    Texts shown;
    for (int row = 0; row < 4; ++row) shown.push_back(itemText(list, row, 0));
    EXPECT_EQ(shown, (Texts{toWide(paths[1]), toWide(paths[0]), toWide(paths[3]), toWide(paths[2])}));
    EXPECT_EQ(ListView_GetSelectedCount(list), 2u);
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), 1);
    EXPECT_FALSE(menuEnabled(main(), id(app::Command::MoveDown))) << "the last row cannot go down";

    SendMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    EXPECT_EQ(itemText(list, 0, 0), toWide(paths[1]));
    EXPECT_EQ(itemText(list, 1, 0), toWide(paths[3]));
}

// The first row is dragged and released at a place given by a row and a
// height in it (in quarters: 1 the upper half, 3 the lower; 8 past the last).
struct Drop {
    int row, quarter;
    const char* order;
};
void PrintTo(const Drop& d, std::ostream* os) { *os << "row " << d.row << ", quarter " << d.quarter; }

class DraggedRows : public FaceTest, public ::testing::WithParamInterface<Drop> {};

TEST_P(DraggedRows, GoWhereTheMouseIsReleased) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"}) paths.push_back(dir.write(name, "abc"));
    app.addDroppedFiles(paths);
    HWND list = control(L"lvFiles");
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    NMLISTVIEW drag{};
    drag.hdr = {list, static_cast<UINT_PTR>(ID_lvFiles), LVN_BEGINDRAG};
    drag.iItem = 0;
    SendMessageW(main(), WM_NOTIFY, ID_lvFiles, reinterpret_cast<LPARAM>(&drag));
    RECT row{};
    ASSERT_TRUE(ListView_GetItemRect(list, GetParam().row, &row, LVIR_BOUNDS));
    POINT at{row.left + 5, row.top + (row.bottom - row.top) * GetParam().quarter / 4};
    MapWindowPoints(list, main(), &at, 1);
    SendMessageW(main(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(main(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    std::string order;
    for (int i = 0; i < 4; ++i) order += namePart(toAnsi(itemText(list, i, 0))).front();
    EXPECT_EQ(order, GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(Places, DraggedRows,
                         ::testing::Values(Drop{0, 1, "abcd"}, Drop{1, 3, "bacd"}, Drop{3, 1, "bcad"},
                                           Drop{3, 8, "bcda"}, Drop{2, 3, "bcad"}));

// Files dropped from Explorer, as WM_DROPFILES brings them: onto a row's
// upper half they go in front of it; a folder brings its files.
TEST_F(FaceTest, DroppedFilesGoWhereTheyAreDropped) {
    test::TempDir dir;
    app.addDroppedFiles({dir.write("a.bin", "a"), dir.write("b.bin", "b")});
    dir.write("sub/x.bin", "x");
    const std::wstring dropped = toWide(dir.write("c.bin", "c")) + L'\0' + toWide(dir.path("sub")) + L'\0';
    HWND list = control(L"lvFiles");
    RECT row{};
    ASSERT_TRUE(ListView_GetItemRect(list, 1, &row, LVIR_BOUNDS));
    POINT at{row.left + 5, row.top + 2};
    MapWindowPoints(list, main(), &at, 1);
    const SIZE_T bytes = sizeof(DROPFILES) + (dropped.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->pt = at;
    files->fWide = TRUE;
    std::copy(dropped.begin(), dropped.end(), reinterpret_cast<wchar_t*>(files + 1));
    GlobalUnlock(memory);
    SendMessageW(main(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);  // DragFinish frees it
    std::string order;
    for (int i = 0; i < ListView_GetItemCount(list); ++i) order += namePart(toAnsi(itemText(list, i, 0))).front();
    EXPECT_EQ(order, "acxb");
}

// What Explorer hands over in a drag: the files as an HDROP, nothing else.
class DraggedFiles : public IDataObject {
public:
    explicit DraggedFiles(const std::wstring& names) : names_(names) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        *object = id == IID_IUnknown || id == IID_IDataObject ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        const SIZE_T bytes = sizeof(DROPFILES) + (names_.size() + 1) * sizeof(wchar_t);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = GlobalAlloc(GHND, bytes);
        medium->pUnkForRelease = nullptr;
        auto* files = static_cast<DROPFILES*>(GlobalLock(medium->hGlobal));
        files->pFiles = sizeof(DROPFILES);
        files->fWide = TRUE;
        std::copy(names_.begin(), names_.end(), reinterpret_cast<wchar_t*>(files + 1));
        GlobalUnlock(medium->hGlobal);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    std::wstring names_;  // each ended by a NUL
};

// Files dragged from Explorer over the list: the insertion mark follows the
// mouse, and the drop puts them where it showed.
TEST_F(FaceTest, FilesDraggedOverTheListShowWhereTheyWillLand) {
    test::TempDir dir;
    app.addDroppedFiles({dir.write("a.bin", "a"), dir.write("b.bin", "b"), dir.write("c.bin", "c")});
    ListView_SetItemState(control(L"lvFiles"), -1, 0, LVIS_SELECTED);  // the added rows were selected
    DraggedFiles data(toWide(dir.write("d.bin", "d")) + L'\0');
    ShowWindow(main(), SW_SHOW);
    HWND list = control(L"lvFiles");
    const auto over = [&](int row, int quarter) {
        RECT r{};
        ListView_GetItemRect(list, row, &r, LVIR_BOUNDS);
        POINT at{r.left + 5, r.top + (r.bottom - r.top) * quarter / 4};
        ClientToScreen(list, &at);
        return POINTL{at.x, at.y};
    };
    // Whether the mark's colour is drawn on the row's top edge (the last
    // row's bottom edge for row count), as the list is on screen.
    const auto markAt = [&](int row) {
        UpdateWindow(list);
        RECT r{};
        ListView_GetItemRect(list, std::min(row, 2), &r, LVIR_BOUNDS);
        HDC dc = GetDC(list);
        const COLORREF seen = GetPixel(dc, r.left + 40, row < 3 ? r.top : r.bottom - 1);
        ReleaseDC(list, dc);
        return seen == GetSysColor(COLOR_HIGHLIGHT);
    };
    IDropTarget& target = fResource.dropTarget();
    DWORD effect = DROPEFFECT_COPY;
    ASSERT_EQ(target.DragEnter(&data, MK_LBUTTON, over(0, 3), &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_TRUE(markAt(1)) << "the lower half of the first row: in front of the second";
    EXPECT_FALSE(markAt(2));
    target.DragOver(MK_LBUTTON, over(2, 3), &effect);
    EXPECT_TRUE(markAt(3)) << "the lower half of the last row: after it";
    EXPECT_FALSE(markAt(1));
    target.DragLeave();
    EXPECT_FALSE(markAt(3));
    target.DragEnter(&data, MK_LBUTTON, over(1, 1), &effect);
    EXPECT_TRUE(markAt(1));
    target.Drop(&data, MK_LBUTTON, over(1, 1), &effect);
    EXPECT_FALSE(markAt(1)) << "gone with the drop";
    std::string order;
    for (int i = 0; i < ListView_GetItemCount(list); ++i) order += namePart(toAnsi(itemText(list, i, 0))).front();
    EXPECT_EQ(order, "adbc");
}

// The names a script reads its files by, the unsaved mark, Undo and the rows' menu.
TEST_F(FaceTest, VariablesUndoTheTitleMarkAndTheRowMenu) {
    test::TempDir dir;
    app.addDroppedFiles({dir.write("logo.bmp", "a"), dir.write("sub/logo.bmp", "b")});
    ListView_SetItemState(control(L"lvFiles"), -1, 0, LVIS_SELECTED);  // the added rows were selected
    HWND list = control(L"lvFiles");
    EXPECT_EQ(itemText(list, 1, 3), L"%%logo_bmp1");
    wchar_t title[128] = L"";
    GetWindowTextW(main(), title, 128);
    EXPECT_EQ(std::wstring(title), L"Ravelbox*");
    SendMessageW(main(), WM_COMMAND, MAKEWPARAM(id(app::Command::Undo), 1), 0);
    EXPECT_EQ(ListView_GetItemCount(list), 0);
    GetWindowTextW(main(), title, 128);
    EXPECT_EQ(std::wstring(title), L"Ravelbox");
    SendMessageW(main(), WM_COMMAND, MAKEWPARAM(id(app::Command::Redo), 1), 0);
    EXPECT_EQ(ListView_GetItemCount(list), 2);

    ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    SendMessageW(main(), WM_COMMAND, MAKEWPARAM(id(app::Command::CopyVariable), 0), 0);
    ASSERT_TRUE(OpenClipboard(main()));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const auto* copied = static_cast<const wchar_t*>(GlobalLock(data));
    EXPECT_EQ(std::wstring(copied ? copied : L""), L"%%logo_bmp1");
    GlobalUnlock(data);
    CloseClipboard();

    // The menu lists the row commands; Escape closes it.
    static Texts shownMenu;
    shownMenu.clear();
    SetTimer(main(), 1, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        if (HWND menu = FindWindowW(L"#32768", nullptr)) {
            shownMenu = menuTexts(reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0)));
            PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        }
    });
    SendMessageW(main(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(-1, -1));
    KillTimer(main(), 1);
    EXPECT_EQ(shownMenu, (Texts{L"&Remove File\tDel", L"Move &Up\tCtrl+Up", L"Move &Down\tCtrl+Down", L"-",
                                L"Open &Containing Folder", L"Copy &Path\tCtrl+C", L"Copy &Variable"}));
}

// The list at the main window's least size and a wider one, with few rows
// and with enough for a vertical scroll bar: Offset and Size stay whole
// (never narrower than the largest number) and inside what the list shows,
// and Filename takes the rest. Run at 100 % and again at 200 % by the session.
TEST_F(FaceTest, OffsetAndSizeStayWholeBesideTheScrollBar) {
    test::TempDir dir;
    const std::string file = dir.write("a.bin", "abc");
    HWND list = control(L"lvFiles");
    MINMAXINFO least{};
    SendMessageW(main(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
    const int largest = ListView_GetStringWidth(list, L"2147483647");
    for (const int extra : {0, 300}) {
        SetWindowPos(main(), nullptr, 0, 0, least.ptMinTrackSize.x + extra, least.ptMinTrackSize.y,
                     SWP_NOMOVE | SWP_NOZORDER);
        for (const std::size_t rows : {1, 60, 1}) {
            const std::size_t shown = app.project().entries().size();
            if (shown > 0) dialogs.confirmAnswers.push_back(app::Answer::Yes);  // the file is listed already
            if (rows > shown) app.addDroppedFiles(std::vector<std::string>(rows - shown, file));
            for (std::size_t i = rows; i < shown; ++i) {
                app.select({0});
                app.removeFile();
            }
            ASSERT_EQ(ListView_GetItemCount(list), static_cast<int>(rows));
            const bool scrollBar = GetWindowLongPtrW(list, GWL_STYLE) & WS_VSCROLL;
            EXPECT_EQ(scrollBar, rows > 1) << rows << " rows";
            RECT client;
            GetClientRect(list, &client);
            const int offset = ListView_GetColumnWidth(list, 1), size = ListView_GetColumnWidth(list, 2);
            EXPECT_GT(offset, largest);
            EXPECT_GT(size, largest);
            EXPECT_EQ(ListView_GetColumnWidth(list, 0) + offset + size + ListView_GetColumnWidth(list, 3), client.right)
                << rows << " rows, " << extra << " pixels wider than the least";
        }
    }
}

TEST_F(FaceTest, ALoadedProjectsListHasTheKeyboardWithARowToShowIt) {
    test::TempDir dir;
    const std::string a = dir.write("a.bin", "abc"), b = dir.write("b.bin", "hello");
    const std::string project = dir.write("game.rsc", dir.path("data.dsr") + "\r\n0\r\n\r\n" + a + "\r\n" + b + "\r\n");
    ShowWindow(main(), SW_SHOW);
    SetFocus(control(L"eResource"));
    app.openStartProject(project);
    HWND list = control(L"lvFiles");
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(ListView_GetSelectedCount(list), 0u);
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), 0);
    EXPECT_FALSE(SendMessageW(list, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
}

// Double-clicking a row, as the mouse does it in the list, shows that row's
// file in Explorer; under the rows it does nothing.
TEST_F(FaceTest, ADoubleClickedRowShowsItsFileInItsFolder) {
    test::TempDir dir;
    const std::vector<std::string> paths{dir.write("a.bin", "a"), dir.write("b.bin", "b")};
    app.addDroppedFiles(paths);
    ListView_SetItemState(control(L"lvFiles"), -1, 0, LVIS_SELECTED);  // the added rows were selected
    HWND list = control(L"lvFiles");
    RECT row{};
    ASSERT_TRUE(ListView_GetItemRect(list, 1, &row, LVIR_LABEL));
    const auto click = [&](int x, int y) {
        for (const UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
            SendMessageW(list, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
    };
    click(row.left + 5, (row.top + row.bottom) / 2);
    EXPECT_EQ(dialogs.filesShown, (std::vector<std::string>{paths[1]}));
    click(row.left + 5, row.bottom + 5 * (row.bottom - row.top));
    EXPECT_EQ(dialogs.filesShown.size(), 1u);
}

// Enter on a row shows its file as a double-click does; the dialog's default
// button does not take the key.
TEST_F(FaceTest, EnterOnARowShowsItsFileInItsFolder) {
    test::TempDir dir;
    const std::vector<std::string> paths{dir.write("a.bin", "a"), dir.write("b.bin", "b")};
    app.addDroppedFiles(paths);
    ListView_SetItemState(control(L"lvFiles"), -1, 0, LVIS_SELECTED);  // the added rows were selected
    HWND list = control(L"lvFiles");
    ListView_SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    MSG enter{list, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(SendMessageW(list, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE);
    SendMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(dialogs.filesShown, (std::vector<std::string>{paths[1]}));
    EXPECT_EQ(ListView_GetItemCount(list), 2);
}

// In a narrow window a long path drawn loses its middle, not its file's name;
// a screen reader asking for the cell gets the whole path.
TEST_F(FaceTest, ALongPathShowsItsFilesNameInANarrowWindow) {
    test::TempDir dir;
    const std::string path = dir.write("a folder with a rather long name\\and another one beside it\\picture.bmp", "x");
    app.addDroppedFiles({path});
    MINMAXINFO least{};
    SendMessageW(main(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&least));
    SetWindowPos(main(), nullptr, 0, 0, least.ptMinTrackSize.x, least.ptMinTrackSize.y, SWP_NOMOVE | SWP_NOZORDER);
    ShowWindow(main(), SW_SHOW);
    HWND list = control(L"lvFiles");
    ASSERT_GT(ListView_GetStringWidth(list, toWide(path).c_str()), ListView_GetColumnWidth(list, 0));

    // The texts the list is given for the Filename cell while it draws.
    struct Given {
        HWND list;
        Texts texts;
    } given{list, {}};
    const SUBCLASSPROC watch = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) -> LRESULT {
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        auto& g = *reinterpret_cast<Given*>(data);
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (message == WM_NOTIFY && header->hwndFrom == g.list && header->code == LVN_GETDISPINFOW) {
            const auto& info = *reinterpret_cast<const NMLVDISPINFOW*>(lParam);
            if (info.item.iSubItem == 0 && (info.item.mask & LVIF_TEXT)) g.texts.push_back(info.item.pszText);
        }
        return result;
    };
    SetWindowSubclass(main(), watch, 1, reinterpret_cast<DWORD_PTR>(&given));
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    RemoveWindowSubclass(main(), watch, 1);
    ASSERT_FALSE(given.texts.empty());
    for (const std::wstring& text : given.texts) {
        EXPECT_TRUE(text.ends_with(L"\\picture.bmp")) << text;
        EXPECT_NE(text.find(L"..."), std::wstring::npos) << text;
        EXPECT_LT(ListView_GetStringWidth(list, text.c_str()), ListView_GetColumnWidth(list, 0)) << text;
    }
    EXPECT_EQ(itemText(list, 0, 0), toWide(path));
}

TEST_F(FaceTest, TheStatusBarRecentProjectsAndTheMarksOfChangedRows) {
    test::TempDir dir;
    const std::string a = dir.write("a.bin", "abc"), b = dir.write("b.bin", "hello");
    const std::string project = dir.write("game.rsc", dir.path("data.dsr") + "\r\n0\r\n\r\n" + a + "\r\n" + b + "\r\n");
    app.openStartProject(project);
    while (app.continueCheck()) {}
    HWND status = control(L"sbStatus");
    EXPECT_EQ(SendMessageW(status, SB_GETPARTS, 0, 0), 2);
    EXPECT_EQ(statusText(status, 0), L"2 files, 8 bytes");
    EXPECT_EQ(statusText(status, 1), toWide(app.statusCheck()));
    EXPECT_FALSE(app.statusCheck().empty());

    HMENU recent = GetSubMenu(GetSubMenu(GetMenu(main()), 0), 2);
    EXPECT_EQ(menuTexts(recent), (Texts{L"&1 game.rsc\tCtrl+1"}));
    EXPECT_EQ(GetMenuItemID(recent, 0), static_cast<UINT>(MainWindow::recentProjectId(0)));
    EXPECT_EQ(settings.value("recent-projects/1"), project);

    // A file that is gone is marked, and its tooltip says so.
    std::filesystem::remove(b);
    app.windowActivated();
    while (app.continueCheck()) {}
    HWND list = control(L"lvFiles");
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 1;
    ASSERT_TRUE(ListView_GetItem(list, &item));
    EXPECT_EQ(item.iImage, 0);
    item.iItem = 0;
    ASSERT_TRUE(ListView_GetItem(list, &item));
    EXPECT_NE(item.iImage, 0);
    // Both rows' names start at one place, the mark in front of one of them.
    ShowWindow(main(), SW_SHOW);
    ListView_SetItemState(list, -1, 0, LVIS_FOCUSED);  // no focus frame to be taken for text
    UpdateWindow(list);
    const auto textStart = [&](int row) {
        RECT icon{}, bounds{};
        ListView_GetItemRect(list, row, &icon, LVIR_ICON);
        ListView_GetItemRect(list, row, &bounds, LVIR_BOUNDS);
        HDC dc = GetDC(list);
        const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        int x = icon.right;
        for (; x < bounds.right; ++x) {
            bool found = false;
            for (int y = bounds.top; y < bounds.bottom && !found; ++y) found = GetPixel(dc, x, y) == text;
            if (found) break;
        }
        ReleaseDC(list, dc);
        return x;
    };
    EXPECT_EQ(textStart(0), textStart(1));
    wchar_t tipText[256] = L"";
    NMLVGETINFOTIPW tip{};
    tip.hdr = {list, static_cast<UINT_PTR>(ID_lvFiles), LVN_GETINFOTIPW};
    tip.pszText = tipText;
    tip.cchTextMax = 256;
    tip.iItem = 1;
    SendMessageW(main(), WM_NOTIFY, ID_lvFiles, reinterpret_cast<LPARAM>(&tip));
    // A missing file has no size to tell.
    EXPECT_EQ(std::wstring(tipText), toWide(b) + L"\r\n" + toWide(app.rowDifference(1)));
    EXPECT_FALSE(app.rowDifference(1).empty());
}

// A path typed into a field is taken on Enter or when the field is left; a
// refused one shows the project's path again.
// Keys as the user types them into a field.
void typeInto(HWND field, const std::string& text) {
    SetFocus(field);
    for (const wchar_t c : toWide(text)) SendMessageW(field, WM_CHAR, c, 1);
}

TEST_F(FaceTest, ATypedPathIsTakenOnEnterAndWhenTheFieldIsLeft) {
    test::TempDir dir;
    ShowWindow(main(), SW_SHOW);
    SetForegroundWindow(main());
    HWND resource = control(L"eResource"), script = control(L"eMap");
    EXPECT_FALSE(GetWindowLongPtrW(resource, GWL_STYLE) & ES_READONLY);
    const std::string typed = dir.path("typed.dsr");
    typeInto(resource, typed);
    MSG enter{resource, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(IsDialogMessageW(main(), &enter));
    EXPECT_EQ(app.project().destination(), typed);
    wchar_t title[64] = L"";
    GetWindowTextW(main(), title, 64);
    EXPECT_EQ(std::wstring(title), L"Ravelbox*");

    typeInto(script, dir.path("s.dsc"));
    SetFocus(resource);  // the script's field is left
    EXPECT_EQ(app.project().script(), dir.path("s.dsc"));
    EXPECT_TRUE(app.project().mapping());
    app.undo();
    EXPECT_EQ(app.project().script(), "");

    SetFocus(resource);  // Undo gave the keyboard to the list
    SetWindowTextW(resource, L"a\r\nb");
    SendMessageW(resource, EM_SETMODIFY, TRUE, 0);  // as pasted
    SetFocus(script);
    EXPECT_EQ(dialogs.warnings.size(), 1u);
    EXPECT_EQ(windowText(resource), toWide(typed));
}

// A shortcut as the program's message loop takes it: through the accelerators.
bool pressShortcut(HWND main, HACCEL accelerators, HWND focus, WORD key, bool control) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = control ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG message{focus, WM_KEYDOWN, key, 0, 0, {}};
    const bool taken = TranslateAcceleratorW(main, accelerators, &message);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    return taken;
}

// F9 and Ctrl+S with a path still being typed into its field, neither Enter
// nor the field left: the command acts on the typed path.
TEST_F(FaceTest, ACommandTakesThePathStillBeingTyped) {
    test::TempDir dir;
    app.addDroppedFiles({dir.write("a.bin", "abc")});
    ShowWindow(main(), SW_SHOW);
    SetForegroundWindow(main());
    HWND resource = control(L"eResource"), script = control(L"eMap");
    const std::string typed = dir.path("typed.dsr");
    typeInto(resource, typed);
    EXPECT_TRUE(SendMessageW(resource, EM_GETMODIFY, 0, 0));
    ASSERT_TRUE(pressShortcut(main(), fResource.accelerators(), resource, VK_F9, false));
    EXPECT_EQ(app.project().destination(), typed);
    EXPECT_EQ(test::slurp(typed), "abc");
    SendMessageW(fCompiler.handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);

    const std::string project = dir.path("p.rsc");
    typeInto(script, dir.path("typed.dsc"));
    dialogs.fileAnswers.push_back({project});
    ASSERT_TRUE(pressShortcut(main(), fResource.accelerators(), script, 'S', true));
    EXPECT_EQ(dialogs.shown, test::Lines{"sdSave"});
    EXPECT_EQ(app.project().script(), dir.path("typed.dsc"));
    EXPECT_NE(test::slurp(project).find("typed.dsc"), std::string::npos);
    EXPECT_EQ(windowText(script), toWide(dir.path("typed.dsc")));
    EXPECT_FALSE(SendMessageW(script, EM_GETMODIFY, 0, 0)) << "the field shows the project's path";
    app.undo();
    app.undo();
    EXPECT_EQ(app.project().destination(), "");
}

// The resource's, the script's and the Save dialog start in the project's
// folder with the current name filled in: the system's dialog as the face
// sets it up from what the application asks.
TEST_F(FaceTest, FileDialogsStartInTheProjectsFolderWithTheCurrentName) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    test::TempDir dir;
    const std::string folder = dir.path("projects");
    std::filesystem::create_directories(folder);
    app.setResourcePath([&] { return folder + "\\data.dsr"; });
    app.setScriptPath([&] { return folder + "\\game.dsc"; });
    dialogs.fileAnswers.push_back({folder + "\\p.rsc"});
    app.saveAs();
    dialogs.fileDialogs.clear();
    dialogs.folders.clear();
    dialogs.names.clear();
    app.browseResource();
    app.browseScript();
    app.saveAs();
    ASSERT_EQ(dialogs.fileDialogs.size(), 3u);
    const Texts names{L"data.dsr", L"game.dsc", L"p.rsc"};
    for (std::size_t i = 0; i < 3; ++i) {
        const ComPtr<IFileDialog> shown = itemDialog(dialogs.fileDialogs[i], dialogs.folders[i], dialogs.names[i]);
        ASSERT_TRUE(shown) << dialogs.fileDialogs[i].name;
        IShellItem* start = nullptr;
        ASSERT_TRUE(SUCCEEDED(shown->GetFolder(&start)));
        const ComPtr<IShellItem> owned(start);
        wchar_t* path = nullptr;
        ASSERT_TRUE(SUCCEEDED(start->GetDisplayName(SIGDN_FILESYSPATH, &path)));
        std::wstring startPath(path);
        CoTaskMemFree(path);
        while (startPath.ends_with(L'\\')) startPath.pop_back();
        EXPECT_EQ(startPath, toWide(folder)) << dialogs.fileDialogs[i].name;
        wchar_t* name = nullptr;
        ASSERT_TRUE(SUCCEEDED(shown->GetFileName(&name)));
        EXPECT_EQ(std::wstring(name ? name : L""), names[i]) << dialogs.fileDialogs[i].name;
        CoTaskMemFree(name);
    }
    CoUninitialize();
}

TEST_F(FaceTest, AddedRowsAreSelectedAndInViewAndAListedFileIsAskedAbout) {
    test::TempDir dir;
    std::vector<std::string> many;
    for (int i = 0; i < 60; ++i) many.push_back(dir.write("f" + std::to_string(i), "x"));
    app.addDroppedFiles(many);
    HWND list = control(L"lvFiles");
    ListView_EnsureVisible(list, 0, FALSE);
    dialogs.confirmAnswers.push_back(app::Answer::No);
    app.addDroppedFiles({dir.write("new.bin", "n"), many.front()});
    EXPECT_EQ(dialogs.questions, (std::vector<std::string>{"f0 is already in the list: add it again?"}));
    EXPECT_EQ(ListView_GetSelectedCount(list), 1u);
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), 60);
    const int top = ListView_GetTopIndex(list);
    EXPECT_TRUE(top <= 60 && 60 < top + ListView_GetCountPerPage(list));
}

// The message box's buttons and its default, as the application asks for them.
TEST_F(FaceTest, QuestionsHaveTheirButtonsAndDefault) {
    // A quit left by an earlier test's main window would end the box at once.
    for (MSG quit; PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);) {}
    static int defaultButton, withCancel;
    SetTimer(main(), 1, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND box = FindWindowW(nullptr, L"Confirm");
        if (!box || !IsWindowVisible(box)) return;
        defaultButton = 0;
        for (const int button : {IDYES, IDNO, IDCANCEL})
            if (HWND b = GetDlgItem(box, button);
                b && (GetWindowLongPtrW(b, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                defaultButton = button;
        withCancel = GetDlgItem(box, IDCANCEL) != nullptr;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(defaultButton, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, defaultButton)));
    });
    DesktopDialogs boxes(main());
    EXPECT_EQ(boxes.confirm("Add them as well?", {.withCancel = true, .byDefault = app::Answer::No}), app::Answer::No);
    EXPECT_EQ(defaultButton, IDNO);
    EXPECT_TRUE(withCancel);
    EXPECT_EQ(boxes.confirm("Write over them?", {.withCancel = false, .byDefault = app::Answer::No}), app::Answer::No);
    EXPECT_FALSE(withCancel);
    EXPECT_EQ(boxes.confirm("Save?"), app::Answer::Yes);
    EXPECT_EQ(defaultButton, IDYES);
    KillTimer(main(), 1);
}

// Two projects of one name tell their folders in Recent Projects and the
// title; one that cannot be read leaves the window as it was.
TEST_F(FaceTest, ProjectsOfOneNameAndAFailedOpen) {
    test::TempDir dir;
    app.addDroppedFiles({dir.write("a.bin", "a")});
    for (const char* name : {"a/game.rsc", "b/game.rsc"}) {
        dir.write(std::string(name).substr(0, 2) + "keep", "");
        dialogs.fileAnswers.push_back({dir.path(name)});
        app.saveAs();
    }
    wchar_t title[64] = L"";
    GetWindowTextW(main(), title, 64);
    EXPECT_EQ(std::wstring(title), L"Ravelbox - game.rsc - b");
    HMENU recent = GetSubMenu(GetSubMenu(GetMenu(main()), 0), 2);
    EXPECT_EQ(menuTexts(recent), (Texts{L"&1 game.rsc - b\tCtrl+1", L"&2 game.rsc - a\tCtrl+2"}));
    dialogs.fileAnswers.push_back({dir.path("missing.rsc")});
    app.open();
    EXPECT_EQ(dialogs.shown.back(), "Error");
    GetWindowTextW(main(), title, 64);
    EXPECT_EQ(std::wstring(title), L"Ravelbox - game.rsc - b");
}

TEST_F(FaceTest, EscapeDuringARunCancelsIt) {
    test::TempDir dir;
    const std::string a = dir.write("a.bin", "abc");
    const std::string dest = dir.write("out/r.dsr", "old");
    app.openStartProject(dir.write("p.rsc", dest + "\r\n0\r\n\r\n" + a + "\r\n"));
    // The key waits in the queue for the log, which has the keyboard during a
    // run, and goes through the dialog keys as soon as the run lets the windows work.
    HWND log = findNamed(fCompiler.handle(), L"lCompiler");
    PostMessageW(log, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(log, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    app.compile();
    for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
    std::vector<wchar_t> shown(4096);
    GetWindowTextW(log, shown.data(), static_cast<int>(shown.size()));
    const std::wstring text(shown.data());
    const std::wstring end = L"Compilation cancelled.";
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), end.size())), end) << text;
    EXPECT_TRUE(IsWindowVisible(fCompiler.handle()));
    EXPECT_FALSE(IsWindowEnabled(findNamed(fCompiler.handle(), L"bbCancel")));
    EXPECT_EQ(test::slurp(dest), "old");
    SendMessageW(fCompiler.handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_FALSE(IsWindowVisible(fCompiler.handle()));
}

TEST_F(FaceTest, ALongLogReachesTheProgressWindowWholeAndInOrder) {
    // The text goes into the control in batches that grow with it; whatever
    // the batches, the run's end shows every line once, in order.
    CompileLog& log = fCompiler;
    log.runStarted(RunKind::Compile);
    log.append("Ravelbox\r\n");
    std::string all = "Ravelbox\r\n";
    for (int i = 0; i < 3000; ++i) {
        const std::string line = "\r\nCompiling resource file \"" + std::to_string(i) + "\"... ";
        log.append(line);
        log.stepLogged();
        log.append("done.");
        log.progress(static_cast<std::uint64_t>(i), 3000);
        all += line + "done.";
        if (i == 1000)
            Sleep(static_cast<DWORD>(app::PacedLog::kRepaintInterval.count()) + 20);  // a repaint falls due mid-run
        if (i == 1100) {
            // Mid-run the control shows the newest lines, as logged.
            const std::wstring shown = windowText(findNamed(fCompiler.handle(), L"lCompiler"));
            EXPECT_NE(shown.find(L"\"1001\""), std::wstring::npos);
            EXPECT_NE(toWide(all).find(shown), std::wstring::npos);
        }
    }
    log.runFinished(RunEnd::Succeeded);
    HWND control = findNamed(fCompiler.handle(), L"lCompiler");
    std::vector<wchar_t> text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1);
    GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(std::wstring(text.data()), toWide(all));
    // The numbers line above the bar, as app/ words it.
    wchar_t numbers[128] = L"";
    GetWindowTextW(findNamed(fCompiler.handle(), L"lProgress"), numbers, 128);
    EXPECT_EQ(std::wstring(numbers), L"Compiling: 2,999 of 3,000 bytes (99%)");
    // The newest line is wholly in view, at any scale.
    const auto top = [&](int line) {
        const auto at = SendMessageW(control, EM_POSFROMCHAR, SendMessageW(control, EM_LINEINDEX, line, 0), 0);
        return static_cast<int>(static_cast<short>(HIWORD(at)));
    };
    const int last = static_cast<int>(SendMessageW(control, EM_GETLINECOUNT, 0, 0)) - 1;
    RECT shown;
    GetClientRect(control, &shown);
    EXPECT_GE(top(last), 0);
    EXPECT_LE(top(last) + (top(last) - top(last - 1)), shown.bottom);
    // A new run starts from an empty log.
    log.runStarted(RunKind::Compile);
    log.append("Ravelbox\r\n");
    log.runFinished(RunEnd::Succeeded);
    text.assign(64, L'\0');
    GetWindowTextW(control, text.data(), 64);
    EXPECT_EQ(std::wstring(text.data()), L"Ravelbox\r\n");
}

TEST_F(FaceTest, TheProgressWindowRefusesToCloseDuringARunAndOkGivesTheMainWindowBack) {
    // A close request waiting in the queue reaches the progress window while
    // the compile lets the windows process their messages.
    PostMessageW(fCompiler.handle(), WM_CLOSE, 0, 0);
    app.compile();  // no destination: refused, and the run is over
    // Had the request not been handled during the run, it would close the window now.
    for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
    EXPECT_TRUE(IsWindowVisible(fCompiler.handle()));
    EXPECT_FALSE(IsWindowEnabled(main()));
    EXPECT_TRUE(IsWindowEnabled(findNamed(fCompiler.handle(), L"bbOK")));
    wchar_t log[256] = L"";
    GetWindowTextW(findNamed(fCompiler.handle(), L"lCompiler"), log, 256);
    EXPECT_NE(std::wstring(log).find(L"Fatal error: you should specify a destination file!"), std::wstring::npos);
    // Alt+F4 during the run was told why it did nothing.
    EXPECT_EQ(dialogs.warnings, (std::vector<test::Lines>{{app::kCloseDuringRun}}));
    EXPECT_EQ(dialogs.errors, (test::Lines{"You should specify a destination file!"}));

    SendMessageW(fCompiler.handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_FALSE(IsWindowVisible(fCompiler.handle()));
    EXPECT_TRUE(IsWindowEnabled(main()));
}

// A name the code page cannot hold (a letter with a circumflex, a character
// beyond 16 bits: none of them has these) is left out of Add Folder and of a
// drop; the others are added, and the warning names it whole.
TEST_F(FaceTest, NamesTheCodePageCannotHoldAreLeftOutAndNamedWhole) {
    test::TempDir dir;
    const std::string a = dir.write("game\\a.bmp", "a"), b = dir.write("b.bmp", "b");
    const std::wstring odd = toWide(dir.path("game")) + L"\\\u015D\U0001F600.bmp";
    const HANDLE file = CreateFileW(odd.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    HWND list = control(L"lvFiles");

    dialogs.fileAnswers = {{dir.path("game")}};
    app.trigger(app::Command::AddFolder);
    ASSERT_EQ(ListView_GetItemCount(list), 1);
    EXPECT_EQ(itemText(list, 0, 0), toWide(a));
    ASSERT_EQ(dialogs.warnings.size(), 1u);
    EXPECT_EQ(shownText(dialogs.warnings[0].back()), odd);

    const std::wstring dropped = odd + L'\0' + toWide(b) + L'\0';
    const SIZE_T bytes = sizeof(DROPFILES) + (dropped.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    std::copy(dropped.begin(), dropped.end(), reinterpret_cast<wchar_t*>(files + 1));
    GlobalUnlock(memory);
    SendMessageW(main(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    EXPECT_EQ(itemText(list, 1, 0), toWide(b));
    ASSERT_EQ(dialogs.warnings.size(), 2u);
    EXPECT_EQ(shownText(dialogs.warnings[1].back()), odd);
    EXPECT_TRUE(dialogs.errors.empty());
}

// The block of a Japanese (or Chinese, Korean) system shows its names in a
// font that has them, not as boxes; ASCII stays in Consolas.
TEST_F(FaceTest, TheScriptBlocksFontHasEveryCharacterOfTheBlock) {
    LOGFONTW wanted{};
    wanted.lfCharSet = SHIFTJIS_CHARSET;
    bool japanese = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
            *reinterpret_cast<bool*>(found) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&japanese), 0);
    ReleaseDC(nullptr, screen);
    const Font plain = scriptFont(main(), L"#RESOURCE data.dsr");
    LOGFONTW chosen{};
    GetObjectW(plain.get(), sizeof chosen, &chosen);
    EXPECT_EQ(std::wstring(chosen.lfFaceName), L"Consolas");
    if (!japanese) GTEST_SKIP() << "the system has no Japanese font";
    const std::wstring text = L"\u30B2\u30FC\u30E0\u753B\u50CF";  // the names of the files
    const Font font = scriptFont(main(), text);
    HDC dc = GetDC(main());
    const HGDIOBJ old = SelectObject(dc, font.get());
    std::vector<WORD> glyphs(text.size());
    GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    ReleaseDC(main(), dc);
    EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), WORD{0xFFFF}), 0);
}

// With a font wider than the dialog's, the labels grow with their text and
// the fields move aside.
TEST_F(FaceTest, TheFieldsLabelsAreAsWideAsTheirTextInAnyFont) {
    LOGFONTW wide{};
    wide.lfHeight = -22;
    wide.lfWeight = FW_BOLD;
    lstrcpynW(wide.lfFaceName, L"Courier New", LF_FACESIZE);
    const Font font(CreateFontIndirectW(&wide));
    for (const wchar_t* name : {L"lResource", L"lMap"})
        SendMessageW(control(name), WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    SendMessageW(main(), WM_SIZE, SIZE_RESTORED, 0);
    for (const auto& [label, field] : {std::pair{L"lResource", L"eResource"}, std::pair{L"lMap", L"eMap"}}) {
        const SIZE text = textSize(control(label));
        RECT shown, edit;
        GetWindowRect(control(label), &shown);
        GetWindowRect(control(field), &edit);
        EXPECT_GE(shown.right - shown.left, text.cx) << label;
        EXPECT_GE(shown.bottom - shown.top, text.cy) << label;
        EXPECT_LE(shown.right, edit.left) << label;
    }
}

// The rows of a list that scrolls, the first selected, dragged: the pointer
// at the list's top edge or above it scrolls a row at each tick of the
// timer, and a drop there lands in front of the first row shown.
TEST_F(FaceTest, ARowDragScrollsOnlyAtTheEdgeARowATime) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) paths.push_back(dir.write("f" + std::to_string(100 + i) + ".bin", "x"));
    app.addDroppedFiles(paths);
    HWND list = control(L"lvFiles");
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, 39, LVIS_SELECTED, LVIS_SELECTED);
    ListView_EnsureVisible(list, 39, FALSE);
    const int top = ListView_GetTopIndex(list);
    ASSERT_GT(top, 5);
    NMLISTVIEW drag{};
    drag.hdr = {list, static_cast<UINT_PTR>(ID_lvFiles), LVN_BEGINDRAG};
    drag.iItem = 39;
    SendMessageW(main(), WM_NOTIFY, ID_lvFiles, reinterpret_cast<LPARAM>(&drag));
    RECT row{};
    ListView_GetItemRect(list, top, &row, LVIR_BOUNDS);
    const auto moveTo = [&](int y) {
        POINT at{row.left + 5, y};
        MapWindowPoints(list, main(), &at, 1);
        SendMessageW(main(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        return MAKELPARAM(at.x, at.y);
    };
    const auto tick = [&] { SendMessageW(main(), WM_TIMER, MainWindow::kDragScrollTimer, 0); };
    // In the upper half of the first row shown, off its edge: no scrolling.
    moveTo(row.top + (row.bottom - row.top) / 2 - 1);
    tick();
    EXPECT_EQ(ListView_GetTopIndex(list), top);
    // Far above the list: one row a tick, never more.
    moveTo(row.top - 200);
    for (int i = 1; i <= 3; ++i) {
        tick();
        EXPECT_EQ(ListView_GetTopIndex(list), top - i);
    }
    const LPARAM release = moveTo(row.top - 200);
    SendMessageW(main(), WM_LBUTTONUP, 0, release);
    EXPECT_EQ(itemText(list, top - 3, 0), toWide(paths[39])) << "in front of the first row shown";
    tick();
    EXPECT_EQ(ListView_GetTopIndex(list), top - 3) << "the drag is over";
}

// The insertion mark of a dragged row moves without leaving any of itself
// behind, between the cells too.
TEST_F(FaceTest, TheInsertionMarkLeavesNothingBehind) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"}) paths.push_back(dir.write(name, "abc"));
    app.addDroppedFiles(paths);
    ShowWindow(main(), SW_SHOW);
    HWND list = control(L"lvFiles");
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    NMLISTVIEW drag{};
    drag.hdr = {list, static_cast<UINT_PTR>(ID_lvFiles), LVN_BEGINDRAG};
    SendMessageW(main(), WM_NOTIFY, ID_lvFiles, reinterpret_cast<LPARAM>(&drag));
    const auto markedPixels = [&](int row) {
        UpdateWindow(list);
        RECT r{}, client{};
        ListView_GetItemRect(list, row, &r, LVIR_BOUNDS);
        GetClientRect(list, &client);
        HDC dc = GetDC(list);
        int marked = 0;
        for (int x = client.left; x < client.right; ++x)
            marked += GetPixel(dc, x, r.top) == GetSysColor(COLOR_HIGHLIGHT);
        ReleaseDC(list, dc);
        return marked;
    };
    RECT client{};
    GetClientRect(list, &client);
    for (const int row : {2, 3}) {
        RECT r{};
        ListView_GetItemRect(list, row, &r, LVIR_BOUNDS);
        POINT at{r.left + 5, r.top + 1};
        MapWindowPoints(list, main(), &at, 1);
        SendMessageW(main(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        EXPECT_EQ(markedPixels(row), client.right - client.left) << "the mark, across the list";
    }
    EXPECT_EQ(markedPixels(2), 0) << "left behind";
    SendMessageW(main(), WM_CAPTURECHANGED, 0, 0);
    EXPECT_EQ(markedPixels(3), 0) << "left behind when the drag ends";
}

// Ctrl+C in the list copies the selected rows' paths, as Copy Path does;
// Delete removes them. In a field the keys stay the field's.
TEST_F(FaceTest, CtrlCInTheListCopiesThePaths) {
    test::TempDir dir;
    const std::vector<std::string> paths{dir.write("a.bin", "a"), dir.write("b.bin", "b")};
    app.addDroppedFiles(paths);
    HWND list = control(L"lvFiles");
    ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(list, WM_KEYDOWN, 'C', 0);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    ASSERT_TRUE(OpenClipboard(main()));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const auto* copied = static_cast<const wchar_t*>(GlobalLock(data));
    const std::wstring text(copied ? copied : L"");
    GlobalUnlock(data);
    CloseClipboard();
    EXPECT_NE(text.find(toWide(paths[0])), std::wstring::npos) << text;
    EXPECT_NE(text.find(toWide(paths[1])), std::wstring::npos) << text;
}

// Variable fits its names; a divider dragged never takes a column below its
// least (Size below its numbers), leaves no empty band beside the columns,
// and the whole list is drawn anew.
TEST_F(FaceTest, ColumnsFitTheirTextsAndDividersKeepThemWhole) {
    test::TempDir dir;
    app.addDroppedFiles({dir.write("a_picture_with_a_longer_name.bmp", "x")});
    ShowWindow(main(), SW_SHOW);
    HWND list = control(L"lvFiles");
    HWND header = ListView_GetHeader(list);
    EXPECT_GT(ListView_GetColumnWidth(list, 3), ListView_GetStringWidth(list, itemText(list, 0, 3).c_str()));
    const auto drag = [&](int column, int width) {
        UpdateWindow(list);
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        item.cxy = width;
        SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
    };
    const auto filled = [&] {
        RECT client;
        GetClientRect(list, &client);
        int total = 0;
        for (int i = 0; i < 4; ++i) total += ListView_GetColumnWidth(list, i);
        return total == client.right;
    };
    drag(2, 10);
    EXPECT_GT(ListView_GetColumnWidth(list, 2), ListView_GetStringWidth(list, L"2147483647"));
    drag(3, ListView_GetColumnWidth(list, 3) - 40);
    EXPECT_TRUE(filled()) << "Filename takes the room given up";
    drag(0, 10);
    EXPECT_TRUE(filled()) << "no empty band";
    drag(1, ListView_GetColumnWidth(list, 1) + 30);
    RECT client, stale{};
    GetClientRect(list, &client);  // (less a sideways scroll bar, if one came)
    GetUpdateRect(list, &stale, FALSE);
    EXPECT_TRUE(EqualRect(&stale, &client)) << "all of the list is drawn anew";
}

// A kept place larger than the screen opens within its work area.
TEST_F(FaceTest, TheWindowNeverOpensLargerThanTheScreen) {
    settings.setValue("main-window/place", "-100 -400 6000 5000 0");
    fResource.show(L"");
    RECT work{}, shown{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(main(), &shown);
    EXPECT_GE(shown.left, work.left);
    EXPECT_GE(shown.top, work.top);
    EXPECT_LE(shown.right, work.right);
    EXPECT_LE(shown.bottom, work.bottom);
}

// The script's folder warning comes first, before any compile, and whole.
TEST_F(FaceTest, TheScriptsFolderWarningIsReadableBeforeTheFirstCompile) {
    test::TempDir dir;
    app.addDroppedFiles({dir.write("a.bin", "a")});
    dialogs.fileAnswers = {{dir.path("out\\data.dsr")}, {dir.write("game.dsc", "title x\r\n")}};
    app.browseResource();
    app.browseScript();
    while (fResource.continueCheck()) {}
    HWND status = control(L"sbStatus");
    const std::wstring text = statusText(status, 1);
    const std::wstring warning = L"the script looks for data.dsr in its own folder";
    ASSERT_EQ(text.substr(0, warning.size()), warning) << text;
    RECT part{};
    SendMessageW(status, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part));
    SIZE extent{};
    GetTextExtentPoint32W(ControlDc(status).get(), warning.c_str(), static_cast<int>(warning.size()), &extent);
    EXPECT_LE(extent.cx, part.right - part.left);
}

}  // namespace
}  // namespace ravelbox::win32
