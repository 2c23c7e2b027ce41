// Conversions between the ANSI code page and UTF-16.
#include "code_page.h"

#include <charconv>
#include <climits>
#include <cstdio>

#include <windows.h>

#include "files.h"

namespace ravelbox {

namespace {

// Marks a UTF-16 unit in a shown name.
constexpr char kEscape = '\x01';
constexpr std::size_t kUnitDigits = 4;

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

std::string shownName(std::wstring_view name) {
    std::string shown;
    for (std::size_t i = 0; i < name.size();) {
        // A character is one unit, or a surrogate pair.
        const std::size_t units = IS_HIGH_SURROGATE(name[i]) && i + 1 < name.size() ? 2 : 1;
        const std::wstring_view character = name.substr(i, units);
        if (const auto ansi = toAnsiExactly(character)) {
            shown += *ansi;
        } else {
            for (const wchar_t unit : character) {
                char digits[kUnitDigits + 1];
                std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(unit));
                shown += kEscape;
                shown += digits;
            }
        }
        i += units;
    }
    return shown;
}

std::wstring shownText(std::string_view text) {
    std::wstring shown;
    std::size_t start = 0;
    for (std::size_t escape; (escape = text.find(kEscape, start)) != std::string_view::npos;) {
        const std::string_view digits = text.substr(escape + 1, kUnitDigits);
        unsigned unit = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), unit, 16);
        // The escape byte is ASCII, never the second byte of a character.
        shown += toWide(text.substr(start, escape - start));
        if (error == std::errc() && end == digits.data() + kUnitDigits) {
            shown += static_cast<wchar_t>(unit);
            start = escape + 1 + kUnitDigits;
        } else {
            shown += static_cast<wchar_t>(kEscape);
            start = escape + 1;
        }
    }
    return shown + toWide(text.substr(start));
}

std::string pathToAdd(std::wstring_view path) {
    if (auto ansi = toAnsiExactly(path)) return std::move(*ansi);
    throw FileError("Cannot add file " + shownName(path) + ": its name has characters that the system's code page (" +
                    std::to_string(::GetACP()) +
                    ") cannot hold, so neither a project file nor a script could name it. Rename the file or "
                    "its folder and add it again.");
}

PathsToAdd pathsToAdd(const std::vector<std::wstring>& picked) {
    PathsToAdd sorted;
    for (const std::wstring& path : picked) {
        if (auto ansi = toAnsiExactly(path))
            sorted.paths.push_back(std::move(*ansi));
        else
            sorted.unnamable.push_back(shownName(path));
    }
    return sorted;
}

}  // namespace ravelbox
