// desktop_bench: the Windows desktop compile against the same compile with a
// log that shows nothing (what ravelbox-cli.exe does), in-process, in the real
// windows. Run under Wine with an X display (bench.sh starts Xvfb):
//   desktop_bench PROJECT [RUNS]
// Prints "desktop MS silent MS": the median of RUNS runs of each, alternated;
// on stderr the medians of the CPU time of the window thread and of the whole
// process, steadier than the clock on a busy machine, and those of a third
// compile: the core's with the progress window as its log, without the rest
// of the desktop program's command, which tells where the difference lies.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "about_window.h"
#include "compile_window.h"
#include "fake_face.h"
#include "main_window.h"
#include "platform/code_page.h"
#include "project/project_file.h"
#include "silent_log.h"

namespace {

using namespace ravelbox;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

double milliseconds(const FILETIME& kernel, const FILETIME& user) {
    const auto ticks = [](const FILETIME& t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e4;  // 100 ns ticks
}

// CPU time so far of this thread and of the process, in ms.
std::pair<double, double> cpuTimes() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    const double thread = milliseconds(kernel, user);
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return {thread, milliseconds(kernel, user)};
}

// A side's times of each run: wall, window thread CPU, process CPU.
struct Times {
    std::vector<double> wall, thread, process;
};

template <class Run>
void timed(Times& times, Run&& run) {
    const auto cpu = cpuTimes();
    const auto start = Clock::now();
    run();
    times.wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    const auto cpuAfter = cpuTimes();
    times.thread.push_back(cpuAfter.first - cpu.first);
    times.process.push_back(cpuAfter.second - cpu.second);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: desktop_bench PROJECT [RUNS]\n");
        return 2;
    }
    const std::string path = toAnsi(argv[1]);
    const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_LINK_CLASS};
    InitCommonControlsEx(&controls);
    // The windows as the program makes them (see Program), shown.
    win32::MainWindow fResource;
    win32::CompileWindow fCompiler{fResource.handle()};
    win32::AboutWindow fAbout;
    test::FakeDialogs dialogs;
    test::FakeSettings settings;
    app::Application app{dialogs, settings, fResource, fCompiler};
    fResource.attach(app, fAbout);
    fCompiler.attach(app);
    fAbout.attach(app);
    ShowWindow(fResource.handle(), SW_SHOW);
    app.openStartProject(path);

    Project project;
    test::IgnoreWarnings warnings;
    loadProject(project, path, warnings);
    test::SilentLog silent;

    Times desktop, core, window;
    for (int run = 0; run < runs; ++run) {
        timed(desktop, [&] { app.compile(); });
        if (app.compileState() != app::CompileState::Finished) {
            std::fprintf(stderr, "desktop_bench: the compile did not finish (state %d)\n",
                         static_cast<int>(app.compileState()));
            for (const auto& error : dialogs.errors) std::fprintf(stderr, "  %s\n", error.c_str());
            return 1;
        }
        app.closeProgress();
        timed(core, [&] { compile(project, silent); });
        timed(window, [&] { compile(project, fCompiler); });
    }
    std::printf("desktop %.1f silent %.1f\n", median(desktop.wall), median(core.wall));
    std::fprintf(stderr, "CPU ms, window thread / process: desktop %.1f / %.1f silent %.1f / %.1f\n",
                 median(desktop.thread), median(desktop.process), median(core.thread), median(core.process));
    std::fprintf(stderr, "progress window as the core's log: %.1f ms, CPU %.1f / %.1f\n", median(window.wall),
                 median(window.thread), median(window.process));
    return 0;
}
