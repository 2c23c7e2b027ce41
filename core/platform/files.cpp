// The parts of the file-system layer that are the same on every system: text
// lines, and whole-file reading and writing built on each system's primitives.
#include "files.h"
#include "file_errors.h"
#include "staging.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

namespace ravelbox {

using namespace staging;

LineReader::LineReader(std::string_view text) : rest_(text.substr(0, text.find('\0'))) {}

std::optional<std::string_view> LineReader::next() {
    if (rest_.empty()) return std::nullopt;
    // A plain scan: find_first_of would search the two breaks for every byte.
    const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    const auto end = static_cast<std::size_t>(std::find_if(rest_.begin(), rest_.end(), isBreak) - rest_.begin());
    const std::string_view line = rest_.substr(0, end);
    std::size_t next = std::min(end + 1, rest_.size());
    if (end + 1 < rest_.size() && rest_[end] == '\r' && rest_[end + 1] == '\n') ++next;
    rest_.remove_prefix(next);  // keeps pointing into the text, even at its end
    return line;
}

FileLineReader::FileLineReader(const std::string& path, std::size_t block, std::size_t longestLine)
    : file_(path), block_(block), longestLine_(longestLine) {}

bool FileLineReader::fill() {
    if (ended_) return false;
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    // A block goes behind at most a block held (take() cuts longer lines): two blocks at most.
    if (buffer_.size() < end_ + block_) buffer_.resize(std::max(end_ + block_, 2 * buffer_.size()));
    const std::size_t got = file_.read(buffer_.data() + end_, block_);
    const char* nul = static_cast<const char*>(std::memchr(buffer_.data() + end_, '\0', got));
    ended_ = got == 0 || nul;
    nul_ = nul != nullptr;
    end_ = nul ? static_cast<std::size_t>(nul - buffer_.data()) : end_ + got;
    return true;
}

bool FileLineReader::skip(std::string_view prefix) {
    while (end_ - begin_ < prefix.size() && fill()) {}
    if (std::string_view(buffer_).substr(begin_, end_ - begin_).substr(0, prefix.size()) != prefix) return false;
    begin_ += prefix.size();
    return true;
}

std::optional<std::string_view> FileLineReader::next() {
    while (more()) {}
    taken_ = 0;
    return take(true);
}

std::optional<std::string_view> FileLineReader::more() {
    if (!cut_) return std::nullopt;
    return take(false);
}

std::optional<std::string_view> FileLineReader::take(bool first) {
    // Reads on until the bytes held end a line: at the text's end, or at a break
    // that is not a CR the next block may pair with an LF. A block's worth
    // without a break is a piece of a long line.
    const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    std::size_t scanned = 0;  // bytes from begin_ known to hold no break
    for (;;) {
        const char* held = buffer_.data() + begin_;
        const std::size_t size = end_ - begin_;
        scanned = static_cast<std::size_t>(std::find_if(held + scanned, held + size, isBreak) - held);
        if (taken_ + scanned > longestLine_) throw LineTooLong(file_.path());
        if (ended_ || (scanned < size && (held[scanned] != '\r' || scanned + 1 < size))) break;
        if (scanned >= block_) {
            begin_ += scanned;
            taken_ += scanned;
            cut_ = true;
            return std::string_view(held, scanned);
        }
        fill();
    }
    const char* held = buffer_.data() + begin_;
    const std::size_t size = end_ - begin_;
    cut_ = false;
    if (first && size == 0) return std::nullopt;  // the text's end
    std::size_t lineBreak = scanned < size ? 1 : 0;
    if (scanned + 1 < size && held[scanned] == '\r' && held[scanned + 1] == '\n') lineBreak = 2;
    begin_ += scanned + lineBreak;
    if (!first && scanned == 0) return std::nullopt;
    return std::string_view(held, scanned);
}

void FileLineReader::rewind() {
    file_.rewind();
    begin_ = end_ = taken_ = 0;
    ended_ = nul_ = cut_ = false;
}

std::string folderPart(std::string_view path) {
    return std::string(path.substr(0, path.size() - namePart(path).size()));
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    LineReader reader(text);
    while (const auto line = reader.next()) lines.emplace_back(*line);
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::size_t total = 0;
    for (const auto& line : lines) total += line.size() + 2;
    std::string text;
    text.reserve(total);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string readFile(const std::string& path) {
    InputFile in(path);
    std::string text(static_cast<std::size_t>(in.size()), '\0');
    std::size_t have = 0;
    while (have < text.size()) {
        const std::size_t got = in.read(text.data() + have, text.size() - have);
        if (got == 0) break;
        have += got;
    }
    text.resize(have);
    // Whatever the file gained since it was opened is read as well.
    char more[4096];
    while (const std::size_t got = in.read(more, sizeof more)) text.append(more, got);
    return text;
}

std::vector<std::string> readLines(const std::string& path) { return splitLines(readFile(path)); }

namespace {

// Calls look(i, walk) for each i below count and below end (which look may lower),
// on up to eight threads (filesAtOnce) that take batches of indexes in turn: a cold disk then
// serves many look-ups together. A short list is looked at here alone.
template <class Look>
void lookOnThreads(std::size_t count, const std::atomic<std::size_t>& end, Look&& look) {
    constexpr std::size_t kBatch = 256;
    const std::size_t threads = std::min<std::size_t>(8, filesAtOnce());
    std::atomic<std::size_t> nextBatch{0};
    const auto work = [&] {
        for (std::size_t start; (start = nextBatch.fetch_add(kBatch)) < end.load();) {
            FolderWalk walk;
            for (std::size_t i = start; i < std::min(start + kBatch, count) && i < end.load(); ++i) look(i, walk);
        }
    };
    std::vector<std::jthread> helpers;
    try {
        while (helpers.size() + 1 < std::min(threads, count / kBatch)) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads do the same work.
    }
    work();
}

}  // namespace

std::vector<std::optional<FileStatus>> fileStatuses(std::size_t count, const PathAt& pathAt) {
    std::vector<std::optional<FileStatus>> statuses(count);
    const std::atomic<std::size_t> end{count};
    lookOnThreads(count, end, [&](std::size_t i, FolderWalk& walk) { statuses[i] = walk.status(pathAt(i)); });
    return statuses;
}

MeasuredFiles measureFiles(std::size_t count, const PathAt& pathAt, bool keepOpen) {
    MeasuredFiles found{std::vector<std::optional<FileStatus>>(count), {}, nullptr};
    if (keepOpen) found.opened.resize(count);
    // Open files cost the system a descriptor each (Wine's server: one of the
    // process limit's, often 20,000 or fewer): a longer list keeps the first
    // ones open and the rest are opened again to be read.
    constexpr std::size_t kMaxKeptOpen = 8192;
    std::atomic<std::size_t> keptOpen{0};
    std::atomic<std::size_t> firstFailure{count};
    std::mutex failureMutex;
    lookOnThreads(count, firstFailure, [&](std::size_t i, FolderWalk& walk) {
        try {
            const bool keep = keepOpen && keptOpen.fetch_add(1) < kMaxKeptOpen;
            found.statuses[i] = walk.measure(pathAt(i), keep ? &found.opened[i] : nullptr);
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (i < firstFailure.load()) {
                firstFailure = i;
                found.failure = std::current_exception();
            }
        }
    });
    found.statuses.resize(firstFailure.load());
    return found;
}

bool readMeasured(InputFile& file, char* buffer, std::size_t size) noexcept {
    try {
        if (file.size() != size) return false;
        for (std::size_t have = 0; have < size;) {
            const std::size_t got = file.read(buffer + have, size - have);
            if (got == 0) return false;
            have += got;
        }
        // A byte past the measured size catches a file that grew.
        char probe;
        return file.read(&probe, 1) == 0;
    } catch (...) {
        return false;  // the ordinary copy opens it again and tells why
    }
}

std::uint64_t StagedFile::copyChunk(InputFile& source, std::uint64_t n) {
    if (zeroCopy_) {
        if (const std::uint64_t done = kernelCopy(source, n)) return done;
        zeroCopy_ = false;
    }
    constexpr std::size_t kBlock = 1u << 20;
    if (!buffer_) buffer_ = std::make_unique<char[]>(kBlock);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, kBlock));
    const std::size_t got = source.read(buffer_.get(), want);
    if (got == 0) throw file_errors::readError(source.path(), kShorterThanOpened);
    write(buffer_.get(), got);
    return got;
}

// ---------------------------------------------------------------- staging names

namespace {

constexpr std::size_t kNameMax = 255;
constexpr const char* kHiddenMark = ".ravelbox";
// The longest a hidden name adds to the target's name: the leading dot, the
// mark and uniqueName's two numbers.
constexpr std::size_t kHiddenExtra = 1 + 9 + 22;
constexpr std::size_t kHashText = 17;  // "~" and 16 hex digits

// The target's name as its hidden names carry it: whole where it fits, else
// its first bytes (plain ASCII only, so that no character of any code page is
// cut in two) and a hash of the whole name.
std::string hiddenStem(std::string_view name) {
    if (name.size() + kHiddenExtra <= kNameMax) return std::string(name);
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    std::size_t keep = 0;
    while (keep < kNameMax - kHiddenExtra - kHashText && static_cast<unsigned char>(name[keep]) < 0x80) ++keep;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string stem(name.substr(0, keep));
    stem += '~';
    for (int shift = 60; shift >= 0; shift -= 4) stem += kDigits[(hash >> shift) & 15];
    return stem;
}

std::string hiddenName(const std::string& target, std::string_view suffix) {
    return folderPart(target) + "." + hiddenStem(namePart(target)) + kHiddenMark + std::string(suffix);
}

}  // namespace

std::string staging::landingName(const std::string& target) { return hiddenName(target, ""); }
std::string staging::keptName(const std::string& target) { return hiddenName(target, "-old"); }
std::string staging::uniqueName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string suffix = "-";
    suffix += std::to_string(stamp % 1000000007ull);
    suffix += '-';
    suffix += std::to_string(counter++);
    return hiddenName(target, suffix);
}

// ---------------------------------------------------------------- the record

// A line of the record: "KIND DEVICE INDEX OWNER NAME", the name part last.
namespace {

std::string recordLine(Hidden what, const std::string& name, const Identity& who) {
    std::string line(1, static_cast<char>(what));
    for (const std::uint64_t number : {who.id.device, who.id.index, who.owner}) line += ' ' + std::to_string(number);
    line += ' ' + namePart(name) + '\n';
    return line;
}

}  // namespace

void staging::record(const std::string& target, Hidden what, const std::string& name, const Identity& who) {
    addToRecord(recordFile(target), recordLine(what, name, who));
}

void staging::record(const WriteLock& lock, Hidden what, const std::string& name, const Identity& who) {
    addToRecord(lock.recordFile(), recordLine(what, name, who));
}

namespace {

struct Leftover {
    Hidden what;
    std::string path;
    Identity who;
};

// What target's record (in file) names that is still there as it was
// recorded: what its last holder staged and left. A line that does not read as
// one of ours (a torn last line) names nothing.
std::vector<Leftover> leftovers(const std::string& target, const std::string& file) {
    std::vector<Leftover> found;
    const std::string text = readRecord(file);
    LineReader lines(text);
    while (const auto line = lines.next()) {
        std::istringstream in{std::string(*line)};
        char what = 0;
        Identity who;
        std::string name;
        if (!(in >> what >> who.id.device >> who.id.index >> who.owner) || in.get() != ' ' || !std::getline(in, name))
            continue;
        if (what != static_cast<char>(Hidden::Staged) && what != static_cast<char>(Hidden::Kept)) continue;
        const std::string path = folderPart(target) + name;
        if (name.empty() || identityOf(path) != who) continue;
        found.push_back({static_cast<Hidden>(what), path, who});
    }
    return found;
}

}  // namespace

bool interruptedBetweenRenames(const std::string& resource, const std::string& script) {
    try {
        const std::string resourceTarget = staging::replaceTarget(resource);
        const auto now = fileStatus(resourceTarget);
        const auto isKept = [](const Leftover& left) { return left.what == Hidden::Kept; };
        const std::string scriptTarget = staging::replaceTarget(script);
        const auto resourceLeft = leftovers(resourceTarget, recordFile(resourceTarget));
        const auto scriptLeft = leftovers(scriptTarget, recordFile(scriptTarget));
        const auto kept = std::find_if(resourceLeft.begin(), resourceLeft.end(), isKept);
        return now && kept != resourceLeft.end() && kept->who.id != now->id &&
               std::any_of(scriptLeft.begin(), scriptLeft.end(),
                           [](const Leftover& left) { return left.what == Hidden::Staged; });
    } catch (const FileError&) {
        return false;  // a link that is not followed, or no lock folder: nothing of ours lies behind it
    }
}

// ---------------------------------------------------------------- WriteLock

WriteLock::WriteLock(WriteLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      lockFile_(std::move(other.lockFile_)),
      recordFile_(std::move(other.recordFile_)),
      target_(std::move(other.target_)) {}

WriteLock& WriteLock::operator=(WriteLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, -1);
        lockFile_ = std::move(other.lockFile_);
        recordFile_ = std::move(other.recordFile_);
        target_ = std::move(other.target_);
    }
    return *this;
}

WriteLock::~WriteLock() { release(); }

void WriteLock::removeLeftovers() const {
    if (target_.empty()) return;
    for (const auto& left : leftovers(target_, recordFile_)) removeFile(left.path);
    removeRecord(recordFile_);
}

void StagedFile::commit() {
    finish();
    place();
    if (durability_ == Durability::Flushed) syncFolder(target_);
}

std::string StagedFile::keepOld() {
    const auto who = identityOf(target_);
    if (!who) return {};
    // The kept name, else (another file has it) a name for this attempt: the
    // record tells the next holder which.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = attempt == 0 ? keptName(target_) : uniqueName(target_);
        if (lock_) record(*lock_, Hidden::Kept, name, *who);
        if (linkFile(target_, name)) return name;
        if (!identityOf(name)) break;  // not taken: no hard links here
    }
    return {};
}

bool StagedFile::commitPair(StagedFile& first, StagedFile& second, const std::function<bool()>& ready) {
    if (first.fd_ != -1) first.finish();  // else finished by a call that was not ready
    second.finish();
    if (ready && !ready()) return false;
    const bool firstExisted = fileStatus(first.target_).has_value();
    // Where the file system has no hard links the put-back is not possible;
    // the second rename was checked when the second file was staged.
    const std::string kept = firstExisted ? first.keepOld() : std::string();
    const bool keptOld = !kept.empty();
    try {
        first.place();
    } catch (...) {
        if (keptOld) removeFile(kept);
        throw;
    }
    try {
        second.place();
    } catch (...) {
        if (keptOld)
            putBack(kept, first.target_);
        else if (!firstExisted)
            removeFile(first.target_);
        throw;
    }
    if (keptOld) removeFile(kept);
    // One flush of each folder makes both renames durable.
    const bool oneFolder = folderPart(first.target_) == folderPart(second.target_);
    if (second.durability_ == Durability::Flushed || (oneFolder && first.durability_ == Durability::Flushed))
        syncFolder(second.target_);
    if (!oneFolder && first.durability_ == Durability::Flushed) syncFolder(first.target_);
    return true;
}

void replaceFile(const std::string& path, std::string_view text) {
    StagedFile file(path);
    file.write(text.data(), text.size());
    file.commit();
}

void writeLines(const std::string& path, const std::vector<std::string>& lines) { replaceFile(path, joinLines(lines)); }

}  // namespace ravelbox
