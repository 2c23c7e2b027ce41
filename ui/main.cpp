// Ravelbox, the desktop program.

#include <QApplication>

#include "windows.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravelbox"));
    QApplication::setApplicationVersion(QStringLiteral("1.3"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ravelbox.svg")));

    ravelbox::ui::DesktopDialogs dialogs;
    ravelbox::ui::Windows windows(dialogs, QApplication::arguments().value(1));
    windows.fResource.show();
    return QApplication::exec();
}
