#include "compile_window.h"

#include <commctrl.h>

#include "accessibility.h"
#include "app/application.h"
#include "control_names.h"
#include "resource.h"
#include "platform/code_page.h"

namespace ravelbox::win32 {

namespace {

constexpr SIZE kMinimumClient{473, 344};
constexpr COLORREF kAqua = RGB(0, 255, 255);

constexpr ControlName kControls[] = {{ID_lCompiler, L"lCompiler"},
                                     {ID_lProgress, L"lProgress"},
                                     {ID_pbCompiler, L"pbCompiler"},
                                     {IDOK, L"bbOK"},
                                     {ID_bbCancel, L"bbCancel"}};

// A multi-line edit control asks the dialog manager for every key, and turns
// Escape into a close request, which a running compile refuses; the log leaves
// Escape to the dialog, which makes it Cancel (IDCANCEL).
LRESULT CALLBACK logProcedure(HWND log, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    LRESULT result = DefSubclassProc(log, message, wParam, lParam);
    if (message == WM_GETDLGCODE && lParam) {
        const auto& key = *reinterpret_cast<const MSG*>(lParam);
        if (key.message == WM_KEYDOWN && key.wParam == VK_ESCAPE) result &= ~(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(log, logProcedure, 0);
    return result;
}

}  // namespace

CompileWindow::CompileWindow(HWND mainWindow) : mainWindow_(mainWindow) {
    CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_fCompiler), mainWindow,
                       dialogProcedure<CompileWindow>, reinterpret_cast<LPARAM>(this));
}

CompileWindow::~CompileWindow() {
    if (window_) DestroyWindow(window_);
}

void CompileWindow::initialize() {
    log_ = GetDlgItem(window_, ID_lCompiler);
    SetWindowSubclass(log_, logProcedure, 0, 0);
    showProgramIcon(window_, IDI_RAVELBOX);
    nameControls(window_, L"fCompiler", kControls);
    makeCompileWindowReadable(window_);
    SendMessageW(log_, EM_SETLIMITTEXT, 0, 0);  // no limit beyond the system's
    SendDlgItemMessageW(window_, ID_pbCompiler, PBM_SETRANGE32, 0, app::PacedLog::kProgressSteps);
    okIcon_.reset(loadIcon("ok", scaled(window_, 16)));
    SendDlgItemMessageW(window_, IDOK, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(okIcon_.get()));
    layout();
}

void CompileWindow::layout() {
    RECT client;
    GetClientRect(window_, &client);
    const RECT m = dialogUnits(window_, 5, 4, 55, 16);  // margin, gap, a button's size
    const int okTop = client.bottom - m.top - m.bottom;
    // OK and Cancel side by side in the middle.
    const int okLeft = (client.right - 2 * m.right - m.top) / 2;
    place(window_, IDOK, okLeft, okTop, m.right, m.bottom);
    place(window_, ID_bbCancel, okLeft + m.right + m.top, okTop, m.right, m.bottom);
    const int barHeight = dialogUnits(window_, 0, 0, 0, 5).bottom;
    const int barTop = okTop - m.top - barHeight;
    place(window_, ID_pbCompiler, m.left, barTop, client.right - 2 * m.left, barHeight);
    // The numbers' line just above the bar.
    const int numbersTop = barTop - m.top - logLineHeight();
    place(window_, ID_lProgress, m.left, numbersTop, client.right - 2 * m.left, logLineHeight());
    // The log shows whole lines only, so that the newest one, scrolled to,
    // is never cut at the bottom at any scale.
    const int lines = std::max<int>(1, (numbersTop - m.top - m.left) / logLineHeight());
    place(window_, ID_lCompiler, m.left, m.left, client.right - 2 * m.left, lines * logLineHeight());
}

int CompileWindow::logLineHeight() const {
    HDC dc = GetDC(log_);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(log_, WM_GETFONT, 0, 0));
    const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(log_, dc);
    return std::max<int>(1, metrics.tmHeight);
}

// ---------------------------------------------------------------- the log

void CompileWindow::showRunStarted() {
    EnableWindow(GetDlgItem(window_, IDOK), FALSE);
    setAccessibleDescription(GetDlgItem(window_, IDOK), {});
    EnableWindow(GetDlgItem(window_, ID_bbCancel), TRUE);
    ShowWindow(window_, SW_SHOW);
    SetActiveWindow(window_);
    SetFocus(log_);
}

void CompileWindow::showRunFinished() {
    showHeld(Text::All);
    HWND ok = GetDlgItem(window_, IDOK);
    EnableWindow(ok, TRUE);
    EnableWindow(GetDlgItem(window_, ID_bbCancel), FALSE);
    describeOutcome(window_);
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ok), TRUE);
}

void CompileWindow::clearText() {
    SetWindowTextW(log_, L"");
    held_.clear();
    inControl_ = 0;
}

void CompileWindow::showText(const std::string& text) {
    held_ += text;
    showHeld(Text::Batched);
}

void CompileWindow::showHeld(Text text) {
    if (held_.empty() || (text == Text::Batched && held_.size() * 16 < inControl_)) return;
    // Added at the end; the edit control scrolls to it.
    const int end = GetWindowTextLengthW(log_);
    SendMessageW(log_, EM_SETSEL, end, end);
    SendMessageW(log_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(toWide(held_).c_str()));
    SendMessageW(log_, EM_SCROLLCARET, 0, 0);
    inControl_ += held_.size();
    held_.clear();
}

void CompileWindow::showNumbers(const std::string& text) {
    SetDlgItemTextW(window_, ID_lProgress, toWide(text).c_str());
}

void CompileWindow::showProgress(int steps) {
    SendDlgItemMessageW(window_, ID_pbCompiler, PBM_SETPOS, static_cast<WPARAM>(steps), 0);
}

// The compile runs on the one window thread: between its steps the windows
// repaint and take clicks. The main window is disabled meanwhile, so no second
// command can start.
void CompileWindow::letEventsRun() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));  // for the main loop, after the run
            return;
        }
        if (!IsDialogMessageW(window_, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// ---------------------------------------------------------------- events

void CompileWindow::closeRequested() {
    if (application_ && application_->closeProgress()) hide();
}

// The application has enabled the main window by now; it takes over.
void CompileWindow::hide() {
    ShowWindow(window_, SW_HIDE);
    SetActiveWindow(mainWindow_);
}

INT_PTR CompileWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            initialize();
            return FALSE;
        case WM_SIZE:
            if (log_) layout();
            return TRUE;
        case WM_GETMINMAXINFO:
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = minimumTrackSize(window_, kMinimumClient);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    closeRequested();
                    break;
                case ID_bbCancel:
                    if (application_) application_->cancelCompile();
                    break;
                case IDCANCEL:  // Escape
                    if (application_ && application_->escapeProgress()) hide();
                    break;
                default:
                    break;
            }
            return TRUE;
        case WM_CLOSE:
            closeRequested();
            return TRUE;
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN:
            return reinterpret_cast<INT_PTR>(black_.get());
        case WM_CTLCOLORSTATIC:  // a read-only edit control asks with this one
        case WM_CTLCOLOREDIT: {
            auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, kAqua);
            SetBkColor(dc, RGB(0, 0, 0));
            return reinterpret_cast<INT_PTR>(black_.get());
        }
        default:
            return FALSE;
    }
}

}  // namespace ravelbox::win32
