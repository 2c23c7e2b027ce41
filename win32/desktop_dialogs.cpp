#include "desktop_dialogs.h"

#include <shellapi.h>
#include <shobjidl.h>

#include <memory>
#include <stdexcept>

#include "resource.h"
#include "platform/code_page.h"
#include "version.h"

namespace ravelbox::win32 {

namespace {

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class Interface>
using ComPtr = std::unique_ptr<Interface, ComRelease>;

struct CoTaskMemDeleter {
    void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

void check(HRESULT result) {
    if (FAILED(result)) throw std::runtime_error("The system's file dialog cannot be shown");
}

std::string pathOf(IShellItem* item) {
    wchar_t* path = nullptr;
    check(item->GetDisplayName(SIGDN_FILESYSPATH, &path));
    const std::unique_ptr<wchar_t, CoTaskMemDeleter> owned(path);
    return pathToAdd(path);
}

// "Description|pattern|Description|pattern" as the dialog's file types.
std::vector<std::wstring> filterParts(const std::string& filter) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (std::size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(toWide(filter.substr(start, bar - start)));
    parts.push_back(toWide(filter.substr(start)));
    return parts;
}

// The box with many warnings: every line in a scrolling field.
INT_PTR CALLBACK warningsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessageW(dialog, ID_iWarning, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_WARNING)), 0);
        SetDlgItemTextW(dialog, ID_meWarnings, reinterpret_cast<const wchar_t*>(lParam));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDOK);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

// The window the user works in. While a compile's progress window is up the
// main window is disabled: a box it owned would hand the focus back to it,
// not to the progress window, once answered.
HWND DesktopDialogs::owner() const {
    HWND active = GetActiveWindow();
    if (active && IsWindowEnabled(active)) return active;
    return GetLastActivePopup(mainWindow_);
}

std::vector<std::string> DesktopDialogs::chooseFiles(const app::FileDialog& setup, const std::string& folder) {
    using Mode = app::FileDialog::Mode;
    const bool save = setup.mode == Mode::Save;
    IFileDialog* created = nullptr;
    check(CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                           save ? IID_IFileSaveDialog : IID_IFileOpenDialog, reinterpret_cast<void**>(&created)));
    const ComPtr<IFileDialog> dialog(created);

    const std::vector<std::wstring> parts = filterParts(setup.filter);
    std::vector<COMDLG_FILTERSPEC> types;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) types.push_back({parts[i].c_str(), parts[i + 1].c_str()});
    check(dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data()));
    if (!setup.defaultSuffix.empty()) check(dialog->SetDefaultExtension(toWide(setup.defaultSuffix).c_str()));
    check(dialog->SetTitle(toWide(setup.title).c_str()));

    FILEOPENDIALOGOPTIONS options = 0;
    check(dialog->GetOptions(&options));
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
    switch (setup.mode) {
    case Mode::OpenFiles: options |= FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST; break;
    case Mode::OpenFile: options |= FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST; break;
    case Mode::Save: options = setup.confirmOverwrite ? options | FOS_OVERWRITEPROMPT : options & ~FOS_OVERWRITEPROMPT; break;
    case Mode::Folder: options |= FOS_PICKFOLDERS | FOS_PATHMUSTEXIST; break;
    }
    check(dialog->SetOptions(options));

    IShellItem* start = nullptr;
    if (!folder.empty() &&
        SUCCEEDED(SHCreateItemFromParsingName(toWide(folder).c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&start)))) {
        dialog->SetFolder(start);
        start->Release();
    }

    const HRESULT shown = dialog->Show(owner());
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return {};
    check(shown);

    std::vector<std::string> chosen;
    if (save) {
        IShellItem* item = nullptr;
        check(dialog->GetResult(&item));
        const ComPtr<IShellItem> result(item);
        chosen.push_back(pathOf(item));
        return chosen;
    }
    IShellItemArray* items = nullptr;
    check(static_cast<IFileOpenDialog*>(dialog.get())->GetResults(&items));
    const ComPtr<IShellItemArray> results(items);
    DWORD count = 0;
    check(items->GetCount(&count));
    for (DWORD i = 0; i < count; ++i) {
        IShellItem* item = nullptr;
        check(items->GetItemAt(i, &item));
        const ComPtr<IShellItem> result(item);
        chosen.push_back(pathOf(item));
    }
    return chosen;
}

void DesktopDialogs::warning(const std::vector<std::string>& lines) {
    std::wstring text;
    for (const std::string& line : lines) text += (text.empty() ? L"" : L"\r\n") + toWide(line);
    if (lines.size() == 1) {
        MessageBoxW(owner(), text.c_str(), L"Warning", MB_OK | MB_ICONWARNING);
        return;
    }
    MessageBeep(MB_ICONWARNING);
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_WARNINGS), owner(), warningsProcedure,
                    reinterpret_cast<LPARAM>(text.c_str()));
}

app::Answer DesktopDialogs::confirm(const std::string& question) {
    // Yes is the default button; Escape and closing the box answer Cancel.
    switch (MessageBoxW(owner(), toWide(question).c_str(), L"Confirm", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1)) {
    case IDYES: return app::Answer::Yes;
    case IDNO: return app::Answer::No;
    default: return app::Answer::Cancel;
    }
}

void DesktopDialogs::error(const std::string& text, const std::string& detail) {
    std::wstring shown = toWide(text);
    if (!detail.empty()) shown += L"\n\n" + toWide(detail);
    MessageBoxW(owner(), shown.c_str(), toWide(kProgramName).c_str(), MB_OK | MB_ICONERROR);
}

bool DesktopDialogs::openUrl(const std::string& url) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(owner(), nullptr, toWide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

// A folder opens in Explorer as a web address opens in the browser.
bool DesktopDialogs::openFolder(const std::string& folder) { return openUrl(folder); }

}  // namespace ravelbox::win32
