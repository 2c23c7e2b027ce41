// core_bench: in-process timings of the core's per-entry and per-line work.
//   core_bench [benchmark flags] FOLDER SCRIPT_FOLDER
// FOLDER holds small.rsc (a project of many small files) and load.rsc (a
// project of 100,000 entries). The scripts are made in SCRIPT_FOLDER: on a
// memory file system the update's flush to disk costs nothing, and what is
// left is the program's own work.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "packing/script_block.h"
#include "packing/var_names.h"
#include "platform/files.h"
#include "project/project.h"
#include "project/project_file.h"
#include "silent_log.h"

namespace {

using namespace ravelbox;

std::filesystem::path dataFolder;
std::filesystem::path scriptFolder;

using test::IgnoreWarnings;

void UniqueNamesOfOneFileName(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        UniqueNames names(count);
        for (std::size_t i = 0; i < count; ++i) benchmark::DoNotOptimize(names.take("Logo.BMP"));
    }
}
BENCHMARK(UniqueNamesOfOneFileName)->Arg(100000)->Unit(benchmark::kMillisecond);

void RefreshOffsets(benchmark::State& state) {
    Project project;
    IgnoreWarnings warnings;
    loadProject(project, (dataFolder / "small.rsc").string(), warnings, LoadOffsets::LeaveToCompile);
    state.counters["entries"] = static_cast<double>(project.entries().size());
    for (auto _ : state) project.refreshOffsets();
}
BENCHMARK(RefreshOffsets)->Unit(benchmark::kMillisecond);

void LoadProject(benchmark::State& state) {
    const std::string path = (dataFolder / "load.rsc").string();
    IgnoreWarnings warnings;
    std::size_t entries = 0;
    for (auto _ : state) {
        Project project;
        loadProject(project, path, warnings);
        entries = project.entries().size();
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(LoadProject)->Unit(benchmark::kMillisecond);

// A script of about state.range(0) MB: a generated block of 20 lines on top, then
// ordinary program lines. Every run refills the block with the same lines, so
// each one reads and replaces the whole script.
void ScriptUpdate(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    std::vector<std::string> mapping;
    for (int i = 0; i < 20; ++i) mapping.push_back(mappingLine("file" + std::to_string(i), i * 1000));
    const std::string path = (scriptFolder / ("script-" + std::to_string(state.range(0)) + ".dsc")).string();
    {
        std::ofstream out(path, std::ios::binary);
        std::size_t written = 0;
        for (std::size_t line = 0; written < bytes; ++line) {
            const std::string text = "  info Line " + std::to_string(line) + " of the program\r\n";
            out << text;
            written += text.size();
        }
    }
    const auto update = [&] {
        StagedFile script(path);
        writeUpdatedScript(path, "data.dsr", mapping, script);
        script.commit();
    };
    update();
    for (auto _ : state) update();
    std::filesystem::remove(path);
}
BENCHMARK(ScriptUpdate)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        std::cerr << "usage: core_bench [benchmark flags] FOLDER SCRIPT_FOLDER\n";
        return 2;
    }
    dataFolder = argv[1];
    scriptFolder = argv[2];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
