// Ravelbox, the desktop program on Windows.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <exception>
#include <optional>
#include <string>

#include "platform/code_page.h"
#include "program.h"
#include "version.h"

namespace {

enum Status { kOk = 0, kFailed = 1, kUsageError = 2 };

const std::wstring kUsage =
    L"Usage: ravelbox [PROJECT.rsc]\r\n"
    L"Packs files into one resource file for VDS scripts; opens PROJECT.rsc, if given.\r\n\r\n"
    L"  -h, --help     Shows this text.\r\n"
    L"  -v, --version  Shows the version.";

// Says text where the program was started from: its standard output or
// error, the console it was started in, or else a message box.
void tell(const std::wstring& text, bool error) {
    const std::string bytes = ravelbox::toAnsi(text + L"\r\n");
    DWORD written = 0;
    HANDLE out = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN &&
        WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        const std::wstring line = L"\r\n" + text + L"\r\n";
        WriteConsoleW(console, line.c_str(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(console);
        FreeConsole();
        return;
    }
    MessageBoxW(nullptr, text.c_str(), ravelbox::toWide(ravelbox::kProgramName).c_str(),
                MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

// Options answer and end the program, as the Qt face's do; any other first
// argument is the project to open.
std::optional<Status> answerOption(const std::wstring& argument) {
    if (argument.size() < 2 || argument[0] != L'-') return std::nullopt;
    if (argument == L"-h" || argument == L"--help") {
        tell(kUsage, false);
        return kOk;
    }
    if (argument == L"-v" || argument == L"--version") {
        tell(ravelbox::toWide(std::string(ravelbox::kProgramName) + " " + ravelbox::kVersion), false);
        return kOk;
    }
    tell(L"ravelbox: Unknown option '" + argument + L"'.\r\nTry 'ravelbox --help'.", true);
    return kUsageError;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring startProject = argv && argc > 1 ? argv[1] : L"";
    LocalFree(argv);
    if (const auto answered = answerOption(startProject)) return *answered;

    // The file dialogs are COM objects, used from this one window thread;
    // OLE takes files dragged over the file list.
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_LINK_CLASS};
    InitCommonControlsEx(&controls);

    int status = kFailed;
    try {
        ravelbox::win32::Program program(std::move(startProject));
        status = program.run();
    } catch (const std::exception& e) {
        // The commands show their own failures; this is the last resort.
        MessageBoxW(nullptr, ravelbox::toWide(e.what()).c_str(), ravelbox::toWide(ravelbox::kProgramName).c_str(),
                    MB_OK | MB_ICONERROR);
    }
    OleUninitialize();
    return status;
}
