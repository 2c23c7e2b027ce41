// bench-data: writes the files the benchmarks pack.
//   bench-data FOLDER COUNT MIN_BYTES MAX_BYTES [SUBFOLDERS]
// creates FOLDER/000000 ... with sizes spread evenly over [MIN, MAX] and
// incompressible contents, the same on every run; with SUBFOLDERS, file i goes
// into FOLDER/SUB (SUB = i modulo SUBFOLDERS, as six digits).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// xorshift64*: fast, repeatable bytes that no file system can compress or share.
struct Random {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
};

std::string fileName(std::uint64_t index) {
    std::string name = std::to_string(index);
    return std::string(6 - std::min<std::size_t>(6, name.size()), '0') + name;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::cerr << "usage: bench-data FOLDER COUNT MIN_BYTES MAX_BYTES [SUBFOLDERS]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
    const std::uint64_t minBytes = std::strtoull(argv[3], nullptr, 10);
    const std::uint64_t maxBytes = std::strtoull(argv[4], nullptr, 10);
    const std::uint64_t subfolders = argc == 6 ? std::strtoull(argv[5], nullptr, 10) : 0;
    if (count == 0 || minBytes > maxBytes) {
        std::cerr << "bench-data: need COUNT > 0 and MIN_BYTES <= MAX_BYTES\n";
        return 2;
    }
    std::filesystem::create_directories(folder);
    for (std::uint64_t sub = 0; sub < subfolders; ++sub) std::filesystem::create_directory(folder / fileName(sub));
    Random random;
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB written at a time
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t left = minBytes + random.next() % (maxBytes - minBytes + 1);
        const auto path = subfolders ? folder / fileName(i % subfolders) / fileName(i) : folder / fileName(i);
        std::ofstream out(path, std::ios::binary);
        while (left > 0) {
            const std::uint64_t n = std::min<std::uint64_t>(left, block.size() * sizeof block[0]);
            for (std::uint64_t w = 0; w * sizeof block[0] < n; ++w) block[w] = random.next();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
            left -= n;
        }
        if (!out.flush()) {
            std::cerr << "bench-data: cannot write " << path.string() << '\n';
            return 1;
        }
    }
    return 0;
}
