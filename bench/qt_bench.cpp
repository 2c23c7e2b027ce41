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
#include <utility>
#include <vector>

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

// One edit of a 100,000-row project, made as the user makes it.
using Edit = void (*)(Desktop&);

void removeAll(Desktop& desktop) {
    desktop.windows.mainWindow().findChild<QTreeView*>(QStringLiteral("lvFiles"))->selectAll();
    desktop.app.removeFile();
}
void removeOne(Desktop& desktop) {
    desktop.app.select({50000});
    desktop.app.removeFile();
}
void moveDown(Desktop& desktop) {
    desktop.app.select({50000});
    desktop.app.moveDown();
}
void addFolder(Desktop& desktop) {  // 20,000 files, listed already: added again
    desktop.dialogs.fileAnswers = {{dataFolder + "/small"}};
    desktop.dialogs.confirmAnswers = {app::Answer::Yes};
    desktop.app.addFolder();
}
void destination(Desktop& desktop) {
    desktop.dialogs.fileAnswers = {{dataFolder + "/other.dsr"}};
    desktop.app.browseResource();
}

// What an edit may change.
std::pair<std::string, std::vector<std::string>> listAndDestination(const Project& project) {
    std::vector<std::string> paths;
    for (const FileEntry& entry : project.entries()) paths.push_back(entry.path);
    return {project.destination(), std::move(paths)};
}

// Ctrl+Z after the edit, until the list is back in view (Undo), and Ctrl+Y (Redo).
void DesktopEdit(benchmark::State& state, Edit edit, bool undo) {
    Desktop desktop;
    desktop.app.openStartProject(dataFolder + "/load.rsc");
    const auto before = listAndDestination(desktop.app.project());
    edit(desktop);
    QApplication::processEvents();
    const auto after = listAndDestination(desktop.app.project());
    if (after == before) state.SkipWithError("the edit changed nothing");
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
    // The step not timed last is the one that made the edit or took it back.
    if (listAndDestination(desktop.app.project()) != (undo ? after : before))
        state.SkipWithError("the steps did not restore the list");
}
#define UNDO_AND_REDO(name, edit)                                                                         \
    BENCHMARK_CAPTURE(DesktopEdit, Undo##name, edit, true)->Unit(benchmark::kMillisecond)->UseRealTime(); \
    BENCHMARK_CAPTURE(DesktopEdit, Redo##name, edit, false)->Unit(benchmark::kMillisecond)->UseRealTime()
UNDO_AND_REDO(RemoveAll, removeAll);
UNDO_AND_REDO(RemoveOne, removeOne);
UNDO_AND_REDO(MoveDown, moveDown);
UNDO_AND_REDO(AddFolder, addFolder);
UNDO_AND_REDO(Destination, destination);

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
