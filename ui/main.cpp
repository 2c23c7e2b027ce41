// Ravelbox, the desktop program.

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <variant>

#include "desktop.h"
#include "desktop_dialogs.h"
#include "version.h"

namespace {

// Reads the command line before any window exists, so that --help and
// --version answer without a display. Returns the project to open, or the
// exit status when the program is to end at once.
std::variant<QString, int> parseCommandLine(int argc, char** argv) {
    QCoreApplication parsing(argc, argv);
    QCommandLineParser parser;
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
    if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);        // exits
    if (parser.isSet(QStringLiteral("version"))) parser.showVersion();  // exits 0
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
    ravelbox::ui::DesktopDialogs dialogs;
    ravelbox::ui::DesktopSettings settings;
    ravelbox::ui::Desktop desktop(dialogs, settings, std::get<QString>(parsed));
    desktop.mainWindow().show();
    return QApplication::exec();
}
