#pragma once
// Variable names for packed files: the file's name with every byte that is not
// an ASCII letter, digit or underscore turned into "_", made unique in a run by
// a decimal suffix, ignoring letter case.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ravelbox {

std::string MakeVarName(std::string_view fileName);

// Gives out the names of one compile run.
class UniqueNames {
public:
    // expected: about how many names the run will take, so the table is sized once.
    // "rscfile" is taken from the start: the block's own variable.
    explicit UniqueNames(std::size_t expected = 0);

    // MakeVarName of fileName, followed by the smallest suffix ("", 1, 2, ...)
    // that no name given out before has, ignoring case.
    std::string take(std::string_view fileName);

private:
    // Every name given out, in lower case, with the suffix to try first when
    // the name comes again as a base: every smaller one is taken already.
    std::unordered_map<std::string, std::uint64_t> taken_;
};

// "  %%" + name + " = %%rscfile|" + offset
std::string mappingLine(const std::string& name, std::uint64_t offset);

// The mapping lines of one compile, one per entry in list order: the entry's
// file named after the name part of its path, made unique, at its offset.
// The compile writes them; verify compares a script's block with them.
class MappingLines {
public:
    explicit MappingLines(std::size_t expected = 0) : names_(expected) { lines_.reserve(expected); }

    // Names the next entry and forms its line.
    const std::string& add(std::string_view path, std::uint64_t offset);
    const std::vector<std::string>& lines() const { return lines_; }

private:
    UniqueNames names_;
    std::vector<std::string> lines_;
};

}  // namespace ravelbox
