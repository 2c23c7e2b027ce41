#include "verify.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "packing/compiler.h"
#include "packing/read_ahead.h"
#include "packing/script_block.h"
#include "packing/var_names.h"
#include "platform/files.h"

namespace ravelbox {

VerifyRequest verifyRequest(const Project& project) {
    VerifyRequest request{project.destination(), project.mapping(), project.script(), {}, project.projectFileName()};
    request.paths.reserve(project.entries().size());
    for (const auto& entry : project.entries()) request.paths.push_back(entry.path);
    return request;
}

std::size_t VerifyReport::filesDiffering() const {
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const EntryCheck& c) {
        return c.state != EntryState::UpToDate && c.state != EntryState::Unchecked;
    }));
}

std::size_t VerifyReport::differences() const {
    const bool scriptDiffers = script == ScriptState::Differs || script == ScriptState::NoBlock;
    return filesDiffering() + (resource != ResourceState::Matches) + scriptDiffers + interrupted + listDiffers;
}

namespace {

// Bytes per comparison block: two of them are all the memory a check holds.
constexpr std::size_t kBlock = 256u << 10;
// What looking a file up costs against the budget, as bytes read would.
constexpr std::uint64_t kLookUpCost = 4096;

// A file's length now, 0 for one that is missing.
std::uint64_t sizeNow(const std::optional<FileStatus>& found) { return found ? found->size : 0; }

bool sameVariable(std::string_view a, const Mapping& b) {
    return std::equal(a.begin(), a.end(), b.name.begin(), b.name.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Reads until n bytes or the end of the file; returns how many were read.

std::size_t readFull(InputFile& file, char* buffer, std::size_t n) {
    std::size_t have = 0;
    while (have < n) {
        const std::size_t got = file.read(buffer + have, n - have);
        if (got == 0) break;
        have += got;
    }
    return have;
}

}  // namespace

struct Verification::Run {
    enum class Stage { Measure, Script, Open, Compare, Done };
    Stage stage = Stage::Measure;
    std::size_t next = 0;  // the entry the stage has reached

    std::vector<std::optional<FileStatus>> found;  // each file now; nothing when missing or a folder
    std::vector<std::uint64_t> recorded;           // the script block's offsets, one per entry, or none
    std::vector<std::uint64_t> starts;             // where each entry's slice starts
    std::vector<std::uint64_t> lengths;            // each entry's slice length

    std::optional<InputFile> resource;
    std::uint64_t position = 0;  // of the resource's next byte to take
    std::optional<InputFile> file;
    std::uint64_t left = 0;  // bytes of the open file still to compare

    std::unique_ptr<char[]> fileBlock, resourceBlock;
    std::size_t heldFrom = 0, heldTo = 0;  // the resource's bytes read ahead, not yet taken

    // Small files read ahead on a few threads, as a compile reads them; a
    // check has no files left open by its measuring.
    std::vector<std::unique_ptr<InputFile>> opened;
    std::optional<ReadAhead> ahead;

    // Takes the resource's next n bytes, comparing them with data (skipping
    // them where there is none): false when they differ or the resource ends
    // first. The resource is read a block at a time, whatever the files' sizes.
    bool takeResource(const char* data, std::uint64_t n) {
        while (n > 0) {
            if (heldFrom == heldTo) {
                heldFrom = 0;
                heldTo = readFull(*resource, resourceBlock.get(), kBlock);
                if (heldTo == 0) return false;
            }
            const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(n, heldTo - heldFrom));
            if (data && std::memcmp(data, resourceBlock.get() + heldFrom, size) != 0) return false;
            heldFrom += size;
            position += size;
            n -= size;
            if (data) data += size;
        }
        return true;
    }
};

Verification::Verification(VerifyRequest request) : request_(std::move(request)), run_(std::make_unique<Run>()) {
    if (request_.destination.empty() || request_.paths.empty()) throw std::runtime_error(kNoDestination);
    report_.entries.resize(request_.paths.size());
}

Verification::~Verification() = default;

bool Verification::done() const { return run_->stage == Run::Stage::Done; }

std::optional<std::vector<std::optional<std::uint64_t>>> Verification::sizes() const {
    if (run_->found.size() != request_.paths.size()) return std::nullopt;
    std::vector<std::optional<std::uint64_t>> sizes;
    sizes.reserve(run_->found.size());
    for (const auto& found : run_->found) sizes.push_back(found ? std::optional(found->size) : std::nullopt);
    return sizes;
}

bool Verification::advance(std::uint64_t budget) {
    Run& run = *run_;
    const auto& paths = request_.paths;
    std::uint64_t used = 0;
    while (run.stage != Run::Stage::Done && used < budget) {
        switch (run.stage) {
            case Run::Stage::Measure: {
                // As many as the budget allows at once, on a few threads as a
                // compile measures them; a folder is no file.
                const std::size_t from = run.next;
                const auto count = static_cast<std::size_t>(
                    std::clamp<std::uint64_t>((budget - used) / kLookUpCost, 1, paths.size() - from));
                auto batch = fileStatuses(count, [&](std::size_t i) -> const std::string& { return paths[from + i]; });
                for (auto& status : batch)
                    if (status && status->directory) status.reset();
                if (from == 0 && count == paths.size()) {
                    run.found = std::move(batch);
                } else {
                    run.found.reserve(paths.size());
                    run.found.insert(run.found.end(), batch.begin(), batch.end());
                }
                run.next += count;
                used += count * kLookUpCost;
                if (run.next == paths.size()) {
                    refuseWhatACompileRefuses();
                    run.stage = Run::Stage::Script;
                }
                break;
            }
            case Run::Stage::Script: {
                checkScript();
                used += kLookUpCost;
                run.stage = Run::Stage::Open;
                break;
            }
            case Run::Stage::Open: {
                openResource();
                used += kLookUpCost;
                run.next = 0;
                break;
            }
            case Run::Stage::Compare:
                used += compareSome(budget - used);
                break;
            case Run::Stage::Done:
                break;
        }
    }
    return done();
}

// A project a compile would refuse is never up to date, so a check refuses it too.
void Verification::refuseWhatACompileRefuses() {
    std::uint64_t total = 0;
    const auto& paths = request_.paths;
    const PathAt path = [&](std::size_t i) -> const std::string& { return paths[i]; };
    const CompileTargets targets{
        request_.destination, request_.mapping, request_.script, request_.projectFile, paths.size(), path, run_->found};
    if (const char* reason = refusal(targets, total)) throw std::runtime_error(reason);
}

// The script's block against the lines a compile would write, and the offsets
// the block records when it names the same files. The script is read a block
// at a time, as the compile reads it, and what the compile would fail on
// (a NUL byte, a block without its end line) fails the check.
void Verification::checkScript() {
    Run& run = *run_;
    if (!request_.mapping || request_.script.empty()) return;
    report_.interrupted = interruptedBetweenRenames(request_.destination, request_.script);
    const auto& paths = request_.paths;
    MappingLines expected(paths.size());
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        expected.add(paths[i], offset);
        offset += sizeNow(run.found[i]);
    }
    if (!fileExists(request_.script)) {
        report_.script = ScriptState::NoBlock;
        return;
    }
    FileLineReader lines(request_.script);
    BlockScanner scan(lines, namePart(request_.destination), request_.script);
    bool same = true, sameNames = true;
    std::size_t i = 0;
    RecordedOffsets recorded(paths);
    while (const auto line = scan.next()) {
        if (scan.part() != ScriptPart::Inside) continue;
        recorded.add(*line);
        if (i == paths.size()) {
            same = sameNames = false;
            continue;
        }
        same = same && *line == expected.lines()[i];
        // Another name than the list's, case aside (the script's language
        // ignores it), is a block of another list.
        const auto mapping = parseMappingLine(*line);
        sameNames = sameNames && mapping && sameVariable(mapping->name, *parseMappingLine(expected.lines()[i]));
        ++i;
    }
    if (scan.part() == ScriptPart::Before) {
        report_.script = ScriptState::NoBlock;
        return;
    }
    if (i != paths.size()) same = false;
    report_.script = same ? ScriptState::Matches : ScriptState::Differs;
    // A block naming the first files in order is of a list that grew at its
    // end since: the files after them are not in the resource yet.
    if (auto named = recorded.named(); named && !named->empty()) {
        run.recorded = std::move(*named);
    } else if (!sameNames) {
        // The block's lines name another list: that difference is the one to tell.
        report_.listDiffers = true;
        report_.script = ScriptState::NotJudged;
    }
}

// Opens the resource and lays out the slices to compare.
void Verification::openResource() {
    Run& run = *run_;
    const auto status = fileStatus(request_.destination);
    if (!status || status->directory) {
        report_.resource = ResourceState::Missing;
        for (std::size_t i = 0; i < report_.entries.size(); ++i)
            if (!run.found[i]) report_.entries[i].state = EntryState::Missing;
        run.stage = Run::Stage::Done;
        return;
    }
    if (report_.listDiffers) {
        for (std::size_t i = 0; i < report_.entries.size(); ++i)
            if (!run.found[i]) report_.entries[i].state = EntryState::Missing;
        run.stage = Run::Stage::Done;
        return;
    }
    run.resource.emplace(request_.destination);
    const std::uint64_t length = run.resource->size();
    const std::size_t n = request_.paths.size();
    // The recorded layout holds when it is one a compile could have written
    // into a resource of this length.
    const auto& recorded = run.recorded;
    const bool useRecorded = !recorded.empty() && layoutFits(recorded, length);
    run.starts.resize(n);
    run.lengths.resize(n);
    std::uint64_t offset = 0;
    const std::size_t packed = recorded.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (useRecorded && i < packed) {
            run.starts[i] = recorded[i];
            run.lengths[i] = (i + 1 < packed ? recorded[i + 1] : length) - recorded[i];
        } else if (useRecorded) {  // added since the compile
            run.starts[i] = length;
            run.lengths[i] = sizeNow(run.found[i]);
        } else {
            run.starts[i] = offset;
            run.lengths[i] = sizeNow(run.found[i]);
            offset += run.lengths[i];
        }
    }
    // Without a recorded layout the files' total says how long the resource should be.
    if (!useRecorded && length > offset) report_.resource = ResourceState::Longer;
    run.fileBlock = std::make_unique<char[]>(kBlock);
    run.resourceBlock = std::make_unique<char[]>(kBlock);
    // Only files of the size of their slice are compared byte by byte.
    const auto& paths = request_.paths;
    run.ahead.emplace(
        n, [&paths](std::size_t i) -> const std::string& { return paths[i]; },
        [&run](std::size_t i) {
            return run.found[i] && run.found[i]->size == run.lengths[i] ? std::optional(run.lengths[i]) : std::nullopt;
        },
        run.opened, nullptr);
    run.stage = Run::Stage::Compare;
}

// Works on the entry at run.next for up to budget bytes; returns the bytes used.
std::uint64_t Verification::compareSome(std::uint64_t budget) {
    Run& run = *run_;
    const std::size_t i = run.next;
    EntryCheck& check = report_.entries[i];
    std::uint64_t used = 0;
    const auto finishEntry = [&](EntryState state) {
        check.state = state;
        run.file.reset();
        if (++run.next == report_.entries.size()) {
            run.ahead.reset();
            run.resource.reset();
            run.stage = Run::Stage::Done;
        }
    };
    if (!run.file) {
        if (!run.found[i]) {
            finishEntry(EntryState::Missing);
            return kLookUpCost;
        }
        check.size = run.found[i]->size;
        if (check.size > 0 && run.starts[i] >= run.resource->size()) {
            finishEntry(EntryState::NotPacked);
            return kLookUpCost;
        }
        if (run.lengths[i] != check.size) {
            check.oldSize = run.lengths[i];
            finishEntry(EntryState::SizeChanged);
            return kLookUpCost;
        }
        // Reaches the slice's start, reading past what earlier entries left
        // (a slice may go on there next time).
        while (run.position < run.starts[i]) {
            if (used >= budget) return used;
            const std::uint64_t skip = std::min<std::uint64_t>(kBlock, run.starts[i] - run.position);
            used += skip;
            if (!run.takeResource(nullptr, skip)) {
                finishEntry(EntryState::Changed);  // the resource ends before the slice
                return used;
            }
        }
        used += kLookUpCost;
        // A small file was read ahead, as a compile reads it. Any other
        // outcome is told by opening it as a file.
        const std::string& path = request_.paths[i];
        if (const char* bytes = run.ahead->take(i)) {
            used += 2 * check.size;
            finishEntry(run.takeResource(bytes, check.size) ? EntryState::UpToDate : EntryState::Changed);
            return used;
        }
        run.file.emplace(path);
        if (run.file->size() != check.size) {  // changed since it was measured
            finishEntry(EntryState::Changed);
            return used;
        }
        run.left = check.size;
    }
    while (run.left > 0 && used < budget) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, run.left));
        const std::size_t fromFile = readFull(*run.file, run.fileBlock.get(), want);
        used += 2 * want;
        run.left -= want;
        if (fromFile != want || !run.takeResource(run.fileBlock.get(), want)) {
            finishEntry(EntryState::Changed);
            return used;
        }
    }
    if (run.left == 0) finishEntry(EntryState::UpToDate);
    return used;
}

VerifyReport verify(const VerifyRequest& request) {
    Verification check(request);
    while (!check.advance(UINT64_MAX)) {}
    return check.report();
}

}  // namespace ravelbox
