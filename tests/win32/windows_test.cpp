// The Windows face's windows as built, driven through their controls: every
// control under its name, the Tab order, the menus with their letters and
// the shortcuts, the list's columns, the list and the fields showing the
// project, Delete, and the progress window's close rules. The command flows
// themselves are the application layer's, tested in tests/app.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "about_window.h"
#include "compile_window.h"
#include "control_names.h"
#include "fake_face.h"
#include "main_window.h"
#include "platform/code_page.h"
#include "resource.h"
#include "temp_dir.h"

namespace ravelbox::win32 {
namespace {

using Texts = std::vector<std::wstring>;

// Returns the window itself when it carries the name, otherwise the first match among its
// descendants, because EnumChildWindows also walks children of children. Windows without a name
// are skipped, and the result is nullptr when nothing matches.
HWND findNamed(HWND window, const std::wstring& name) {
    struct Search {
        const std::wstring& name;
        HWND found = nullptr;
    } search{name};
    if (const wchar_t* own = nameOf(window); own && name == own) return window;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM lParam) -> BOOL {
            // The Search lives on this frame and reaches the callback through lParam; the
            // enumeration runs synchronously, so the pointer stays valid throughout.
            auto& s = *reinterpret_cast<Search*>(lParam);
            const wchar_t* n = nameOf(child);
            if (n && s.name == n) s.found = child;
            // Returning FALSE once a match is found stops the enumeration, so the first match in
            // enumeration order wins.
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
        // MF_BYPOSITION makes i a position, so a popup entry in the bar is read by its title; an
        // entry longer than 63 characters would be cut off.
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        texts.push_back(*text ? text : L"-");
    }
    return texts;
}

// Reads one cell by row and column index; text longer than MAX_PATH - 1 characters is cut off.
std::wstring itemText(HWND list, int row, int column) {
    wchar_t text[MAX_PATH] = L"";
    ListView_GetItemText(list, row, column, text, MAX_PATH);
    return text;
}

// Members are built in declaration order: the main window, then the compile window given the main
// window's handle, then the fakes and the application wired to all of them. The constructor body
// attaches the windows only once app exists.
class WindowsTest : public ::testing::Test {
protected:
    WindowsTest() {
        fResource.attach(app, dialogs, settings, fAbout);
        fCompiler.attach(app);
        fAbout.attach(app);
    }
    HWND main() const { return fResource.handle(); }
    // Looks only under the main window; the compile window's controls need findNamed on its own
    // handle.
    HWND control(const wchar_t* name) const { return findNamed(main(), name); }

    MainWindow fResource;
    CompileWindow fCompiler{fResource.handle()};
    AboutWindow fAbout;
    test::FakeDialogs dialogs;
    test::FakeSettings settings;
    app::Application app{dialogs, settings, fResource, fCompiler};
};

TEST_F(WindowsTest, EveryControlHasItsName) {
    for (const wchar_t* name : {L"fResource", L"tbaResource", L"gbFiles", L"lvFiles", L"gbDestination", L"lResource",
                                L"eResource", L"sbResource", L"chMap", L"lMap", L"eMap", L"sbMap"})
        EXPECT_NE(control(name), nullptr) << name;
    for (const wchar_t* name : {L"fCompiler", L"lCompiler", L"pbCompiler", L"bbOK"})
        EXPECT_NE(findNamed(fCompiler.handle(), name), nullptr) << name;
}

TEST_F(WindowsTest, TabGoesThroughTheControlsAsInTheQtFace) {
    Texts order;
    HWND at = control(L"lvFiles");
    // Starting at lvFiles, six forward steps of GetNextDlgTabItem are recorded; the seventh name
    // coming back to lvFiles proves the Tab cycle has exactly six stops.
    for (int i = 0; i < 7; ++i, at = GetNextDlgTabItem(main(), at, FALSE)) order.push_back(nameOf(at));
    EXPECT_EQ(order, (Texts{L"lvFiles", L"eResource", L"sbResource", L"chMap", L"eMap", L"sbMap", L"lvFiles"}));
}

TEST_F(WindowsTest, MenusHaveTheirEntriesLettersAndShortcuts) {
    HMENU bar = GetMenu(main());
    EXPECT_EQ(menuTexts(bar), (Texts{L"&File", L"&Project", L"&Help"}));
    EXPECT_EQ(menuTexts(GetSubMenu(bar, 0)), (Texts{L"&New...\tCtrl+N", L"&Open...\tCtrl+O", L"&Save\tCtrl+S",
                                                    L"Save &As...", L"-", L"&Compile...\tF9", L"-", L"E&xit"}));
    EXPECT_EQ(menuTexts(GetSubMenu(bar, 1)), (Texts{L"&Add File", L"&Remove File", L"-", L"Move &Up", L"Move &Down"}));
    EXPECT_EQ(menuTexts(GetSubMenu(bar, 2)), (Texts{L"Vantrel &Home", L"&About..."}));

    // The first call, with a null buffer, returns the number of entries and sizes the vector; the
    // second call fills it.
    std::vector<ACCEL> keys(static_cast<std::size_t>(CopyAcceleratorTableW(fResource.accelerators(), nullptr, 0)));
    CopyAcceleratorTableW(fResource.accelerators(), keys.data(), static_cast<int>(keys.size()));
    std::vector<std::tuple<int, int, int>> shortcuts;
    // FNOINVERT is masked off so that only the virtual-key and modifier bits are compared, along
    // with the key and the command id.
    for (const ACCEL& key : keys) shortcuts.emplace_back(key.fVirt & ~FNOINVERT, key.key, key.cmd);
    EXPECT_EQ(shortcuts, (std::vector<std::tuple<int, int, int>>{{FVIRTKEY | FCONTROL, 'N', ID_miNew},
                                                                 {FVIRTKEY | FCONTROL, 'O', ID_miOpen},
                                                                 {FVIRTKEY | FCONTROL, 'S', ID_miSave},
                                                                 {FVIRTKEY, VK_F9, ID_miCompile}}));
}

TEST_F(WindowsTest, TheListIsAReportOfThreeColumnsWithOneSelectedRow) {
    HWND list = control(L"lvFiles");
    const auto style = GetWindowLongPtrW(list, GWL_STYLE);
    // LVS_TYPEMASK isolates the view type, which is one value among several rather than a flag.
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_TRUE(style & LVS_SINGLESEL);
    EXPECT_TRUE(style & LVS_SHOWSELALWAYS);
    EXPECT_TRUE(style & LVS_NOSORTHEADER);
    Texts headings;
    for (int i = 0; i < 3; ++i) {
        wchar_t text[32] = L"";
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT;
        column.pszText = text;
        column.cchTextMax = 32;
        ASSERT_TRUE(ListView_GetColumn(list, i, &column));
        headings.push_back(text);
        // The justify mask keeps only the alignment bits: column 0 (Filename) must be
        // left-aligned, and Offset and Size right-aligned.
        EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, i == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT) << i;
    }
    EXPECT_EQ(headings, (Texts{L"Filename", L"Offset", L"Size"}));
}

TEST_F(WindowsTest, TheListAndFieldsShowTheProjectAndDeleteRemovesTheSelectedRow) {
    test::TempDir dir;
    std::vector<std::string> paths;
    // Each file holds the three bytes "abc", so the test expects row 1 (two.bin) at offset 3,
    // after one.bin's bytes 0 to 2, and with size 3.
    for (const char* name : {"one.bin", "two.bin"}) paths.push_back(dir.write(name, "abc"));
    // The files go straight to the application rather than through a shell drop, and the list must
    // follow.
    app.addDroppedFiles(paths);
    HWND list = control(L"lvFiles");
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    EXPECT_EQ(itemText(list, 1, 0), toWide(paths[1]));
    EXPECT_EQ(itemText(list, 1, 1), L"3");
    EXPECT_EQ(itemText(list, 1, 2), L"3");

    // Selecting a row in the list selects it for the commands.
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(app.selectedRows(), std::vector<std::size_t>{0});
    // Delete is sent to the list itself; with row 0 removed, two.bin moves up to row 0.
    SendMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_EQ(ListView_GetItemCount(list), 1);
    EXPECT_EQ(itemText(list, 0, 0), toWide(paths[1]));

    // A click on the check box must reach both the project's mapping flag and the box's own
    // checked state.
    SendMessageW(control(L"chMap"), BM_CLICK, 0, 0);
    EXPECT_TRUE(app.project().mapping());
    EXPECT_EQ(IsDlgButtonChecked(main(), ID_chMap), BST_CHECKED);
}

TEST_F(WindowsTest, TheProgressWindowRefusesToCloseDuringARunAndOkGivesTheMainWindowBack) {
    // A close request waiting in the queue reaches the progress window while
    // the compile lets the windows process their messages.
    PostMessageW(fCompiler.handle(), WM_CLOSE, 0, 0);
    app.compile();  // no destination: refused, and the run is over
    // Had the request not been handled during the run, it would close the window now.
    for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
    // The run is over, yet the progress window stays up and the main window stays disabled until
    // OK; only OK is enabled.
    EXPECT_TRUE(IsWindowVisible(fCompiler.handle()));
    EXPECT_FALSE(IsWindowEnabled(main()));
    EXPECT_TRUE(IsWindowEnabled(findNamed(fCompiler.handle(), L"bbOK")));
    wchar_t log[256] = L"";
    GetWindowTextW(findNamed(fCompiler.handle(), L"lCompiler"), log, 256);
    EXPECT_NE(std::wstring(log).find(L"Fatal error: you should specify a destination file!"), std::wstring::npos);

    // A BN_CLICKED from IDOK, as the OK button sends, must hide the progress window and give the
    // main window back.
    SendMessageW(fCompiler.handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_FALSE(IsWindowVisible(fCompiler.handle()));
    EXPECT_TRUE(IsWindowEnabled(main()));
}

}  // namespace
}  // namespace ravelbox::win32
