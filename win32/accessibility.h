#pragma once
// What a screen reader reads of the Windows face's controls (Microsoft Active
// Accessibility): each control answers with the system's own accessible
// object, given the names and descriptions the system cannot know: icon-only
// buttons by what they do, fields by their labels, the texts by what they
// hold, the list's rows with what the last check found about their files.

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

namespace ravelbox::win32 {

void setAccessibleName(HWND control, std::wstring name);
// An empty description leaves the system's.
void setAccessibleDescription(HWND control, std::wstring description);

// The main window's controls; rowState tells what a row's file has (empty:
// nothing to tell).
void makeMainWindowReadable(HWND window, std::function<std::wstring(std::size_t row)> rowState);
void makeCompileWindowReadable(HWND window);
// The compile is over: OK, which takes the focus, tells the outcome, the
// log's last line.
void describeOutcome(HWND compileWindow);
void makeScriptBlockReadable(HWND window);
void makeAboutWindowReadable(HWND window);

}  // namespace ravelbox::win32
