/*
 * Shows the system's file dialogs, message boxes and shell actions for the application.
 * chooseFiles builds the common item dialog with itemDialog and shows it. When that dialog cannot
 * be shown for a folder, it falls back to the older folder browser. It turns the chosen shell
 * items into paths through pathOf and pathToAdd, and names the code page cannot hold end up in one
 * warning. Every box is owned by owner(), and shell memory and interfaces are freed by
 * CoTaskMemDeleter and ComPtr as they leave scope.
 */
#include "desktop_dialogs.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>
#include <memory>
#include <stdexcept>

#include "accessibility.h"
#include "app/application.h"
#include "platform/code_page.h"
#include "resource.h"
#include "platform/files.h"
#include "version.h"

namespace ravelbox::win32 {

namespace {

// Frees memory the shell allocated for the caller (display names, item ID lists) when the holding
// unique_ptr goes out of scope.
struct CoTaskMemDeleter {
    void operator()(void* memory) const { CoTaskMemFree(memory); }
};

// Every failed HRESULT becomes the same exception with a fixed message; the failing code is not
// passed on.
void check(HRESULT result) {
    if (FAILED(result)) throw std::runtime_error("The system's file dialog cannot be shown");
}

// GetDisplayName allocates the path with the COM allocator. SIGDN_FILESYSPATH fails for items with
// no file-system path, and check then throws.
std::wstring pathOf(IShellItem* item) {
    wchar_t* path = nullptr;
    check(item->GetDisplayName(SIGDN_FILESYSPATH, &path));
    // The return copies path into a std::wstring before owned is destroyed and frees it.
    const std::unique_ptr<wchar_t, CoTaskMemDeleter> owned(path);
    return path;
}

// "Description|pattern|Description|pattern" as the dialog's file types.
std::vector<std::wstring> filterParts(const std::string& filter) {
    // Example: "Text|*.txt|All|*.*" gives four parts. A filter with no bar gives one part, the
    // whole string, and an empty filter gives one empty part.
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    // Each bar ends a part and start moves past it, so a trailing bar leaves a final empty part.
    for (std::size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(toWide(filter.substr(start, bar - start)));
    parts.push_back(toWide(filter.substr(start)));
    return parts;
}

// The box with many warnings: every line in a scrolling field.
INT_PTR CALLBACK warningsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // lParam is the text that warning() passed to DialogBoxParamW; it stays alive in
            // warning's frame while this modal box runs.
            SendDlgItemMessageW(dialog, ID_iWarning, STM_SETICON,
                                reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_WARNING)), 0);
            SetDlgItemTextW(dialog, ID_meWarnings, reinterpret_cast<const wchar_t*>(lParam));
            setAccessibleName(GetDlgItem(dialog, ID_meWarnings), L"Warnings");
            return TRUE;
        case WM_COMMAND:
            // OK, Escape and closing all end the box with IDOK; its result is not read.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDOK);
            return TRUE;
        default:
            return FALSE;
    }
}

// The older folder dialog opens where the common item dialog is refused; it
// starts in folder once it is up.
int CALLBACK startIn(HWND dialog, UINT message, LPARAM, LPARAM folder) {
    // folder is browseForFolder's lParam: the wide start path, or 0 when there is none. TRUE tells
    // the dialog that it is a path string, not an item ID list.
    if (message == BFFM_INITIALIZED && folder) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, folder);
    return 0;
}

std::vector<std::string> browseForFolder(HWND owner, const app::FileDialog& setup, const std::string& folder) {
    const std::wstring title = toWide(setup.title), start = toWide(folder);
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.lpszTitle = title.c_str();
    // Only file-system folders can be picked, and the edit box lets a path be typed.
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    browse.lpfn = startIn;
    // start outlives the modal SHBrowseForFolderW call, so startIn's pointer stays valid.
    browse.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    const std::unique_ptr<ITEMIDLIST, CoTaskMemDeleter> chosen(SHBrowseForFolderW(&browse));
    // Null means the user cancelled, which gives no paths, just as a cancelled item dialog does.
    if (!chosen) return {};
    // 32768 wide characters hold the longest extended-length path; the string is then cut at the
    // first null.
    std::wstring path(32768, L'\0');
    if (!SHGetPathFromIDListEx(chosen.get(), path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT))
        throw std::runtime_error("The chosen folder has no path in the file system");
    path.resize(std::wcslen(path.c_str()));
    return {pathToAdd(path)};
}

}  // namespace

ComPtr<IFileDialog> itemDialog(const app::FileDialog& setup, const std::string& folder, const std::string& name) {
    using Mode = app::FileDialog::Mode;
    const bool save = setup.mode == Mode::Save;
    IFileDialog* created = nullptr;
    // Save asks for IFileSaveDialog and every other mode for IFileOpenDialog. Both derive from
    // IFileDialog, so one pointer holds either.
    if (FAILED(CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                save ? IID_IFileSaveDialog : IID_IFileOpenDialog, reinterpret_cast<void**>(&created))))
        return nullptr;
    ComPtr<IFileDialog> dialog(created);

    const std::vector<std::wstring> parts = filterParts(setup.filter);
    std::vector<COMDLG_FILTERSPEC> types;
    // Parts pair up as description and pattern, and an odd last part is dropped. For example,
    // three parts give one type.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) types.push_back({parts[i].c_str(), parts[i + 1].c_str()});
    // A folder has no file types; an empty list is refused (Wine says so).
    if (!types.empty() && FAILED(dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data()))) return nullptr;
    if (!setup.defaultSuffix.empty() && FAILED(dialog->SetDefaultExtension(toWide(setup.defaultSuffix).c_str())))
        return nullptr;
    if (FAILED(dialog->SetTitle(toWide(setup.title).c_str()))) return nullptr;

    // Reading the current options first keeps the system's defaults. FOS_NOCHANGEDIR leaves the
    // process's current directory as it was.
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options))) return nullptr;
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
    switch (setup.mode) {
        case Mode::OpenFiles:
            options |= FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST;
            break;
        case Mode::OpenFile:
            options |= FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST;
            break;
        case Mode::Save:
            // Save sets or clears the overwrite prompt outright, so the result follows
            // confirmOverwrite whatever the defaults held.
            options = setup.confirmOverwrite ? options | FOS_OVERWRITEPROMPT : options & ~FOS_OVERWRITEPROMPT;
            break;
        case Mode::Folder:
            options |= FOS_PICKFOLDERS | FOS_PATHMUSTEXIST;
            break;
    }
    if (FAILED(dialog->SetOptions(options))) return nullptr;

    IShellItem* start = nullptr;
    // A start folder that cannot be parsed is skipped, and the dialog opens where the system
    // chooses. The dialog keeps its own reference, so start is released at once.
    if (!folder.empty() && SUCCEEDED(SHCreateItemFromParsingName(toWide(folder).c_str(), nullptr, IID_IShellItem,
                                                                 reinterpret_cast<void**>(&start)))) {
        dialog->SetFolder(start);
        start->Release();
    }
    if (!name.empty() && FAILED(dialog->SetFileName(toWide(name).c_str()))) return nullptr;
    return dialog;
}

// The window the user works in. While a compile's progress window is up the
// main window is disabled: a box it owned would hand the focus back to it,
// not to the progress window, once answered.
HWND DesktopDialogs::owner() const {
    HWND active = GetActiveWindow();
    if (active && IsWindowEnabled(active)) return active;
    return GetLastActivePopup(mainWindow_);
}

std::vector<std::string> DesktopDialogs::chooseFiles(const app::FileDialog& setup, const std::string& folder,
                                                     const std::string& name) {
    const ComPtr<IFileDialog> dialog = itemDialog(setup, folder, name);
    // A null dialog counts as a failed Show, so folder mode can still reach the older browser.
    const HRESULT shown = dialog ? dialog->Show(owner()) : E_FAIL;
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return {};
    // Only folder mode has a fallback; any other failure reaches check and throws.
    if (FAILED(shown) && setup.mode == app::FileDialog::Mode::Folder) return browseForFolder(owner(), setup, folder);
    check(shown);

    if (setup.mode == app::FileDialog::Mode::Save) {
        IShellItem* item = nullptr;
        check(dialog->GetResult(&item));
        const ComPtr<IShellItem> result(item);
        return {pathToAdd(pathOf(item))};
    }
    IShellItemArray* items = nullptr;
    // Every mode but Save created an open dialog, whose results come as an array with one item per
    // chosen file or folder.
    check(static_cast<IFileOpenDialog*>(dialog.get())->GetResults(&items));
    const ComPtr<IShellItemArray> results(items);
    DWORD count = 0;
    check(items->GetCount(&count));
    std::vector<std::wstring> picked;
    for (DWORD i = 0; i < count; ++i) {
        IShellItem* item = nullptr;
        check(items->GetItemAt(i, &item));
        const ComPtr<IShellItem> result(item);
        picked.push_back(pathOf(item));
    }
    // A file to open that the code page cannot hold is refused; of files to
    // add, the others are taken.
    if (setup.mode != app::FileDialog::Mode::OpenFiles && !picked.empty()) return {pathToAdd(picked.front())};
    // pathsToAdd splits the picks into usable paths and names that cannot be held. The latter get
    // one warning, and the rest are returned.
    auto [paths, unnamable] = pathsToAdd(picked);
    if (!unnamable.empty()) warning(app::unnamableWarning(unnamable));
    return paths;
}

void DesktopDialogs::warning(const std::vector<std::string>& lines) {
    std::wstring text;
    // Lines are joined with CRLF, which the multi-line edit needs to break lines. For example, two
    // lines give "a\r\nb".
    for (const std::string& line : lines) text += (text.empty() ? L"" : L"\r\n") + shownText(line);
    // One line goes to a plain message box. More lines go to the scrolling warnings dialog, with
    // the warning beep played by hand.
    if (lines.size() == 1) {
        MessageBoxW(owner(), text.c_str(), L"Warning", MB_OK | MB_ICONWARNING);
        return;
    }
    MessageBeep(MB_ICONWARNING);
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_WARNINGS), owner(), warningsProcedure,
                    reinterpret_cast<LPARAM>(text.c_str()));
}

app::Answer DesktopDialogs::confirm(const std::string& question, const app::QuestionStyle& style) {
    // The buttons in the order Yes, No, Cancel; Escape and closing the box
    // answer Cancel, where the box has it.
    const UINT byDefault = style.byDefault == app::Answer::Yes  ? MB_DEFBUTTON1
                           : style.byDefault == app::Answer::No ? MB_DEFBUTTON2
                                                                : MB_DEFBUTTON3;
    switch (MessageBoxW(owner(), shownText(question).c_str(), L"Confirm",
                        (style.withCancel ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION | byDefault)) {
        case IDYES:
            return app::Answer::Yes;
        case IDNO:
            return app::Answer::No;
        // IDCANCEL, and any other return, counts as Cancel.
        default:
            return app::Answer::Cancel;
    }
}

void DesktopDialogs::error(const std::string& text, const std::string& detail) {
    std::wstring shown = shownText(text);
    // The detail follows after a blank line and is left out when empty.
    if (!detail.empty()) shown += L"\n\n" + shownText(detail);
    MessageBoxW(owner(), shown.c_str(), toWide(kProgramName).c_str(), MB_OK | MB_ICONERROR);
}

bool DesktopDialogs::openUrl(const std::string& url) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(owner(), nullptr, toWide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a value above 32 on success; lower values are error codes.
    return result > 32;
}

// Explorer opens the file's folder with the file selected; where that cannot
// be (the file is gone), the folder opens as a web address opens in the browser.
bool DesktopDialogs::showInFolder(const std::string& file) {
    PIDLIST_ABSOLUTE item = nullptr;
    // Parsing fails when the file no longer exists, and the code then goes straight to opening its
    // folder.
    if (SUCCEEDED(SHParseDisplayName(toWide(file).c_str(), nullptr, &item, 0, nullptr))) {
        const std::unique_ptr<ITEMIDLIST, CoTaskMemDeleter> owned(item);
        if (SUCCEEDED(SHOpenFolderAndSelectItems(item, 0, nullptr, 0))) return true;
    }
    // Returns openUrl's result, so the call is false only when even the folder cannot be opened.
    return openUrl(folderPart(file));
}

}  // namespace ravelbox::win32
