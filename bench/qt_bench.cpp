// qt_bench: the desktop program's own windows, timed in-process.
//   QT_QPA_PLATFORM=offscreen qt_bench [benchmark flags] FOLDER
// Run in FOLDER's parent or with absolute paths: FOLDER holds small.rsc (a
// project of many small files) and load.rsc (a project of 100,000 entries).

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QPushButton>
#include <QTreeView>

#include <iostream>
#include <string>

#include "desktop.h"
#include "fake_face.h"
#include "project/project_file.h"
#include "silent_log.h"

namespace {

using namespace ravelbox;

std::string dataFolder;

// The main window, its progress window and About window, shown as on screen.
struct Desktop {
    test::FakeDialogs dialogs;
    test::FakeSettings settings;
    qt::Desktop windows{dialogs, settings, {}};
    app::Application& app = windows.application();
    Desktop() {
        windows.mainWindow().show();
        QApplication::processEvents();
    }
};

// Opening a project until its rows are in the view and painted.
void DesktopLoadProject(benchmark::State& state) {
    Desktop desktop;
    const std::string path = dataFolder + "/load.rsc";
    for (auto _ : state) {
        desktop.app.openStartProject(path);
        QApplication::processEvents();
    }
    state.counters["rows"] =
        desktop.windows.mainWindow().findChild<QTreeView*>(QStringLiteral("lvFiles"))->model()->rowCount();
}
BENCHMARK(DesktopLoadProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ctrl+Z after every row of a 100,000-row project was selected and removed,
// until the rows are back in view (Undo), and Ctrl+Y (Redo).
void undoOrRedoRemoveAll(benchmark::State& state, bool undo) {
    Desktop desktop;
    desktop.app.openStartProject(dataFolder + "/load.rsc");
    auto* list = desktop.windows.mainWindow().findChild<QTreeView*>(QStringLiteral("lvFiles"));
    list->selectAll();
    desktop.app.removeFile();
    QApplication::processEvents();
    if (!undo) {
        desktop.app.undo();
        QApplication::processEvents();
    }
    for (auto _ : state) {
        undo ? desktop.app.undo() : desktop.app.redo();
        QApplication::processEvents();
        state.PauseTiming();
        undo ? desktop.app.redo() : desktop.app.undo();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (desktop.app.project().entries().size() != (undo ? 0u : 100000u)) state.SkipWithError("rows not restored");
}
void DesktopUndoRemoveAll(benchmark::State& state) { undoOrRedoRemoveAll(state, true); }
void DesktopRedoRemoveAll(benchmark::State& state) { undoOrRedoRemoveAll(state, false); }
BENCHMARK(DesktopUndoRemoveAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DesktopRedoRemoveAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// F9 until OK is enabled, log and progress shown as the run goes.
void DesktopCompile(benchmark::State& state) {
    Desktop desktop;
    desktop.app.openStartProject(dataFolder + "/small.rsc");
    for (auto _ : state) {
        desktop.app.compile();
        if (desktop.app.compileState() != app::CompileState::Finished) state.SkipWithError("OK stayed disabled");
        state.PauseTiming();
        desktop.app.closeProgress();
        state.ResumeTiming();
    }
}
BENCHMARK(DesktopCompile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same compile with a log that shows nothing: what ravelbox-cli does.
void CoreCompile(benchmark::State& state) {
    Project project;
    test::IgnoreWarnings warnings;
    loadProject(project, dataFolder + "/small.rsc", warnings);
    test::SilentLog log;
    for (auto _ : state) compile(project, log);
}
BENCHMARK(CoreCompile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: qt_bench [benchmark flags] FOLDER\n";
        return 2;
    }
    dataFolder = argv[1];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
