// The script block update over any script. Input: resource name, 0x01, the
// packed files' names separated by 0x02, 0x01, the script's bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "packing/script_block.h"
#include "packing/var_names.h"
#include "platform/files.h"

namespace {

std::string_view take(std::string_view& rest, char separator) {
    const auto cut = rest.find(separator);
    const std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    return part;
}

using Lines = std::vector<std::string>;
using Iter = Lines::const_iterator;

bool sameLines(Iter first, Iter last, Iter other) { return std::equal(first, last, other); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string resname(take(rest, '\x01'));
    std::string_view files = take(rest, '\x01');
    ravelbox::UniqueNames names;
    Lines mapping;
    std::uint64_t offset = 0;
    while (!files.empty()) {
        const std::string_view file = take(files, '\x02');
        // A file without a name part cannot be packed: no compile names one.
        if (file.empty()) continue;
        mapping.push_back(ravelbox::mappingLine(names.take(file), offset));
        offset += file.size();
    }
    // A name with a break or NUL in it makes lines of its own in the script, so
    // the line counts below would not hold for it.
    if (resname.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return 0;
    // A UTF-8 byte order mark stays first and is no part of the first line.
    const std::string_view mark = ravelbox::kByteOrderMark;
    const bool marked = rest.substr(0, mark.size()) == mark;
    const Lines script = ravelbox::splitLines(rest.substr(marked ? mark.size() : 0));

    const std::string header = ravelbox::blockHeader(resname);
    const auto headerAt = std::find(script.begin(), script.end(), header);
    // The block's own lines run from below the header to the first line that is not a mapping line.
    const auto endAt =
        headerAt == script.end() ? script.end() : std::find_if(headerAt + 1, script.end(), [](const std::string& line) {
            return !ravelbox::parseMappingLine(line);
        });
    const bool ended = endAt != script.end() && *endAt == ravelbox::kBlockEnd;
    // A NUL byte would cut the script: it is refused rather than rewritten.
    const bool heldNul = rest.find('\0') != std::string_view::npos;
    std::string updatedText;
    try {
        updatedText = ravelbox::updateScriptText(rest, resname, mapping, "s.dsc");
    } catch (const std::runtime_error&) {
        FUZZ_CHECK(heldNul || (headerAt != script.end() && !ended));  // the only refusals
        return 0;
    }
    FUZZ_CHECK(!heldNul);
    FUZZ_CHECK((updatedText.substr(0, mark.size()) == mark) == marked);
    const std::string_view updatedLines = std::string_view(updatedText).substr(marked ? mark.size() : 0);
    const Lines updated = ravelbox::splitLines(updatedLines);
    FUZZ_CHECK(updatedLines == ravelbox::joinLines(updated));  // every line ends with CR LF
    if (headerAt == script.end()) {
        // A new block on top, then the script as it was.
        FUZZ_CHECK(updated.size() == script.size() + mapping.size() + 4);
        FUZZ_CHECK(updated[0] == ravelbox::rscfileLine(resname) && updated[1] == header);
        FUZZ_CHECK(sameLines(mapping.begin(), mapping.end(), updated.begin() + 2));
        FUZZ_CHECK(updated[mapping.size() + 2] == ravelbox::kBlockEnd && updated[mapping.size() + 3].empty());
        FUZZ_CHECK(sameLines(script.begin(), script.end(), updated.begin() + mapping.size() + 4));
    } else {
        // The lines up to the header and from the end line on stay; between them the mapping.
        FUZZ_CHECK(ended);
        const auto before = headerAt - script.begin() + 1;
        FUZZ_CHECK(updated.size() == static_cast<std::size_t>(before + (script.end() - endAt)) + mapping.size());
        FUZZ_CHECK(sameLines(script.begin(), headerAt + 1, updated.begin()));
        FUZZ_CHECK(sameLines(mapping.begin(), mapping.end(), updated.begin() + before));
        FUZZ_CHECK(sameLines(endAt, script.end(), updated.begin() + before + mapping.size()));
    }
    // Refilling with the same lines changes nothing more.
    FUZZ_CHECK(ravelbox::updateScriptText(updatedText, resname, mapping, "s.dsc") == updatedText);
    return 0;
}
