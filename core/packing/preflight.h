#pragma once
// What a compile finds out before it copies anything: the failures its run
// would meet only later (after copying every file), and the warnings it gives.

#include <optional>
#include <vector>

#include "packing/compiler.h"
#include "platform/files.h"
#include "project/project.h"

namespace ravelbox {

// Throws, in the run's own words and in the order the run would meet them,
// what a compile of project that refusal() passed would fail on later: a
// resource that cannot be put in place, a listed file that cannot be opened
// (measured tells the missing ones), a script the run could not replace or
// read. Writes nothing. Then gives the log the compile's warnings.
void preflight(const Project& project, const std::vector<std::optional<FileStatus>>& measured, CompileLog& log);

}  // namespace ravelbox
