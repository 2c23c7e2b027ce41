#pragma once
// The About window (fAbout): name and version, credit line, licence and
// acknowledgements, with links that open their web pages. Shown modally.

#include <windows.h>

#include <string>
#include <vector>

#include "window_parts.h"

namespace ravelbox::app {
class Application;
}

namespace ravelbox::win32 {

class AboutWindow {
public:
    void attach(app::Application& application) { application_ = &application; }
    void showModal(HWND owner);

    // For dialogProcedure.
    void attachHandle(HWND window) { window_ = window; }
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void initialize();
    void openLink(int id);

    HWND window_ = nullptr;
    app::Application* application_ = nullptr;
    Font bold_;
    Icon picture_;
    struct Link {
        int id;
        std::string url;
        std::wstring name;  // the control's, which its window property points to
    };
    std::vector<Link> links_;
};

}  // namespace ravelbox::win32
