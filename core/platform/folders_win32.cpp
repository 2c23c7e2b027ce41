// Folder listings on Windows, through the wide API; names are converted to
// the ANSI code page as every path the program keeps.
#include "folders.h"

#include <windows.h>

#include "code_page.h"
#include "file_errors.h"
#include "files.h"

namespace ravelbox {

std::vector<FolderEntry> listFolder(const std::string& folder) {
    std::wstring prefix = toWide(folder);
    if (!prefix.empty() && prefix.back() != L'\\' && prefix.back() != L'/' && prefix.back() != L':') prefix += L'\\';
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileExW((prefix + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                             nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) throw FileError("Cannot open folder " + folder);
    struct Closer {
        HANDLE search;
        ~Closer() { ::FindClose(search); }
    } closer{search};
    std::vector<FolderEntry> entries;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const DWORD attributes = found.dwFileAttributes;
        FolderEntry::Kind kind = FolderEntry::Kind::File;
        // A junction or linked folder is not followed: it could lead back up.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? FolderEntry::Kind::Other : FolderEntry::Kind::Folder;
        else if (attributes & FILE_ATTRIBUTE_DEVICE)
            kind = FolderEntry::Kind::Other;
        const bool hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        // A name the ANSI code page cannot hold is refused as adding the file
        // alone would be; the others are still listed.
        const std::wstring path = prefix + std::wstring(name);
        if (auto ansi = toAnsiExactly(path))
            entries.push_back({std::move(*ansi), kind, hidden});
        else if (kind != FolderEntry::Kind::Other)
            entries.push_back({shownName(path), FolderEntry::Kind::Unnamable, hidden});
    } while (::FindNextFileW(search, &found));
    return entries;
}

std::string pathIn(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    // A folder whose name part is empty ends with a delimiter (or is a drive, "C:").
    return folder + (namePart(folder).empty() ? "" : "\\") + std::string(name);
}

bool nameTaken(const std::string& path) {
    if (::GetFileAttributesW(toWide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
    throw file_errors::createError(path);
}

std::string programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) throw FileError("Cannot find the program's folder", file_errors::lastError());
        // A name cut to fit fills the buffer.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    path.resize(path.find_last_of(L'\\') + 1);
    if (auto folder = toAnsiExactly(path)) return std::move(*folder);
    throw FileError("Cannot find the program's folder", "Its name has characters that the system's code page (" +
                                                            std::to_string(::GetACP()) + ") cannot hold");
}

}  // namespace ravelbox
