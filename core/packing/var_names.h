#pragma once
// Variable names for packed files: the file's name with every byte that is not
// an ASCII letter, digit or underscore turned into "_", made unique in a run by
// a decimal suffix, ignoring letter case.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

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

private:
    // Every name given out, in lower case, with the suffix to try first when
    // the name comes again as a base: every smaller one is taken already.
    std::unordered_map<std::string, std::uint64_t> taken_;
};

// "  %%" + name + " = %%rscfile|" + offset
std::string mappingLine(const std::string& name, std::uint64_t offset);

}  // namespace ravelbox
