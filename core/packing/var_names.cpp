/*
 * Makes variable names from file names, gives them out unique within a run, forms and parses a
 * block's mapping lines, and checks recorded offsets. UniqueNames compares names by a key function
 * (lowerCase or fileNameKey) and keeps each key's next suffix to try. MappingLines and
 * RecordedOffsets each own one and take names path by path in list order, so a block's lines match
 * only in the order a compile wrote them.
 */
#include "var_names.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "platform/files.h"

namespace ravelbox {

namespace {

// Folds only A to Z, whatever the locale, so other bytes, UTF-8 ones included, pass unchanged.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether MakeVarName keeps c as it is.
bool nameByte(char c) {
    const char l = asciiLower(c);
    return (l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '_';
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = asciiLower(c);
    return lower;
}

}  // namespace

std::string MakeVarName(std::string_view fileName) {
    std::string name(fileName);
    for (char& c : name)
        if (!nameByte(c)) c = '_';
    return name;
}

std::uint64_t nameGroup(std::string_view fileName) {
    std::string key = MakeVarName(fileName);
    for (char& c : key) c = asciiLower(c);
    // A suffix is digits that do not start with 0, so one name meets another
    // only where it is the other followed by such digits: both keep the same
    // when the digits at the end are cut after their leading zeros.
    std::size_t end = key.size();
    while (end > 0 && key[end - 1] >= '0' && key[end - 1] <= '9') --end;
    while (end < key.size() && key[end] == '0') ++end;
    // Traced: "logo12" and "logo" both keep "logo", while "logo01" keeps "logo0", the group of
    // "logo0", whose suffix 1 gives it.
    key.resize(end);
    return std::hash<std::string>{}(key);
}

UniqueNames::UniqueNames(std::size_t expected) : key_(lowerCase) {
    taken_.reserve(expected + 1);
    // With 1 stored, a file whose variable would be "rscfile" gets "rscfile1" first.
    taken_.emplace("rscfile", 1);
}

UniqueNames UniqueNames::forFiles(std::size_t expected) {
    UniqueNames names(fileNameKey);
    names.taken_.reserve(expected);
    return names;
}

bool UniqueNames::takeAsIs(std::string_view fileName) { return taken_.emplace(key_(fileName), 1).second; }

std::string UniqueNames::take(std::string_view fileName) { return takeUnique(MakeVarName(fileName), {}); }

std::string UniqueNames::takeFileName(std::string_view fileName) {
    // A leading dot starts a hidden name, not an extension.
    const std::size_t dot = fileName.rfind('.');
    // For "a.tar.gz" only ".gz" is the extension, giving "a.tar1.gz" on a clash; ".profile" has
    // none.
    const std::size_t cut = dot == std::string_view::npos || dot == 0 ? fileName.size() : dot;
    return takeUnique(fileName.substr(0, cut), fileName.substr(cut));
}

std::string UniqueNames::takeUnique(std::string_view stem, std::string_view extension) {
    const auto named = [&](std::string_view suffix) {
        std::string name(stem);
        name += suffix;
        name += extension;
        return name;
    };
    std::string name = named({});
    const auto [found, fresh] = taken_.try_emplace(key_(name), 1);
    if (fresh) return name;
    std::uint64_t suffix = found->second;
    while (taken_.count(key_(named(std::to_string(suffix))))) ++suffix;
    found->second = suffix + 1;  // before the insert below can move the table
    name = named(std::to_string(suffix));
    taken_.emplace(key_(name), 1);
    return name;
}

std::string mappingLine(const std::string& name, std::uint64_t offset) {
    return "  %%" + name + " = %%rscfile|" + std::to_string(offset);
}

std::optional<Mapping> parseMappingLine(std::string_view line) {
    constexpr std::string_view start = "  %%", middle = " = %%rscfile|";
    // The line must match mappingLine's form byte for byte; the name is a view into line's text.
    if (line.substr(0, start.size()) != start) return std::nullopt;
    line.remove_prefix(start.size());
    const std::size_t cut = line.find(middle);
    if (cut == 0 || cut == std::string_view::npos) return std::nullopt;
    Mapping mapping{line.substr(0, cut)};
    if (!std::all_of(mapping.name.begin(), mapping.name.end(), nameByte)) return std::nullopt;
    const std::string_view digits = line.substr(cut + middle.size());
    const char* end = digits.data() + digits.size();
    // Unsigned from_chars takes no sign or spaces, and digits past 2^64-1 fail as out of range.
    const auto parsed = std::from_chars(digits.data(), end, mapping.offset);
    if (digits.empty() || parsed.ec != std::errc() || parsed.ptr != end) return std::nullopt;
    return mapping;
}

void RecordedOffsets::add(std::string_view line) {
    if (!named_) return;
    const auto mapping = parseMappingLine(line);
    // Once a line fails, every later one is ignored; take runs only after the line parsed and a
    // path is left, so names are taken as a compile takes them.
    named_ =
        mapping && offsets_.size() < paths_.size() && mapping->name == names_.take(namePart(paths_[offsets_.size()]));
    if (named_) offsets_.push_back(mapping->offset);
}

std::optional<std::vector<std::uint64_t>> RecordedOffsets::offsets() const {
    if (!named_ || offsets_.size() != paths_.size()) return std::nullopt;
    return offsets_;
}

std::optional<std::vector<std::uint64_t>> RecordedOffsets::named() const {
    if (!named_) return std::nullopt;
    return offsets_;
}

// {0, 100, 100} fits a length of 100, the last file being empty; {0, 50, 40} does not.
bool layoutFits(const std::vector<std::uint64_t>& offsets, std::uint64_t length) {
    return !offsets.empty() && offsets.front() == 0 && std::is_sorted(offsets.begin(), offsets.end()) &&
           offsets.back() <= length;
}

const std::string& MappingLines::add(std::string_view path, std::uint64_t offset) {
    return lines_.emplace_back(mappingLine(names_.take(namePart(path)), offset));
}

}  // namespace ravelbox
