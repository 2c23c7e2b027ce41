#pragma once
// The small files of a compile, read ahead of it on a few threads and written
// to the resource half a MiB at a time. A cold disk then serves many files at
// once instead of one after another, and a warm one costs an open, a read and
// a close per file instead of a kernel copy each. Memory stays within one ring
// of 2 MiB, whatever the number and size of the files.

#include <condition_variable>
#include <deque>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "project/project.h"

namespace ravelbox {

class ReadAhead {
public:
    // Files up to this size are read ahead; larger ones keep the kernel's copy.
    static constexpr std::uint64_t kSmallFile = 256u << 10;

    // measured: what the refresh found for each entry (nothing for a missing
    // file); opened: the files it left open (or none), each read through and
    // closed here when it is read ahead. Reading starts at once; entries,
    // measured, opened and resource must outlive this.
    ReadAhead(const std::vector<FileEntry>& entries, const std::vector<std::optional<FileStatus>>& measured,
              std::vector<std::unique_ptr<InputFile>>& opened, StagedFile& resource);
    // Stops the readers, waiting for the reads under way.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Takes the entries in order, each once. True when the entry was read
    // ahead with the size it was measured at: its bytes now follow those taken
    // before, on their way to the resource. False leaves it to the ordinary
    // copy (a large or missing file, or one changed since it was measured),
    // with every byte taken before it written first.
    bool take(std::size_t entry);
    // Writes every byte taken so far.
    void writeOut();

private:
    enum class State { Waiting, Read, Changed };
    struct File {
        std::size_t entry;
        std::uint64_t place;  // where it goes in the ring, counted from the start of the run
        std::size_t size;
        State state = State::Waiting;
    };

    bool small(std::size_t entry) const;
    void readFiles();  // one reader's work
    void release();    // frees the ring before takenTo_
    char* at(std::uint64_t place) const;

    const std::vector<FileEntry>& entries_;
    const std::vector<std::optional<FileStatus>>& measured_;
    std::vector<std::unique_ptr<InputFile>>& opened_;
    StagedFile& resource_;
    std::unique_ptr<char[]> ring_;

    std::mutex mutex_;
    std::condition_variable readDone_;   // a file's state changed
    std::condition_variable ringFreed_;  // freeUpTo_ moved, a file was taken, or the run stops
    // The files read ahead and not yet taken, in order: a window that moves
    // along the list, so that memory does not grow with its length.
    std::deque<File> window_;
    std::size_t nextToScan_ = 0;  // the entry readers look at next
    std::uint64_t nextPlace_ = 0;
    std::uint64_t freeUpTo_;  // readers may fill every place below this
    bool stopping_ = false;

    // The main thread's own: the bytes taken but not written.
    std::uint64_t takenFrom_ = 0, takenTo_ = 0;

    std::vector<std::thread> readers_;
};

}  // namespace ravelbox
