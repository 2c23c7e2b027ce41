/*
 * Turns a VerifyReport into text. differenceLines and verdict give the CLI's per-path lines and
 * their count, checkSummary folds the same findings into one status line, and rowWords gives one
 * entry's mark. The shared phrases are kept as constants so that each form uses the same wording;
 * kInterruptedCompile and kListDiffers come from an included header.
 */
#include "packing/check_words.h"

#include <cctype>

#include "platform/files.h"

namespace ravelbox {

namespace {

constexpr const char* kResourceMissing = "the resource is missing";
constexpr const char* kResourceLonger = "the resource is longer than the files";
constexpr const char* kBlockDiffers = "the script's block differs";
constexpr const char* kNoBlock = "the script has no block";
constexpr const char* kMissing = "missing";
constexpr const char* kNotPacked = "not in the resource yet";
constexpr const char* kSince = " since the resource was written";

// What differs about the resource and the script, in the order they are told.
std::vector<const char*> reportWords(const VerifyReport& report) {
    std::vector<const char*> words;
    if (report.interrupted) words.push_back(kInterruptedCompile);
    // Missing and Longer are two values of one state, so at most one of them is pushed.
    if (report.resource == ResourceState::Missing) words.push_back(kResourceMissing);
    if (report.resource == ResourceState::Longer) words.push_back(kResourceLonger);
    if (report.listDiffers) words.push_back(kListDiffers);
    return words;
}

const char* scriptWords(const VerifyReport& report) {
    if (report.script == ScriptState::Differs) return kBlockDiffers;
    if (report.script == ScriptState::NoBlock) return kNoBlock;
    return nullptr;
}

std::string capitalised(std::string text) {
    // The byte is cast to unsigned char first, because toupper on a negative char is undefined.
    // Only the first byte changes.
    if (!text.empty()) text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    return text;
}

}  // namespace

std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it. For
        // 1234567, i=1 (6 left) and i=4 (3 left) give 1,234,567; a number of three or fewer digits
        // gets no comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string counted(std::uint64_t n, const char* one, const char* many) {
    return grouped(n) + " " + (n == 1 ? one : many);
}

std::string describe(const EntryCheck& check) {
    switch (check.state) {
        case EntryState::Missing:
            return kMissing;
        case EntryState::Changed:
            return "changed";
        case EntryState::NotPacked:
            return kNotPacked;
        case EntryState::SizeChanged:
            // Sizes here are not grouped ("size 1078 -> 1102"); rowWords groups them.
            return "size " + std::to_string(check.oldSize) + " -> " + std::to_string(check.size);
        case EntryState::UpToDate:
        // Up-to-date and unchecked entries give an empty string, which differenceLines skips.
        case EntryState::Unchecked:
            break;
    }
    return {};
}

std::vector<std::string> differenceLines(const VerifyRequest& request, const VerifyReport& report) {
    std::vector<std::string> lines;
    for (const char* words : reportWords(report)) lines.push_back(request.destination + ": " + words);
    // report.entries runs in step with request.paths, so the i-th check names the i-th path.
    for (std::size_t i = 0; i < report.entries.size(); ++i)
        if (const std::string what = describe(report.entries[i]); !what.empty())
            lines.push_back(request.paths[i] + ": " + what);
    if (const char* words = scriptWords(report)) lines.push_back(request.script + ": " + words);
    return lines;
}

std::string verdict(const VerifyReport& report) {
    // The count comes from report.differences(), not from the number of lines that differenceLines
    // writes.
    const std::size_t n = report.differences();
    if (n == 0) return "up to date";
    return std::to_string(n) + (n == 1 ? " difference" : " differences");
}

std::string checkSummary(const VerifyReport& report) {
    if (report.upToDate()) return "resource up to date";
    // An interrupted compile, or no resource at all, says everything.
    if (report.interrupted) return kInterruptedCompile;
    if (report.resource == ResourceState::Missing) return kResourceMissing;
    std::vector<std::string> parts;
    if (report.listDiffers) parts.push_back(kListDiffers);
    std::size_t missing = 0, changed = 0, notPacked = 0;
    for (const EntryCheck& entry : report.entries) {
        if (entry.state == EntryState::Missing) ++missing;
        // SizeChanged is counted with Changed, so the summary does not tell a size change apart.
        if (entry.state == EntryState::Changed || entry.state == EntryState::SizeChanged) ++changed;
        if (entry.state == EntryState::NotPacked) ++notPacked;
    }
    if (missing) parts.push_back(counted(missing, "file", "files") + " " + kMissing);
    if (changed) parts.push_back(counted(changed, "file", "files") + " changed" + kSince);
    if (notPacked) parts.push_back(counted(notPacked, "file", "files") + " " + kNotPacked);
    if (report.resource == ResourceState::Longer) parts.push_back(kResourceLonger);
    if (const char* words = scriptWords(report)) parts.push_back(words);
    std::string text;
    // The parts are joined with "; " in a fixed order: list, missing, changed, not packed, longer
    // resource, then script.
    for (const auto& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

std::string rowWords(const EntryCheck& check) {
    switch (check.state) {
        case EntryState::Changed:
            return "Changed" + std::string(kSince);
        case EntryState::SizeChanged:
            // Here the sizes are grouped, so 1078 appears as 1,078.
            return "Size " + grouped(check.oldSize) + " -> " + grouped(check.size) + kSince;
        default:
            // Other states take describe's words with the first letter raised, so "missing"
            // becomes "Missing"; an entry with no difference stays empty.
            return capitalised(describe(check));
    }
}

}  // namespace ravelbox
