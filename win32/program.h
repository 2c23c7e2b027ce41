#pragma once
// The desktop program on Windows: its three windows, created in this order
// and kept for the whole process, the application they show, and the message
// loop that routes keys to them.

#include <windows.h>

#include <string>

#include "about_window.h"
#include "app/application.h"
#include "compile_window.h"
#include "desktop_dialogs.h"
#include "main_window.h"
#include "registry_settings.h"

namespace ravelbox::win32 {

class Program {
public:
    // startProject: the first command-line argument, opened once the main
    // window is on screen.
    explicit Program(std::wstring startProject);
    // Runs until the main window closes; returns the exit code.
    int run();

private:
    // The main window's accelerators and menu letters, and each window's
    // dialog keys (Tab, mnemonics, Enter, Escape). True when handled.
    bool routeKeys(MSG& message);

    MainWindow mainWindow_;
    CompileWindow compileWindow_;
    AboutWindow aboutWindow_;
    DesktopDialogs dialogs_;
    RegistrySettings settings_;
    app::Application application_;
    std::wstring startProject_;
};

}  // namespace ravelbox::win32
