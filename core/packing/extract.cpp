#include "extract.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

#include "packing/check_words.h"
#include "packing/script_block.h"
#include "packing/var_names.h"
#include "platform/file_errors.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace ravelbox {

namespace {

std::uint64_t resourceLength(const std::string& resource) { return InputFile(resource).size(); }

// Hands onLine each line inside the block for resource's name part in the
// script: false when the script has no such block.
template <class OnLine>
bool readBlock(const std::string& script, const std::string& resource, OnLine&& onLine) {
    FileLineReader lines(script);
    BlockScanner scan(lines, namePart(resource), script);
    while (const auto line = scan.next())
        if (scan.part() == ScriptPart::Inside) onLine(*line);
    return scan.part() != ScriptPart::Before;
}

// The slices for files named names starting at offsets, the last one running
// to the resource's end.
std::vector<Slice> lay(std::vector<std::string> names, const std::vector<std::uint64_t>& offsets,
                       std::uint64_t length) {
    for (std::size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] > length)
            throw std::runtime_error("the slice of " + names[i] + " starts at " + std::to_string(offsets[i]) +
                                     ", past the resource's end (" + std::to_string(length) + " bytes)");
    if (!layoutFits(offsets, length))
        throw std::runtime_error(std::string(kNotDescribed) + ": its offsets are out of order");
    std::vector<Slice> slices(offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::uint64_t end = i + 1 < offsets.size() ? offsets[i + 1] : length;
        slices[i] = {std::move(names[i]), offsets[i], end - offsets[i]};
    }
    return slices;
}

// Where a compile put the listed files now: their sizes (the rows' own when
// fresh) end to end, when every one is there and together they are the
// resource's length.
std::vector<std::uint64_t> offsetsFromSizes(const std::vector<FileEntry>& files, std::uint64_t length, RowSizes sizes) {
    std::vector<std::optional<FileStatus>> statuses;
    if (sizes == RowSizes::LookAgain)
        statuses = fileStatuses(files.size(), [&](std::size_t i) -> const std::string& { return files[i].path; });
    std::vector<std::uint64_t> offsets;
    offsets.reserve(files.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const bool there =
            sizes == RowSizes::Fresh ? files[i].size.has_value() : statuses[i] && !statuses[i]->directory;
        if (!there) throw std::runtime_error(std::string(kNotDescribed) + ", and " + files[i].path + " is missing");
        offsets.push_back(total);
        total += sizes == RowSizes::Fresh ? *files[i].size : statuses[i]->size;
    }
    if (total != length)
        throw std::runtime_error(std::string(kNotDescribed) + ", and the listed files' " + std::to_string(total) +
                                 " bytes are not the resource's " + std::to_string(length));
    return offsets;
}

// The names made unique: each keeps its own where it is the first of its
// kind, so a suffix never lands on a name that is listed itself.
std::vector<std::string> uniqueFileNames(std::vector<std::string> names) {
    // Names that are all distinct (the usual list) stay as they are: their
    // keys' hashes, sorted, tell so with a few bytes a name. Names whose
    // hashes meet are told apart below.
    {
        std::vector<std::size_t> hashes;
        hashes.reserve(names.size());
        for (const auto& name : names) hashes.push_back(std::hash<std::string>{}(fileNameKey(name)));
        std::sort(hashes.begin(), hashes.end());
        if (std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end()) return names;
    }
    UniqueNames taken = UniqueNames::forFiles(names.size());
    std::vector<std::size_t> again;  // the names an earlier one has
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!taken.takeAsIs(names[i])) again.push_back(i);
    for (const std::size_t i : again) names[i] = taken.takeFileName(names[i]);
    return names;
}

// The files' name parts, made unique; refused where a name part cannot be a
// file's name in a folder.
std::vector<std::string> fileNames(const std::vector<FileEntry>& files) {
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const auto& file : files) {
        std::string name = namePart(file.path);
        if (name.empty() || name == "." || name == "..")
            throw std::runtime_error(file.path + ": its name cannot be given to a file");
        names.push_back(std::move(name));
    }
    return uniqueFileNames(std::move(names));
}

// The resource read a block at a time and handed out in pieces: a read for
// many small files instead of a copy each.
class ResourceReader {
public:
    explicit ResourceReader(InputFile& resource) : resource_(resource), block_(new char[kBlock]) {}
    // The next bytes, at most n (n > 0) and at least one; a resource that ends
    // early is a read error.
    std::string_view next(std::uint64_t n) {
        if (begin_ == end_) {
            begin_ = 0;
            end_ = resource_.read(block_.get(), kBlock);
            if (end_ == 0) throw file_errors::readError(resource_.path(), kShorterThanOpened);
        }
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(n, end_ - begin_));
        begin_ += size;
        return {block_.get() + begin_ - size, size};
    }

private:
    static constexpr std::size_t kBlock = 1u << 20;
    InputFile& resource_;
    std::unique_ptr<char[]> block_;
    std::size_t begin_ = 0, end_ = 0;
};

// The name each line of a block gives its file: that of the listed file the
// next compile gives the line's variable, else the variable's own.
struct BlockLine {
    std::string name;
    std::uint64_t offset = 0;
};

std::vector<std::string> blockNames(const std::vector<BlockLine>& block, const std::vector<std::string>& paths) {
    std::unordered_map<std::string, std::string> listed;
    UniqueNames names(paths.size());
    for (const auto& path : paths) listed.emplace(names.take(namePart(path)), namePart(path));
    std::vector<std::string> out;
    out.reserve(block.size());
    for (const BlockLine& line : block) {
        const auto found = listed.find(line.name);
        out.push_back(found != listed.end() ? found->second : line.name);
    }
    return out;
}

std::vector<std::uint64_t> blockOffsets(const std::vector<BlockLine>& block) {
    std::vector<std::uint64_t> offsets;
    offsets.reserve(block.size());
    for (const BlockLine& line : block) offsets.push_back(line.offset);
    return offsets;
}

// A compile killed between putting the resource and the script in place left
// a resource that the script's block does not describe.
void refuseInterrupted(const std::string& resource, const std::string& script) {
    if (interruptedBetweenRenames(resource, script)) throw std::runtime_error(resource + ": " + kInterruptedCompile);
}

}  // namespace

ExtractPlan planExtract(const Project& project, RowSizes sizes) {
    if (project.destination().empty() || project.entries().empty()) throw std::runtime_error(kNoDestination);
    ExtractPlan plan{project.destination(),
                     resourceLength(project.destination()),
                     {},
                     {project.destination(), project.script(), project.projectFileName()},
                     {}};
    std::optional<std::vector<std::uint64_t>> offsets;
    if (project.mapping() && !project.script().empty() && fileExists(project.script())) {
        refuseInterrupted(plan.resource, project.script());
        std::vector<std::string> paths;
        paths.reserve(project.entries().size());
        for (const auto& entry : project.entries()) paths.push_back(entry.path);
        RecordedOffsets recorded(paths);
        std::vector<BlockLine> block;
        if (readBlock(project.script(), plan.resource, [&](std::string_view line) {
                recorded.add(line);
                const auto mapping = parseMappingLine(line);
                block.push_back({std::string(mapping->name), mapping->offset});
            })) {
            offsets = recorded.offsets();
            // A block of other files (or of these in another order) tells that
            // the list changed since the compile: the resource holds the files
            // the block names, each under the listed file's name that has its
            // variable, else under the variable's.
            if (!offsets) {
                if (block.empty()) throw std::runtime_error(kNotDescribed);
                plan.slices = lay(uniqueFileNames(blockNames(block, paths)), blockOffsets(block), plan.length);
                plan.warning = kListChanged;
                return plan;
            }
        }
    }
    if (!offsets) {
        offsets = offsetsFromSizes(project.entries(), plan.length, sizes);
        plan.warning = kSlicesFromSizes;
    }
    plan.slices = lay(fileNames(project.entries()), *offsets, plan.length);
    return plan;
}

ExtractPlan planExtract(const std::string& script, const std::string& resource) {
    refuseInterrupted(resource, script);
    ExtractPlan plan{resource, resourceLength(resource), {}, {resource, script}, {}};
    std::vector<std::string> names;
    std::vector<std::uint64_t> offsets;
    // The block's lines are all mapping lines: BlockScanner refuses any other.
    const bool found = readBlock(script, resource, [&](std::string_view line) {
        const auto mapping = parseMappingLine(line);
        names.emplace_back(mapping->name);
        offsets.push_back(mapping->offset);
    });
    if (!found) throw std::runtime_error(script + ": the script has no block for " + namePart(resource));
    if (names.empty()) throw std::runtime_error(kNotDescribed);
    plan.slices = lay(uniqueFileNames(std::move(names)), offsets, plan.length);
    return plan;
}

std::string extractedLine(const Slice& slice) {
    return "extracted " + slice.name + " (" + std::to_string(slice.size) + " bytes, from " +
           std::to_string(slice.offset) + ")";
}

std::vector<std::string> targetPaths(const ExtractPlan& plan, const std::string& folder) {
    std::vector<std::string> paths;
    paths.reserve(plan.slices.size());
    for (const auto& slice : plan.slices) paths.push_back(pathIn(folder, slice.name));
    return paths;
}

namespace {

// Whether nothing at all goes by any name in folder: it is missing or empty.
// Then no name needs a look of its own (an extract into a new folder makes
// none). A folder that cannot be listed leaves each name to its own look.
bool holdsNothing(const std::string& folder) {
    try {
        return !nameTaken(folder) || listFolder(folder).empty();
    } catch (const FileError&) {
        return false;
    }
}

// Refuses a plan whose files would go over one of its sources. Into a folder
// that holds nothing only a source that is not there yet can be one, and only
// under its own name (or, for a link that leads nowhere, where it leads).
void refuseWritingOverSources(const ExtractPlan& plan, const std::string& folder, bool emptyFolder) {
    for (const auto& source : plan.sources) {
        if (source.empty() || (emptyFolder && fileStatus(source))) continue;
        const bool byNameOnly = emptyFolder && !nameTaken(source);
        const std::string key = fileNameKey(namePart(source));
        for (const auto& slice : plan.slices) {
            if (byNameOnly && fileNameKey(slice.name) != key) continue;
            if (const std::string target = pathIn(folder, slice.name); sameFile(target, source))
                throw std::runtime_error(target + ": the extract would write over " + source);
        }
    }
}

}  // namespace

std::vector<std::string> takenNames(const ExtractPlan& plan, const std::string& folder) {
    std::vector<std::string> taken;
    if (holdsNothing(folder)) return taken;
    for (auto& path : targetPaths(plan, folder))
        if (nameTaken(path)) taken.push_back(std::move(path));
    return taken;
}

namespace {

// A plan of many small files is written on a few threads at once: making a
// file is mostly the kernel's work, and it makes files in one folder side by
// side. The run's own thread reads the resource in order, hands it out a
// batch of consecutive slices at a time and logs each batch in order once it
// is written, so the log and the progress read as they do for one thread.
constexpr std::size_t kWritersFrom = 1024;  // slices; a short plan is not worth the threads
constexpr std::size_t kBatchFiles = 64;
constexpr std::uint64_t kBatchBytes = 1u << 20;  // a slice longer than this is copied on the run's thread

// How many threads write batches: none where file calls queue at one server
// (filesAtOnce(): Wine), else a few.
std::size_t writerCount(std::size_t slices) {
    if (slices < kWritersFrom || filesAtOnce() == 1) return 0;
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
}

class Extraction {
public:
    Extraction(const ExtractPlan& plan, InputFile& resource, const std::string& folder, Overwrite overwrite,
               CompileLog& log)
        : plan_(plan),
          read_(resource),
          into_(folder),
          ifTaken_(overwrite == Overwrite::No ? IfNameTaken::Refuse : IfNameTaken::Replace),
          log_(log) {}
    ~Extraction() { stopWriters(); }
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;

    void run() {
        log_.filesDone(0, plan_.slices.size());  // "file 1 of N" from the first byte on
        startWriters(writerCount(plan_.slices.size()));
        try {
            for (std::size_t i = 0; i < plan_.slices.size();) {
                stopIfCancelled(log_);
                if (writers_.empty() || plan_.slices[i].size > kBatchBytes) {
                    // In order with what the writers do: theirs are logged first.
                    while (!inFlight_.empty()) finishOldest();
                    copySlice(i++);
                } else {
                    if (inFlight_.size() == 2 * writers_.size()) finishOldest();
                    i = handOut(i);
                }
            }
            while (!inFlight_.empty()) finishOldest();
        } catch (...) {
            // What the writers have put in place by now is logged too: the log
            // names every file the run wrote.
            stopWriters();
            for (; !inFlight_.empty(); inFlight_.pop_front()) logWritten(*inFlight_.front());
            throw;
        }
        log_.append("\r\n\r\n" + counted(plan_.slices.size(), "file", "files") + ", " +
                    counted(done_, "byte", "bytes"));
    }

private:
    struct Batch {
        std::size_t first = 0, last = 0;  // slices
        std::vector<char> bytes;          // theirs, end to end
        std::size_t written = 0;          // files put in place
        std::exception_ptr failure;
        bool finished = false;  // under mutex_
    };

    // One slice, on this thread, its progress told as it is copied.
    void copySlice(std::size_t i) {
        const Slice& slice = plan_.slices[i];
        StagedFile out(into_, slice.name, ifTaken_);
        for (std::uint64_t left = slice.size; left > 0;) {
            const std::string_view chunk = read_.next(left);
            out.write(chunk.data(), chunk.size());
            left -= chunk.size();
            done_ += chunk.size();
            log_.progress(done_, plan_.length);
            stopIfCancelled(log_);
        }
        out.commit();
        logFile(i);
    }

    void logFile(std::size_t i) {
        log_.append((i == 0 ? "" : "\r\n") + extractedLine(plan_.slices[i]));
        log_.stepLogged();
        log_.filesDone(i + 1, plan_.slices.size());
    }

    // The slices from first, as many as make a batch, read and queued for the
    // writers; returns the slice after them.
    std::size_t handOut(std::size_t first) {
        auto batch = std::make_unique<Batch>();
        batch->first = batch->last = first;
        std::uint64_t bytes = 0;
        const auto& slices = plan_.slices;
        while (batch->last < slices.size() && batch->last - first < kBatchFiles &&
               bytes + slices[batch->last].size <= kBatchBytes)
            bytes += slices[batch->last++].size;
        batch->bytes.resize(static_cast<std::size_t>(bytes));
        for (std::size_t at = 0; at < batch->bytes.size();) {
            const std::string_view chunk = read_.next(batch->bytes.size() - at);
            std::copy(chunk.begin(), chunk.end(), batch->bytes.begin() + static_cast<std::ptrdiff_t>(at));
            at += chunk.size();
        }
        Batch* queued = inFlight_.emplace_back(std::move(batch)).get();
        {
            std::lock_guard lock(mutex_);
            queued_.push_back(queued);
        }
        work_.notify_one();
        return queued->last;
    }

    void finishOldest() {
        const std::unique_ptr<Batch> batch = std::move(inFlight_.front());
        inFlight_.pop_front();
        {
            std::unique_lock lock(mutex_);
            finished_.wait(lock, [&] { return batch->finished; });
        }
        logWritten(*batch);
        if (batch->failure) std::rethrow_exception(batch->failure);
        log_.progress(done_, plan_.length);
    }

    void logWritten(const Batch& batch) {
        for (std::size_t i = batch.first; i < batch.first + batch.written; ++i) {
            done_ += plan_.slices[i].size;
            logFile(i);
        }
    }

    void write(Batch& batch) {
        const char* bytes = batch.bytes.data();
        try {
            for (std::size_t i = batch.first; i < batch.last && !stopping_; ++i) {
                const Slice& slice = plan_.slices[i];
                StagedFile out(into_, slice.name, ifTaken_);
                out.write(bytes, static_cast<std::size_t>(slice.size));
                out.commit();
                bytes += slice.size;
                ++batch.written;
            }
        } catch (...) {
            batch.failure = std::current_exception();
            stopping_ = true;  // the run ends at this batch: the writers take no more
        }
        batch.bytes = {};
    }

    void writeBatches() {
        for (;;) {
            Batch* batch;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
                if (queued_.empty()) return;
                batch = queued_.front();
                queued_.pop_front();
            }
            write(*batch);
            {
                std::lock_guard lock(mutex_);
                batch->finished = true;
            }
            finished_.notify_one();
        }
    }

    void startWriters(std::size_t count) {
        try {
            while (writers_.size() < count) writers_.emplace_back(&Extraction::writeBatches, this);
        } catch (const std::system_error&) {
            // Fewer writers do the same work; with none, this thread writes every file.
        }
    }

    // The writers finish the file each is writing and take no more; batches
    // not begun are left unwritten (and finished, with nothing written).
    void stopWriters() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (Batch* batch : queued_) batch->finished = true;
            queued_.clear();
        }
        work_.notify_all();
        for (auto& writer : writers_) writer.join();
        writers_.clear();
    }

    const ExtractPlan& plan_;
    ResourceReader read_;
    OutputFolder into_;
    const IfNameTaken ifTaken_;
    CompileLog& log_;
    std::uint64_t done_ = 0;                       // bytes of the files logged
    std::deque<std::unique_ptr<Batch>> inFlight_;  // handed out, not yet logged, in order

    std::mutex mutex_;
    std::condition_variable work_, finished_;
    std::deque<Batch*> queued_;  // not yet taken by a writer
    std::atomic<bool> stopping_ = false;
    std::vector<std::thread> writers_;
};

}  // namespace

RunEnd extract(const ExtractPlan& plan, const std::string& folder, Overwrite overwrite, CompileLog& log) {
    InputFile resource(plan.resource);
    if (resource.size() != plan.length)
        throw std::runtime_error(plan.resource + ": the resource changed since its files were listed");
    refuseWritingOverSources(plan, folder, holdsNothing(folder));
    if (overwrite == Overwrite::No)
        if (const auto taken = takenNames(plan, folder); !taken.empty())
            throw std::runtime_error(taken.front() + " exists already");
    Extraction extraction(plan, resource, folder, overwrite, log);
    return logRun(log, RunKind::Extract, [&] {
        extraction.run();
        return RunEnd::Succeeded;
    });
}

}  // namespace ravelbox
