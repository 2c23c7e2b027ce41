#include "program.h"

#include <cwctype>

namespace ravelbox::win32 {

Program::Program(std::wstring startProject)
    : fCompiler(fResource.handle()),
      dialogs_(fResource.handle()),
      application_(dialogs_, settings_, fResource, fCompiler),
      startProject_(std::move(startProject)) {
    fResource.attach(application_, dialogs_, settings_, fAbout);
    fCompiler.attach(application_);
    fAbout.attach(application_);
}

int Program::run() {
    fResource.show(std::move(startProject_));
    MSG message;
    for (;;) {
        // With no message waiting, a pending check of the resource goes on,
        // one short slice at a time; else the loop sleeps until a message comes.
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (fResource.continueCheck()) continue;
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
    HWND main = fResource.handle();
    if (main && (message.hwnd == main || IsChild(main, message.hwnd))) {
        if (TranslateAcceleratorW(main, fResource.accelerators(), &message)) return true;
        // Alt+F, Alt+P and Alt+H open the menus. The dialog keys would give
        // Alt+F to the "&Files" group box, which shows its letter but must
        // not take the File menu's key.
        if (message.message == WM_SYSCHAR && std::wcschr(L"fph", std::towlower(static_cast<wint_t>(message.wParam)))) {
            DispatchMessageW(&message);
            return true;
        }
        return IsDialogMessageW(main, &message);
    }
    HWND progress = fCompiler.handle();
    return progress && IsDialogMessageW(progress, &message);
}

}  // namespace ravelbox::win32
