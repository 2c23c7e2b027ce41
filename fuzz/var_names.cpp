// Variable names for any file names: one name per input line.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "check.h"
#include "packing/var_names.h"

namespace {

// The characters a variable name keeps as they are: ASCII letters, digits and underscore; any
// other byte, including those above 127, must become an underscore.
bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Lowers only A to Z, so names differing just in ASCII case meet in taken.
std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    ravelbox::UniqueNames names;
    // Seeded so that a take returning rscfile, in any case, fails the uniqueness check.
    std::set<std::string> taken{"rscfile"};  // lower-case; the block's own variable from the start
    while (!rest.empty()) {
        // Input "a\n\nb" gives names "a", "" and "b"; a final newline adds no empty name.
        const auto cut = rest.find('\n');
        const std::string_view fileName = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);

        const std::string base = ravelbox::MakeVarName(fileName);
        FUZZ_CHECK(base.size() == fileName.size());
        for (std::size_t i = 0; i < base.size(); ++i)
            FUZZ_CHECK(base[i] == (isWordChar(fileName[i]) ? fileName[i] : '_'));

        const std::string name = names.take(fileName);
        FUZZ_CHECK(name.compare(0, base.size(), base) == 0);
        const std::string suffix = name.substr(base.size());
        FUZZ_CHECK(suffix.find_first_not_of("0123456789") == std::string::npos);
        FUZZ_CHECK(suffix.empty() || suffix[0] != '0');
        // Each name must differ, ignoring ASCII case, from every earlier one and from rscfile.
        FUZZ_CHECK(taken.insert(asciiLower(name)).second);
    }
    return 0;
}
