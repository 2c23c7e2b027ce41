#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace ravelbox::test {

// Paths are built as text, never through std::filesystem::path: on Windows its
// narrow strings are UTF-8, while the program's paths are in the ANSI code page.
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ =
            std::filesystem::temp_directory_path() / ("ravelbox-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
        text_ = path_.string();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name) const { return text_ + kSeparator + name; }
    const std::filesystem::path& root() const { return path_; }

    // Writes bytes to name (its folders ASCII) and returns its full path. The
    // streams open narrow paths as the system does: ANSI code page on Windows.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string p = path(name);
        std::filesystem::create_directories(p.substr(0, p.find_last_of("/\\")));
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    // Something that exists but is no file to pack: a FIFO on POSIX systems; on
    // Windows a device, which no folder holds.
    std::string nonRegularFile() const {
#ifdef _WIN32
        return "CON";
#else
        const std::string fifo = path("fifo");
        if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + fifo);
        return fifo;
#endif
    }

private:
    std::filesystem::path path_;
    std::string text_;  // path_ as the program spells paths
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace ravelbox::test
