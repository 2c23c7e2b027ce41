// The file-system layer on Windows. Paths arrive as ANSI code page bytes and go
// to the wide (UTF-16) calls through code_page.h; nothing here uses the C
// runtime's narrow file calls or std::filesystem, whose narrow paths are UTF-8.
#include "files.h"
#include "file_errors.h"
#include "staging.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include <windows.h>
#include <userenv.h>

#include "code_page.h"
#include "folders.h"

namespace ravelbox {

using namespace file_errors;
using namespace staging;

namespace {

// ---------------------------------------------------------------- reasons

// Words of ours for the common failures, where the system has no text for the
// code (Wine has none for some, "Windows error 6009" tells a user nothing).
const char* ownWords(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
            return "The file does not exist";
        case ERROR_PATH_NOT_FOUND:
            return "The folder does not exist";
        case ERROR_ACCESS_DENIED:
            return "Access is denied";
        case ERROR_INVALID_DRIVE:
            return "The drive does not exist";
        case ERROR_WRITE_PROTECT:
            return "The disk is write-protected";
        case ERROR_NOT_READY:
            return "The drive is not ready";
        case ERROR_SHARING_VIOLATION:
            return "The file is in use by another program";
        case ERROR_LOCK_VIOLATION:
            return "Another program has locked a part of the file";
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
            return "The disk is full";
        case ERROR_BAD_NETPATH:
            return "The network path was not found";
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return "The file exists already";
        case ERROR_INVALID_NAME:
            return "The name is not valid";
        case ERROR_DIR_NOT_EMPTY:
            return "The folder is not empty";
        case ERROR_FILENAME_EXCED_RANGE:
            return "The name is too long";
        case ERROR_DIRECTORY:
            return "The name is not a folder";
        case ERROR_DELETE_PENDING:
            return "The file is being deleted";
        case ERROR_FILE_READ_ONLY:
            return "The file is read-only";
        default:
            return nullptr;
    }
}

// The system's text for an error code, as the user reads it.
std::string systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", length);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    if (!message.empty()) return toAnsi(message);
    const std::string number = "Windows error " + std::to_string(code);
    const char* words = ownWords(code);
    return words ? std::string(words) + " (" + number + ")" : number;
}

// The errors that mean "nothing there" rather than "cannot get at it".
bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME || error == ERROR_INVALID_DRIVE ||
           error == ERROR_NOT_READY || error == ERROR_DIRECTORY;
}

// ---------------------------------------------------------------- handles

// A handle closed when the scope ends, unless released.
struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) ::CloseHandle(h);
    }
    bool valid() const { return h != INVALID_HANDLE_VALUE; }
    HANDLE release() { return std::exchange(h, INVALID_HANDLE_VALUE); }
};

// INVALID_HANDLE_VALUE is -1 as a NativeHandle, as no descriptor is on POSIX.
NativeHandle toDescriptor(HANDLE h) { return reinterpret_cast<NativeHandle>(h); }
HANDLE toHandle(NativeHandle descriptor) { return reinterpret_cast<HANDLE>(descriptor); }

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

// A name in the letter case the file system compares names in: the system's
// own table, without a language's rules.
std::wstring upperCase(const std::wstring& name) {
    if (name.empty()) return name;
    std::wstring upper(name.size(), L'\0');
    const int size = static_cast<int>(name.size());
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.c_str(), size, upper.data(), size, nullptr, nullptr,
                    0);
    return upper;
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
    return ::CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Opens an existing file to read it through, front to back. Others may read
// the file meanwhile, and replace it (as this program's own saving does), but
// not write to it.
HANDLE openForReading(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// ReadFile and WriteFile move at most a DWORD's worth of bytes per call.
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

std::string file_errors::lastError() { return systemMessage(::GetLastError()); }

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

namespace {

// What the system tells of the file at path, nothing when it names nothing.
std::optional<BY_HANDLE_FILE_INFORMATION> fileInformation(const std::string& path) {
    const std::wstring wide = toWide(path);
    if (path.empty() || namesDevice(wide)) return std::nullopt;
    Handle file(openForStatus(wide, 0));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.valid() || !::GetFileInformationByHandle(file.h, &info)) return std::nullopt;
    return info;
}

}  // namespace

std::optional<FileStatus> fileStatus(const std::string& path) {
    const auto info = fileInformation(path);
    if (!info) return std::nullopt;
    return statusOf(*info);
}

std::optional<FileStamp> fileStamp(const std::string& path) {
    const auto info = fileInformation(path);
    if (!info) return std::nullopt;
    const FileStatus status = statusOf(*info);
    const FILETIME written = info->ftLastWriteTime;
    return FileStamp{status.id, status.size, (std::int64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime};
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

std::string absolutePath(const std::string& path) { return pathToAdd(fullPath(toWide(path))); }

std::string fileNameKey(std::string_view name) {
    std::wstring wide = toWide(name);
    // The system drops them from every name it is given.
    while (!wide.empty() && (wide.back() == L'.' || wide.back() == L' ')) wide.pop_back();
    const std::wstring key = upperCase(wide);
    return std::string(reinterpret_cast<const char*>(key.data()), key.size() * sizeof(wchar_t));
}

std::string namePart(std::string_view path) { return std::string(path.substr(afterLastDelimiter(path, "\\/:"))); }

std::size_t filesAtOnce() { return 1; }

// A path that names a drive (C:x) or starts with a delimiter (\x,
// \\server\share) is the system's to resolve. No lead byte is ASCII and
// no trail byte is ':', so the first two bytes tell.
bool isRelativePath(std::string_view path) {
    return !path.empty() && path.front() != '\\' && path.front() != '/' && !(path.size() > 1 && path[1] == ':');
}

std::optional<FileStatus> measureFile(const std::string& path, std::unique_ptr<InputFile>* keep) {
    const std::wstring wide = toWide(path);
    if (path.empty()) return std::nullopt;
    if (namesDevice(wide)) throw openError(path, kNotRegular);
    // One open tells the length and the kind, and serves the read after: each
    // open is a call to the system's server (under Wine) and a pass of the
    // virus scanner (on Windows).
    HANDLE opened = openForReading(wide);
    const bool readable = opened != INVALID_HANDLE_VALUE;
    // A file another program writes is measured all the same; reading it tells.
    if (!readable && ::GetLastError() == ERROR_SHARING_VIOLATION) opened = openForStatus(wide, GENERIC_READ);
    Handle file(opened);
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        if (isMissing(error)) return std::nullopt;
        // A folder, which opens only for its status, or one that may not be read.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
        throw openError(path, systemMessage(error));
    }
    // The length and kind, without the volume's serial number, which Wine
    // asks of another process for every file.
    FILE_STANDARD_INFO info;
    if (!::GetFileInformationByHandleEx(file.h, FileStandardInfo, &info, sizeof info)) throw openError(path);
    if (info.Directory) return std::nullopt;
    if (::GetFileType(file.h) != FILE_TYPE_DISK) throw openError(path, kNotRegular);
    const auto size = static_cast<std::uint64_t>(info.EndOfFile.QuadPart);
    if (keep && readable) keep->reset(new InputFile(path, toDescriptor(file.release()), size));
    return FileStatus{{}, size, false};
}

// ---------------------------------------------------------------- InputFile

// Devices and anything not on a disk are refused before or after opening.
InputFile::InputFile(const std::string& path) : path_(path) {
    const std::wstring wide = toWide(path);
    if (path.empty() || namesDevice(wide)) throw openError(path, kNotRegular);
    Handle file(openForReading(wide));
    if (!file.valid()) throw openError(path);
    if (::GetFileType(file.h) != FILE_TYPE_DISK) throw openError(path, kNotRegular);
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

// Files are opened for a sequential scan, which lets the cache manager keep
// what it keeps of them by its own rules.
void InputFile::taken(std::uint64_t) {}

void InputFile::rewind() {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(toHandle(fd_), start, nullptr, FILE_BEGIN)) throw readError(path_);
}

// ---------------------------------------------------------------- StagedFile

namespace {

// The final path Windows gives an open file, without its \\?\ prefix.
std::optional<std::wstring> finalPath(HANDLE file) {
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return std::nullopt;
        if (n < final.size()) {
            final.resize(n);
            break;
        }
        final.resize(n);
    }
    if (final.starts_with(LR"(\\?\UNC\)")) return LR"(\\)" + final.substr(8);
    if (final.starts_with(LR"(\\?\)")) return final.substr(4);
    return final;
}

std::wstring folderOf(const std::wstring& path) {
    const auto cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? L"." : path.substr(0, cut + 1);
}

// Attributes a replacement takes over from the file it replaces.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Errors from another program holding the file; virus scanners and indexers
// hold files briefly, so these are tried again for about a second.
bool isHeldByOther(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// Whether another program holds target so that it cannot be replaced now:
// asking for the access a replace needs finds that without a failed
// ReplaceFileW, which leaves a stray file behind on Wine. 0 or the error.
DWORD heldByOther(const std::wstring& target) {
    return Handle(::CreateFileW(target.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr)).valid()
               ? 0
               : ::GetLastError();
}

// Runs step (which returns 0 or an error) until it succeeds, fails for another
// reason than a file held by another program, or a second has passed.
template <class Step>
DWORD whileHeldByOther(Step&& step) {
    constexpr int kTries = 20;
    constexpr DWORD kPauseMs = 50;
    DWORD error = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (attempt > 0) ::Sleep(kPauseMs);
        error = step(attempt);
        if (!isHeldByOther(error)) return error;
    }
    // ReplaceFileW's own code says less than the cause.
    return error == ERROR_UNABLE_TO_REMOVE_REPLACED ? ERROR_SHARING_VIOLATION : error;
}

}  // namespace

// The file that a replace must end up in: where links at path lead, so that a
// link survives. Where that path is one the code page cannot name, the file at
// path itself.
std::string staging::replaceTarget(const std::string& path) {
    if (namesDevice(toWide(path))) return path;
    Handle file(openForStatus(toWide(path), 0));
    if (!file.valid()) return path;
    const auto final = finalPath(file.h);
    if (!final) return path;
    return toAnsiExactly(*final).value_or(path);
}

std::optional<Identity> staging::identityOf(const std::string& path) {
    Handle file(::CreateFileW(toWide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.valid() || !::GetFileInformationByHandle(file.h, &info)) return std::nullopt;
    return Identity{statusOf(info).id};
}

bool staging::linkFile(const std::string& existing, const std::string& name) {
    return ::CreateHardLinkW(toWide(name).c_str(), toWide(existing).c_str(), nullptr);
}
void staging::removeFile(const std::string& path) { ::DeleteFileW(toWide(path).c_str()); }
void staging::putBack(const std::string& kept, const std::string& target) {
    ::MoveFileExW(toWide(kept).c_str(), toWide(target).c_str(), MOVEFILE_REPLACE_EXISTING);
}
// Windows makes a rename durable with the rename itself (MOVEFILE_WRITE_THROUGH).
void staging::syncFolder(const std::string&) {}

namespace {

// A new hidden file beside target, under the landing name where it is free;
// temporary receives its name. Failures name shownPath.
NativeHandle createStaged(const std::string& target, const std::string& shownPath, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = attempt == 0 ? landingName(target) : uniqueName(target);
        const HANDLE file = ::CreateFileW(toWide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE) return toDescriptor(file);
        if (::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    const FileError error = createError(shownPath);
    temporary.clear();
    throw error;
}

// What a StagedFile of path checks before it makes anything, target being
// path's links followed. An existing file must be one that may be
// overwritten: a folder or a read-only file is refused; a folder that is not
// there is refused as creating the file in it would be.
void checkStagingTarget(const std::string& path, const std::string& target) {
    const std::wstring wide = toWide(target);
    if (path.empty() || namesDevice(wide)) throw createError(path, kNotRegular);
    if (const std::string folder = folderPart(target); !folder.empty()) {
        const DWORD attributes = ::GetFileAttributesW(toWide(folder).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw createError(path, systemMessage(ERROR_PATH_NOT_FOUND));
    }
    const DWORD old = ::GetFileAttributesW(wide.c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY)) throw createError(path, kNotRegular);
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY))
        throw createError(path, systemMessage(ERROR_FILE_READ_ONLY));
}

}  // namespace

void checkStaging(const std::string& path) { checkStagingTarget(path, replaceTarget(path)); }

// The staged file is a hidden file beside the target, under the landing name
// where it is free, which every failure removes.
StagedFile::StagedFile(const std::string& path, Durability durability, const WriteLock* lock)
    : path_(path), durability_(durability), target_(replaceTarget(path)), lock_(lock) {
    checkStagingTarget(path, target_);
    fd_ = createStaged(target_, path_, temporary_);
    // Named from the start: recorded as soon as it is known who it is.
    BY_HANDLE_FILE_INFORMATION info{};
    ::GetFileInformationByHandle(toHandle(fd_), &info);
    try {
        if (lock_) record(*lock_, Hidden::Staged, temporary_, Identity{statusOf(info).id});
    } catch (...) {
        discard();
        throw;
    }
}

StagedFile::StagedFile(OutputFolder& folder, const std::string& name, IfNameTaken ifTaken)
    : path_(pathIn(folder.path(), name)),
      durability_(Durability::BuildOutput),
      folder_(&folder),
      ifTaken_(ifTaken),
      target_(path_) {
    if (namesDevice(toWide(target_))) throw createError(path_, kNotRegular);
    fd_ = createStaged(target_, path_, temporary_);
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
    if (fd_ != -1) ::CloseHandle(toHandle(fd_));
    fd_ = -1;
    if (!temporary_.empty()) ::DeleteFileW(toWide(temporary_).c_str());
    temporary_.clear();
}

void StagedFile::write(const char* data, std::size_t n) { writeAll(toHandle(fd_), data, n, path_); }

// Windows copies files only whole (CopyFileExW): a slice goes through this process.
std::uint64_t StagedFile::kernelCopy(InputFile&, std::uint64_t) { return 0; }

// Also waits (a second at most) for the target to be free of other programs,
// so that the rename itself is rarely the step that finds it held.
void StagedFile::finish() {
    if (durability_ == Durability::Flushed && !::FlushFileBuffers(toHandle(fd_))) throw writeError(path_);
    BY_HANDLE_FILE_INFORMATION info;
    if (folder_ && !::GetFileInformationByHandle(toHandle(fd_), &info)) throw writeError(path_);
    if (folder_) id_ = statusOf(info).id;
    if (!::CloseHandle(toHandle(std::exchange(fd_, -1)))) throw writeError(path_);
    // A file in an OutputFolder takes nothing over from what went by its name.
    if (folder_) {
        if (!::SetFileAttributesW(toWide(temporary_).c_str(), FILE_ATTRIBUTE_NORMAL)) throw createError(path_);
        return;
    }
    const std::wstring target = toWide(target_);
    const DWORD old = ::GetFileAttributesW(target.c_str());
    const DWORD kept = old == INVALID_FILE_ATTRIBUTES ? 0 : old & kKeptAttributes;
    if (!::SetFileAttributesW(toWide(temporary_).c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL))
        throw createError(path_);
    targetExisted_ = old != INVALID_FILE_ATTRIBUTES;
    if (!targetExisted_) return;
    if (const DWORD error = whileHeldByOther([&](int) { return heldByOther(target); }))
        throw createError(path_, systemMessage(error));
}

void StagedFile::place() {
    const std::wstring temporary = toWide(temporary_), target = toWide(target_);
    const DWORD writeThrough = durability_ == Durability::Flushed ? MOVEFILE_WRITE_THROUGH : 0;
    std::unique_lock<std::mutex> placing;
    if (folder_ && ifTaken_ == IfNameTaken::Replace) placing = std::unique_lock(folder_->placing_);
    if (placing) {
        // What goes by the name itself, a link not followed.
        Handle there(::CreateFileW(target.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (there.valid() && ::GetFileInformationByHandle(there.h, &info) && folder_->placed_.count(statusOf(info).id))
            throw createError(path_, kNamedBefore);
    }
    // In an OutputFolder the name itself is replaced, or nothing is; otherwise
    // an existing target is replaced with ReplaceFileW, which keeps its
    // security and works where another program holds it open with
    // FILE_SHARE_DELETE, and MoveFileExW gives an absent one its first name.
    // On failure the destructor removes the staged file.
    if (const DWORD error = whileHeldByOther([&](int attempt) -> DWORD {
            if (folder_) {
                const DWORD replace = ifTaken_ == IfNameTaken::Replace ? MOVEFILE_REPLACE_EXISTING : 0;
                return ::MoveFileExW(temporary.c_str(), target.c_str(), replace) ? 0 : ::GetLastError();
            }
            if (!targetExisted_)
                return ::MoveFileExW(temporary.c_str(), target.c_str(), writeThrough) ? 0 : ::GetLastError();
            if (attempt > 0)
                if (const DWORD held = heldByOther(target)) return held;
            return ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                  nullptr)
                       ? 0
                       : ::GetLastError();
        }))
        throw createError(path_, systemMessage(error));
    temporary_.clear();
    if (folder_) folder_->placed_.insert(id_);
}

// ---------------------------------------------------------------- OutputFolder

// Held open without leave to delete, so that nobody renames or removes the
// folder while files are put into it: the path goes on naming this folder.
OutputFolder::OutputFolder(const std::string& path) : path_(path) {
    const std::wstring folder = toWide(replaceTarget(path));
    if (path.empty() || (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS))
        throw createFolderError(path);
    Handle opened(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened.valid()) throw createFolderError(path);
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(opened.h, &info)) throw createFolderError(path);
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        throw createFolderError(path, systemMessage(ERROR_DIRECTORY));
    handle_ = toDescriptor(opened.release());
}

OutputFolder::~OutputFolder() { ::CloseHandle(toHandle(handle_)); }

// ---------------------------------------------------------------- WriteLock

namespace {

std::uint64_t nameHash(std::wstring_view name) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const wchar_t c : name) hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
    return hash;
}

// The account's own folder for local application data: its "Local AppData"
// shell folder, read from the user's registry and expanded for the account
// (never from this process's environment). The shell itself is not asked:
// loading it would cost every run of the command-line program more than its
// other work on a small project.
std::wstring localAppData() {
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, &opened))
        throw lockError("LocalAppData");
    const Handle token(opened);
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        const LSTATUS status = ::RegGetValueW(
            HKEY_CURRENT_USER, LR"(Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders)",
            L"Local AppData", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value.data(), &bytes);
        if (status == ERROR_MORE_DATA) {
            value.resize(bytes / sizeof(wchar_t));
            continue;
        }
        if (status == ERROR_FILE_NOT_FOUND) {
            value = LR"(%USERPROFILE%\AppData\Local)";  // the system's default
            break;
        }
        if (status != ERROR_SUCCESS) throw lockError("LocalAppData", systemMessage(static_cast<DWORD>(status)));
        value.resize(std::wcslen(value.c_str()));
        break;
    }
    // The profile folder from the account itself: Wine expands it from the
    // process's environment.
    constexpr std::wstring_view kProfile = L"%USERPROFILE%";
    if (::CompareStringOrdinal(value.c_str(), static_cast<int>(std::min(value.size(), kProfile.size())),
                               kProfile.data(), static_cast<int>(kProfile.size()), TRUE) == CSTR_EQUAL) {
        std::wstring profile(MAX_PATH, L'\0');
        auto length = static_cast<DWORD>(profile.size());
        if (!::GetUserProfileDirectoryW(token.h, profile.data(), &length)) {
            if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) throw lockError("LocalAppData");
            profile.resize(length);
            if (!::GetUserProfileDirectoryW(token.h, profile.data(), &length)) throw lockError("LocalAppData");
        }
        profile.resize(std::wcslen(profile.c_str()));
        value.replace(0, kProfile.size(), profile);
    }
    constexpr DWORD kMaxExpanded = 32767;  // the longest an environment string expands to
    std::wstring expanded(kMaxExpanded, L'\0');
    if (!::ExpandEnvironmentStringsForUserW(token.h, value.c_str(), expanded.data(), kMaxExpanded))
        throw lockError("LocalAppData");
    expanded.resize(std::wcslen(expanded.c_str()));
    return expanded;
}

// Makes folder, and first those of its parents that are missing.
void makeFolders(const std::wstring& folder) {
    if (::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) return;
    const auto cut = folder.find_last_of(L"\\/");
    if (::GetLastError() != ERROR_PATH_NOT_FOUND || cut == std::wstring::npos) throw lockError(toAnsi(folder));
    makeFolders(folder.substr(0, cut));
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        throw lockError(toAnsi(folder));
}

// Where this user's lock files live: found from the account, never from the
// environment, and private to the user by its place in the profile. Made
// ready for them where it is not yet, the local application data folder
// itself too: a fresh or reset profile may not have it yet.
std::wstring lockFolder() {
    const std::wstring locks = localAppData() + LR"(\Ravelbox\Locks)";
    const DWORD attributes = ::GetFileAttributesW(locks.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) makeFolders(locks);
    return locks + L"\\";
}

// The lock file's name for target (a full path) in folder, a handle on its folder.
std::wstring lockName(const BY_HANDLE_FILE_INFORMATION& folder, const std::wstring& target) {
    // The name as the file system compares it: letter case folded.
    const std::wstring name = upperCase(target.substr(target.find_last_of(L"\\/") + 1));
    return L"ravelbox-" + std::to_wstring(folder.dwVolumeSerialNumber) + L"-" +
           std::to_wstring(statusOf(folder).id.index) + L"-" + std::to_wstring(nameHash(name)) + L".lock";
}

// The lock file for the file path names, or nothing when its folder is not there.
std::optional<std::wstring> lockFileOf(const std::wstring& target) {
    Handle folder(openForStatus(folderOf(target), 0));
    BY_HANDLE_FILE_INFORMATION info;
    if (!folder.valid() || !::GetFileInformationByHandle(folder.h, &info)) return std::nullopt;
    return lockFolder() + lockName(info, target);
}

// A record file's name in the form the staging calls pass on: UTF-8, which
// holds any name the profile's folder has (the ANSI code page may not).
std::string recordForm(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    std::string utf8(
        static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)),
        '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8;
}

std::wstring fromRecordForm(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)),
                      L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

// The record of the hidden names staged beside the target of a lock file (see staging.h).
std::string recordOf(std::wstring lockFile) { return recordForm(lockFile.replace(lockFile.size() - 5, 5, L".staged")); }

}  // namespace

std::string staging::recordFile(const std::string& target) {
    const auto lockFile = lockFileOf(fullPath(toWide(target)));
    return lockFile ? recordOf(*lockFile) : std::string();
}

std::string staging::readRecord(const std::string& file) {
    std::string text;
    Handle in(file.empty() ? INVALID_HANDLE_VALUE : openForReading(fromRecordForm(file)));
    char block[4096];
    DWORD got = 0;
    while (in.valid() && ::ReadFile(in.h, block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
    return text;
}

void staging::addToRecord(const std::string& file, const std::string& line) {
    const std::wstring wide = fromRecordForm(file);
    const std::string shown = toAnsi(wide);
    Handle out(file.empty() ? INVALID_HANDLE_VALUE
                            : ::CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.valid()) throw lockError(shown);
    writeAll(out.h, line.data(), line.size(), shown);
}

void staging::removeRecord(const std::string& file) {
    if (!file.empty()) ::DeleteFileW(fromRecordForm(file).c_str());
}

std::string WriteLock::lockFileFor(const std::string& path) {
    const auto lockFile = lockFileOf(fullPath(toWide(replaceTarget(path))));
    return lockFile ? toAnsi(*lockFile) : std::string();
}

// The lock file is opened by every contender, locked by one (LockFileEx, which
// the system drops with its holder), and deleted by the system once the last
// handle on it closes, however its holder ends.
std::optional<WriteLock> WriteLock::tryLock(const std::string& path) {
    const std::string targetPath = replaceTarget(path);
    const auto found = lockFileOf(fullPath(toWide(targetPath)));
    // Nobody writes a file into a folder that is not there: nothing to guard,
    // and creating the file reports why.
    if (!found) return WriteLock(-1, {}, {}, {});
    const std::wstring& lockFile = *found;
    const std::string shownLockFile = toAnsi(lockFile);
    // A lock file whose last handle is closing cannot be opened for a moment.
    constexpr int kTries = 100;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        Handle file(::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (!file.valid()) {
            if (::GetLastError() != ERROR_ACCESS_DENIED) break;
            ::Sleep(1);
            continue;
        }
        OVERLAPPED at{};
        if (!::LockFileEx(file.h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            if (::GetLastError() == ERROR_LOCK_VIOLATION) return std::nullopt;
            throw lockError(shownLockFile);
        }
        return WriteLock(toDescriptor(file.release()), shownLockFile, recordOf(lockFile), targetPath);
    }
    throw lockError(shownLockFile);
}

void WriteLock::release() {
    if (handle_ == -1) return;
    // All it recorded is in place or removed by now.
    removeRecord(recordFile_);
    ::CloseHandle(toHandle(std::exchange(handle_, -1)));
}

bool readMeasured(const std::string& path, char* buffer, std::size_t size) noexcept {
    try {
        InputFile source(path);
        return readMeasured(source, buffer, size);
    } catch (...) {
        return false;  // the ordinary copy opens it again and tells why
    }
}

// Windows looks each path up whole.
struct FolderWalk::Folders {};
FolderWalk::FolderWalk() = default;
FolderWalk::~FolderWalk() = default;
std::optional<FileStatus> FolderWalk::status(const std::string& path) { return fileStatus(path); }
std::optional<FileStatus> FolderWalk::measure(const std::string& path, std::unique_ptr<InputFile>* keep) {
    return measureFile(path, keep);
}

// Windows reads each file on its own.
struct MeasuredReader::Ring {};
MeasuredReader::MeasuredReader(bool) {}
MeasuredReader::~MeasuredReader() = default;
void MeasuredReader::read(MeasuredRead* files, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        files[i].exact = readMeasured(*files[i].path, files[i].buffer, files[i].size);
}

}  // namespace ravelbox
