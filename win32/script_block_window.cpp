/*
 * Shows the script block read-only in a modal dialog, in a monospaced font chosen to cover its
 * characters, and copies it to the clipboard. showModal widens the block and runs the dialog,
 * whose procedure hands messages to handle. On WM_INITDIALOG, scriptFont tries candidate fonts in
 * order and scores each with missingGlyphs. The Copy button passes the text to copyToClipboard
 * with CR LF line breaks. window_ is reset once the dialog has closed.
 */
#include "script_block_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "accessibility.h"
#include "control_names.h"
#include "platform/code_page.h"
#include "resource.h"

namespace ravelbox::win32 {

namespace {

// nameControls gives each control its face-wide name; IDCANCEL carries the Close button's name.
constexpr ControlName kControls[] = {
    {ID_mScript_Block, L"mScript_Block"}, {ID_bbCopy, L"bbCopy"}, {IDCANCEL, L"bbClose"}};

// A font to ask for: its face, its character set, its pitch.
struct FontChoice {
    const wchar_t* face;
    BYTE charset;
    BYTE pitch;
};

// How many characters of text, line breaks aside, font has no glyph for.
std::size_t missingGlyphs(HWND window, HFONT font, std::wstring_view text) {
    // Empty text lacks nothing, so no device context is taken and the first font tried wins.
    if (text.empty()) return 0;
    HDC dc = GetDC(window);
    const HGDIOBJ old = SelectObject(dc, font);
    std::vector<WORD> glyphs(text.size());
    const DWORD found =
        GetGlyphIndicesW(dc, text.data(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    // If the call fails, every character counts as missing, so this font loses to any font that
    // could be measured.
    if (found == GDI_ERROR) return text.size();
    std::size_t missing = 0;
    // Glyphs marked missing are counted only for characters from the space upward, so CR, LF and
    // tab never count; for "a\r\nb" in a font with a and b, this gives 0.
    for (std::size_t i = 0; i < text.size(); ++i) missing += glyphs[i] == 0xFFFF && text[i] >= L' ';
    return missing;
}

// Frees the clipboard buffer only while the program still owns it.
struct GlobalFreeDeleter {
    void operator()(HGLOBAL memory) const { GlobalFree(memory); }
};

}  // namespace

bool copyToClipboard(HWND owner, const std::wstring& text) {
    const std::wstring shown = withCrLf(text);
    // The count includes the terminating null; for example, three characters give 8 bytes.
    const SIZE_T bytes = (shown.size() + 1) * sizeof(wchar_t);
    std::unique_ptr<void, GlobalFreeDeleter> memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory) return false;
    std::memcpy(GlobalLock(memory.get()), shown.c_str(), bytes);
    GlobalUnlock(memory.get());
    // On failure here or at SetClipboardData, the unique_ptr frees the memory.
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    // The clipboard owns the memory once it takes it.
    if (SetClipboardData(CF_UNICODETEXT, memory.get())) memory.release();
    CloseClipboard();
    // True only when the clipboard took the memory and release() emptied the pointer.
    return !memory;
}

Font scriptFont(HWND window, std::wstring_view text) {
    std::vector<FontChoice> choices{{L"Consolas", DEFAULT_CHARSET, FIXED_PITCH}};
    // The East Asian fonts Windows comes with; where they are missing, any
    // font of the script (Wine maps these to what the system has).
    std::vector<FontChoice> eastAsian{{L"MS Gothic", SHIFTJIS_CHARSET, FIXED_PITCH},
                                      {L"NSimSun", GB2312_CHARSET, FIXED_PITCH},
                                      {L"GulimChe", HANGUL_CHARSET, FIXED_PITCH},
                                      {L"MingLiU", CHINESEBIG5_CHARSET, FIXED_PITCH}};
    CHARSETINFO own{};
    // TCI_SRCCODEPAGE takes the code page in the pointer argument itself. Fonts of the matching
    // charset move to the front, and the others keep their order.
    if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(GetACP())), &own, TCI_SRCCODEPAGE))
        std::stable_partition(eastAsian.begin(), eastAsian.end(),
                              [&](const FontChoice& c) { return c.charset == own.ciCharset; });
    choices.insert(choices.end(), eastAsian.begin(), eastAsian.end());
    // Each charset is tried again with no face and the default pitch, so the font mapper may pick
    // any font of that script.
    for (const FontChoice& c : eastAsian) choices.push_back({L"", c.charset, DEFAULT_PITCH});

    // The first that has every character, else the one that lacks the fewest.
    Font best;
    // SIZE_MAX lets the first font become best even if it lacks every character.
    std::size_t fewest = SIZE_MAX;
    for (const FontChoice& choice : choices) {
        LOGFONTW font{};
        // The height is 9 points at the window's DPI, given as a negative character height; at 96
        // DPI it is -MulDiv(9, 96, 72) = -12.
        font.lfHeight = -MulDiv(9, static_cast<int>(GetDpiForWindow(window)), 72);
        font.lfCharSet = choice.charset;
        font.lfPitchAndFamily = choice.pitch | FF_MODERN;
        lstrcpynW(font.lfFaceName, choice.face, LF_FACESIZE);
        Font made(CreateFontIndirectW(&font));
        const std::size_t missing = missingGlyphs(window, made.get(), text);
        // A strict less-than keeps the earlier font on a tie, so list order decides.
        if (missing < fewest) {
            fewest = missing;
            best = std::move(made);
        }
        if (fewest == 0) break;
    }
    return best;
}

void ScriptBlockWindow::showModal(HWND owner, const std::string& block) {
    text_ = toWide(block);
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_fScript_Block), owner,
                    dialogProcedure<ScriptBlockWindow>, reinterpret_cast<LPARAM>(this));
    // The dialog window no longer exists once DialogBoxParamW returns.
    window_ = nullptr;
}

INT_PTR ScriptBlockWindow::handle(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            nameControls(window_, L"fScript_Block", kControls);
            makeScriptBlockReadable(window_);
            // The lines line up as in a script editor.
            font_ = scriptFont(window_, text_);
            SendDlgItemMessageW(window_, ID_mScript_Block, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
            setText(window_, ID_mScript_Block, text_);
            SetFocus(GetDlgItem(window_, IDCANCEL));
            // FALSE, because focus was already set by hand to the Close button.
            return FALSE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == ID_bbCopy) copyToClipboard(window_, text_);
            // Copy leaves the dialog open; Escape, Close or Enter ends it.
            if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) EndDialog(window_, IDOK);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace ravelbox::win32
