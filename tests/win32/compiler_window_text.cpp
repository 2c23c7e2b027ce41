// Prints what the Compiler window of a running ravelbox.exe shows, as a screen
// reader would read it: the progress numbers on the first line, then the log.
// The desktop session reads the window with it while a run goes on. Exits 1
// when no Compiler window is shown.

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/code_page.h"
#include "resource.h"

namespace {

// The control's text, asked of the program that owns it: the log is an edit
// control, whose text only the control itself knows. A run lets its window's
// messages through every tenth of a second, so the answer comes during a run too.
std::wstring textOf(HWND control) {
    constexpr UINT kWait = 10000;  // ms
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kWait, &length)) return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             kWait, &copied))
        return {};
    text.resize(copied);
    return text;
}

}  // namespace

int main() {
    const HWND window = FindWindowW(nullptr, L"Compiler");
    if (!window || !IsWindowVisible(window)) {
        std::fputs("no Compiler window is shown\n", stderr);
        return 1;
    }
    const std::string text = ravelbox::toAnsi(textOf(GetDlgItem(window, ID_lProgress)) + L"\r\n" +
                                              textOf(GetDlgItem(window, ID_lCompiler)) + L"\r\n");
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
