// What a screen reader reads of the Windows face's windows, asked as a reader
// asks (oleacc: the control's object, its name and description, and the
// items of the toolbar and the list): every control named, no two that take
// the keyboard alike, the fields by their labels, the buttons that show only
// a picture by what they do, a row's warning, and the outcome of a compile
// on the OK button that takes the focus.

#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "control_names.h"
#include "app/about.h"
#include "desktop_dialogs.h"
#include "face_windows.h"
#include "packing/compiler.h"
#include "platform/code_page.h"
#include "resource.h"
#include "temp_dir.h"

namespace ravelbox::win32 {
namespace {

struct ReleaseDeleter {
    void operator()(IUnknown* object) const { object->Release(); }
};
using Accessible = std::unique_ptr<IAccessible, ReleaseDeleter>;

Accessible accessibleOf(HWND control) {
    IAccessible* object = nullptr;
    EXPECT_EQ(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&object)),
              S_OK);
    return Accessible(object);
}

// A name or description of the control (child 0) or one of its items; "" when it has none.
std::wstring text(IAccessible& object, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), long child) {
    VARIANT id{};
    id.vt = VT_I4;
    id.lVal = child;
    BSTR value = nullptr;
    if ((object.*get)(id, &value) != S_OK || !value) return L"";
    std::wstring result(value, SysStringLen(value));
    SysFreeString(value);
    return result;
}
std::wstring readName(HWND control, long child = CHILDID_SELF) {
    return text(*accessibleOf(control), &IAccessible::get_accName, child);
}
std::wstring readDescription(HWND control, long child = CHILDID_SELF) {
    return text(*accessibleOf(control), &IAccessible::get_accDescription, child);
}
long childCount(HWND control) {
    long count = -1;
    EXPECT_EQ(accessibleOf(control)->get_accChildCount(&count), S_OK);
    return count;
}

// Every control of the window by its name (control_names.h).
std::map<std::wstring, HWND> controlsOf(HWND window) {
    std::map<std::wstring, HWND> controls;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM lParam) -> BOOL {
            if (const wchar_t* name = nameOf(child))
                (*reinterpret_cast<std::map<std::wstring, HWND>*>(lParam))[name] = child;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&controls));
    return controls;
}

// The controls the keyboard reaches have names of their own, and so has every
// other control unless only those are asked for; the listed ones have these names.
enum class Named { Every, Reached };
void expectNamed(HWND window, const std::map<std::wstring, std::wstring>& expected, Named named = Named::Every) {
    std::map<std::wstring, std::wstring> reached;  // accessible name: control
    for (const auto& [control, handle] : controlsOf(window)) {
        const std::wstring name = readName(handle);
        const bool tabStop = GetWindowLongPtrW(handle, GWL_STYLE) & WS_TABSTOP;
        if (named == Named::Every || tabStop) {
            EXPECT_FALSE(name.empty()) << control;
        }
        if (auto it = expected.find(control); it != expected.end()) {
            EXPECT_EQ(name, it->second) << control;
        }
        if (!tabStop) continue;
        const auto [same, unique] = reached.emplace(name, control);
        EXPECT_TRUE(unique) << control << " and " << same->second << " are both read as " << name;
    }
}

class AccessibilityTest : public FaceWindows {
protected:
    HWND control(const wchar_t* name) const { return controlsOf(main()).at(name); }

    // Readers' objects come through COM, which the thread needs meanwhile.
    struct Com {
        Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
        ~Com() { CoUninitialize(); }
    } com;
};

TEST_F(AccessibilityTest, EveryControlOfTheMainWindowIsNamedAndTheFieldsByTheirLabels) {
    expectNamed(main(), {{L"tbaResource", L"Toolbar"},
                         {L"lvFiles", L"Files"},
                         {L"eResource", L"Resource filename:"},
                         {L"sbResource", L"Choose the resource file"},
                         {L"eMap", L"Script filename:"},
                         {L"sbMap", L"Choose the script"},
                         {L"sbStatus", L"Status"}});
}

TEST_F(AccessibilityTest, ToolbarButtonsAreNamedByWhatTheyDo) {
    HWND toolBar = control(L"tbaResource");
    const long count = childCount(toolBar);
    ASSERT_EQ(count, static_cast<long>(SendMessageW(toolBar, TB_BUTTONCOUNT, 0, 0)));
    std::map<std::wstring, long> names;
    for (long child = 1; child <= count; ++child) {
        TBBUTTON button{};
        SendMessageW(toolBar, TB_GETBUTTON, static_cast<WPARAM>(child - 1), reinterpret_cast<LPARAM>(&button));
        if (button.fsStyle & BTNS_SEP) continue;
        const app::CommandRow& row =
            app::commandRows()[static_cast<std::size_t>(button.idCommand) -
                               static_cast<std::size_t>(MainWindow::commandId(app::Command{}))];
        EXPECT_EQ(readName(toolBar, child), toWide(app::toolTipText(row))) << row.buttonName;
        EXPECT_TRUE(names.emplace(readName(toolBar, child), child).second) << row.buttonName;
    }
    EXPECT_GE(names.size(), 5u);
}

TEST_F(AccessibilityTest, AMissingFilesRowSaysSo) {
    test::TempDir dir;
    const std::string a = dir.write("a.bin", "abc"), b = dir.write("b.bin", "hello");
    app.openStartProject(dir.write("game.rsc", dir.path("data.dsr") + "\r\n0\r\n\r\n" + a + "\r\n" + b + "\r\n"));
    std::filesystem::remove(b);
    app.windowActivated();
    while (app.continueCheck()) {}
    HWND list = control(L"lvFiles");
    ASSERT_EQ(childCount(list), 2);
    EXPECT_EQ(readName(list, 1), toWide(a));
    EXPECT_EQ(readName(list, 2), toWide(b));
    EXPECT_EQ(readDescription(list, 2), L"Missing");
    EXPECT_EQ(readDescription(list, 1), toWide(app.rowDifference(0)));
    EXPECT_NE(readDescription(list, 1), L"Missing");
    // The status bar's texts are read with it.
    EXPECT_EQ(readDescription(control(L"sbStatus")), toWide(app.statusFiles() + ". " + app.statusCheck()));
}

// The last line of the log, the outcome, is read with OK, which takes the
// focus when the run ends; each run tells its own.
TEST_F(AccessibilityTest, TheCompilerWindowIsNamedAndOkTellsTheOutcome) {
    HWND window = fCompiler.handle();
    expectNamed(window,
                {{L"lCompiler", L"Compile log"}, {L"pbCompiler", L"Progress"}, {L"lProgress", L"Progress numbers"}});
    HWND ok = controlsOf(window).at(L"bbOK");
    EXPECT_EQ(readDescription(ok), L"");

    app.compile();  // no destination
    EXPECT_EQ(GetFocus(), ok);
    EXPECT_NE(readDescription(ok).find(toWide(kNoDestination)), std::wstring::npos) << readDescription(ok);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);

    test::TempDir dir;
    app.openStartProject(dir.write("p.rsc", dir.path("r.dsr") + "\r\n0\r\n\r\n" + dir.write("a.bin", "a") + "\r\n"));
    app.compile();
    EXPECT_EQ(readDescription(ok), L"Compilation succeeded.");
    // The numbers are read as the progress line's description.
    EXPECT_NE(readDescription(controlsOf(window).at(L"lProgress")).find(L"(100%)"), std::wstring::npos)
        << readDescription(controlsOf(window).at(L"lProgress"));
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// Runs show, which shows the modal window titled title, and check on that
// window while it is up; then closes it. Whether check ran.
bool checkModal(HWND owner, const wchar_t* title, const std::function<void()>& show,
                const std::function<void(HWND)>& check) {
    // A quit left by an earlier test's main window would end the window at once.
    for (MSG quit; PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);) {}
    static const wchar_t* shownTitle;
    static const std::function<void(HWND)>* shownCheck;
    static bool checked;
    shownTitle = title;
    shownCheck = &check;
    checked = false;
    SetTimer(owner, 1, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND window = FindWindowW(nullptr, shownTitle);
        if (checked || !window || !IsWindowVisible(window)) return;
        (*shownCheck)(window);
        checked = true;
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    show();
    KillTimer(owner, 1);
    return checked;
}

TEST_F(AccessibilityTest, TheScriptBlockAboutAndTheWarningsAreNamed) {
    EXPECT_TRUE(checkModal(
        main(), L"Script Block", [&] { fResource.showScriptBlock("#DEFINE COMMAND,RAVELBOX\r\n"); },
        [](HWND window) {
            expectNamed(window, {{L"mScript_Block", L"Generated block"}});
        }));
    EXPECT_TRUE(checkModal(
        main(), L"About Ravelbox", [&] { fResource.showAbout(); },
        [](HWND window) {
            // Its frame around the program's name has no title of its own.
            expectNamed(window,
                        {{L"meLicense", L"License agreement:"},
                         {L"lVantrel_Home", toWide(app::aboutHomePage().url)},
                         {L"lThanks_CMake", toWide(app::acknowledgements()[1].link.url)}},
                        Named::Reached);
        }));
    // Several warnings come in a box of their own, a text to read line by line.
    EXPECT_TRUE(checkModal(
        main(), L"Warning",
        [&] {
            DesktopDialogs(main()).warning({"one", "two"});
        },
        [](HWND window) {
            EXPECT_EQ(readName(GetDlgItem(window, ID_meWarnings)), L"Warnings");
            EXPECT_EQ(readName(GetDlgItem(window, IDOK)), L"OK");
        }));
}

}  // namespace
}  // namespace ravelbox::win32
