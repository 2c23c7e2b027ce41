// Ravelbox, the desktop program.

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <variant>

#include "desktop.h"
#include "desktop_dialogs.h"
#include "version.h"

namespace {

// The options QApplication takes for itself (a value of "" is a flag).
struct QtOption {
    const char* name;
    const char* value;
    const char* description;
};
constexpr QtOption kQtOptions[] = {
    {"platform", "name[:options]", "Qt: the platform plugin (xcb, wayland, offscreen)."},
    {"platformpluginpath", "path", "Qt: a folder to look for platform plugins in."},
    {"platformtheme", "name", "Qt: the platform theme."},
    {"plugin", "name", "Qt: an input plugin to load."},
    {"qwindowgeometry", "geometry", "Qt: the main window's geometry (WxH+X+Y)."},
    {"geometry", "geometry", "Qt: as -qwindowgeometry."},
    {"qwindowicon", "icon", "Qt: the main window's icon."},
    {"qwindowtitle", "title", "Qt: the main window's title."},
    {"session", "id", "Qt: the session to restore."},
    {"display", "display", "Qt: the X display to use."},
    {"style", "style", "Qt: the widget style (Fusion, Windows)."},
    {"stylesheet", "file", "Qt: a style sheet for the program."},
    {"reverse", "", "Qt: lays the windows out from right to left."},
    {"widgetcount", "", "Qt: prints how many widgets were left at exit."},
    {"nograb", "", "Qt: never grabs the mouse or the keyboard."},
    {"dograb", "", "Qt: grabs the mouse and keyboard even under a debugger."},
    {"sync", "", "Qt: runs X11 in synchronous mode."},
};

// Reads the command line before any window exists, so that --help and
// --version answer without a display. Returns the project to open, or the
// exit status when the program is to end at once.
std::variant<QString, int> parseCommandLine(int argc, char** argv) {
    QCoreApplication parsing(argc, argv);
    QCommandLineParser parser;
    // Qt's own options (-style fusion, -platform xcb, ...) are QApplication's
    // to take once it exists; here they are only let through, and listed by
    // --help-all. Written with one dash as Qt documents them, so one-dash
    // words are options, not letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const bool listQtOptions = QCoreApplication::arguments().contains(QStringLiteral("--help-all"));
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name), QString::fromLatin1(qt.description),
                                  QString::fromLatin1(qt.value));
        if (!listQtOptions) option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.setApplicationDescription(
        QStringLiteral("Packs an ordered list of files into one resource file and maps them in a VDS script."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("project"), QStringLiteral("Project file (.rsc) to open."),
                                 QStringLiteral("[PROJECT.rsc]"));
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "ravelbox: %s\nTry 'ravelbox --help'.\n", qPrintable(parser.errorText()));
        return 2;
    }
    // --help, --help-all (which lists Qt's options too) and --version answer and exit 0.
    parser.process(QCoreApplication::arguments());
    return parser.positionalArguments().value(0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QString::fromLatin1(ravelbox::kProgramName));
    QCoreApplication::setOrganizationName(QString::fromLatin1(ravelbox::kProgramName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ravelbox::kVersion));
    const auto parsed = parseCommandLine(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;

    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ravelbox.svg")));
    ravelbox::qt::DesktopDialogs dialogs;
    ravelbox::qt::DesktopSettings settings;
    ravelbox::qt::Desktop desktop(dialogs, settings, std::get<QString>(parsed));
    desktop.mainWindow().show();
    return QApplication::exec();
}
