#pragma once
// Windows only. Paths and text in the program are bytes of the system's ANSI
// code page, as plain Windows programs write text files and as scripts read
// them; the system's calls take UTF-16. Every conversion between the two
// happens here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelbox {

// The UTF-16 form of ANSI code page bytes; every byte has one.
std::wstring toWide(std::string_view text);
// The ANSI form of UTF-16 text, for showing it: a character the code page has
// no exact form for becomes "?".
std::string toAnsi(std::wstring_view text);
// The ANSI form of UTF-16 text, or nothing when the code page cannot hold it
// exactly (no look-alike stands in for a missing character).
std::optional<std::string> toAnsiExactly(std::wstring_view text);

// Where the name part of a path starts: just after its last delimiter (one
// of delimiters, all ASCII) that is a character of its own. In the double-byte
// code pages of East Asian Windows (932, 936, 949, 950) the second byte of a
// character can be a backslash (0x5C), so the bytes are taken a character at
// a time.
std::size_t afterLastDelimiter(std::string_view path, std::string_view delimiters);

// A name for the user to read in a message, which is ANSI bytes too: each
// character the code page lacks is written as the byte 0x01 and its UTF-16
// units in hexadecimal (no Windows name holds a control character), which
// shownText reads back, so that the Unicode windows show the name whole.
std::string shownName(std::wstring_view name);
// The UTF-16 form of a message, the names in it whole (see shownName).
std::wstring shownText(std::string_view text);

// A path the user picked (a file dialog, a dropped file) as the program keeps
// it. A file whose path the ANSI code page cannot hold is refused with a
// FileError: a project file could not name it and a script could not reach it.
std::string pathToAdd(std::wstring_view path);

// Several paths the user picked: those the program can keep, and the others
// as shown to the user (shownName), to be named in a warning.
struct PathsToAdd {
    std::vector<std::string> paths;
    std::vector<std::string> unnamable;
};
PathsToAdd pathsToAdd(const std::vector<std::wstring>& picked);

}  // namespace ravelbox
