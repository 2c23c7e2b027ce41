// Folder listings on POSIX systems.
#include "folders.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        if (entry->d_type == DT_REG)
            kind = FolderEntry::Kind::File;
        else if (entry->d_type == DT_DIR)
            kind = FolderEntry::Kind::Folder;
        else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            kind = kindAt(::dirfd(dir), name);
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
    if (::lstat(path.c_str(), &st) == 0) return true;
    if (errno == ENOENT) return false;
    throw file_errors::createError(path);
}

std::string programFolder() {
    // The kernel names the program's file, whatever the working folder or
    // the name it was started by.
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) throw FileError("Cannot find the program's folder", std::strerror(errno));
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return folderPart(path);
        }
        path.resize(path.size() * 2);
    }
}

std::string fileUrl(const std::string& path) {
    // Every byte but the unreserved ones and "/" is escaped: a path's bytes
    // need not be UTF-8, and the URL keeps them exactly.
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || std::string_view("-._~/").find(c) != std::string_view::npos;
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 15];
        }
    }
    return url;
}

}  // namespace ravelbox
