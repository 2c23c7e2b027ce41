// The file-system layer on POSIX systems.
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
#include <sys/uio.h>
#include <dirent.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ravelbox {

namespace {

// The few POSIX calls used here.
using Stat = struct stat;
// Non-blocking, so that opening a FIFO or device never waits for a peer.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC;
constexpr int kExclusiveFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
int sysOpen(const std::string& p, int flags) {
    int fd;
    do fd = ::open(p.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}
int sysFstat(int fd, Stat* st) { return ::fstat(fd, st); }
int sysStat(const std::string& p, Stat* st) { return ::stat(p.c_str(), st); }
long long sysRead(int fd, char* b, std::size_t n) { return ::read(fd, b, n); }
long long sysWrite(int fd, const char* b, std::size_t n) { return ::write(fd, b, n); }
int sysClose(int fd) { return ::close(fd); }
int sysSync(int fd) { return ::fsync(fd); }
bool isRegular(const Stat& st) { return S_ISREG(st.st_mode); }
bool isDirectory(const Stat& st) { return S_ISDIR(st.st_mode); }

FileStatus statusOf(const Stat& st) {
    return {{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
            static_cast<std::uint64_t>(st.st_size), isDirectory(st)};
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

// Files are opened non-blocking so that a FIFO or device never stalls the open;
// once a file is known to be regular the flag may go. The access mode and
// creation bits in flags are ignored here.
bool makeBlocking(int fd, int flags) { return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0; }

// Whether this process may open the file for reading. The owner's read bit
// settles it for the owner; anyone else asks the system, which knows groups,
// access lists and capabilities.
bool mayRead(const std::string& path, const Stat& st) {
    static const uid_t me = ::geteuid();
    if (st.st_uid == me && (st.st_mode & S_IRUSR)) return true;
    return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
}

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

namespace {

// Below this many paths in one folder, looking each up is cheaper than a listing.
constexpr std::size_t kListingMinimum = 16;
// A folder much larger than the paths asked about is not listed: its listing
// would cost more than the look-ups it saves. In bytes of folder per path.
constexpr std::uint64_t kFolderBytesPerPath = 1024;

// Answers fileExists for the paths in members (indexes into paths, all with
// the name at nameStart) from one listing of folder. Entries the listing does
// not settle (links, unknown types, names not listed, as on a file system that
// ignores case) stay unanswered.
void answerFromListing(const std::string& folder, const std::vector<std::string>& paths,
                       const std::vector<std::pair<std::size_t, std::size_t>>& members,
                       std::vector<std::optional<bool>>& answers) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    Stat st;
    if (sysFstat(::dirfd(dir), &st) == 0 && static_cast<std::uint64_t>(st.st_size) <= members.size() * kFolderBytesPerPath) {
        std::unordered_multimap<std::string_view, std::size_t> wanted;
        wanted.reserve(members.size());
        for (const auto& [index, nameStart] : members)
            wanted.emplace(std::string_view(paths[index]).substr(nameStart), index);
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_type != DT_REG && entry->d_type != DT_DIR) continue;
            const auto [first, last] = wanted.equal_range(entry->d_name);
            for (auto it = first; it != last; ++it) answers[it->second] = entry->d_type == DT_REG;
        }
    }
    ::closedir(dir);
}

}  // namespace

std::vector<bool> filesExist(const std::vector<std::string>& paths) {
    std::vector<std::optional<bool>> answers(paths.size());
    // Each folder with the paths in it and where their names start.
    std::unordered_map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> folders;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        const auto cut = path.rfind('/');
        if (cut + 1 == path.size()) continue;  // no name: asked one by one
        const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
        folders[folder].emplace_back(i, cut == std::string::npos ? 0 : cut + 1);
    }
    for (const auto& [folder, members] : folders)
        if (members.size() >= kListingMinimum) answerFromListing(folder, paths, members, answers);
    std::vector<bool> exist(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) exist[i] = answers[i] ? *answers[i] : fileExists(paths[i]);
    return exist;
}

std::optional<FileStatus> fileStatus(const std::string& path) {
    Stat st;
    if (sysStat(path, &st) != 0) return std::nullopt;
    return statusOf(st);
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
    const auto cut = path.find_last_of('/');
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::optional<FileStatus> measureFile(const std::string& path) {
    // The status and the read permission tell what opening would, with fewer
    // calls, and never touch a FIFO or device.
    Stat st;
    if (sysStat(path, &st) != 0 || isDirectory(st)) return std::nullopt;
    if (!isRegular(st)) throw openError(path, kNotRegular);
    if (!mayRead(path, st)) throw openError(path);
    return statusOf(st);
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
        // Regular files ignore the non-blocking flag they are opened with almost
        // everywhere; where one does not, drop the flag and read again.
        if (errno == EAGAIN && nonBlocking_ && makeBlocking(fd_, kReadFlags)) {
            nonBlocking_ = false;
            continue;
        }
        throw readError(path_);
    }
}

bool readMeasured(const std::string& path, char* buffer, std::size_t size) noexcept {
    Descriptor d{sysOpen(path, kReadFlags)};
    if (d.fd < 0) return false;
    // A byte past the measured size catches a file that grew; a read that stops
    // short of what was asked ends at the end of the file.
    char probe;
    std::size_t have = 0;
    for (;;) {
        iovec parts[] = {{buffer + have, size - have}, {&probe, 1}};
        const ssize_t got = ::readv(d.fd, parts, 2);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0 && have == size;
        have += static_cast<std::size_t>(got);
        if (have >= size) return have == size;
    }
}

// ---------------------------------------------------------------- OutputFile

OutputFile::OutputFile(const std::string& path) : path_(path) {
    std::uint64_t ignored;
    fd_ = openRegular(path, kCreateFlags, createError, ignored);
    makeBlocking(fd_, kCreateFlags);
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
        Stat old;
        if (sysStat(target.string(), &old) == 0 && ::fchmod(d.fd, old.st_mode & 07777) != 0)
            throw createError(path);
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
    // Make the rename itself durable; a failure here cannot undo it, so it is ignored.
    Descriptor dir{sysOpen(target.parent_path().empty() ? "." : target.parent_path().string(),
                           O_RDONLY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
}

}  // namespace ravelbox
