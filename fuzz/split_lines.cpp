// The text-line reader over any bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = ravelbox::splitLines(text);

    // The lines are the text before its first NUL with every CR and LF taken out.
    std::string kept;
    for (char c : text.substr(0, text.find('\0')))
        if (c != '\r' && c != '\n') kept += c;
    std::string joined;
    for (const auto& line : lines) {
        FUZZ_CHECK(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
        joined += line;
    }
    FUZZ_CHECK(joined == kept);
    // What is written back reads back the same.
    FUZZ_CHECK(ravelbox::splitLines(ravelbox::joinLines(lines)) == lines);
    return 0;
}
