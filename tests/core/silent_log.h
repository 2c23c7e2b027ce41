#pragma once
// A compile log and a warning sink that keep nothing, for runs whose words do
// not matter.

#include <string>

#include "packing/compiler.h"
#include "project/project_file.h"

namespace ravelbox::test {

struct SilentLog : CompileLog {
    void begin() override {}
    void set(const std::string&) override {}
    void append(const std::string&) override {}
    void flush() override {}
    void finish() override {}
};

struct IgnoreWarnings : WarningSink {
    void warning(const std::string&) override {}
};

}  // namespace ravelbox::test
