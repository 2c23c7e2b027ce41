// Folder listings on POSIX systems.
#include "folders.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "file_errors.h"
#include "files.h"

namespace ravelbox {

namespace {

// What a name in an open folder is, for a type readdir did not tell.
FolderEntry::Kind kindAt(int folder, const char* name) {
    struct stat st;
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return FolderEntry::Kind::Other;
    if (S_ISDIR(st.st_mode)) return FolderEntry::Kind::Folder;
    if (S_ISLNK(st.st_mode) && ::fstatat(folder, name, &st, 0) != 0) return FolderEntry::Kind::Other;
    return S_ISREG(st.st_mode) ? FolderEntry::Kind::File : FolderEntry::Kind::Other;
}

}  // namespace

std::vector<FolderEntry> listFolder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) throw FileError("Cannot open folder " + folder, std::strerror(errno));
    struct Closer {
        DIR* dir;
        ~Closer() { ::closedir(dir); }
    } closer{dir};
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;  // readdir tells the end from a failure only by errno
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) throw FileError("Cannot open folder " + folder, std::strerror(errno));
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        FolderEntry::Kind kind = FolderEntry::Kind::Other;
        if (entry->d_type == DT_REG) kind = FolderEntry::Kind::File;
        else if (entry->d_type == DT_DIR) kind = FolderEntry::Kind::Folder;
        else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) kind = kindAt(::dirfd(dir), name);
        entries.push_back({prefix + name, kind, name[0] == '.'});
    }
    return entries;
}

std::string pathIn(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    return folder + (folder.back() == '/' ? "" : "/") + std::string(name);
}

bool nameTaken(const std::string& path) {
    struct stat st;
    // Anything but "nothing there" may be something a write would meet.
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

void makeFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0777) == 0) return;
    const int error = errno;
    struct stat st;
    if (error == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    throw FileError("Cannot create folder " + folder, std::strerror(error));
}

}  // namespace ravelbox
