#include "var_names.h"

namespace ravelbox {

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerCase(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

std::string withSuffix(const std::string& base, std::uint64_t suffix) {
    return suffix == 0 ? base : base + std::to_string(suffix);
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

std::string UniqueNames::take(std::string_view fileName) {
    const std::string base = MakeVarName(fileName);
    const std::string key = lowerCase(base);
    std::uint64_t& suffix = nextSuffix_.try_emplace(key, 0).first->second;
    while (used_.count(withSuffix(key, suffix))) ++suffix;
    used_.insert(withSuffix(key, suffix));
    return withSuffix(base, suffix);
}

std::string mappingLine(const std::string& name, std::uint64_t offset) {
    return "  %%" + name + " = %%rscfile|" + std::to_string(offset);
}

}  // namespace ravelbox
