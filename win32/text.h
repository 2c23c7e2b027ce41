#pragma once
// The core keeps paths and texts as bytes in the system's ANSI code page, as
// plain Windows programs write text and as VDS scripts read it; the windows
// show them in UTF-16.

#include <string>
#include <string_view>

namespace ravelbox::win32 {

std::wstring widen(std::string_view bytes);
// A path the user chose, in the ANSI code page. Throws FileError when the
// code page has no letter for some of its characters: a project file could
// not hold it and a script could not reach it.
std::string narrowPath(std::wstring_view path);

}  // namespace ravelbox::win32
