#pragma once
// The file-system layer: every file the program touches is opened, measured,
// read, written and replaced through here. Errors are FileError exceptions whose
// message is the one shown to the user; the operating system's own reason is
// kept in reason().

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ravelbox {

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

// The name part of a path: what follows the last path delimiter.
std::string namePart(std::string_view path);
// The folder part: what comes before the name part, its last delimiter included.
std::string folderPart(std::string_view path);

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

// The length (and identity) of the file at path, for the offsets display:
// nothing when the path names nothing or a directory; "Cannot open file %s"
// when it names something that cannot be opened as a regular file for reading.
std::optional<FileStatus> measureFile(const std::string& path);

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
    int handle() const { return fd_; }

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    bool nonBlocking_ = true;  // as opened, see read()
};

// A file created anew (an existing one is emptied) and written from the start.
class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return path_; }
    void write(const char* data, std::size_t n);
    // Appends exactly n bytes of source, from its current position. A source that
    // ends early is a read error, never padded. onChunk(bytes) is called as the
    // copy advances, at most every few MiB.
    template <class OnChunk>
    void copyFrom(InputFile& source, std::uint64_t n, OnChunk&& onChunk);
    // Flushes and closes, reporting a failure; the destructor closes silently.
    void close();

private:
    std::uint64_t copyChunk(InputFile& source, std::uint64_t n);

    std::string path_;
    int fd_ = -1;
    bool zeroCopy_ = true;
    std::unique_ptr<char[]> buffer_;
};

template <class OnChunk>
void OutputFile::copyFrom(InputFile& source, std::uint64_t n, OnChunk&& onChunk) {
    while (n > 0) {
        const std::uint64_t done = copyChunk(source, n);
        n -= done;
        onChunk(done);
    }
}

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

// Every line followed by CR LF, the last one too.
std::string joinLines(const std::vector<std::string>& lines);

std::string readFile(const std::string& path);
std::vector<std::string> readLines(const std::string& path);

// Replaces the file at path with text atomically: the text goes to a temporary
// file in the same folder, is flushed to disk and renamed over the old file,
// whose permission bits it keeps. On any failure the old file is untouched and
// the temporary file removed.
void replaceFile(const std::string& path, std::string_view text);
void writeLines(const std::string& path, const std::vector<std::string>& lines);

}  // namespace ravelbox
