#include "desktop_dialogs.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

#include "platform/files.h"
#include "text.h"

namespace ravelbox::qt {

namespace {

// A box belongs to the window the user is working in: the About window, the
// progress window while it shows (it may not be the active one when a run
// fails at once), or the main window.
QWidget* activeWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("fCompiler") && window->isVisible()) return window;
    return QApplication::activeWindow();
}

// Shows a box; once it closes, the window it belongs to has the focus again,
// even where the window manager handed it to another one.
int execOver(QDialog& box) {
    const QPointer<QWidget> owner = box.parentWidget();
    const int answer = box.exec();
    if (owner && owner->isVisible()) {
        owner->raise();
        owner->activateWindow();
    }
    return answer;
}

// Beyond this many lines a warning shows the first ones and keeps the whole
// list in a scrolling part of the box.
constexpr std::size_t kWarningLinesShown = 10;

}  // namespace

QStringList nameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
#ifndef Q_OS_WIN
        // "*.*" matches every file on Windows only; elsewhere it would hide
        // the files without an extension.
        if (parts[i + 1] == QLatin1String("*.*")) description.replace(QLatin1String("(*.*)"), QLatin1String("(*)"));
#endif
        filters << description;
    }
    return filters;
}

std::vector<std::string> DesktopDialogs::chooseFiles(const app::FileDialog& setup, const std::string& folder,
                                                     const std::string& name) {
    QFileDialog dialog(activeWindow());
    dialog.setObjectName(QString::fromStdString(setup.name));
    dialog.setWindowTitle(QString::fromStdString(setup.title));
    dialog.setDirectory(folder.empty() ? QDir::currentPath() : fromBytes(folder));
    if (!name.empty()) dialog.selectFile(fromBytes(name));
    dialog.setNameFilters(nameFilters(setup.filter));
    dialog.setDefaultSuffix(QString::fromStdString(setup.defaultSuffix));
    switch (setup.mode) {
        case app::FileDialog::Mode::OpenFiles:
            dialog.setFileMode(QFileDialog::ExistingFiles);
            break;
        case app::FileDialog::Mode::OpenFile:
            dialog.setFileMode(QFileDialog::ExistingFile);
            break;
        case app::FileDialog::Mode::Save:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !setup.confirmOverwrite);
            break;
        case app::FileDialog::Mode::Folder:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            break;
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<std::string> chosen;
    for (const QString& file : dialog.selectedFiles()) chosen.push_back(toBytes(file));
    return chosen;
}

void DesktopDialogs::warning(const std::vector<std::string>& lines) {
    QStringList shown;
    for (std::size_t i = 0; i < lines.size() && i < kWarningLinesShown; ++i) shown << fromBytes(lines[i]);
    if (lines.size() > kWarningLinesShown)
        shown << QStringLiteral("... and %1 more (see the details).").arg(lines.size() - kWarningLinesShown);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), shown.join(QLatin1Char('\n')), QMessageBox::Ok,
                    activeWindow());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    if (lines.size() > kWarningLinesShown) {
        QStringList all;
        for (const std::string& line : lines) all << fromBytes(line);
        box.setDetailedText(all.join(QLatin1Char('\n')));
    }
    execOver(box);
}

app::Answer DesktopDialogs::confirm(const std::string& question, const app::QuestionStyle& style) {
    QMessageBox box(
        QMessageBox::Question, QStringLiteral("Confirm"), fromBytes(question),
        QMessageBox::Yes | QMessageBox::No | (style.withCancel ? QMessageBox::Cancel : QMessageBox::NoButton),
        activeWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Yes"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    if (style.withCancel) box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
    box.setDefaultButton(style.byDefault == app::Answer::Yes  ? QMessageBox::Yes
                         : style.byDefault == app::Answer::No ? QMessageBox::No
                                                              : QMessageBox::Cancel);
    box.setEscapeButton(style.withCancel ? QMessageBox::Cancel : QMessageBox::No);
    switch (execOver(box)) {
        case QMessageBox::Yes:
            return app::Answer::Yes;
        case QMessageBox::No:
            return app::Answer::No;
        default:
            return app::Answer::Cancel;
    }
}

void DesktopDialogs::error(const std::string& text, const std::string& detail) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), fromBytes(text), QMessageBox::Ok,
                    activeWindow());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.setInformativeText(fromBytes(detail));
    execOver(box);
}

bool DesktopDialogs::openUrl(const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

// The file manager selects the file where it takes the freedesktop.org call
// for it (running or started by the bus); elsewhere the folder opens.
bool DesktopDialogs::showInFolder(const std::string& file) {
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (names &&
        (names->isServiceRegistered(service).value() || names->activatableServiceNames().value().contains(service))) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(fromBytes(file)).toString()} << QString();
        // A file manager that does not answer in a few seconds is not waited for.
        if (bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage) return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fromBytes(folderPart(file))));
}

std::string DesktopSettings::value(const std::string& key) const {
    return toBytes(QSettings().value(QString::fromStdString(key)).toString());
}

void DesktopSettings::setValue(const std::string& key, const std::string& value) {
    QSettings().setValue(QString::fromStdString(key), fromBytes(value));
}

void DesktopSettings::remove(const std::string& key) {
    // Old keys are asked to go at each start: touch the store only when one is there.
    QSettings settings;
    if (settings.contains(QString::fromStdString(key))) settings.remove(QString::fromStdString(key));
}

}  // namespace ravelbox::qt
