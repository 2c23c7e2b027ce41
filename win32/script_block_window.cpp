#include "script_block_window.h"

#include <cstring>

#include "accessibility.h"
#include "control_names.h"
#include "platform/code_page.h"
#include "resource.h"

namespace ravelbox::win32 {

namespace {

constexpr ControlName kControls[] = {
    {ID_mScript_Block, L"mScript_Block"}, {ID_bbCopy, L"bbCopy"}, {IDCANCEL, L"bbClose"}};

struct GlobalFreeDeleter {
    void operator()(HGLOBAL memory) const { GlobalFree(memory); }
};

}  // namespace

bool copyToClipboard(HWND owner, const std::wstring& text) {
    const std::wstring shown = withCrLf(text);
    const SIZE_T bytes = (shown.size() + 1) * sizeof(wchar_t);
    std::unique_ptr<void, GlobalFreeDeleter> memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory) return false;
    std::memcpy(GlobalLock(memory.get()), shown.c_str(), bytes);
    GlobalUnlock(memory.get());
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    // The clipboard owns the memory once it takes it.
    if (SetClipboardData(CF_UNICODETEXT, memory.get())) memory.release();
    CloseClipboard();
    return !memory;
}

void ScriptBlockWindow::showModal(HWND owner, const std::string& block) {
    text_ = toWide(block);
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_fScript_Block), owner,
                    dialogProcedure<ScriptBlockWindow>, reinterpret_cast<LPARAM>(this));
    window_ = nullptr;
}

INT_PTR ScriptBlockWindow::handle(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            nameControls(window_, L"fScript_Block", kControls);
            makeScriptBlockReadable(window_);
            // The lines line up as in a script editor.
            LOGFONTW font{};
            font.lfHeight = -MulDiv(9, static_cast<int>(GetDpiForWindow(window_)), 72);
            font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
            lstrcpynW(font.lfFaceName, L"Consolas", LF_FACESIZE);
            font_.reset(CreateFontIndirectW(&font));
            SendDlgItemMessageW(window_, ID_mScript_Block, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
            setText(window_, ID_mScript_Block, text_);
            SetFocus(GetDlgItem(window_, IDCANCEL));
            return FALSE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == ID_bbCopy) copyToClipboard(window_, text_);
            if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) EndDialog(window_, IDOK);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace ravelbox::win32
