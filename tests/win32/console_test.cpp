// ravelbox-cli.exe writing to a console, as a user runs it in a command
// window: a console shows bytes in its own code page (850 here, where the ANSI
// byte of "é" reads "Ú"), so the program's text must reach it as letters. A
// console needs the X display under Wine, so these run with the face's tests.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_page.h"
#include "temp_dir.h"

namespace ravelbox::win32 {
namespace {

std::wstring besideTests(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    const std::wstring path(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

// A console of the test's own, in code page 850, taking the place of the
// standard handles the test came with while it lives.
class Console {
public:
    Console()
        : in_(GetStdHandle(STD_INPUT_HANDLE)),
          out_(GetStdHandle(STD_OUTPUT_HANDLE)),
          err_(GetStdHandle(STD_ERROR_HANDLE)) {
        FreeConsole();
        made_ = AllocConsole() && SetConsoleOutputCP(850);
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        screen_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                              OPEN_EXISTING, 0, nullptr);
    }
    ~Console() {
        if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
        FreeConsole();
        SetStdHandle(STD_INPUT_HANDLE, in_);
        SetStdHandle(STD_OUTPUT_HANDLE, out_);
        SetStdHandle(STD_ERROR_HANDLE, err_);
    }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool made() const {
        DWORD mode = 0;
        return made_ && GetConsoleMode(screen_, &mode);
    }
    HANDLE screen() const { return screen_; }
    // Every character on the screen, row after row (a long line goes on in the next row).
    std::wstring text() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(screen_, &info);
        std::wstring shown(static_cast<std::size_t>(info.dwSize.X) * static_cast<std::size_t>(info.dwSize.Y), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen_, shown.data(), static_cast<DWORD>(shown.size()), {0, 0}, &read);
        shown.resize(read);
        return shown;
    }

private:
    HANDLE in_, out_, err_;
    bool made_ = false;
    HANDLE screen_ = INVALID_HANDLE_VALUE;
};

// Runs ravelbox-cli.exe with the arguments, its standard output and error
// going to out; returns its exit status.
DWORD runCli(const std::wstring& arguments, HANDLE out) {
    std::wstring command = L"\"" + besideTests(L"" RAVELBOX_CLI) + L"\" " + arguments;
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = start.hStdError = out;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process))
        return ~DWORD{0};
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

TEST(Console, ShowsTheCliOutputAndErrorsInTheirLettersAndAFileGetsTheAnsiBytes) {
    const auto name = toAnsiExactly(L"caf\u00e9.bin");
    if (!name) GTEST_SKIP() << "the ANSI code page has no \u00e9";
    test::TempDir dir;
    const std::string file = dir.write(*name, "abc");
    const std::string project = dir.write("p.rsc", "\r\n0\r\n\r\n" + file + "\r\n");
    const std::string missing = dir.path("gone-" + *name);
    Console console;
    if (!console.made()) GTEST_SKIP() << "no console can be made here";

    ASSERT_EQ(runCli(L"list \"" + toWide(project) + L"\"", console.screen()), 0u);
    EXPECT_NE(console.text().find(toWide(file)), std::wstring::npos) << console.text();
    ASSERT_EQ(runCli(L"list \"" + toWide(missing) + L"\"", console.screen()), 1u);
    EXPECT_NE(console.text().find(L"Cannot open file " + toWide(missing)), std::wstring::npos) << console.text();

    // Redirected into a file, the output is the ANSI bytes, as before.
    const std::string listed = dir.path("listed.txt");
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE out =
        CreateFileW(toWide(listed).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    const DWORD status = runCli(L"list \"" + toWide(project) + L"\"", out);
    CloseHandle(out);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(test::slurp(listed), "0\t3\t" + file + "\r\n");
}

}  // namespace
}  // namespace ravelbox::win32
