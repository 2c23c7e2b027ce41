#pragma once
// Pieces the Windows face's windows share: sizes at the window's DPI, the
// icons at the size a control shows them, fonts, and the dialog procedure
// that hands each message to the window object.

#include <windows.h>

#include <cctype>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

namespace ravelbox::win32 {

// A rectangle given in dialog units, in pixels of the dialog (which follow
// its font and so its DPI).
inline RECT dialogUnits(HWND dialog, int x, int y, int width, int height) {
    RECT r{x, y, x + width, y + height};
    MapDialogRect(dialog, &r);
    return r;
}

// A length of 96-DPI pixels at the window's DPI.
inline int scaled(HWND window, int pixels) { return MulDiv(pixels, static_cast<int>(GetDpiForWindow(window)), 96); }

// The window size whose client area is clientAt96 (96-DPI pixels) at the
// window's DPI: the smallest a window may be made.
inline POINT minimumTrackSize(HWND window, SIZE clientAt96) {
    const UINT dpi = GetDpiForWindow(window);
    RECT r{0, 0, MulDiv(clientAt96.cx, static_cast<int>(dpi), 96), MulDiv(clientAt96.cy, static_cast<int>(dpi), 96)};
    AdjustWindowRectExForDpi(&r, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), GetMenu(window) != nullptr,
                             static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi);
    return {r.right - r.left, r.bottom - r.top};
}

// Places a dialog's control.
inline void place(HWND dialog, int id, int left, int top, int width, int height) {
    SetWindowPos(GetDlgItem(dialog, id), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The icon resource at size x size pixels, picked from the sizes the .ico holds.
inline HICON loadIcon(const wchar_t* resource, int size) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), resource, IMAGE_ICON, size, size, 0));
}
inline HICON loadIcon(int id, int size) { return loadIcon(MAKEINTRESOURCEW(id), size); }
// A picture of resources/icons by its file's name ("move-up").
inline HICON loadIcon(const char* picture, int size) {
    std::wstring resource = L"PICTURE_";
    for (const char* c = picture; *c; ++c)
        resource += *c == '-' ? L'_' : static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(*c)));
    return loadIcon(resource.c_str(), size);
}

// The program's icon in the window's title bar and task bar, at the window's
// DPI. The system frees icons loaded from resources this way (LR_SHARED).
inline void showProgramIcon(HWND window, int icon) {
    const UINT dpi = GetDpiForWindow(window);
    for (auto [which, metric] : {std::pair{ICON_SMALL, SM_CXSMICON}, std::pair{ICON_BIG, SM_CXICON}}) {
        const int size = GetSystemMetricsForDpi(metric, dpi);
        SendMessageW(window, WM_SETICON, which,
                     reinterpret_cast<LPARAM>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon), IMAGE_ICON,
                                                         size, size, LR_SHARED)));
    }
}

struct DeleteObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, DeleteObjectDeleter>;
using Brush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, DeleteObjectDeleter>;

struct DestroyIconDeleter {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using Icon = std::unique_ptr<std::remove_pointer_t<HICON>, DestroyIconDeleter>;

// The dialog's own font in bold.
inline Font boldFont(HWND dialog) {
    LOGFONTW font{};
    auto shown = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    GetObjectW(shown ? shown : GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfWeight = FW_BOLD;
    return Font(CreateFontIndirectW(&font));
}

// A device context of a control with the control's font chosen, to measure
// its text.
class ControlDc {
public:
    explicit ControlDc(HWND control) : control_(control), dc_(GetDC(control)) {
        const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        old_ = SelectObject(dc_, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    }
    ~ControlDc() {
        SelectObject(dc_, old_);
        ReleaseDC(control_, dc_);
    }
    ControlDc(const ControlDc&) = delete;
    ControlDc& operator=(const ControlDc&) = delete;
    HDC get() const { return dc_; }

private:
    HWND control_;
    HDC dc_;
    HGDIOBJ old_;
};

// The size of a control's own text on one line, in its font ("&" marks not counted).
inline SIZE textSize(HWND control) {
    wchar_t text[256] = L"";
    GetWindowTextW(control, text, static_cast<int>(std::size(text)));
    const ControlDc dc(control);
    RECT r{};
    DrawTextW(dc.get(), text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    return {r.right - r.left, r.bottom - r.top};
}

// A window's or control's whole text.
inline std::wstring windowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

inline void setText(HWND dialog, int id, const std::wstring& text) { SetDlgItemTextW(dialog, id, text.c_str()); }

// Text for an edit control: every line break as CR LF.
inline std::wstring withCrLf(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
        out += text[i];
    }
    return out;
}

// A dialog procedure that passes each message to Window::handle(), the object
// given as the creation parameter.
template <class Window>
INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<Window*>(lParam)->attachHandle(dialog);
    }
    auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return window ? window->handle(message, wParam, lParam) : FALSE;
}

}  // namespace ravelbox::win32
