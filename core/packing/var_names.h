#pragma once
// Variable names for packed files: the file's name with every byte that is not
// an ASCII letter, digit or underscore turned into "_", made unique in a run by
// a decimal suffix, ignoring letter case.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ravelbox {

std::string MakeVarName(std::string_view fileName);

// Gives out the names of one compile run.
class UniqueNames {
public:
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
