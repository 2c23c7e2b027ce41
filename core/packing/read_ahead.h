#pragma once
// The small files of a compile or a check, read ahead of it on a few threads
// and (a compile's) written to the resource half a MiB at a time. A cold disk
// then serves many files at once instead of one after another, and a warm one
// costs an open, a read and a close per file (one call for many on Linux)
// instead of a kernel copy each. Memory stays within one ring of 2 MiB,
// whatever the number and size of the files.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace ravelbox {

class ReadAhead {
public:
    // Files up to this size are read ahead; larger ones keep the kernel's copy.
    static constexpr std::uint64_t kSmallFile = 256u << 10;

    // The size to read entry i at (what measuring found), or nothing to leave
    // it to its turn (a missing file).
    using SizeAt = std::function<std::optional<std::uint64_t>(std::size_t)>;

    // count entries at path(0) to path(count - 1); opened: the files measuring
    // left open (or none), each read through and closed here when it is read
    // ahead; resource: where the bytes taken go, or nothing when they are only
    // looked at. Reading starts at once; what path refers to, opened and
    // resource must outlive this.
    ReadAhead(std::size_t count, const PathAt& path, const SizeAt& sizeAt,
              std::vector<std::unique_ptr<InputFile>>& opened, StagedFile* resource);
    // Stops the readers, waiting for the reads under way.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Takes the entries in order, each once at most (those passed over are let
    // go of). The entry's bytes when it was read ahead with the size it was
    // measured at, valid until the next take or writeOut: they now follow
    // those taken before, on their way to the resource. Nothing leaves it to
    // the ordinary copy (a large or missing file, or one changed since it was
    // measured), with every byte taken before it written first.
    const char* take(std::size_t entry);
    // Writes every byte taken so far.
    void writeOut();

private:
    // A byte and a pair of words per file: a list of millions reads ahead
    // in a few bytes an entry.
    enum class State : std::uint8_t { Waiting, Read, Changed };
    struct File {
        std::size_t entry;
        std::uint64_t place : 45;  // where it goes in the ring, counted from the start of the run
        std::uint64_t size : 19;   // a small file's at most
    };
    static_assert(kSmallFile < (std::uint64_t{1} << 19));
    static constexpr std::size_t kNone = SIZE_MAX;

    void readFiles();  // one reader's work
    // Sleeps until file (into files_) is read. Waits are few and hand-offs
    // rare: under Wine every sleep and wake-up is a call to the system's server.
    State awaitRead(std::size_t file);
    void skip(const File& file);  // writes what was taken before file, and lets file go
    void release();               // frees the ring before takenTo_
    char* at(std::uint64_t place) const;

    PathAt path_;
    std::vector<std::unique_ptr<InputFile>>& opened_;
    StagedFile* resource_;
    std::vector<File> files_;                       // those read ahead, in order
    std::unique_ptr<std::atomic<State>[]> states_;  // of files_
    std::unique_ptr<char[]> ring_;

    // The readers take files in turn and fill the ring below freeUpTo_ without
    // a lock; the lock is taken only to sleep, or to wake one who sleeps.
    std::atomic<std::size_t> nextToRead_{0};  // into files_
    std::atomic<std::uint64_t> freeUpTo_;     // readers may fill every place below this
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> awaited_{kNone};    // the file the main thread sleeps until read
    std::atomic<std::size_t> readersAsleep_{0};  // until the ring frees
    std::mutex mutex_;
    std::condition_variable readDone_;   // the awaited file was read
    std::condition_variable ringFreed_;  // freeUpTo_ moved or the run stops

    // The main thread's own: the next file to take, and the bytes taken but not written.
    std::size_t nextToTake_ = 0;
    std::uint64_t takenFrom_ = 0, takenTo_ = 0;

    std::vector<std::thread> readers_;
};

}  // namespace ravelbox
