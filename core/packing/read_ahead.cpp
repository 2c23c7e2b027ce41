#include "read_ahead.h"

#include <algorithm>
#include <system_error>

namespace ravelbox {

namespace {

// The ring the readers fill. With the files it takes and the write size it
// must leave room for a file while a write's worth waits: no reader ever
// waits for space that only the file it reads could free.
constexpr std::uint64_t kRing = 2u << 20;
constexpr std::uint64_t kWriteSize = 512u << 10;
static_assert(kWriteSize + 2 * ReadAhead::kSmallFile <= kRing);
// Reads under way at once: enough for a disk to serve many at a time; the
// rest of the time the readers wait for room in the ring.
constexpr std::size_t kReaders = 16;

}  // namespace

ReadAhead::ReadAhead(const std::vector<FileEntry>& entries, const std::vector<std::optional<FileStatus>>& measured,
                     std::vector<std::unique_ptr<InputFile>>& opened, StagedFile& resource)
    : entries_(entries), opened_(opened), resource_(resource), freeUpTo_(kRing) {
    std::uint64_t place = 0;
    for (std::size_t i = 0; i < measured.size(); ++i) {
        if (!measured[i] || measured[i]->size > kSmallFile) continue;
        const auto size = static_cast<std::size_t>(measured[i]->size);
        // A file never wraps round the end of the ring, so each is read and written in one piece.
        if (place % kRing + size > kRing) place += kRing - place % kRing;
        files_.push_back({i, place, size});
        place += size;
    }
    if (files_.empty()) return;
    ring_ = std::make_unique_for_overwrite<char[]>(kRing);
    const std::size_t readers = std::min(kReaders, files_.size());
    readers_.reserve(readers);
    try {
        while (readers_.size() < readers) readers_.emplace_back(&ReadAhead::readFiles, this);
    } catch (const std::system_error&) {
        // Fewer readers do the same work; with none, every file takes the ordinary copy.
        if (readers_.empty()) files_.clear();
    }
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ringFreed_.notify_all();
    for (auto& reader : readers_) reader.join();
}

char* ReadAhead::at(std::uint64_t place) const { return ring_.get() + place % kRing; }

void ReadAhead::readFiles() {
    std::unique_lock lock(mutex_);
    while (!stopping_ && nextToRead_ < files_.size()) {
        File& file = files_[nextToRead_++];
        ringFreed_.wait(lock, [&] { return stopping_ || file.place + file.size <= freeUpTo_; });
        if (stopping_) break;
        lock.unlock();
        std::unique_ptr<InputFile> open;
        if (file.entry < opened_.size()) open = std::move(opened_[file.entry]);
        const bool exact = open ? readMeasured(*open, at(file.place), file.size)
                                : readMeasured(entries_[file.entry].path, at(file.place), file.size);
        open.reset();  // closed before the main thread may open it again
        lock.lock();
        file.state = exact ? State::Read : State::Changed;
        readDone_.notify_one();
    }
}

bool ReadAhead::take(std::size_t entry) {
    if (nextToTake_ == files_.size() || files_[nextToTake_].entry != entry) {
        writeOut();
        return false;
    }
    const File& file = files_[nextToTake_++];
    State state;
    {
        std::unique_lock lock(mutex_);
        readDone_.wait(lock, [&] { return file.state != State::Waiting; });
        state = file.state;
    }
    if (state == State::Changed) {
        writeOut();
        takenFrom_ = takenTo_ = file.place + file.size;
        release();
        return false;
    }
    if (file.place != takenTo_) {  // round the end of the ring
        writeOut();
        takenFrom_ = takenTo_ = file.place;
    }
    takenTo_ += file.size;
    if (takenTo_ - takenFrom_ >= kWriteSize || takenTo_ % kRing == 0) writeOut();
    return true;
}

void ReadAhead::writeOut() {
    if (takenTo_ == takenFrom_) return;
    resource_.write(at(takenFrom_), static_cast<std::size_t>(takenTo_ - takenFrom_));
    takenFrom_ = takenTo_;
    release();
}

void ReadAhead::release() {
    {
        std::lock_guard lock(mutex_);
        freeUpTo_ = takenTo_ + kRing;
    }
    ringFreed_.notify_all();
}

}  // namespace ravelbox
