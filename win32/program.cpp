#include "program.h"

#include <cstring>
#include <cwctype>

#include "app/commands.h"
#include "resource.h"

namespace ravelbox::win32 {

namespace {

// A letter the menu bar's titles underline ("&File": f).
bool isMenuLetter(wchar_t key) {
    const auto lower = [](auto c) { return std::towlower(static_cast<wint_t>(c)); };
    for (const app::MenuTitle& title : app::kMenus) {
        const char* amp = std::strchr(title.text, '&');
        if (amp && lower(static_cast<unsigned char>(amp[1])) == lower(key)) return true;
    }
    return false;
}

}  // namespace

Program::Program(std::wstring startProject)
    : compileWindow_(mainWindow_.handle()),
      dialogs_(mainWindow_.handle()),
      application_(dialogs_, settings_, mainWindow_, compileWindow_),
      startProject_(std::move(startProject)) {
    mainWindow_.attach(application_, aboutWindow_);
    compileWindow_.attach(application_);
    aboutWindow_.attach(application_);
}

int Program::run() {
    mainWindow_.show(std::move(startProject_));
    MSG message;
    for (;;) {
        // With no message waiting, a pending check of the resource goes on,
        // one short slice at a time; else the loop sleeps until a message comes.
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (mainWindow_.continueCheck()) continue;
            if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
        }
        if (message.message == WM_QUIT) break;
        if (routeKeys(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

bool Program::routeKeys(MSG& message) {
    HWND main = mainWindow_.handle();
    if (main && (message.hwnd == main || IsChild(main, message.hwnd))) {
        // In the Resource and Script fields Ctrl+Z undoes the typing, as in the Qt face.
        const int control = GetDlgCtrlID(message.hwnd);
        const bool fieldUndo = message.message == WM_KEYDOWN && message.wParam == 'Z' &&
                               (control == ID_eResource || control == ID_eMap) && GetKeyState(VK_CONTROL) < 0 &&
                               GetKeyState(VK_SHIFT) >= 0;
        if (!fieldUndo && TranslateAcceleratorW(main, mainWindow_.accelerators(), &message)) return true;
        // Alt and a menu's letter open the menu. The dialog keys would give
        // Alt+F to the "&Files" group box, which shows its letter but must
        // not take the File menu's key.
        if (message.message == WM_SYSCHAR && isMenuLetter(static_cast<wchar_t>(message.wParam))) {
            DispatchMessageW(&message);
            return true;
        }
        return IsDialogMessageW(main, &message);
    }
    HWND progress = compileWindow_.handle();
    return progress && IsDialogMessageW(progress, &message);
}

}  // namespace ravelbox::win32
