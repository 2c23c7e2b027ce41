// The file-system layer on Windows.
#include "files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <io.h>
#include <windows.h>

namespace fs = std::filesystem;

namespace ravelbox {

namespace {

// The C runtime calls used here.
using Stat = struct _stat64;
constexpr int kReadFlags = _O_RDONLY | _O_BINARY;
constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY;
constexpr int kExclusiveFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
int sysOpen(const std::string& p, int flags) { return ::_open(p.c_str(), flags, _S_IREAD | _S_IWRITE); }
int sysFstat(int fd, Stat* st) { return ::_fstat64(fd, st); }
int sysStat(const std::string& p, Stat* st) { return ::_stat64(p.c_str(), st); }
long long sysRead(int fd, char* b, std::size_t n) { return ::_read(fd, b, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30))); }
long long sysWrite(int fd, const char* b, std::size_t n) { return ::_write(fd, b, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30))); }
int sysClose(int fd) { return ::_close(fd); }
int sysSync(int fd) { return ::_commit(fd); }
bool isRegular(const Stat& st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }
bool isDirectory(const Stat& st) { return (st.st_mode & _S_IFMT) == _S_IFDIR; }

FileStatus statusOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow},
            (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

std::string lastError() { return std::strerror(errno); }

FileError openError(const std::string& path, std::string reason = lastError()) {
    return FileError("Cannot open file " + path, std::move(reason));
}
FileError createError(const std::string& path, std::string reason = lastError()) {
    return FileError("Cannot create file " + path, std::move(reason));
}
FileError readError(const std::string& path, std::string reason = lastError()) {
    return FileError("Read error on file " + path, std::move(reason));
}
FileError writeError(const std::string& path, std::string reason = lastError()) {
    return FileError("Write error on file " + path, std::move(reason));
}

constexpr const char* kNotRegular = "Not a regular file";

// Writes all of data, resuming after partial writes and interruptions.
void writeAll(int fd, const char* data, std::size_t n, const std::string& path) {
    while (n > 0) {
        const long long done = sysWrite(fd, data, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            throw writeError(path);
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
}

// Closes a descriptor when the scope ends, unless released.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) sysClose(fd);
    }
};


// Opens path, refusing anything but a regular file with fail(path, reason).
int openRegular(const std::string& path, int flags, FileError (*fail)(const std::string&, std::string),
                std::uint64_t& size) {
    Descriptor d{sysOpen(path, flags)};
    if (d.fd < 0) throw fail(path, lastError());
    Stat st;
    if (sysFstat(d.fd, &st) != 0) throw fail(path, lastError());
    if (!isRegular(st)) throw fail(path, kNotRegular);
    size = static_cast<std::uint64_t>(st.st_size);
    const int fd = d.fd;
    d.fd = -1;
    return fd;
}

// The path a chain of symbolic links ends at, even when nothing is there yet.
fs::path followLinks(const std::string& path) {
    fs::path p(path);
    std::error_code ec;
    // As the system does, give up on a chain that long: it loops.
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hop) {
        const fs::path target = fs::read_symlink(p, ec);
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

}  // namespace

bool fileExists(const std::string& path) {
    Stat st;
    return sysStat(path, &st) == 0 && !isDirectory(st);
}


std::vector<bool> filesExist(const std::vector<std::string>& paths) {
    std::vector<std::optional<bool>> answers(paths.size());
    std::vector<bool> exist(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) exist[i] = answers[i] ? *answers[i] : fileExists(paths[i]);
    return exist;
}

std::optional<FileStatus> fileStatus(const std::string& path) {
    HANDLE h = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    if (!ok) return std::nullopt;
    return statusOf(info);
}

bool sameFile(const std::string& a, const std::string& b) {
    const auto statusA = fileStatus(a);
    const auto statusB = fileStatus(b);
    if (statusA || statusB) return statusA && statusB && statusA->id == statusB->id;
    // Neither exists yet: the same path, once its links are followed and it is
    // normalised, is the same file to be.
    std::error_code ea, eb;
    const fs::path pa = fs::weakly_canonical(followLinks(a), ea);
    const fs::path pb = fs::weakly_canonical(followLinks(b), eb);
    if (ea || eb) return fs::absolute(a, ea).lexically_normal() == fs::absolute(b, eb).lexically_normal();
    return pa == pb;
}

std::string namePart(std::string_view path) {
    const auto cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::optional<FileStatus> measureFile(const std::string& path) {
    Descriptor d{sysOpen(path, kReadFlags)};
    if (d.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR || !fileExists(path)) return std::nullopt;
        throw openError(path);
    }
    Stat st;
    if (sysFstat(d.fd, &st) != 0) throw openError(path);
    if (isDirectory(st)) return std::nullopt;
    if (!isRegular(st)) throw openError(path, kNotRegular);
    // The C runtime's stat has no file index; the handle has.
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(d.fd)), &info))
        throw openError(path);
    return statusOf(info);
}

// ---------------------------------------------------------------- InputFile

InputFile::InputFile(const std::string& path) : path_(path) {
    fd_ = openRegular(path, kReadFlags, openError, size_);
}

InputFile::~InputFile() {
    if (fd_ >= 0) sysClose(fd_);
}

std::size_t InputFile::read(char* buffer, std::size_t n) {
    for (;;) {
        const long long done = sysRead(fd_, buffer, n);
        if (done >= 0) return static_cast<std::size_t>(done);
        if (errno == EINTR) continue;
        throw readError(path_);
    }
}

// ---------------------------------------------------------------- OutputFile

OutputFile::OutputFile(const std::string& path) : path_(path) {
    std::uint64_t ignored;
    fd_ = openRegular(path, kCreateFlags, createError, ignored);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) sysClose(fd_);
}

void OutputFile::write(const char* data, std::size_t n) { writeAll(fd_, data, n, path_); }

std::uint64_t OutputFile::copyChunk(InputFile& source, std::uint64_t n) {
#ifdef __linux__
    // The kernel copies (or shares) the blocks itself; nothing passes through
    // this process. Falls back to plain reads and writes where unsupported.
    constexpr std::uint64_t kZeroCopyChunk = 8u << 20;
    while (zeroCopy_) {
        const auto done = ::copy_file_range(source.handle(), nullptr, fd_, nullptr,
                                            std::min(n, kZeroCopyChunk), 0);
        if (done > 0) return static_cast<std::uint64_t>(done);
        if (done == 0) throw readError(source.path(), "The file is shorter than when it was opened");
        if (errno == EINTR) continue;
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) throw writeError(path_);
        zeroCopy_ = false;
    }
#endif
    constexpr std::size_t kBlock = 1u << 20;
    if (!buffer_) buffer_ = std::make_unique<char[]>(kBlock);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, kBlock));
    const std::size_t got = source.read(buffer_.get(), want);
    if (got == 0) throw readError(source.path(), "The file is shorter than when it was opened");
    write(buffer_.get(), got);
    return got;
}

void OutputFile::close() {
    const int fd = fd_;
    fd_ = -1;
    if (sysClose(fd) != 0) throw writeError(path_);
}

namespace {

// The file that a replace must end up in: the target of a symbolic link, so
// the link itself survives.
fs::path replaceTarget(const std::string& path) {
    std::error_code ec;
    const fs::path p(path);
    if (fs::is_symlink(fs::symlink_status(p, ec))) {
        const fs::path target = fs::weakly_canonical(p, ec);
        if (!ec) return target;
    }
    return p;
}

// Creates a new, exclusively created file beside target; returns its path.
std::string createTemporary(const fs::path& target, Descriptor& d, const std::string& shownPath) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path temp = target;
        temp.replace_filename("." + target.filename().string() + ".ravelbox-" +
                              std::to_string(stamp % 1000000007ull) + "-" + std::to_string(counter++));
        d.fd = sysOpen(temp.string(), kExclusiveFlags);
        if (d.fd >= 0) return temp.string();
        if (errno != EEXIST) break;
    }
    throw createError(shownPath);
}

}  // namespace

void replaceFile(const std::string& path, std::string_view text) {
    const fs::path target = replaceTarget(path);
    Descriptor d;
    const std::string temp = createTemporary(target, d, path);
    try {
        writeAll(d.fd, text.data(), text.size(), path);
        if (sysSync(d.fd) != 0) throw writeError(path);
        const int fd = d.fd;
        d.fd = -1;
        if (sysClose(fd) != 0) throw writeError(path);
        std::error_code ec;
        fs::rename(temp, target, ec);
        if (ec) throw createError(path, ec.message());
    } catch (...) {
        if (d.fd >= 0) {
            sysClose(d.fd);
            d.fd = -1;
        }
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
}

bool readMeasured(const std::string& path, char* buffer, std::size_t size) noexcept {
    try {
        InputFile source(path);
        if (source.size() != size) return false;
        for (std::size_t have = 0; have < size;) {
            const std::size_t got = source.read(buffer + have, size - have);
            if (got == 0) return false;
            have += got;
        }
        char probe;
        return source.read(&probe, 1) == 0;
    } catch (...) {
        return false;  // the ordinary copy opens it again and tells why
    }
}

}  // namespace ravelbox
