// The file-system layer on Windows. Paths arrive as ANSI code page bytes and go
// to the wide (UTF-16) calls through code_page.h; nothing here uses the C
// runtime's narrow file calls or std::filesystem, whose narrow paths are UTF-8.
#include "files.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <windows.h>

#include "code_page.h"

namespace ravelbox {

namespace {

// ---------------------------------------------------------------- reasons

// The system's text for an error code, as the user reads it.
std::string systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", length);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    if (message.empty()) return "Windows error " + std::to_string(code);
    return toAnsi(message);
}

std::string lastError() { return systemMessage(::GetLastError()); }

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

// The errors that mean "nothing there" rather than "cannot get at it".
bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME || error == ERROR_INVALID_DRIVE ||
           error == ERROR_NOT_READY || error == ERROR_DIRECTORY;
}

// ---------------------------------------------------------------- handles

// A handle closed when the scope ends, unless released.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) ::CloseHandle(h);
    }
    bool valid() const { return h != INVALID_HANDLE_VALUE; }
    HANDLE release() { return std::exchange(h, INVALID_HANDLE_VALUE); }
};

// Windows handles fit in 32 bits, so the handle is kept where POSIX systems
// keep their descriptor; INVALID_HANDLE_VALUE is -1 there as well.
int toDescriptor(HANDLE h) { return static_cast<int>(HandleToLong(h)); }
HANDLE toHandle(int descriptor) { return LongToHandle(descriptor); }

// The full path Windows makes of a path: absolute, "." and ".." resolved,
// trailing dots and spaces of the name dropped, device names as \\.\NAME.
std::wstring fullPath(const std::wstring& path) {
    if (path.empty()) return path;
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return path;
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n);
    }
}

// Devices (CON, NUL, COM1, pipes ...) are named in the \\.\ namespace; none is
// a file on a disk, and opening one may wait or touch hardware.
bool namesDevice(const std::wstring& path) { return fullPath(path).starts_with(LR"(\\.\)"); }

FileStatus statusOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow},
            (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens an existing file or folder for looking at, whatever others hold.
HANDLE openForStatus(const std::wstring& path, DWORD access) {
    return ::CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
}

// Opens path with how, refusing devices and anything not on a disk with
// fail(path, reason).
HANDLE openRegular(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                   FileError (*fail)(const std::string&, std::string)) {
    const std::wstring wide = toWide(path);
    if (path.empty() || namesDevice(wide)) throw fail(path, kNotRegular);
    Handle file(::CreateFileW(wide.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) throw fail(path, lastError());
    if (::GetFileType(file.h) != FILE_TYPE_DISK) throw fail(path, kNotRegular);
    return file.release();
}

// Moves a file pointer's worth of bytes at most per call.
DWORD chunk(std::size_t n) { return static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30)); }

void writeAll(HANDLE h, const char* data, std::size_t n, const std::string& path) {
    while (n > 0) {
        DWORD done = 0;
        if (!::WriteFile(h, data, chunk(n), &done, nullptr)) throw writeError(path);
        data += done;
        n -= done;
    }
}

}  // namespace

bool fileExists(const std::string& path) {
    const std::wstring wide = toWide(path);
    if (path.empty()) return false;
    // A device exists as a FIFO does on POSIX systems: there, but not a file to pack.
    if (namesDevice(wide)) return true;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<bool> filesExist(const std::vector<std::string>& paths) {
    std::vector<bool> exist(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) exist[i] = fileExists(paths[i]);
    return exist;
}

std::optional<FileStatus> fileStatus(const std::string& path) {
    const std::wstring wide = toWide(path);
    if (path.empty() || namesDevice(wide)) return std::nullopt;
    Handle file(openForStatus(wide, 0));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.valid() || !::GetFileInformationByHandle(file.h, &info)) return std::nullopt;
    return statusOf(info);
}

bool sameFile(const std::string& a, const std::string& b) {
    const auto statusA = fileStatus(a);
    const auto statusB = fileStatus(b);
    if (statusA && statusB) return statusA->id == statusB->id;
    // Otherwise the spellings are compared as the file system compares names:
    // full paths, letter case ignored (ordinal, as NTFS does).
    const std::wstring fullA = fullPath(toWide(a));
    const std::wstring fullB = fullPath(toWide(b));
    return ::CompareStringOrdinal(fullA.c_str(), static_cast<int>(fullA.size()), fullB.c_str(),
                                  static_cast<int>(fullB.size()), TRUE) == CSTR_EQUAL;
}

std::string namePart(std::string_view path) {
    const auto cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::optional<FileStatus> measureFile(const std::string& path) {
    const std::wstring wide = toWide(path);
    if (path.empty()) return std::nullopt;
    if (namesDevice(wide)) throw openError(path, kNotRegular);
    Handle file(openForStatus(wide, GENERIC_READ));
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        if (isMissing(error)) return std::nullopt;
        // A folder that may not be read is still a folder.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
        throw openError(path, systemMessage(error));
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file.h, &info)) throw openError(path);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    if (::GetFileType(file.h) != FILE_TYPE_DISK) throw openError(path, kNotRegular);
    return statusOf(info);
}

// ---------------------------------------------------------------- InputFile

// Others may read the file meanwhile, and replace it (as this program's own
// saving does), but not write to it.
InputFile::InputFile(const std::string& path) : path_(path) {
    Handle file(openRegular(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, openError));
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.h, &size)) throw openError(path);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    fd_ = toDescriptor(file.release());
}

InputFile::~InputFile() {
    if (fd_ != -1) ::CloseHandle(toHandle(fd_));
}

std::size_t InputFile::read(char* buffer, std::size_t n) {
    DWORD done = 0;
    if (!::ReadFile(toHandle(fd_), buffer, chunk(n), &done, nullptr)) throw readError(path_);
    return done;
}

// ---------------------------------------------------------------- OutputFile

// Held exclusively while written. An existing file is emptied rather than
// created anew, so that it keeps its attributes (a hidden file could not be
// created over otherwise).
OutputFile::OutputFile(const std::string& path) : path_(path) {
    Handle file(openRegular(path, GENERIC_WRITE, 0, OPEN_ALWAYS, createError));
    if (!::SetEndOfFile(file.h)) throw createError(path);
    fd_ = toDescriptor(file.release());
}

OutputFile::~OutputFile() {
    if (fd_ != -1) ::CloseHandle(toHandle(fd_));
}

void OutputFile::write(const char* data, std::size_t n) { writeAll(toHandle(fd_), data, n, path_); }

std::uint64_t OutputFile::copyChunk(InputFile& source, std::uint64_t n) {
    constexpr std::size_t kBlock = 1u << 20;
    if (!buffer_) buffer_ = std::make_unique<char[]>(kBlock);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, kBlock));
    const std::size_t got = source.read(buffer_.get(), want);
    if (got == 0) throw readError(source.path(), "The file is shorter than when it was opened");
    write(buffer_.get(), got);
    return got;
}

void OutputFile::close() {
    const HANDLE h = toHandle(std::exchange(fd_, -1));
    if (!::CloseHandle(h)) throw writeError(path_);
}

// ---------------------------------------------------------------- replacing

namespace {

// The file a replace must end up in: where links lead, so a link survives.
std::wstring replaceTarget(const std::wstring& path) {
    Handle file(openForStatus(path, 0));
    if (!file.valid()) return path;
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(file.h, final.data(), static_cast<DWORD>(final.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return path;
        if (n < final.size()) {
            final.resize(n);
            return final;
        }
        final.resize(n);
    }
}

// Attributes a replacement takes over from the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A new file beside target, created exclusively and hidden while it is written.
struct Temporary {
    std::wstring path;
    Handle file;

    explicit Temporary(const std::wstring& target, const std::string& shownPath) {
        static std::atomic<unsigned> counter{0};
        const auto cut = target.find_last_of(L"\\/");
        const std::wstring folder = cut == std::wstring::npos ? L"" : target.substr(0, cut + 1);
        const std::wstring name = cut == std::wstring::npos ? target : target.substr(cut + 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            path = folder + L"." + name + L".ravelbox-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                   std::to_wstring(counter++);
            file.h = ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_HIDDEN, nullptr);
            if (file.valid()) return;
            if (::GetLastError() != ERROR_FILE_EXISTS) break;
        }
        throw createError(shownPath);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (path.empty()) return;
        if (file.valid()) ::CloseHandle(file.release());
        ::DeleteFileW(path.c_str());
    }
    // The file is in place under another name: nothing left to remove.
    void placed() { path.clear(); }
};

// Errors from another program holding the file; virus scanners and indexers
// hold files briefly, so these are tried again for about a second.
bool isHeldByOther(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// Puts temp in place of target, target's attributes and security kept.
// Returns 0 or the error of the last try.
DWORD putInPlace(const std::wstring& temp, const std::wstring& target, bool targetExists) {
    if (!targetExists) return ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : ::GetLastError();
    constexpr int kTries = 20;
    constexpr DWORD kPauseMs = 50;
    DWORD error = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (attempt > 0) ::Sleep(kPauseMs);
        // Asking first for the access a replace needs finds a held file without
        // a failed ReplaceFileW, which leaves a stray file behind on Wine.
        const bool free = Handle(::CreateFileW(target.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr)).valid();
        if (free && ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                   nullptr))
            return 0;
        error = ::GetLastError();
        if (!isHeldByOther(error)) return error;
    }
    // ReplaceFileW's own code says less than the cause.
    return error == ERROR_UNABLE_TO_REMOVE_REPLACED ? ERROR_SHARING_VIOLATION : error;
}

}  // namespace

void replaceFile(const std::string& path, std::string_view text) {
    const std::wstring target = replaceTarget(toWide(path));
    if (path.empty() || namesDevice(target)) throw createError(path, kNotRegular);
    const DWORD oldAttributes = ::GetFileAttributesW(target.c_str());
    const bool targetExists = oldAttributes != INVALID_FILE_ATTRIBUTES;
    if (targetExists && (oldAttributes & FILE_ATTRIBUTE_DIRECTORY)) throw createError(path, kNotRegular);
    // A read-only file says that it must not be changed.
    if (targetExists && (oldAttributes & FILE_ATTRIBUTE_READONLY))
        throw createError(path, systemMessage(ERROR_FILE_READ_ONLY));

    Temporary temp(target, path);
    writeAll(temp.file.h, text.data(), text.size(), path);
    if (!::FlushFileBuffers(temp.file.h)) throw writeError(path);
    if (!::CloseHandle(temp.file.release())) throw writeError(path);
    const DWORD attributes = targetExists ? oldAttributes & kKeptAttributes : FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileAttributesW(temp.path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL))
        throw createError(path);
    if (const DWORD error = putInPlace(temp.path, target, targetExists)) throw createError(path, systemMessage(error));
    temp.placed();
}

}  // namespace ravelbox
