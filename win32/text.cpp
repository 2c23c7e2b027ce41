/*
 * Converts between the core's bytes in the system's ANSI code page and the UTF-16 the windows use.
 * widen converts text in any case, while narrowPath refuses a path the code page cannot hold.
 */
#include "text.h"

#include <windows.h>

#include "platform/files.h"

namespace ravelbox::win32 {

std::wstring widen(std::string_view bytes) {
    if (bytes.empty()) return {};
    // The first call measures the length and the second fills a buffer of exactly that size.
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    return wide;
}

std::string narrowPath(std::wstring_view path) {
    if (path.empty()) return {};
    const int size = static_cast<int>(path.size());
    BOOL lossy = FALSE;
    // WC_NO_BEST_FIT_CHARS makes a character that has only a look-alike set lossy, instead of
    // being swapped silently.
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), size, nullptr, 0, nullptr, &lossy);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), size, bytes.data(), n, nullptr, &lossy);
    // The message shows the converted bytes, with the default character in place of each lost
    // letter.
    if (lossy)
        throw FileError("The file name " + bytes + " has letters that the system's code page cannot hold",
                        "Ravelbox keeps file names in the system's code page, as VDS scripts read them.");
    return bytes;
}

}  // namespace ravelbox::win32
