#pragma once
// Folder listings, for adding a whole folder of files: one POSIX and one
// Windows file list a folder, the walk and the order are the same everywhere.
// Also where the running program is, to find what is installed with it.

#include <string>
#include <string_view>
#include <vector>

namespace ravelbox {

struct FolderEntry {
    // Unnamable: a file or folder whose name the program's paths cannot hold
    // (on Windows, a character outside the ANSI code page); its path is only
    // for showing (shownName).
    enum class Kind { File, Folder, Other, Unnamable };
    std::string path;  // the folder's path, a delimiter, the entry's name
    Kind kind = Kind::Other;
    bool hidden = false;  // a name starting with "." on POSIX; the hidden attribute on Windows
};

// The entries of one folder, in no particular order. A link to a regular file
// is a File; a link to a folder is Other, so that a walk never follows it (it
// could lead back up). Throws FileError "Cannot open folder %s".
std::vector<FolderEntry> listFolder(const std::string& folder);

struct FoundFile {
    std::string path;
    bool hidden = false;  // hidden itself, or inside a hidden folder under the one listed
};

struct FolderFiles {
    std::vector<FoundFile> files;
    std::vector<std::string> unnamable;  // the files and folders left out, as shown to the user
};

// Every regular file under folder at any depth, sorted by path as the file
// system orders bytes (unsigned, byte by byte); what a path cannot name is
// left out and listed. A subfolder that cannot be read is passed over; folder
// itself must be readable.
FolderFiles filesUnder(const std::string& folder);

// The path of name inside folder: folder, a delimiter unless it ends with one,
// name.
std::string pathIn(const std::string& folder, std::string_view name);

// True when anything at all goes by path: a file, a folder, a link (even one
// that leads nowhere), a device. What a write there would meet. False when
// nothing does, its folder missing too; FileError "Cannot create file %s"
// with the system's reason when that cannot be told (a folder that may not be
// searched, a file where a folder should be).
bool nameTaken(const std::string& path);

// The folder holding the running program's file, its last delimiter included
// ("/usr/bin/", "C:\Ravelbox\"). Throws FileError "Cannot find the
// program's folder" with the system's reason.
std::string programFolder();

// The file: URL of a full path, for the desktop to open. Characters a URL
// cannot hold as they are (a space, "%", "#") are escaped.
std::string fileUrl(const std::string& path);

}  // namespace ravelbox
