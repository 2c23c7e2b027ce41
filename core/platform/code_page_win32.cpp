// Conversions between the ANSI code page and UTF-16.
#include "code_page.h"

#include <climits>

#include <windows.h>

#include "files.h"

namespace ravelbox {

namespace {

int lengthOf(std::size_t size) {
    if (size > INT_MAX) throw std::length_error("text too long to convert");
    return static_cast<int>(size);
}

// flags for WideCharToMultiByte; usedDefault, where the code page allows
// asking, tells whether a character had no form of its own.
std::string narrow(std::wstring_view text, DWORD flags, BOOL* usedDefault) {
    if (text.empty()) return {};
    const int length = lengthOf(text.size());
    const int size = ::WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, usedDefault);
    if (size == 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, flags, text.data(), length, out.data(), size, nullptr, usedDefault);
    return out;
}

}  // namespace

std::wstring toWide(std::string_view text) {
    if (text.empty()) return {};
    const int length = lengthOf(text.size());
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, out.data(), size);
    return out;
}

std::string toAnsi(std::wstring_view text) { return narrow(text, WC_NO_BEST_FIT_CHARS, nullptr); }

std::optional<std::string> toAnsiExactly(std::wstring_view text) {
    if (::GetACP() == CP_UTF8) {
        // UTF-8 holds every character; only a broken surrogate pair fails.
        std::string out = narrow(text, WC_ERR_INVALID_CHARS, nullptr);
        if (out.empty() && !text.empty()) return std::nullopt;
        return out;
    }
    BOOL usedDefault = FALSE;
    std::string out = narrow(text, WC_NO_BEST_FIT_CHARS, &usedDefault);
    // A character the code page lacks turns into "?"; so may a broken pair.
    if (usedDefault || (out.empty() && !text.empty())) return std::nullopt;
    return out;
}

std::size_t afterLastDelimiter(std::string_view path, std::string_view delimiters) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        // Lead bytes are never ASCII; the system's table knows the code page's.
        if (byte >= 0x80 && ::IsDBCSLeadByte(byte))
            ++i;
        else if (delimiters.find(path[i]) != std::string_view::npos)
            start = i + 1;
    }
    return start;
}

std::string pathToAdd(std::wstring_view path) {
    if (auto ansi = toAnsiExactly(path)) return std::move(*ansi);
    throw FileError("Cannot add file " + toAnsi(path) + ": its name has characters that the system's code page (" +
                    std::to_string(::GetACP()) +
                    ") cannot hold, so neither a project file nor a script could name it. Rename the file or "
                    "its folder and add it again.");
}

}  // namespace ravelbox
