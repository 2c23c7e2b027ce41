#include "var_names.h"

#include <algorithm>
#include <charconv>

#include "platform/files.h"

namespace ravelbox {

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether MakeVarName keeps c as it is.
bool nameByte(char c) {
    const char l = asciiLower(c);
    return (l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '_';
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

}  // namespace

std::string MakeVarName(std::string_view fileName) {
    std::string name(fileName);
    for (char& c : name)
        if (!nameByte(c)) c = '_';
    return name;
}

UniqueNames::UniqueNames(std::size_t expected) {
    taken_.reserve(expected + 1);
    taken_.emplace("rscfile", 1);
}

UniqueNames UniqueNames::forFiles(std::size_t expected) {
    UniqueNames names;
    names.taken_.clear();
    names.taken_.reserve(expected);
    return names;
}

std::string UniqueNames::take(std::string_view fileName) { return takeUnique(MakeVarName(fileName), {}); }

std::string UniqueNames::takeFileName(std::string_view fileName) {
    // A leading dot starts a hidden name, not an extension.
    const std::size_t dot = fileName.rfind('.');
    const std::size_t cut = dot == std::string_view::npos || dot == 0 ? fileName.size() : dot;
    return takeUnique(fileName.substr(0, cut), fileName.substr(cut));
}

std::string UniqueNames::takeUnique(std::string_view stem, std::string_view extension) {
    const std::string lowerStem = lowerCase(std::string(stem)), lowerExtension = lowerCase(std::string(extension));
    std::string key = lowerStem + lowerExtension;
    const auto found = taken_.find(key);
    if (found == taken_.end()) {
        taken_.emplace(std::move(key), 1);
        return std::string(stem) + std::string(extension);
    }
    const auto candidate = [&](std::uint64_t suffix) { return lowerStem + std::to_string(suffix) + lowerExtension; };
    std::uint64_t suffix = found->second;
    while (taken_.count(candidate(suffix))) ++suffix;
    found->second = suffix + 1;  // before the insert below can move the table
    taken_.emplace(candidate(suffix), 1);
    return std::string(stem) + std::to_string(suffix) + std::string(extension);
}

std::string mappingLine(const std::string& name, std::uint64_t offset) {
    return "  %%" + name + " = %%rscfile|" + std::to_string(offset);
}

std::optional<Mapping> parseMappingLine(std::string_view line) {
    constexpr std::string_view start = "  %%", middle = " = %%rscfile|";
    if (line.substr(0, start.size()) != start) return std::nullopt;
    line.remove_prefix(start.size());
    const std::size_t cut = line.find(middle);
    if (cut == 0 || cut == std::string_view::npos) return std::nullopt;
    Mapping mapping{line.substr(0, cut)};
    if (!std::all_of(mapping.name.begin(), mapping.name.end(), nameByte)) return std::nullopt;
    const std::string_view digits = line.substr(cut + middle.size());
    const char* end = digits.data() + digits.size();
    const auto parsed = std::from_chars(digits.data(), end, mapping.offset);
    if (digits.empty() || parsed.ec != std::errc() || parsed.ptr != end) return std::nullopt;
    return mapping;
}

void RecordedOffsets::add(std::string_view line) {
    if (!named_) return;
    const auto mapping = parseMappingLine(line);
    named_ = mapping && offsets_.size() < paths_.size() &&
             mapping->name == names_.take(namePart(paths_[offsets_.size()]));
    if (named_) offsets_.push_back(mapping->offset);
}

std::optional<std::vector<std::uint64_t>> RecordedOffsets::offsets() const {
    if (!named_ || offsets_.size() != paths_.size()) return std::nullopt;
    return offsets_;
}

bool layoutFits(const std::vector<std::uint64_t>& offsets, std::uint64_t length) {
    return !offsets.empty() && offsets.front() == 0 && std::is_sorted(offsets.begin(), offsets.end()) &&
           offsets.back() <= length;
}

const std::string& MappingLines::add(std::string_view path, std::uint64_t offset) {
    return lines_.emplace_back(mappingLine(names_.take(namePart(path)), offset));
}

}  // namespace ravelbox
