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
// Files read ahead but not yet taken, at most; readers that wait for the
// window are woken once it is half empty, not for every file taken.
constexpr std::size_t kWindow = 16384;

}  // namespace

ReadAhead::ReadAhead(const std::vector<FileEntry>& entries, const std::vector<std::optional<FileStatus>>& measured,
                     std::vector<std::unique_ptr<InputFile>>& opened, StagedFile& resource)
    : entries_(entries), measured_(measured), opened_(opened), resource_(resource), freeUpTo_(kRing) {
    std::size_t readers = 0;
    for (std::size_t i = 0; i < measured.size() && readers < kReaders; ++i) readers += small(i);
    if (readers == 0) return;
    ring_ = std::make_unique_for_overwrite<char[]>(kRing);
    readers_.reserve(readers);
    try {
        while (readers_.size() < readers) readers_.emplace_back(&ReadAhead::readFiles, this);
    } catch (const std::system_error&) {
        // Fewer readers do the same work; with none, every file takes the ordinary copy.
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

bool ReadAhead::small(std::size_t entry) const {
    return entry < measured_.size() && measured_[entry] && measured_[entry]->size <= kSmallFile;
}

char* ReadAhead::at(std::uint64_t place) const { return ring_.get() + place % kRing; }

void ReadAhead::readFiles() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Empty files take no room in the ring: the window's length bounds them.
        ringFreed_.wait(lock, [&] { return stopping_ || window_.size() < kWindow; });
        while (nextToScan_ < measured_.size() && !small(nextToScan_)) ++nextToScan_;
        if (stopping_ || nextToScan_ == measured_.size()) break;
        const std::size_t entry = nextToScan_++;
        const auto size = static_cast<std::size_t>(measured_[entry]->size);
        // A file never wraps round the end of the ring, so each is read and written in one piece.
        if (nextPlace_ % kRing + size > kRing) nextPlace_ += kRing - nextPlace_ % kRing;
        File& file = window_.emplace_back(File{entry, nextPlace_, size});
        nextPlace_ += size;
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
    if (readers_.empty() || !small(entry)) {
        writeOut();
        return false;
    }
    File file{};
    bool halfEmpty = false;
    {
        std::unique_lock lock(mutex_);
        readDone_.wait(lock, [&] { return !window_.empty() && window_.front().state != State::Waiting; });
        file = window_.front();
        window_.pop_front();
        halfEmpty = window_.size() == kWindow / 2;
    }
    if (halfEmpty) ringFreed_.notify_all();
    if (file.state == State::Changed) {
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
