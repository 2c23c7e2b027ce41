#pragma once
// Each window and control carries its name (fResource, lvFiles, bbOK ...) in
// the window property "Name", as objectName does in the Qt face, so that
// tests and accessibility tools can find it.

#include <windows.h>

namespace ravelbox::win32 {

struct ControlName {
    int id;
    const wchar_t* name;
};

inline void setName(HWND window, const wchar_t* name) { SetPropW(window, L"Name", const_cast<wchar_t*>(name)); }

// Names the window and each control of a dialog.
template <std::size_t N>
void nameControls(HWND dialog, const wchar_t* name, const ControlName (&controls)[N]) {
    setName(dialog, name);
    for (const ControlName& control : controls) setName(GetDlgItem(dialog, control.id), control.name);
}

inline const wchar_t* nameOf(HWND window) { return static_cast<const wchar_t*>(GetPropW(window, L"Name")); }

}  // namespace ravelbox::win32
