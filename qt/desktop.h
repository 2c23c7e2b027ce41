#pragma once
// The desktop program: its three windows, created in this order and kept for
// the whole process, and the application layer under them.

#include "about_window.h"
#include "app/application.h"
#include "compile_window.h"
#include "main_window.h"

namespace ravelbox::qt {

class Desktop {
public:
    Desktop(app::Dialogs& dialogs, app::Settings& settings, const QString& startProject)
        : mainWindow_(startProject),
          compileWindow_(&mainWindow_),
          aboutWindow_(&mainWindow_),
          application_(dialogs, settings, mainWindow_, compileWindow_) {
        mainWindow_.attach(application_, aboutWindow_);
        compileWindow_.attach(application_);
        aboutWindow_.attach(application_);
    }

    // The application goes first.
    ~Desktop() { mainWindow_.detach(); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    MainWindow& mainWindow() { return mainWindow_; }
    CompileWindow& compileWindow() { return compileWindow_; }
    AboutWindow& aboutWindow() { return aboutWindow_; }
    app::Application& application() { return application_; }

private:
    MainWindow mainWindow_;
    CompileWindow compileWindow_;
    AboutWindow aboutWindow_;
    app::Application application_;
};

}  // namespace ravelbox::qt
