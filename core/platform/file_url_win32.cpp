// A path's file: URL on Windows, in a file of its own: only the programs that
// open web pages call it, and only they then load the shell's library
// (shlwapi), which the command-line program would otherwise load at every start.
#include <windows.h>

#include <shlwapi.h>

#include "code_page.h"
#include "file_errors.h"
#include "files.h"
#include "folders.h"

namespace ravelbox {

std::string fileUrl(const std::string& path) {
    // The shell's own spelling, which the shell reads back into the same path.
    const std::wstring wide = toWide(path);
    // Each character escaped ("%20") and the scheme in front; too short, the
    // call says how long.
    std::wstring url(3 * wide.size() + 16, L'\0');
    DWORD length = static_cast<DWORD>(url.size());
    HRESULT result = ::UrlCreateFromPathW(wide.c_str(), url.data(), &length, 0);
    if (result == E_POINTER) {
        url.resize(length + 1);
        length = static_cast<DWORD>(url.size());
        result = ::UrlCreateFromPathW(wide.c_str(), url.data(), &length, 0);
    }
    if (FAILED(result)) {
        ::SetLastError(static_cast<DWORD>(HRESULT_CODE(result)));
        throw FileError("Cannot open file " + path, file_errors::lastError());
    }
    url.resize(length);
    return toAnsi(url);
}

}  // namespace ravelbox
