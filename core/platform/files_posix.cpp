// The file-system layer on POSIX systems.
#include "files.h"
#include "file_errors.h"
#include "folders.h"
#include "staging.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <dirent.h>
#include <pwd.h>
#ifdef __linux__
#include <linux/capability.h>
#include <linux/io_uring.h>
#include <sys/syscall.h>
#endif
#include <unistd.h>

namespace fs = std::filesystem;

namespace ravelbox {

using namespace file_errors;
using namespace staging;

namespace {

// The few POSIX calls used here.
using Stat = struct stat;
// Non-blocking, so that opening a FIFO or device never waits for a peer.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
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
            static_cast<std::uint64_t>(st.st_size),
            isDirectory(st)};
}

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

// Whether this process may open the file name in folder for reading. The owner's read bit
// settles it for the owner; anyone else asks the system, which knows groups,
// access lists and capabilities.
bool mayRead(int folder, const char* name, const Stat& st) {
    static const uid_t me = ::geteuid();
    if (st.st_uid == me && (st.st_mode & S_IRUSR)) return true;
    return ::faccessat(folder, name, R_OK, AT_EACCESS) == 0;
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

std::string file_errors::lastError() { return std::strerror(errno); }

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
    if (!dir) {
        // No such folder: none of its paths exists (a moved project's whole list).
        if (errno == ENOENT || errno == ENOTDIR)
            for (const auto& member : members) answers[member.first] = false;
        return;
    }
    Stat st;
    if (sysFstat(::dirfd(dir), &st) == 0 &&
        static_cast<std::uint64_t>(st.st_size) <= members.size() * kFolderBytesPerPath) {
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

std::string fileNameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

std::optional<FileStamp> fileStamp(const std::string& path) {
    Stat st;
    if (sysStat(path, &st) != 0) return std::nullopt;
    return FileStamp{statusOf(st).id, static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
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

std::string absolutePath(const std::string& path) {
    if (!isRelativePath(path)) return fs::path(path).lexically_normal().string();
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec);
    if (ec) throw FileError("Cannot find the working folder", ec.message());
    return full.lexically_normal().string();
}

std::string namePart(std::string_view path) {
    const auto cut = path.find_last_of('/');
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::size_t filesAtOnce() { return 16; }

bool isRelativePath(std::string_view path) { return !path.empty() && path.front() != '/'; }

namespace {

// The folders that files are looked up from, each opened once for a run of
// its files and only while they are looked at: each name then costs one
// look-up, and a folder renamed or replaced meanwhile is seen by the next run.
// Given keepAll, every folder stays open until the run ends, as requests in
// flight may name them; else only the last.
class FolderRun {
public:
    explicit FolderRun(bool keepAll) : keepAll_(keepAll) {}
    FolderRun(const FolderRun&) = delete;
    FolderRun& operator=(const FolderRun&) = delete;
    ~FolderRun() {
        for (const int fd : opened_)
            if (fd >= 0) sysClose(fd);
    }
    // The folder to look path's name up from, and where that name starts in
    // path; AT_FDCWD and 0 for a path to look up whole, -1 when the folder
    // cannot be opened (the path is then looked up whole).
    int at(const std::string& path, std::size_t& nameStart) {
        const std::size_t cut = path.rfind('/');
        nameStart = cut == std::string::npos || cut == 0 ? 0 : cut + 1;
        if (nameStart == 0) return AT_FDCWD;  // a name alone, or one at the root
        const std::string_view folder(path.data(), nameStart);
        if (opened_.empty() || folder != folder_) {
            if (!keepAll_ && !opened_.empty()) {
                if (opened_.back() >= 0) sysClose(opened_.back());
                opened_.pop_back();
            }
            folder_ = folder;
            opened_.push_back(sysOpen(folder_, O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        return opened_.back();
    }

private:
    bool keepAll_;
    std::string folder_;  // the last one
    std::vector<int> opened_;
};

// measureFile of path, whose name is looked up from folder (AT_FDCWD: the
// path whole). The status and the read permission tell what opening would,
// with fewer calls, and never touch a FIFO or device; the read opens it later.
std::optional<FileStatus> measureAt(int folder, const char* name, const std::string& path) {
    Stat st;
    if (::fstatat(folder, name, &st, 0) != 0 || isDirectory(st)) return std::nullopt;
    if (!isRegular(st)) throw openError(path, kNotRegular);
    if (!mayRead(folder, name, st)) throw openError(path);
    return statusOf(st);
}

}  // namespace

std::optional<FileStatus> measureFile(const std::string& path, std::unique_ptr<InputFile>*) {
    return measureAt(AT_FDCWD, path.c_str(), path);
}

struct FolderWalk::Folders : FolderRun {
    Folders() : FolderRun(false) {}
};

FolderWalk::FolderWalk() : folders_(std::make_unique<Folders>()) {}
FolderWalk::~FolderWalk() = default;

std::optional<FileStatus> FolderWalk::status(const std::string& path) {
    std::size_t nameStart = 0;
    const int folder = folders_->at(path, nameStart);
    if (folder == -1) return fileStatus(path);
    Stat st;
    if (::fstatat(folder, path.c_str() + nameStart, &st, 0) != 0) return std::nullopt;
    return statusOf(st);
}

std::optional<FileStatus> FolderWalk::measure(const std::string& path, std::unique_ptr<InputFile>*) {
    std::size_t nameStart = 0;
    const int folder = folders_->at(path, nameStart);
    return folder == -1 ? measureFile(path) : measureAt(folder, path.c_str() + nameStart, path);
}

// ---------------------------------------------------------------- InputFile

namespace {

// From this size on a file is worth the look at whether it is in memory.
constexpr std::uint64_t kReleaseBehindSize = 16u << 20;

// Whether at least half of the file's pages are in the page cache; true where
// that cannot be told, so that nothing is let go of on a guess. A sample spread
// over the file tells: asking for every page of a 256 MiB file cost the kernel
// a few per cent of a warm copy of it.
bool mostlyCached(int fd, std::uint64_t size) {
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
#ifdef __linux__
    // Where the kernel counts cached pages itself (Linux 6.5; the call's number
    // is the same on every architecture): 8 ranges of 64 pages, a call each.
    // A look at single pages took 64 calls and a mapping, about a millisecond
    // for a warm GiB on a virtual machine.
    constexpr long kCachestat = 451;
    constexpr std::uint64_t kRanges = 8;
    struct {
        std::uint64_t offset, length;
    } range{0, 64 * page};
    struct {
        std::uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
    } counts{};
    std::uint64_t cached = 0, asked = 0;
    for (std::uint64_t i = 0; i < kRanges; ++i) {
        range.offset = i * (size / kRanges) / page * page;
        if (::syscall(kCachestat, fd, &range, &counts, 0) != 0) break;
        cached += counts.cache;
        asked += (std::min(range.length, size - range.offset) + page - 1) / page;
    }
    if (asked > 0) return cached * 2 >= asked;
#endif
    // Else single pages, through a mapping of the file that is never touched.
    void* const map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return true;
    const std::uint64_t pages = (size + page - 1) / page;
    constexpr std::uint64_t kSamples = 64;
    std::uint64_t resident = 0, sampled = 0;
    for (; sampled < kSamples; ++sampled) {
        unsigned char in = 0;
        if (::mincore(static_cast<char*>(map) + sampled * pages / kSamples * page, page, &in) != 0) break;
        resident += in & 1;
    }
    ::munmap(map, size);
    return sampled < kSamples || resident * 2 >= kSamples;
}

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
    fd_ = openRegular(path, kReadFlags, openError, size_);
#ifdef POSIX_FADV_DONTNEED
    releaseBehind_ = size_ >= kReleaseBehindSize && !mostlyCached(fd_, size_);
#endif
}

void InputFile::taken(std::uint64_t n) {
    taken_ += n;
#ifdef POSIX_FADV_DONTNEED
    constexpr std::uint64_t kStep = 8u << 20;
    if (!releaseBehind_ || (taken_ - released_ < kStep && taken_ < size_)) return;
    ::posix_fadvise(fd_, static_cast<off_t>(released_), static_cast<off_t>(taken_ - released_), POSIX_FADV_DONTNEED);
    released_ = taken_;
#endif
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

void InputFile::rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) throw readError(path_);
}

namespace {

// readMeasured of the file name in the folder open at folder (or AT_FDCWD).
bool readMeasuredAt(int folder, const char* name, char* buffer, std::size_t size) noexcept {
    int fd;
    do fd = ::openat(folder, name, kReadFlags);
    while (fd < 0 && errno == EINTR);
    const Descriptor d{fd};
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

}  // namespace

bool readMeasured(const std::string& path, char* buffer, std::size_t size) noexcept {
    return readMeasuredAt(AT_FDCWD, path.c_str(), buffer, size);
}

// ---------------------------------------------------------------- MeasuredReader

#ifdef __linux__

// A ring shared with the kernel: a batch of files goes in as one call, each
// file as four linked requests (open into a slot of the ring's own file
// table, read, read a byte past the end, close), so no descriptor of the
// process is taken either. The files' opens and reads that need the disk are
// served by the kernel's workers meanwhile.
struct MeasuredReader::Ring {
    static constexpr unsigned kSlots = 64;  // files in flight at once
    static constexpr unsigned kEntries = 4 * kSlots;

    int fd = -1;
    void* rings = MAP_FAILED;
    std::size_t ringsSize = 0;
    io_uring_sqe* sqes = static_cast<io_uring_sqe*>(MAP_FAILED);
    std::size_t sqesSize = 0;
    unsigned *sqHead = nullptr, *sqTail = nullptr, *sqMask = nullptr, *sqArray = nullptr;
    unsigned *cqHead = nullptr, *cqTail = nullptr, *cqMask = nullptr;
    io_uring_cqe* cqes = nullptr;

    // Throws nothing: false when the system refuses any part of it.
    bool open();
    ~Ring();
    // Reads files (at most kSlots); false for those it could not tell.
    void read(MeasuredRead* files, std::size_t count, FolderRun& folders);
};

namespace {

template <class T>
T* inMap(void* map, unsigned offset) {
    return reinterpret_cast<T*>(static_cast<char*>(map) + offset);
}

}  // namespace

bool MeasuredReader::Ring::open() {
    io_uring_params params{};
    fd = static_cast<int>(::syscall(__NR_io_uring_setup, kEntries, &params));
    if (fd < 0) return false;
    constexpr unsigned kNeeded = IORING_FEAT_SINGLE_MMAP | IORING_FEAT_NODROP;
    if ((params.features & kNeeded) != kNeeded || params.sq_entries < kEntries) return false;
    ringsSize = std::max(params.sq_off.array + params.sq_entries * sizeof(unsigned),
                         params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
    rings = ::mmap(nullptr, ringsSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQ_RING);
    if (rings == MAP_FAILED) return false;
    sqesSize = params.sq_entries * sizeof(io_uring_sqe);
    sqes = static_cast<io_uring_sqe*>(
        ::mmap(nullptr, sqesSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQES));
    if (sqes == MAP_FAILED) return false;
    sqHead = inMap<unsigned>(rings, params.sq_off.head);
    sqTail = inMap<unsigned>(rings, params.sq_off.tail);
    sqMask = inMap<unsigned>(rings, params.sq_off.ring_mask);
    sqArray = inMap<unsigned>(rings, params.sq_off.array);
    cqHead = inMap<unsigned>(rings, params.cq_off.head);
    cqTail = inMap<unsigned>(rings, params.cq_off.tail);
    cqMask = inMap<unsigned>(rings, params.cq_off.ring_mask);
    cqes = inMap<io_uring_cqe>(rings, params.cq_off.cqes);
    io_uring_rsrc_register slots{};
    slots.nr = kSlots;
    slots.flags = IORING_RSRC_REGISTER_SPARSE;
    return ::syscall(__NR_io_uring_register, fd, IORING_REGISTER_FILES2, &slots, sizeof slots) == 0;
}

MeasuredReader::Ring::~Ring() {
    if (sqes != MAP_FAILED) ::munmap(sqes, sqesSize);
    if (rings != MAP_FAILED) ::munmap(rings, ringsSize);
    if (fd >= 0) sysClose(fd);
}

void MeasuredReader::Ring::read(MeasuredRead* files, std::size_t count, FolderRun& folders) {
    // What each file's requests returned: the open, the read, the probe.
    struct Outcome {
        int open = -1, read = -1, probe = -1;
    };
    Outcome outcomes[kSlots];
    char probes[kSlots];
    unsigned tail = __atomic_load_n(sqTail, __ATOMIC_RELAXED);
    const auto add = [&](std::uint8_t opcode, std::uint64_t tag, std::uint8_t flags) -> io_uring_sqe& {
        const unsigned index = tail++ & *sqMask;
        sqArray[index] = index;
        io_uring_sqe& sqe = sqes[index];
        sqe = io_uring_sqe{};
        sqe.opcode = opcode;
        sqe.flags = flags;
        sqe.user_data = tag;
        return sqe;
    };
    unsigned queued = 0;
    for (std::size_t i = 0; i < count; ++i) {
        MeasuredRead& file = files[i];
        std::size_t nameStart = 0;
        const int folder = folders.at(*file.path, nameStart);
        if (folder == -1 || file.size >= UINT32_MAX) continue;
        // Each request goes on whatever the one before it returned, so that
        // the close always runs; a failed open leaves the others nothing to read.
        const auto slot = static_cast<unsigned>(i);
        io_uring_sqe& open = add(IORING_OP_OPENAT, 4 * i, IOSQE_IO_HARDLINK);
        open.fd = folder;
        open.addr = reinterpret_cast<std::uintptr_t>(file.path->c_str() + nameStart);
        open.open_flags = kReadFlags & ~O_CLOEXEC;  // a slot of the ring is no descriptor to inherit
        open.file_index = slot + 1;
        io_uring_sqe& read = add(IORING_OP_READ, 4 * i + 1, IOSQE_IO_HARDLINK | IOSQE_FIXED_FILE);
        read.fd = static_cast<int>(slot);
        read.addr = reinterpret_cast<std::uintptr_t>(file.buffer);
        read.len = static_cast<unsigned>(file.size);
        io_uring_sqe& probe = add(IORING_OP_READ, 4 * i + 2, IOSQE_IO_HARDLINK | IOSQE_FIXED_FILE);
        probe.fd = static_cast<int>(slot);
        probe.addr = reinterpret_cast<std::uintptr_t>(&probes[i]);
        probe.len = 1;
        probe.off = file.size;
        io_uring_sqe& close = add(IORING_OP_CLOSE, 4 * i + 3, 0);
        close.file_index = slot + 1;
        queued += 4;
    }
    __atomic_store_n(sqTail, tail, __ATOMIC_RELEASE);
    // Submits, then takes every answer of what went in: none may be left to
    // write into a buffer once this returns.
    unsigned submitted = 0, answered = 0;
    for (;;) {
        const unsigned submit = queued - submitted;
        const unsigned awaited = submitted + submit - answered;
        const long got = ::syscall(__NR_io_uring_enter, fd, submit, awaited, IORING_ENTER_GETEVENTS, nullptr, 0);
        if (got > 0) submitted += static_cast<unsigned>(got);
        const bool refused = got < 0 && errno != EINTR && errno != EAGAIN && errno != EBUSY;
        for (unsigned head = *cqHead; head != __atomic_load_n(cqTail, __ATOMIC_ACQUIRE); ++head, ++answered) {
            const io_uring_cqe& cqe = cqes[head & *cqMask];
            Outcome& outcome = outcomes[cqe.user_data / 4];
            switch (cqe.user_data % 4) {
                case 0:
                    outcome.open = cqe.res;
                    break;
                case 1:
                    outcome.read = cqe.res;
                    break;
                case 2:
                    outcome.probe = cqe.res;
                    break;
                default:
                    break;
            }
            __atomic_store_n(cqHead, head + 1, __ATOMIC_RELEASE);
        }
        if (refused && answered == submitted) {
            // What the kernel did not take is taken back: those files are read one by one.
            __atomic_store_n(sqTail, __atomic_load_n(sqHead, __ATOMIC_ACQUIRE), __ATOMIC_RELEASE);
            break;
        }
        if (submitted == queued && answered == queued) break;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Outcome& outcome = outcomes[i];
        files[i].exact = outcome.open == 0 && outcome.read == static_cast<int>(files[i].size) && outcome.probe == 0;
    }
}

#else

struct MeasuredReader::Ring {
    static constexpr unsigned kSlots = 64;
    bool open() { return false; }
    void read(MeasuredRead*, std::size_t, FolderRun&) {}
};

#endif

MeasuredReader::MeasuredReader(bool batched) {
    if (!batched) return;
    ring_ = std::make_unique<Ring>();
    if (!ring_->open()) ring_.reset();
}

MeasuredReader::~MeasuredReader() = default;

void MeasuredReader::read(MeasuredRead* files, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) files[i].exact = false;
    for (std::size_t from = 0; from < count; from += Ring::kSlots) {
        FolderRun folders(true);
        const std::size_t n = std::min<std::size_t>(Ring::kSlots, count - from);
        if (ring_) ring_->read(files + from, n, folders);
        // A file the ring did not read whole at its size is read again on its
        // own, which tells for certain.
        for (std::size_t i = from; i < from + n; ++i) {
            MeasuredRead& file = files[i];
            if (file.exact) continue;
            std::size_t nameStart = 0;
            const int folder = folders.at(*file.path, nameStart);
            file.exact = folder == -1 ? readMeasured(*file.path, file.buffer, file.size)
                                      : readMeasuredAt(folder, file.path->c_str() + nameStart, file.buffer, file.size);
        }
    }
}

// ---------------------------------------------------------------- StagedFile

namespace {

std::string folderOf(const std::string& target) {
    const std::string folder = folderPart(target);
    return folder.empty() ? std::string(".") : folder;
}

// Whether this process may act on files as their owner would, whoever owns
// them (root may have given that up, as the fault tests make it).
bool mayActAsAnyOwner() {
#ifdef __linux__
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    return (data[CAP_FOWNER / 32].effective >> (CAP_FOWNER % 32)) & 1u;
#else
    return ::geteuid() == 0;
#endif
}

bool isSticky(const Stat& folder) { return folder.st_mode & S_ISVTX; }

// Whether the system follows a link in folder for this process: in a sticky
// folder that others may write to, only a link of this process's user or of
// the folder's owner (the protected_symlinks rule, applied whatever the
// system's setting).
bool followable(const Stat& folder, const Stat& link) {
    if (!isSticky(folder) || !(folder.st_mode & S_IWOTH)) return true;
    return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Whether this process may rename another file over st in folder: in a sticky
// folder only the owner of the file or of the folder, or a process allowed to
// act as any owner, may.
bool replaceable(const Stat& folder, const Stat& st) {
    const uid_t me = ::geteuid();
    return !isSticky(folder) || st.st_uid == me || folder.st_uid == me || mayActAsAnyOwner();
}

}  // namespace

std::string staging::replaceTarget(const std::string& path) {
    // Only the links at path itself are read here; links in its folders are the
    // system's to follow, under its own rules, when the path is used.
    std::string current = path;
    for (int hop = 0;; ++hop) {
        Stat link;
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return current;
        if (hop == 40) throw createError(path, std::strerror(ELOOP));  // as the system gives up on a loop
        Stat folder;
        if (sysStat(folderOf(current), &folder) == 0 && !followable(folder, link))
            throw createError(path, kForeignLink);
        std::string target(static_cast<std::size_t>(link.st_size) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) throw createError(path);
        target.resize(static_cast<std::size_t>(n));
        current = target.front() == '/' ? target : folderPart(current) + target;
    }
}

std::optional<Identity> staging::identityOf(const std::string& path) {
    Stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return Identity{statusOf(st).id, st.st_uid};
}

bool staging::linkFile(const std::string& existing, const std::string& name) {
    return ::link(existing.c_str(), name.c_str()) == 0;
}
void staging::removeFile(const std::string& path) { ::unlink(path.c_str()); }
void staging::putBack(const std::string& kept, const std::string& target) { ::rename(kept.c_str(), target.c_str()); }

void staging::syncFolder(const std::string& target) {
    Descriptor dir{sysOpen(folderOf(target), O_RDONLY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
}

namespace {

// Gives a new file a free hidden name beside target through make(name), which
// returns false with errno set; returns the name. The landing name first: the
// next holder of the target's WriteLock knows it and removes what a kill left.
template <class Make>
std::string claimName(const std::string& target, const std::string& shownPath, Make&& make) {
    std::string landing = landingName(target);
    if (make(landing)) return landing;
    if (errno != EEXIST) throw createError(shownPath);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = uniqueName(target);
        if (make(name)) return name;
        if (errno != EEXIST) break;
    }
    throw createError(shownPath);
}

#ifdef O_TMPFILE
// The path through which an unnamed file can be given a name without
// privileges; needs /proc.
std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives the unnamed file fd the name name in the open folder at; false with
// errno set. Straight from the descriptor where the system lets this process
// (it spares a walk through /proc per file), else through /proc.
bool nameUnnamed(int fd, int at, const std::string& name) {
    if (::linkat(fd, "", at, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return false;
    return ::linkat(AT_FDCWD, procPath(fd).c_str(), at, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// An unnamed file in folder (taken from the open folder at, when that is
// not AT_FDCWD), or -1 where the file system or /proc does not allow one to be
// named later. Its permission bits are the umask's for a new file.
// known: /proc was seen to serve such a file before, so it need not be asked.
int createUnnamed(int at, const std::string& folder, bool known = false) {
    int fd;
    do fd = ::openat(at, folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 || known || ::access(procPath(fd).c_str(), F_OK) == 0) return fd;
    sysClose(fd);
    return -1;
}
#else
int createUnnamed(int, const std::string&, bool = false) { return -1; }
#endif

// Where a StagedFile's names are looked up from: its OutputFolder, or the
// working folder (its names are paths then).
int namesAt(const OutputFolder* folder) { return folder ? static_cast<int>(folder->handle()) : AT_FDCWD; }

// A new file named name in the open folder at, never through a link; -1 with
// errno set when something goes by the name.
int createExclusive(int at, const std::string& name) {
    int fd;
    do fd = ::openat(at, name.c_str(), kExclusiveFlags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Renames from to to in the open folder at only while nothing goes by to;
// false with errno set otherwise.
bool renameNoReplace(int at, const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(at, from.c_str(), at, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A file system without that rename: a second name, which never replaces,
    // then the first one goes.
    if (::linkat(at, from.c_str(), at, to.c_str(), 0) != 0) return false;
    ::unlinkat(at, from.c_str(), 0);
    return true;
}

// Refuses (as "Cannot create file path") a target this process could not put a
// new file in place of: its folder takes no new name, or, in a sticky folder,
// neither the old file nor the folder is this process's. Checked before
// anything is written, so that the rename at the end is not refused.
void checkReplaceable(const std::string& path, const std::string& target, const Stat* old) {
    const std::string folder = folderOf(target);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) throw createError(path);
    Stat dir;
    if (old && sysStat(folder, &dir) == 0 && !replaceable(dir, *old)) throw createError(path, std::strerror(EPERM));
}

// Lets the system take back the cached pages of a build output about to be
// replaced: its new bytes then reuse them, as they reuse the pages of a file
// truncated to be written again, rather than taking fresh memory (which a
// virtual machine's host hands over a fault at a time). Its bytes stay as they
// are until the new file takes its place.
void releaseCachedPages(const std::string& path) {
#ifdef POSIX_FADV_DONTNEED
    const Descriptor d{sysOpen(path, kReadFlags)};
    if (d.fd >= 0) ::posix_fadvise(d.fd, 0, 0, POSIX_FADV_DONTNEED);
#else
    (void)path;
#endif
}

// Who the open file fd is.
Identity identityOfOpen(int fd) {
    Stat st{};
    sysFstat(fd, &st);
    return {statusOf(st).id, st.st_uid};
}

// What a StagedFile of path checks before it makes anything; the status of
// target (path's links followed) when it exists. An existing file must be one
// this process could overwrite, as when writing it in place: a folder, a
// device or a read-only file is refused.
std::optional<Stat> checkStagingTarget(const std::string& path, const std::string& target) {
    Stat old;
    const bool replacing = sysStat(target, &old) == 0;
    if (replacing && !isRegular(old)) throw createError(path, kNotRegular);
    if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) throw createError(path);
    checkReplaceable(path, target, replacing ? &old : nullptr);
    return replacing ? std::optional(old) : std::nullopt;
}

}  // namespace

void checkStaging(const std::string& path) { checkStagingTarget(path, replaceTarget(path)); }

StagedFile::StagedFile(const std::string& path, Durability durability, const WriteLock* lock)
    : path_(path), durability_(durability), target_(replaceTarget(path)), lock_(lock) {
    const std::optional<Stat> old = checkStagingTarget(path, target_);
    const bool replacing = old.has_value();
    fd_ = createUnnamed(AT_FDCWD, folderOf(target_));
    if (fd_ < 0)
        temporary_ = claimName(target_, path, [&](const std::string& name) {
            fd_ = createExclusive(AT_FDCWD, name);
            return fd_ >= 0;
        });
    try {
        // Named from the start: recorded as soon as it is known who it is.
        if (lock_ && !temporary_.empty()) record(*lock_, Hidden::Staged, temporary_, identityOfOpen(fd_));
        // Only the permission bits: set-user-ID and the like on a file whose
        // bytes another user chose would hand that user this process's rights.
        // Another user's mode is that user's choice, not the writer's (a planted
        // world-writable file would make root's new one writable by all).
        if (replacing && old->st_uid == ::geteuid() && ::fchmod(fd_, old->st_mode & 0777) != 0) throw createError(path);
    } catch (...) {
        discard();
        throw;
    }
    if (replacing && durability_ == Durability::BuildOutput) releaseCachedPages(target_);
}

StagedFile::StagedFile(OutputFolder& folder, const std::string& name, IfNameTaken ifTaken)
    : path_(pathIn(folder.path(), name)),
      durability_(Durability::BuildOutput),
      folder_(&folder),
      ifTaken_(ifTaken),
      target_(name) {
    const int at = namesAt(folder_);
    fd_ = createUnnamed(at, ".", folder.unnamedNameable_);
    folder.unnamedNameable_ = fd_ >= 0;
    if (fd_ < 0)
        temporary_ = claimName(target_, path_, [&](const std::string& hidden) {
            fd_ = createExclusive(at, hidden);
            return fd_ >= 0;
        });
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
    if (fd_ >= 0) sysClose(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlinkat(namesAt(folder_), temporary_.c_str(), 0);
    temporary_.clear();
}

void StagedFile::write(const char* data, std::size_t n) {
    writeAll(fd_, data, n, path_);
    startWriteBack(n);
}

// The disk starts on the bytes of a file to be flushed while the rest are
// still being copied, so the flush before it is put in place has little left
// to wait for. A build output is left to the system's own write-back.
void StagedFile::startWriteBack(std::uint64_t n) {
    written_ += n;
#ifdef __linux__
    constexpr std::uint64_t kStep = 8u << 20;
    if (durability_ != Durability::Flushed || written_ - writtenBack_ < kStep) return;
    ::sync_file_range(fd_, static_cast<off_t>(writtenBack_), static_cast<off_t>(written_ - writtenBack_),
                      SYNC_FILE_RANGE_WRITE);
    writtenBack_ = written_;
#endif
}

std::uint64_t StagedFile::kernelCopy(InputFile& source, std::uint64_t n) {
#ifdef __linux__
    // The kernel copies (or shares) the blocks itself; nothing passes through
    // this process.
    constexpr std::uint64_t kZeroCopyChunk = 8u << 20;
    for (;;) {
        const auto done = ::copy_file_range(source.handle(), nullptr, fd_, nullptr, std::min(n, kZeroCopyChunk), 0);
        if (done > 0) {
            startWriteBack(static_cast<std::uint64_t>(done));
            return static_cast<std::uint64_t>(done);
        }
        if (done == 0) throw readError(source.path(), kShorterThanOpened);
        if (errno == EINTR) continue;
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) throw writeError(path_);
        return 0;
    }
#else
    (void)source, (void)n;
    return 0;
#endif
}

void StagedFile::finish() {
    if (durability_ == Durability::Flushed && sysSync(fd_) != 0) throw writeError(path_);
    // Who it is tells a later file of the folder that replaces names not to
    // replace it; a file that replaces nothing is never replaced.
    Stat st;
    const bool tracked = folder_ && ifTaken_ == IfNameTaken::Replace;
    if (tracked && sysFstat(fd_, &st) != 0) throw writeError(path_);
    if (tracked) id_ = statusOf(st).id;
#ifdef O_TMPFILE
    if (temporary_.empty()) {
        // Into a folder without replacing anything: place() gives the unnamed
        // file its own name at once, which never replaces (one call, not two).
        if (folder_ && ifTaken_ == IfNameTaken::Refuse) return;
        const Identity who = lock_ ? identityOfOpen(fd_) : Identity{};
        const int at = namesAt(folder_);
        temporary_ = claimName(target_, path_, [&](const std::string& name) {
            if (lock_) record(*lock_, Hidden::Staged, name, who);
            return nameUnnamed(fd_, at, name);
        });
    }
#endif
    if (sysClose(std::exchange(fd_, -1)) != 0) throw writeError(path_);
}

void StagedFile::place() {
#ifdef RENAME_EXCHANGE
    // A file renamed over another makes ext4 write it to disk there and then,
    // and the rename waits for it (auto_da_alloc): seconds for a large
    // resource. Swapping the two names is not treated so. The old file, now
    // under the staged name, goes with this object, after every rename of a
    // pair (removing a large file takes a while). Flushed files have been written.
    if (!folder_ && durability_ == Durability::BuildOutput) {
        const auto old = identityOf(target_);
        // Recorded first, so that a kill before its removal leaves it to the next compile.
        if (old && lock_) record(*lock_, Hidden::Kept, temporary_, *old);
        if (old && ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) return;
    }
    // No target yet, or a file system that cannot swap: a plain rename.
#endif
    // On failure the destructor removes the staged file.
    const int at = namesAt(folder_);
#ifdef O_TMPFILE
    if (fd_ >= 0) {  // left unnamed by finish()
        if (!nameUnnamed(fd_, at, target_)) throw createError(path_);
        if (sysClose(std::exchange(fd_, -1)) != 0) throw writeError(path_);
        return;
    }
#endif
    std::unique_lock<std::mutex> placing;
    if (folder_ && ifTaken_ == IfNameTaken::Replace) placing = std::unique_lock(folder_->placing_);
    if (placing) {
        Stat there;
        if (::fstatat(at, target_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            folder_->placed_.count(statusOf(there).id))
            throw createError(path_, kNamedBefore);
    }
    const bool placed = folder_ && ifTaken_ == IfNameTaken::Refuse
                            ? renameNoReplace(at, temporary_, target_)
                            : ::renameat(at, temporary_.c_str(), at, target_.c_str()) == 0;
    if (!placed) throw createError(path_);
    temporary_.clear();
    if (folder_ && ifTaken_ == IfNameTaken::Replace) folder_->placed_.insert(id_);
}

// ---------------------------------------------------------------- OutputFolder

OutputFolder::OutputFolder(const std::string& path) : path_(path) {
    std::string folder;
    try {
        folder = replaceTarget(path);
    } catch (const FileError& refused) {
        throw createFolderError(path, refused.reason());
    }
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) throw createFolderError(path);
    // Not followed: a link put there since it was looked at is no folder of the user's choosing.
    handle_ = sysOpen(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle_ < 0) throw createFolderError(path);
}

OutputFolder::~OutputFolder() { sysClose(static_cast<int>(handle_)); }

// ---------------------------------------------------------------- WriteLock

namespace {

// Makes folder a private folder of this user's: it must be a folder and not a
// link, be the user's own, and be open to nobody else. "" when it is, else
// why not.
std::string makePrivateFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return lastError();
    Stat st;
    if (::lstat(folder.c_str(), &st) != 0) return lastError();
    if (!S_ISDIR(st.st_mode)) return "It is not a folder";
    if (st.st_uid != ::geteuid()) return "It belongs to another user (user ID " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return lastError();
    return {};
}

// The user's home folder as the user database names it (never $HOME), when it
// is a folder of the user's own; empty otherwise.
std::string ownHome() {
    const uid_t me = ::geteuid();
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{}, *found = nullptr;
    while (::getpwuid_r(me, &entry, buffer.data(), buffer.size(), &found) == ERANGE) buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_dir || found->pw_dir[0] != '/') return {};
    Stat st;
    if (sysStat(found->pw_dir, &st) != 0 || !isDirectory(st) || st.st_uid != me) return {};
    return found->pw_dir;
}

// The lock folder in the home's cache folder; "" when it is, else why not. The
// cache folder may be root's (sudo leaves it so) but no other user's, who
// could swap the lock folder for another of this user's.
std::string makeHomeLockFolder(const std::string& cache, const std::string& folder) {
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) return cache + ": " + lastError();
    Stat st;
    if (sysStat(cache, &st) != 0) return cache + ": " + lastError();
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return cache + ": It belongs to another user (user ID " + std::to_string(st.st_uid) + ")";
    const std::string why = makePrivateFolder(folder);
    return why.empty() ? why : folder + ": " + why;
}

// Where this user's lock files live (see WriteLock), made ready for them: the
// home's cache folder, else a folder in /tmp named after the user. Another
// user can take that name first (it is refused then) but never be given a lock.
std::string lockFolder() {
    std::string shared = "/tmp/ravelbox-" + std::to_string(::geteuid());
    std::string where, why;
    if (const std::string home = ownHome(); !home.empty()) {
        const std::string cache = home + (home.back() == '/' ? ".cache" : "/.cache");
        std::string folder = cache + "/ravelbox";
        why = makeHomeLockFolder(cache, folder);
        if (why.empty()) return folder;
        where = folder + " or ";
        why += "; " + shared + ": ";
    }
    const std::string sharedWhy = makePrivateFolder(shared);
    if (sharedWhy.empty()) return shared;
    throw lockError(where + shared, why + sharedWhy);
}

std::uint64_t nameHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The lock file's name for target, whose folder is folder.
std::string lockName(const Stat& folder, const std::string& target) {
    return "ravelbox-" + std::to_string(folder.st_dev) + "-" + std::to_string(folder.st_ino) + "-" +
           std::to_string(nameHash(namePart(target))) + ".lock";
}

// The record of the hidden names staged beside the target of a lock file (see staging.h).
std::string recordOf(std::string lockFile) { return lockFile.replace(lockFile.size() - 5, 5, ".staged"); }

}  // namespace

std::string staging::recordFile(const std::string& target) {
    Stat folder;
    if (sysStat(folderOf(target), &folder) != 0) return {};
    return recordOf(lockFolder() + "/" + lockName(folder, target));
}

std::string staging::readRecord(const std::string& file) {
    try {
        // Mostly there is none (its last holder removed it), which is told
        // without the cost of an exception.
        return file.empty() || !fileExists(file) ? std::string() : readFile(file);
    } catch (const FileError&) {
        return {};  // nothing known to be ours: nothing is removed or trusted
    }
}

void staging::addToRecord(const std::string& file, const std::string& line) {
    Descriptor d{sysOpen(file, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC)};
    if (d.fd < 0) throw lockError(file);
    writeAll(d.fd, line.data(), line.size(), file);
}

void staging::removeRecord(const std::string& file) {
    if (!file.empty()) ::unlink(file.c_str());
}

std::string WriteLock::lockFileFor(const std::string& path) {
    const std::string target = replaceTarget(path);
    Stat folder;
    if (sysStat(folderOf(target), &folder) != 0) return {};
    return lockFolder() + "/" + lockName(folder, target);
}

std::optional<WriteLock> WriteLock::tryLock(const std::string& path) {
    const std::string target = replaceTarget(path);
    Stat folder;
    // Nobody writes a file into a folder that is not there: nothing to guard,
    // and creating the file reports why.
    if (sysStat(folderOf(target), &folder) != 0) return WriteLock(-1, {}, {}, {});
    const std::string lockFile = lockFolder() + "/" + lockName(folder, target);
    for (;;) {
        Descriptor d{sysOpen(lockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC)};
        if (d.fd < 0) throw lockError(lockFile);
        int locked;
        do locked = ::flock(d.fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            if (errno == EWOULDBLOCK) return std::nullopt;
            throw lockError(lockFile);
        }
        // A holder removes the lock file as it lets go: a lock taken on a file
        // removed meanwhile guards nothing, and is taken again on a new one.
        Stat held, current;
        if (sysFstat(d.fd, &held) != 0) throw lockError(lockFile);
        if (sysStat(lockFile, &current) != 0 || current.st_ino != held.st_ino || current.st_dev != held.st_dev)
            continue;
        WriteLock lock(d.fd, lockFile, recordOf(lockFile), target);
        d.fd = -1;
        return lock;
    }
}

void WriteLock::release() {
    if (handle_ < 0) return;
    // All it recorded is in place or removed by now.
    removeRecord(recordFile_);
    // Removed while still held, so nobody locks a file about to vanish unknowingly.
    ::unlink(lockFile_.c_str());
    sysClose(static_cast<int>(handle_));
    handle_ = -1;
}

}  // namespace ravelbox
