#pragma once
// The file-system layer: every file the program touches is opened, measured,
// read, written and replaced through here. Errors are FileError exceptions whose
// message is the one shown to the user; the operating system's own reason is
// kept in reason().

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ravelbox {

// A file the system has open: a descriptor on POSIX, a HANDLE on Windows;
// -1 is none on both.
using NativeHandle = std::intptr_t;

class FileError : public std::runtime_error {
public:
    FileError(const std::string& message, std::string reason = {})
        : std::runtime_error(message), reason_(std::move(reason)) {}
    // The operating system's explanation ("No space left on device"), or empty.
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// True when the path names something that is not a directory.
bool fileExists(const std::string& path);
// fileExists of each path, in order. Where many of the paths share a folder,
// one listing of the folder answers for them instead of a look-up each, which
// makes a large project quick to check.
std::vector<bool> filesExist(const std::vector<std::string>& paths);

// True when both paths name the same file, however spelled (links included).
// Paths that do not exist yet are compared by where their links lead and their
// normalised spelling.
bool sameFile(const std::string& a, const std::string& b);

// The reason given when a file ends before the length it had when opened.
inline constexpr const char* kShorterThanOpened = "The file is shorter than when it was opened";

// The name part of a path: what follows the last path delimiter.
std::string namePart(std::string_view path);
// The folder part: what comes before the name part, its last delimiter included.
std::string folderPart(std::string_view path);
// True when the path is taken from a working folder: it starts neither at the
// root nor, on Windows, with a drive or a delimiter. The empty path is not.
bool isRelativePath(std::string_view path);
// A path named on a command line as the program keeps it, whole from the root:
// taken from the working folder, "." and ".." resolved by name, as Windows
// resolves them. On Windows a path the ANSI code page cannot hold is refused
// (as pathToAdd refuses it).
std::string absolutePath(const std::string& path);

// Who a file is, whatever the path that reaches it.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool operator==(const FileId&) const = default;
};
struct FileStatus {
    FileId id;
    std::uint64_t size = 0;
    bool directory = false;
};
// Nothing when the path names nothing.
std::optional<FileStatus> fileStatus(const std::string& path);
// fileStatus of each path at pathAt(0) to pathAt(count - 1), a long list on a
// few threads (as measureFiles).
using PathAt = std::function<const std::string&(std::size_t)>;
std::vector<std::optional<FileStatus>> fileStatuses(std::size_t count, const PathAt& pathAt);

// A file name in the form the system's file systems compare names in: two
// names with the same key are one file in a folder. On Windows letter case
// (all of Unicode) and trailing dots and spaces do not count; elsewhere ASCII
// letter case does not, so that the names stay apart on a volume that ignores
// it (a FAT stick, a folder copied to Windows).
std::string fileNameKey(std::string_view name);
// What tells that a file changed since it was looked at: who it is, its
// length and the time of its last write (in the system's own units), of the
// file at the end of a path's links.
struct FileStamp {
    FileId id;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};
// Nothing when the path names nothing.
std::optional<FileStamp> fileStamp(const std::string& path);

class InputFile;

// The length (and, where the system tells it with the length, the identity) of
// the file at path, for the offsets display: nothing when the path names
// nothing or a directory; "Cannot open file %s" when it names something that
// cannot be opened as a regular file for reading. Where measuring opens the
// file (Windows), keep (when given) receives it open for reading, so that the
// compile reads it through that same open; elsewhere keep is left empty.
// Identities from here are compared with sameFile, never field by field:
// Windows leaves them out (its volume serial number is a look-up of its own).
std::optional<FileStatus> measureFile(const std::string& path, std::unique_ptr<InputFile>* keep = nullptr);

// How many files a run looks at or reads ahead at once, on threads of its own.
// On Linux many: a cold disk serves them together. Under Wine every file call
// of every thread waits its turn at the one server, and each hand-off between
// threads is a call too, so there one reader beside the run does best.
std::size_t filesAtOnce();

// measureFile of each path, in order. A long list is measured on a few threads
// at once: a cold disk then serves many look-ups together.
struct MeasuredFiles {
    std::vector<std::optional<FileStatus>> statuses;  // of the paths before the first failure
    // With keepOpen, what measureFile kept open, by path (of a long list, the
    // first few thousand files only); otherwise empty.
    std::vector<std::unique_ptr<InputFile>> opened;
    std::exception_ptr failure;  // what measureFile threw for the next path, if any
};
// pathAt: the path at an index of a list, so that a list kept in other
// records (a project's entries) is looked at without copying its paths.
MeasuredFiles measureFiles(std::size_t count, const PathAt& pathAt, bool keepOpen = false);
inline MeasuredFiles measureFiles(const std::vector<std::string>& paths, bool keepOpen = false) {
    return measureFiles(
        paths.size(), [&](std::size_t i) -> const std::string& { return paths[i]; }, keepOpen);
}

// Looks at paths one after another (fileStatus, measureFile), each name from
// its folder opened once for a run of paths in that folder (POSIX): a name
// then costs one look-up, not one of every folder on its path. A folder
// renamed or replaced meanwhile is seen by the next run. One thread's.
class FolderWalk {
public:
    FolderWalk();
    ~FolderWalk();
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;
    std::optional<FileStatus> status(const std::string& path);
    std::optional<FileStatus> measure(const std::string& path, std::unique_ptr<InputFile>* keep = nullptr);

private:
    struct Folders;
    std::unique_ptr<Folders> folders_;
};

// Reads the whole file at path into buffer, which holds the size it was
// measured at, with one open, one read and one close: true when it still has
// exactly that size. False when it cannot be opened or read, is not a regular
// file, or has shrunk or grown: opening it as an InputFile tells what is wrong.
bool readMeasured(const std::string& path, char* buffer, std::size_t size) noexcept;
// The same through a file already open and not yet read.
bool readMeasured(InputFile& file, char* buffer, std::size_t size) noexcept;

// One file for a MeasuredReader: path, read whole into buffer at size.
struct MeasuredRead {
    const std::string* path = nullptr;
    char* buffer = nullptr;
    std::size_t size = 0;
    bool exact = false;  // set by the read: what readMeasured would return
};

// readMeasured of many files, with fewer calls to the system: on Linux the
// files of one folder are opened from that folder (one look-up of their name
// each, not of every folder on their path) and, where the system allows
// io_uring, a batch of files is opened, read and closed in one call. Where it
// is refused (a container's filter), or on other systems, each file is read as
// readMeasured reads it. One reader is used by one thread at a time.
class MeasuredReader {
public:
    // batched false: never io_uring (as where the system refuses it).
    explicit MeasuredReader(bool batched = true);
    ~MeasuredReader();
    MeasuredReader(const MeasuredReader&) = delete;
    MeasuredReader& operator=(const MeasuredReader&) = delete;
    void read(MeasuredRead* files, std::size_t count) noexcept;
    // Whether batches go to the system in one call.
    bool batched() const { return ring_ != nullptr; }

private:
    struct Ring;
    std::unique_ptr<Ring> ring_;
};

// A regular file opened for reading. Anything else (a directory, FIFO, device,
// socket) is refused with "Cannot open file %s" without ever blocking.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The length measured when the file was opened.
    std::uint64_t size() const { return size_; }
    const std::string& path() const { return path_; }
    // Reads up to n bytes; returns 0 at end of file. Throws "Read error on file %s".
    std::size_t read(char* buffer, std::size_t n);
    // Reads from the first byte again.
    void rewind();
    // Tells that n more bytes were read or copied. A large file that was not in
    // memory when it was opened is then let go of behind the reading, so that
    // copying it leaves the page cache as it found it (and the system reuses
    // those pages rather than taking fresh ones).
    void taken(std::uint64_t n);
    NativeHandle handle() const { return fd_; }

private:
    // A file measureFile opened (Windows).
    InputFile(const std::string& path, NativeHandle handle, std::uint64_t size)
        : path_(path), fd_(handle), size_(size) {}
    friend std::optional<FileStatus> measureFile(const std::string&, std::unique_ptr<InputFile>*);

    std::string path_;
    NativeHandle fd_ = -1;
    std::uint64_t size_ = 0;
    bool nonBlocking_ = true;  // as opened, see read()
    bool releaseBehind_ = false;
    std::uint64_t taken_ = 0, released_ = 0;
};

// How far a staged file is made durable before it takes its target's place.
enum class Durability {
    // The user's own text (a script, a project): flushed to disk before the
    // rename, and the rename made durable, so a power loss never loses it.
    Flushed,
    // A build output that can always be made again from its sources: left to
    // the system's write-back, as compilers and linkers leave theirs.
    BuildOutput,
};

class WriteLock;

// A folder that files are put into by their names alone, as an archiver
// unpacks: opened once, so that every file lands in this folder whatever
// becomes of its path meanwhile, and the names in it are never followed as
// links. Made when missing (not the folders above it); a link at path itself
// is followed only as StagedFile follows one. "Cannot create folder %s" with
// the system's reason when it can be neither made nor opened.
class OutputFolder {
public:
    explicit OutputFolder(const std::string& path);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    const std::string& path() const { return path_; }
    NativeHandle handle() const { return handle_; }

private:
    friend class StagedFile;
    struct IdHash {
        std::size_t operator()(const FileId& id) const {
            return std::hash<std::uint64_t>()(id.index ^ (id.device << 32));
        }
    };
    std::string path_;
    NativeHandle handle_ = -1;
    // Files are put in from several threads at once (an extract): the look
    // at what goes by a name, the rename and the note of the file placed are
    // one step under this.
    std::mutex placing_;
    // The files put in here so far: a later one never replaces one of them.
    std::unordered_set<FileId, IdHash> placed_;
    std::atomic<bool> unnamedNameable_ = false;  // an unnamed file made here was seen to take a name (POSIX)
};

// What a file staged in an OutputFolder does when something goes by its name
// as it is put in place: refuse (the commit fails, "Cannot create file %s"
// with the system's "exists" reason, and what is there stays), or replace the
// name itself: a link there is replaced, never followed.
enum class IfNameTaken { Refuse, Replace };

// Throws what making a StagedFile of path would throw before it writes
// anything, making nothing: a compile asks it of its targets before copying.
// Windows tells a folder that takes no new file only on the making.
void checkStaging(const std::string& path);

// A file written in place of the file at path without ever breaking it: the
// bytes go to a new file in the same folder, which takes path's place only at
// commit(), once it is complete and closed. Until then the file at path (the
// target of a link at path, so the link survives) stays byte for byte as it
// was; a StagedFile destroyed without commit() removes all it wrote. On Linux
// the new file has no name until commit() where the file system allows it
// (O_TMPFILE), so a killed process leaves nothing behind; elsewhere it is a
// hidden file beside the target that every failure removes.
// An existing file of the writer's own keeps its permission bits (0777),
// never set-user-ID, set-group-ID or sticky; in place of another user's file
// (one planted world-writable in a shared folder) the new file has the mode
// the writer's umask gives. A link at path is followed only where the system
// would follow it on open: in a sticky folder that others may write to, only a
// link of the writer's own or of the folder's owner.
// "Cannot create file %s" for a path whose existing file is not a regular file
// or may not be replaced (in a sticky folder: the writer owns neither it nor
// the folder), whose folder takes no new file, or that is such a link; "Write
// error on file %s" when the disk fills or fails. Messages name path as given.
class StagedFile {
public:
    // lock: the WriteLock held on path, if any, which records each hidden name
    // the file (and the old file commitPair keeps) gets, so that its next
    // holder removes what a kill left and nothing else.
    explicit StagedFile(const std::string& path, Durability durability = Durability::Flushed,
                        const WriteLock* lock = nullptr);
    // A new file named name in folder, a build output with the permission
    // bits the user's umask gives a new file, whatever went by that name.
    // Whether it may replace what goes by its name is ifTaken; it never
    // replaces a file put into folder before it (two names that are one to
    // the file system), and says so.
    StagedFile(OutputFolder& folder, const std::string& name, IfNameTaken ifTaken);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::string& path() const { return path_; }
    void write(const char* data, std::size_t n);
    // Appends exactly n bytes of source, from its current position. A source that
    // ends early is a read error, never padded. onChunk(bytes) is called as the
    // copy advances, at most every few MiB.
    template <class OnChunk>
    void copyFrom(InputFile& source, std::uint64_t n, OnChunk&& onChunk);
    // Puts the file in place of path's target (flushed first, as its
    // durability asks) and closes it. Once this returns, the destructor has
    // at most the old file to remove, where the two were swapped; if it
    // throws, the target is as it was.
    void commit();
    // Puts two complete files in place, first then second, as one step as far
    // as a file system allows: both are flushed and named first, then the two
    // renames follow each other with nothing between them, then their folders
    // are flushed once. The first target's old file stays reachable under a
    // hidden name until the second is in place, so that when the second rename
    // is refused the first target is put back: if this throws, both targets
    // are as they were. A kill between the two renames leaves what
    // interruptedBetweenRenames() finds.
    // ready, when given, is asked once both are finished, right before the
    // renames: false leaves both targets as they were and returns false, with
    // first kept finished for a later commitPair with another second.
    static bool commitPair(StagedFile& first, StagedFile& second, const std::function<bool()>& ready = {});

private:
    // Flushes (as the durability asks), names and closes the file: only its
    // rename is left.
    void finish();
    // Renames the finished file over the target.
    void place();
    // Copies up to n bytes as the next piece of the file; returns how many.
    std::uint64_t copyChunk(InputFile& source, std::uint64_t n);
    // The same done by the system without passing the bytes through this
    // process, where it can; 0 where it cannot (plain reads and writes follow).
    std::uint64_t kernelCopy(InputFile& source, std::uint64_t n);
    // Gives the target's old file a second, hidden name, recorded when locked;
    // the name, or "" where the file system makes no hard links.
    std::string keepOld();
    // Closes and removes what was written (nothing once committed).
    void discard();
    void startWriteBack(std::uint64_t n);  // after n more bytes are written

    std::string path_;  // as given, for messages
    Durability durability_;
    OutputFolder* folder_ = nullptr;  // where target_ and temporary_ are, when in one
    IfNameTaken ifTaken_ = IfNameTaken::Replace;
    FileId id_;              // the file's, once finished in an OutputFolder
    std::string target_;     // the file that is replaced: path_ with its links followed (in an OutputFolder:
                             // its name there, after the folder's path where calls cannot start at an open folder)
    std::string temporary_;  // the staged file's own name; empty while it has none
    NativeHandle fd_ = -1;
    std::uint64_t written_ = 0;      // bytes written so far
    std::uint64_t writtenBack_ = 0;  // of those, bytes the disk was asked to take
    bool zeroCopy_ = true;
    bool targetExisted_ = false;       // as finish() found it; Windows renames by it
    const WriteLock* lock_ = nullptr;  // the WriteLock on path, which records the hidden names
    std::unique_ptr<char[]> buffer_;
};

// The message given when a compile killed between putting the resource and the
// script in place left the new resource with the old script.
inline constexpr const char* kInterruptedCompile =
    "an interrupted compile left the resource newer than the script: compile again";

// Whether a StagedFile::commitPair(resource, script) was killed between its two
// renames: the resource's old file is still kept beside it under its hidden
// name, the resource is another file, and the script's new text still waits
// under its own hidden name, both as the locks' records have them (a file of
// such a name that a compile did not record, another user's above all, is not
// taken for one). Found without writing anything.
bool interruptedBetweenRenames(const std::string& resource, const std::string& script);

template <class OnChunk>
void StagedFile::copyFrom(InputFile& source, std::uint64_t n, OnChunk&& onChunk) {
    while (n > 0) {
        const std::uint64_t done = copyChunk(source, n);
        source.taken(done);
        n -= done;
        onChunk(done);
    }
}

// The right to write one file, held by one process at a time: an advisory lock
// that the system drops when its holder ends, however it ends, so a killed
// compile never blocks a later one. It guards the destination and the script
// of a compile against a second compile (another process, or the desktop
// program and a build script) writing them at the same time.
//
// What is locked is the target's identity, not a file of the user's: the
// destination often does not exist yet, and creating it to lock it would leave
// a file behind when the compile is then refused or fails; locking its folder
// would keep two compiles of different files in one folder apart for nothing.
// So the lock is a small lock file named after the identity of the target's
// folder (so every spelling and link of the folder agrees) and a hash of the
// name part, with links at path followed first as StagedFile does.
//
// The lock files live in one folder of the user's, found from the user's
// account and never from the environment (a desktop session and a cron job
// find the same one), that no other user may write to: on POSIX
// ~/.cache/ravelbox of the home folder the user database names (in a .cache of
// the user's or root's), or /tmp/ravelbox-UID for a user without a home of
// their own or whose home cannot hold it (a .cache that sudo left to root, a
// read-only home); on Windows Ravelbox\Locks in the account's local application
// data. The folder must be the user's own, a folder and not a link, and open to
// nobody else; otherwise the lock is refused ("Cannot create the compile lock
// in PLACES", each place's reason), never taken elsewhere. A lock file left by
// a killed holder is taken over by the next one and removed when it lets go.
class WriteLock {
public:
    // Nothing when another process holds the lock for path. "Cannot create
    // the compile lock in %s" (naming the lock file or its folder, with the
    // reason) when the lock cannot be taken for another reason. A path whose
    // folder does not exist gets a lock that holds nothing: no file can be
    // written there.
    static std::optional<WriteLock> tryLock(const std::string& path);
    // The lock file that guards path.
    static std::string lockFileFor(const std::string& path);
    WriteLock(WriteLock&& other) noexcept;
    WriteLock& operator=(WriteLock&& other) noexcept;
    ~WriteLock();

    // Removes what a StagedFile of the locked path killed while being put in
    // place left beside it (a finished file waiting to be renamed, the old file
    // kept for a put-back): the files the last holder's record names that are
    // still there as recorded, never another file of such a name. Then starts
    // a new record. Safe only because no other writer of the path runs while
    // the lock is held.
    void removeLeftovers() const;
    // Where its record of hidden names is kept (staging.h), in the system's
    // form; empty for a lock that holds nothing.
    const std::string& recordFile() const { return recordFile_; }

private:
    WriteLock(NativeHandle handle, std::string lockFile, std::string recordFile, std::string target)
        : handle_(handle),
          lockFile_(std::move(lockFile)),
          recordFile_(std::move(recordFile)),
          target_(std::move(target)) {}
    void release();

    NativeHandle handle_ = -1;
    std::string lockFile_;
    std::string recordFile_;
    std::string target_;  // the file guarded, links followed; empty for a lock that holds nothing
};

// Text-line files: split at CR LF, lone CR or lone LF; a final break adds no
// empty line; a NUL byte ends the text; an empty text gives no lines.
std::vector<std::string> splitLines(std::string_view text);

// The same lines one at a time, as views into the text: no copies.
class LineReader {
public:
    explicit LineReader(std::string_view text);
    // The next line, or nothing after the last one.
    std::optional<std::string_view> next();
    // The text from the start of the next line on.
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

// Thrown by a FileLineReader for a line longer than the longest it was told to take.
class LineTooLong : public std::runtime_error {
public:
    explicit LineTooLong(const std::string& path) : std::runtime_error("A line of file " + path + " is too long") {}
};

// The lines of a text-line file, split as LineReader splits a text, read a
// block at a time: a file of any size costs a buffer of two blocks, never the
// whole file nor its longest line. A line longer than a block comes in pieces:
// next() gives its first, more() the rest, so that such a line can be copied
// through as it is. Given longestLine, a longer line is LineTooLong.
class FileLineReader {
public:
    explicit FileLineReader(const std::string& path, std::size_t block = 1u << 20, std::size_t longestLine = SIZE_MAX);
    // Skips prefix where the text starts with it; returns whether it did. Only
    // before the first line.
    bool skip(std::string_view prefix);
    // The next line, valid until the next call, or nothing after the last one.
    // Of a line longer than a block, its first piece; cut() then tells that
    // more() has the rest, and what more() did not give is skipped here.
    std::optional<std::string_view> next();
    // Whether the line next() gave may go on in pieces from more().
    bool cut() const { return cut_; }
    // The next piece of the line next() gave, valid until the next call, or
    // nothing once the line is whole.
    std::optional<std::string_view> more();
    // Back to the first byte, through the same open file.
    void rewind();
    // Once next() has given nothing: whether the text ended at a NUL byte
    // rather than at the file's end.
    bool endedAtNul() const { return nul_; }

private:
    // Reads another block behind the bytes not yet taken; false once the text has ended.
    bool fill();
    // The next piece of a line, up to its break; a piece that starts a line
    // (first) is given even when empty, a later one only when it holds bytes.
    std::optional<std::string_view> take(bool first);

    InputFile file_;
    std::size_t block_;
    std::size_t longestLine_;
    std::string buffer_;
    std::size_t begin_ = 0, end_ = 0;  // the bytes read but not yet taken
    bool ended_ = false;               // end_ is the text's end: the file's, or a NUL
    bool nul_ = false;                 // a NUL it was
    bool cut_ = false;                 // the line being read has pieces left
    std::size_t taken_ = 0;            // bytes of that line given so far
};

// Every line followed by CR LF, the last one too.
std::string joinLines(const std::vector<std::string>& lines);

std::string readFile(const std::string& path);
std::vector<std::string> readLines(const std::string& path);

// Replaces the file at path with text atomically, through a StagedFile: on any
// failure the old file is untouched and nothing is left behind.
void replaceFile(const std::string& path, std::string_view text);
void writeLines(const std::string& path, const std::vector<std::string>& lines);

}  // namespace ravelbox
