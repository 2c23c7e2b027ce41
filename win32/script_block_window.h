#pragma once
// Project > Script Block... (fScript_Block): the block the next compile writes
// into the script, to read or to copy into a script by hand. Shown modally.

#include <windows.h>

#include <string>
#include <string_view>

#include "window_parts.h"

namespace ravelbox::win32 {

class ScriptBlockWindow {
public:
    // block: the program's bytes, lines ended by CR LF.
    void showModal(HWND owner, const std::string& block);

    // For dialogProcedure.
    void attachHandle(HWND window) { window_ = window; }
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND window_ = nullptr;
    std::wstring text_;
    Font font_;
};

// A monospaced font at the window's DPI that has a glyph for every character
// of text: Consolas, else one made for the East Asian scripts (the block's
// bytes are in the system's code page), the code page's own first; where
// none has them all, the one that lacks the fewest.
Font scriptFont(HWND window, std::wstring_view text);

// Puts text on the clipboard; false when another program holds it.
bool copyToClipboard(HWND owner, const std::wstring& text);

}  // namespace ravelbox::win32
