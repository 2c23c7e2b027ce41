// The project loader over any file: whatever it reads, saving that project and
// loading it again gives the same project.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "check.h"
#include "platform/files.h"
#include "project/project_file.h"

namespace {

struct Ignore : ravelbox::WarningSink {
    void warning(const std::string&) override {}
};

// A file of this process alone, in a folder removed at exit.
std::string scratchFile(const std::string& name) {
    static const struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("ravelbox-fuzz-" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } folder;
    return (folder.path / name).string();
}

bool sameProject(const ravelbox::Project& a, const ravelbox::Project& b) {
    if (a.destination() != b.destination() || a.mapping() != b.mapping() || a.script() != b.script() ||
        a.entries().size() != b.entries().size())
        return false;
    for (std::size_t i = 0; i < a.entries().size(); ++i)
        if (a.entries()[i].path != b.entries()[i].path) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string first = scratchFile("first.rsc"), second = scratchFile("second.rsc");
    std::ofstream(first, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Ignore warnings;
    ravelbox::Project loaded;
    try {
        ravelbox::loadProject(loaded, first, warnings);
    } catch (const ravelbox::NotAProject&) {
        return 0;  // refused before anything was loaded
    } catch (const ravelbox::FileError&) {
        // A listed path naming something unopenable (a FIFO, a device): the
        // fields are loaded all the same.
    }
    FUZZ_CHECK(!loaded.modified());
    ravelbox::saveProject(loaded, second);
    ravelbox::Project reloaded;
    try {
        ravelbox::loadProject(reloaded, second, warnings);
    } catch (const ravelbox::FileError&) {}
    FUZZ_CHECK(sameProject(loaded, reloaded));
    return 0;
}
