#pragma once
// View > Preview: the selected file under the list, drawn by the pane itself.
// A picture is decoded by WIC and scaled to fit under its kind and pixel
// size; any other file shows what app/preview tells of it. Files are read on
// a thread of the pane's own, so the window never waits for a disk.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/preview.h"
#include "window_parts.h"

namespace ravelbox::win32 {

class PreviewPane {
public:
    // A child of parent with the control identifier id, hidden.
    PreviewPane(HWND parent, int id);
    ~PreviewPane();
    PreviewPane(const PreviewPane&) = delete;
    PreviewPane& operator=(const PreviewPane&) = delete;

    HWND handle() const { return window_; }
    // Shows the file at path; empty: no single file is selected. The path
    // shown already is not read again.
    void showFile(const std::string& path);

private:
    struct Read {
        app::Preview preview;
        std::vector<std::uint32_t> pixels;  // top row first, as 32-bit BGR over the window's colour
        UINT width = 0, height = 0;
    };
    static Read read(const std::string& path);
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void showRead();
    void show(app::Preview preview);
    void paint(HDC dc) const;

    HWND window_ = nullptr;
    std::string path_;
    app::Preview shown_;
    std::vector<std::uint32_t> pixels_;
    UINT width_ = 0, height_ = 0;
    Font fixedFont_;
    std::unique_ptr<app::PreviewReader<Read>> reader_;
};

}  // namespace ravelbox::win32
