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
// The main thread sleeps until a file this many on is read (or one ending
// half a ring on, whichever comes first), so that it wakes once for many files
// while the readers go on with the other half of the ring.
constexpr std::size_t kBatch = 64;
// What one reader reads at once: at most this span of the ring past its
// first file (which may be a small file's most), well within what stays free
// while the main thread awaits that first file.
constexpr std::uint64_t kBatchSpan = 256u << 10;
static_assert(kWriteSize + kBatchSpan + 2 * ReadAhead::kSmallFile <= kRing);

}  // namespace

ReadAhead::ReadAhead(std::size_t count, const PathAt& path, const SizeAt& sizeAt,
                     std::vector<std::unique_ptr<InputFile>>& opened, StagedFile* resource)
    : path_(path), opened_(opened), resource_(resource), freeUpTo_(kRing) {
    std::uint64_t place = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto measured = sizeAt(i);
        if (!measured || *measured > kSmallFile) continue;
        const auto size = static_cast<std::size_t>(*measured);
        // A file never wraps round the end of the ring, so each is read and written in one piece.
        if (place % kRing + size > kRing) place += kRing - place % kRing;
        files_.push_back({i, place, size});
        place += size;
    }
    if (files_.empty()) return;
    states_ = std::make_unique<std::atomic<State>[]>(files_.size());
    ring_ = std::make_unique_for_overwrite<char[]>(kRing);
    // Reads under way at once (filesAtOnce); the rest of the time the readers wait for room in the ring.
    const std::size_t readers = std::min(filesAtOnce(), files_.size());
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

// Every flag that one thread sets and another sleeps on is sequentially
// consistent: the sleeper sets its own flag before it looks, the waker looks
// after it sets its own, so one of them always sees the other.
void ReadAhead::readFiles() {
    MeasuredReader reader;
    std::vector<MeasuredRead> batch;
    for (;;) {
        // A batch: the next files in order, as many as one call to the system
        // reads and spanning little of the ring, so that the file the main
        // thread awaits is never held up by room for later ones.
        std::size_t first = nextToRead_.load(), last;
        do {
            if (stopping_ || first >= files_.size()) return;
            last = first + 1;
            while (last < files_.size() && last - first < kBatch &&
                   files_[last].place + files_[last].size - files_[first].place <= kBatchSpan)
                ++last;
        } while (!nextToRead_.compare_exchange_weak(first, last));
        const std::uint64_t end = files_[last - 1].place + files_[last - 1].size;
        if (end > freeUpTo_) {
            std::unique_lock lock(mutex_);
            ++readersAsleep_;
            ringFreed_.wait(lock, [&] { return stopping_ || end <= freeUpTo_; });
            --readersAsleep_;
        }
        if (stopping_) return;
        batch.clear();
        for (std::size_t next = first; next < last; ++next) {
            const File& file = files_[next];
            if (file.entry < opened_.size() && opened_[file.entry]) {
                // Read through the file measuring left open, and closed before
                // the main thread may open it again.
                std::unique_ptr<InputFile> open = std::move(opened_[file.entry]);
                states_[next] = readMeasured(*open, at(file.place), file.size) ? State::Read : State::Changed;
            } else {
                batch.push_back({&path_(file.entry), at(file.place), file.size});
            }
        }
        reader.read(batch.data(), batch.size());
        for (std::size_t next = first, i = 0; next < last; ++next)
            if (states_[next] == State::Waiting) states_[next] = batch[i++].exact ? State::Read : State::Changed;
        if (const std::size_t awaited = awaited_; awaited >= first && awaited < last) {
            std::lock_guard lock(mutex_);
            readDone_.notify_one();
        }
    }
}

ReadAhead::State ReadAhead::awaitRead(std::size_t file) {
    State state = states_[file];
    if (state != State::Waiting) return state;
    std::size_t until = file;
    const std::uint64_t within = freeUpTo_ - kRing / 2;
    while (until + 1 < files_.size() && until + 1 - file < kBatch &&
           files_[until + 1].place + files_[until + 1].size <= within)
        ++until;
    std::unique_lock lock(mutex_);
    // A later file may be read before this one: then this one is awaited alone.
    for (;; until = file) {
        awaited_ = until;
        readDone_.wait(lock, [&] { return states_[until] != State::Waiting; });
        if ((state = states_[file]) != State::Waiting) break;
    }
    awaited_ = kNone;
    return state;
}

const char* ReadAhead::take(std::size_t entry) {
    // The bytes the last take gave are done with: a write's worth goes now.
    if (takenTo_ - takenFrom_ >= kWriteSize || takenTo_ % kRing == 0) writeOut();
    while (nextToTake_ < files_.size() && files_[nextToTake_].entry < entry) {
        // Passed over: let go of once its reader is done with its place.
        awaitRead(nextToTake_);
        skip(files_[nextToTake_++]);
    }
    if (nextToTake_ == files_.size() || files_[nextToTake_].entry != entry) {
        writeOut();
        return nullptr;
    }
    const File& file = files_[nextToTake_];
    if (awaitRead(nextToTake_++) == State::Changed) {
        skip(file);
        return nullptr;
    }
    if (file.place != takenTo_) {  // round the end of the ring
        writeOut();
        takenFrom_ = takenTo_ = file.place;
    }
    takenTo_ += file.size;
    return at(file.place);
}

void ReadAhead::skip(const File& file) {
    writeOut();
    takenFrom_ = takenTo_ = file.place + file.size;
    release();
}

void ReadAhead::writeOut() {
    if (takenTo_ == takenFrom_) return;
    if (resource_) resource_->write(at(takenFrom_), static_cast<std::size_t>(takenTo_ - takenFrom_));
    takenFrom_ = takenTo_;
    release();
}

void ReadAhead::release() {
    freeUpTo_ = takenTo_ + kRing;
    if (readersAsleep_ > 0) {
        std::lock_guard lock(mutex_);
        ringFreed_.notify_all();
    }
}

}  // namespace ravelbox
