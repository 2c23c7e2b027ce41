/*
 * Fills and runs the About dialog from its resource template. showModal blocks in DialogBoxParamW
 * with this object as the parameter, and dialogProcedure passes each message to handle. On
 * WM_INITDIALOG, initialize sets the texts, turns the home page and acknowledgement addresses into
 * links, names controls for readers, and sets the icon and bold font. A click or Enter on a link
 * finds the control's id in links_ and opens its address through the attached application, so
 * attach must come before the window is shown.
 */
#include "about_window.h"

#include <commctrl.h>

#include <array>

#include "accessibility.h"
#include "app/about.h"
#include "app/application.h"
#include "control_names.h"
#include "resource.h"
#include "platform/code_page.h"

namespace ravelbox::win32 {

namespace {

// The id-to-name table passed to nameControls under "fAbout".
constexpr ControlName kControls[] = {
    {ID_gbGeneral, L"gbGeneral"}, {ID_meLicense, L"meLicense"}, {ID_gbThank, L"gbThank"}, {IDOK, L"bbOK"}};

// Each acknowledgement's labels: who, the thanks, the link.
constexpr std::array<std::array<int, 3>, 2> kThanks{
    {{ID_lThanks1, ID_lThanksText1, ID_lThanks_Link1}, {ID_lThanks2, ID_lThanksText2, ID_lThanks_Link2}}};

}  // namespace

void AboutWindow::showModal(HWND owner) {
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_fAbout), owner, dialogProcedure<AboutWindow>,
                    reinterpret_cast<LPARAM>(this));
    // DialogBoxParamW returns only after EndDialog, so the handle is dead here and is cleared
    // rather than kept.
    window_ = nullptr;
}

void AboutWindow::initialize() {
    nameControls(window_, L"fAbout", kControls);
    bold_ = boldFont(window_);
    // initialize runs at every showing; without the clear, links_ would gather the links of
    // earlier showings too.
    links_.clear();
    // A link label: the web address, bold, reached with Tab and opened with Enter.
    auto link = [this](int id, const app::WebLink& web) {
        // The SysLink markup makes the whole text, the address itself, one link.
        setText(window_, id, L"<a>" + toWide(web.url) + L"</a>");
        links_.push_back({id, web.url, toWide(web.name)});
    };
    setText(window_, ID_lName, toWide(app::nameAndVersion()));
    setText(window_, ID_lCredit, toWide(app::kCreditLine));
    link(ID_lVantrel_Home, app::aboutHomePage());
    setText(window_, ID_meLicense, withCrLf(toWide(app::kLicense)));
    const auto acknowledgements = app::acknowledgements();
    // acknowledgements() must hold at least two entries, because they are indexed without a check.
    for (std::size_t i = 0; i < kThanks.size(); ++i) {
        setText(window_, kThanks[i][0], toWide(acknowledgements[i].who));
        setText(window_, kThanks[i][1], toWide(acknowledgements[i].thanks));
        link(kThanks[i][2], acknowledgements[i].link);
    }
    // Named once links_ holds them all and keeps their names where they are.
    for (const Link& l : links_) setName(GetDlgItem(window_, l.id), l.name.c_str());
    makeAboutWindowReadable(window_);
    // picture_ owns the icon and keeps it for as long as the static control shows it.
    picture_.reset(loadIcon(IDI_ABOUT_PICTURE, scaled(window_, 64)));
    SendDlgItemMessageW(window_, ID_iPicture, STM_SETICON, reinterpret_cast<WPARAM>(picture_.get()), 0);
    // Bold goes to the name, each acknowledgement's who and thanks labels, and the three links;
    // FALSE skips a redraw, since the dialog is not yet visible.
    for (int id : {ID_lName, kThanks[0][0], kThanks[0][1], kThanks[1][0], kThanks[1][1], ID_lVantrel_Home,
                   kThanks[0][2], kThanks[1][2]})
        SendDlgItemMessageW(window_, id, WM_SETFONT, reinterpret_cast<WPARAM>(bold_.get()), FALSE);
}

void AboutWindow::openLink(int id) {
    // An id that is not in links_ opens nothing.
    for (const Link& link : links_)
        if (link.id == id) application_->openWebPage(link.url);
}

INT_PTR AboutWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            initialize();
            // OK has the focus, so that Enter closes the window; Tab reaches the links.
            SetFocus(GetDlgItem(window_, IDOK));
            // FALSE keeps the dialog manager from setting its own focus over the SetFocus above.
            return FALSE;
        case WM_NOTIFY: {
            const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
            // A notification with either code from any control reaches openLink, which ignores ids
            // that are not links.
            if (header.code == NM_CLICK || header.code == NM_RETURN) {
                openLink(static_cast<int>(header.idFrom));
                return TRUE;
            }
            return FALSE;
        }
        case WM_COMMAND:
            // Both OK and Cancel (Esc, the close box) end the dialog with IDOK; every WM_COMMAND
            // is reported as handled.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(window_, IDOK);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace ravelbox::win32
