#pragma once
// The Windows face's windows over the application with a fake desktop, built
// in-process for each test.

#include <windows.h>

#include <gtest/gtest.h>

#include "about_window.h"
#include "app/application.h"
#include "compile_window.h"
#include "fake_face.h"
#include "main_window.h"

namespace ravelbox::win32 {

class FaceWindows : public ::testing::Test {
protected:
    FaceWindows() {
        fResource.attach(app, fAbout);
        fCompiler.attach(app);
        fAbout.attach(app);
    }
    HWND main() const { return fResource.handle(); }

    MainWindow fResource;
    CompileWindow fCompiler{fResource.handle()};
    AboutWindow fAbout;
    test::FakeDialogs dialogs;
    test::FakeSettings settings;
    app::Application app{dialogs, settings, fResource, fCompiler};
};

}  // namespace ravelbox::win32
