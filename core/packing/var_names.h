#pragma once
// Variable names for packed files: the file's name with every byte that is not
// an ASCII letter, digit or underscore turned into "_", made unique in a run by
// a decimal suffix, ignoring letter case.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ravelbox {

std::string MakeVarName(std::string_view fileName);

// Gives out the names of one compile run.
class UniqueNames {
public:
    // expected: about how many names the run will take, so the table is sized once.
    explicit UniqueNames(std::size_t expected = 0) { taken_.reserve(expected); }

    // MakeVarName of fileName, followed by the smallest suffix ("", 1, 2, ...)
    // that no name given out before has, ignoring case.
    std::string take(std::string_view fileName);
    // fileName itself, or with the smallest suffix before its extension
    // ("logo.bmp", "logo1.bmp") that no name given out before has, ignoring
    // case: the name a packed file is written back under.
    std::string takeFileName(std::string_view fileName);

private:
    // stem + the smallest suffix + extension that no name given out before has.
    std::string takeUnique(std::string_view stem, std::string_view extension);

    // Every name given out, in lower case, with the suffix to try first when
    // the name comes again as a base: every smaller one is taken already.
    std::unordered_map<std::string, std::uint64_t> taken_;
};

// "  %%" + name + " = %%rscfile|" + offset
std::string mappingLine(const std::string& name, std::uint64_t offset);

// A mapping line taken apart: nothing when the line is not one.
struct Mapping {
    std::string_view name;
    std::uint64_t offset = 0;
};
std::optional<Mapping> parseMappingLine(std::string_view line);

// The mapping lines of a script's block (the text between its header and end
// line); nothing when a line is not a mapping line.
std::optional<std::vector<Mapping>> blockMappings(std::string_view inside);

// The offsets a block records for the files at paths: one mapping line per
// file, in order, each with the name a compile gives that file; nothing when
// the block names other files, or the same in another order.
std::optional<std::vector<std::uint64_t>> recordedOffsets(std::string_view inside,
                                                          const std::vector<std::string>& paths);

// Whether offsets, one per packed file, are a layout a compile could have
// written into a resource of length bytes: the first at 0, each at or after
// the one before, none past the end.
bool layoutFits(const std::vector<std::uint64_t>& offsets, std::uint64_t length);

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
