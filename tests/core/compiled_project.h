#pragma once
// A project of three files compiled into the test folder's r.dsr (mapped into
// s.dsc when mapping is on), for tests that then change one thing about it.

#include <filesystem>
#include <fstream>
#include <string>

#include "packing/compiler.h"
#include "project/project.h"
#include "silent_log.h"
#include "temp_dir.h"

namespace ravelbox::test {

struct CompiledProject {
    TempDir dir;
    std::string a, b, c;
    std::string dest = dir.path("r.dsr"), script = dir.path("s.dsc");
    Project project;

    // The files hold "abc", "hello" and "xyz"; the second one's name is given.
    CompiledProject(bool mapping, const std::string& secondName)
        : a(dir.write("a.txt", "abc")), b(dir.write(secondName, "hello")), c(dir.write("c.txt", "xyz")) {
        project.addFiles({a, b, c});
        project.setDestination(dest);
        if (mapping) project.setScript(script);
        SilentLog log;
        compile(project, log);
    }
};

// Replaces the file with a new one holding bytes.
inline void rewrite(const std::string& path, const std::string& bytes) {
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace ravelbox::test
