#pragma once
// A compile log and a warning sink that keep nothing, for runs whose words do
// not matter.

#include <string>

#include "packing/compiler.h"
#include "project/project_file.h"

namespace ravelbox::test {

struct SilentLog : CompileLog {
    void runStarted(RunKind) override {}
    void append(const std::string&) override {}
    void runFinished(RunEnd) override {}
};

struct IgnoreWarnings : WarningSink {
    void warning(const std::string&) override {}
};

}  // namespace ravelbox::test
