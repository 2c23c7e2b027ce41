#pragma once
// The system's own file dialogs, message boxes and shell, for the application.

#include <windows.h>
#include <shobjidl.h>

#include <memory>
#include <string>

#include "app/dialogs.h"

namespace ravelbox::win32 {

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class Interface>
using ComPtr = std::unique_ptr<Interface, ComRelease>;

// The system's common item dialog as chooseFiles() shows it: set up as the
// main window's dialog asks, starting in folder with name filled in; null
// where the system refuses it or one of its settings.
ComPtr<IFileDialog> itemDialog(const app::FileDialog& setup, const std::string& folder, const std::string& name);

class DesktopDialogs : public app::Dialogs {
public:
    explicit DesktopDialogs(HWND mainWindow) : mainWindow_(mainWindow) {}

    std::vector<std::string> chooseFiles(const app::FileDialog& dialog, const std::string& folder,
                                         const std::string& name) override;
    void warning(const std::vector<std::string>& lines) override;
    using app::Dialogs::confirm;
    app::Answer confirm(const std::string& question, const app::QuestionStyle& style) override;
    void error(const std::string& text, const std::string& detail) override;
    bool openUrl(const std::string& url) override;
    bool showInFolder(const std::string& file) override;

private:
    // The box belongs to the window in front: the progress window during a
    // compile, the About window for its links, else the main window.
    HWND owner() const;

    HWND mainWindow_ = nullptr;
};

}  // namespace ravelbox::win32
