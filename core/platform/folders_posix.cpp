// Folder listings on POSIX systems.
#include "folders.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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

}  // namespace ravelbox
