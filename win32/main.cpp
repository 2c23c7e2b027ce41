// Ravelbox, the desktop program on Windows.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <exception>

#include "program.h"
#include "platform/code_page.h"
#include "version.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The file dialogs are COM objects, used from this one window thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_LINK_CLASS};
    InitCommonControlsEx(&controls);

    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring startProject = argv && argc > 1 ? argv[1] : L"";
    LocalFree(argv);

    int status = 1;
    try {
        ravelbox::win32::Program program(std::move(startProject));
        status = program.run();
    } catch (const std::exception& e) {
        // The commands show their own failures; this is the last resort.
        MessageBoxW(nullptr, ravelbox::toWide(e.what()).c_str(),
                    ravelbox::toWide(ravelbox::kProgramName).c_str(), MB_OK | MB_ICONERROR);
    }
    CoUninitialize();
    return status;
}
