#pragma once
// What a check found, in words: the lines of the CLI's verify, and the status
// bar's summary and each row's mark of the desktop program. The check itself
// (verify.h) gives only what differs; every sentence about it is made here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "packing/verify.h"

namespace ravelbox {

// 4368 as "4,368": how the desktop program writes every number.
std::string grouped(std::uint64_t n);
// "1 file", "4,368 files".
std::string counted(std::uint64_t n, const char* one, const char* many);

// What differs about one entry, as verify words it ("changed", "missing",
// "size 1078 -> 1102"); empty when nothing does or it was not checked.
std::string describe(const EntryCheck& check);

// One line per difference, "path: what differs": an interrupted compile and the resource first, then the
// files in list order, then the script.
std::vector<std::string> differenceLines(const VerifyRequest& request, const VerifyReport& report);

// "up to date", "1 difference" or "N differences".
std::string verdict(const VerifyReport& report);

// The status bar's words for a complete check: "resource up to date", or what
// differs joined by "; " ("1 file missing; 2 files changed since the resource
// was written; the script's block differs").
std::string checkSummary(const VerifyReport& report);

// A row's mark ("Missing", "Changed since the resource was written", "Size
// 1,078 -> 1,102 since the resource was written"); empty when nothing differs.
std::string rowWords(const EntryCheck& check);

}  // namespace ravelbox
