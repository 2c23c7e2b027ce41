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

// Which names the variable of fileName can meet in a run: two files whose
// groups differ never take each other's names or suffixes, so a run over
// only some groups gives their files the names a run over all files gives.
// Equal groups may still not meet (the number is a hash).
std::uint64_t nameGroup(std::string_view fileName);

// Gives out the names of one compile run.
class UniqueNames {
public:
    // expected: about how many names the run will take, so the table is sized once.
    // "rscfile" is taken from the start: the block's own variable.
    explicit UniqueNames(std::size_t expected = 0);
    // For the names packed files are written back under, told apart as the
    // file system tells names apart (fileNameKey), where nothing is taken from
    // the start (a file called "rscfile" keeps its name).
    static UniqueNames forFiles(std::size_t expected);

    // MakeVarName of fileName, followed by the smallest suffix ("", 1, 2, ...)
    // that no name given out before has, ignoring case.
    std::string take(std::string_view fileName);
    // Takes fileName as it is: false, taking nothing, when a name given out
    // before is the same one.
    bool takeAsIs(std::string_view fileName);
    // fileName itself, or with the smallest suffix before its extension
    // ("logo.bmp", "logo1.bmp") that no name given out before has: the name
    // a packed file is written back under.
    std::string takeFileName(std::string_view fileName);

private:
    using Key = std::string (*)(std::string_view);
    explicit UniqueNames(Key key) : key_(key) {}

    // stem + the smallest suffix + extension that no name given out before has.
    std::string takeUnique(std::string_view stem, std::string_view extension);

    Key key_;  // the form in which two names are the same
    // The key of every name given out, with the suffix to try first when the
    // name comes again as a base: every smaller one is taken already.
    std::unordered_map<std::string, std::uint64_t> taken_;
};

// "  %%" + name + " = %%rscfile|" + offset
std::string mappingLine(const std::string& name, std::uint64_t offset);

// A mapping line taken apart: nothing when the line is not one as mappingLine
// forms it, its name made as MakeVarName makes names.
struct Mapping {
    std::string_view name;
    std::uint64_t offset = 0;
};
std::optional<Mapping> parseMappingLine(std::string_view line);

// The offsets a block records for the files at paths, from the lines inside
// it, given one at a time: one mapping line per file, in order, each with the
// name a compile gives that file.
class RecordedOffsets {
public:
    explicit RecordedOffsets(const std::vector<std::string>& paths) : paths_(paths), names_(paths.size()) {}
    void add(std::string_view line);
    // The lines given so far name the first files in order: their offsets
    // (all of them when the block names every file).
    std::optional<std::vector<std::uint64_t>> named() const;
    // Nothing when the lines name other files, or the same in another order.
    std::optional<std::vector<std::uint64_t>> offsets() const;

private:
    const std::vector<std::string>& paths_;
    UniqueNames names_;
    std::vector<std::uint64_t> offsets_;
    bool named_ = true;  // every line so far names the file at its place
};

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
