#include "var_names.h"

#include "platform/files.h"

namespace ravelbox {

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerCase(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

}  // namespace

std::string MakeVarName(std::string_view fileName) {
    std::string name(fileName);
    for (char& c : name) {
        const char l = asciiLower(c);
        const bool kept = (l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '_';
        if (!kept) c = '_';
    }
    return name;
}

UniqueNames::UniqueNames(std::size_t expected) {
    taken_.reserve(expected + 1);
    taken_.emplace("rscfile", 1);
}

std::string UniqueNames::take(std::string_view fileName) {
    const std::string base = MakeVarName(fileName);
    std::string key = lowerCase(base);
    const auto found = taken_.find(key);
    if (found == taken_.end()) {
        taken_.emplace(std::move(key), 1);
        return base;
    }
    std::uint64_t suffix = found->second;
    while (taken_.count(key + std::to_string(suffix))) ++suffix;
    found->second = suffix + 1;  // before the insert below can move the table
    taken_.emplace(key + std::to_string(suffix), 1);
    return base + std::to_string(suffix);
}

std::string mappingLine(const std::string& name, std::uint64_t offset) {
    return "  %%" + name + " = %%rscfile|" + std::to_string(offset);
}

const std::string& MappingLines::add(std::string_view path, std::uint64_t offset) {
    return lines_.emplace_back(mappingLine(names_.take(namePart(path)), offset));
}

}  // namespace ravelbox
