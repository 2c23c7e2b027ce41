/*
 * Implements the desktop dialogs with Qt's file dialog and message boxes, each one built, run
 * modally with exec and read back within a single call. Filter strings in the
 * "Description|pattern" form become Qt name filters through nameFilters. Button texts are set here
 * rather than left to Qt's defaults.
 */
#include "dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>

namespace ravelbox::ui {

QStringList nameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Pairs are read two at a time, and a trailing description without a pattern is dropped. The
    // pattern itself is not passed on, because Qt reads patterns from the parenthesised part of
    // the description: "Projects (*.rsc)|*.rsc" gives "Projects (*.rsc)".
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

QStringList DesktopDialogs::chooseFiles(QWidget* parent, const FileDialogSetup& setup) {
    QFileDialog dialog(parent);
    dialog.setObjectName(setup.name);
    // Each dialog opens in the process's current directory rather than in the last folder used.
    dialog.setDirectory(QDir::currentPath());
    dialog.setNameFilters(nameFilters(setup.filter));
    dialog.setDefaultSuffix(setup.defaultSuffix);
    switch (setup.mode) {
    case FileDialogSetup::Mode::OpenFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileDialogSetup::Mode::OpenFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogSetup::Mode::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // DontConfirmOverwrite is the inverse of confirmOverwrite, so Qt asks before replacing a
        // file only when the setup asks for it.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !setup.confirmOverwrite);
        break;
    }
    // Cancelling or closing the dialog gives an empty list, which is the "cancelled" answer
    // callers test for.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

void DesktopDialogs::warning(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

QMessageBox::StandardButton DesktopDialogs::confirm(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Yes"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    const int answer = box.exec();
    // Any other result, such as Escape or closing the box, is reported as Cancel, so callers only
    // ever see Yes, No or Cancel.
    return answer == QMessageBox::Yes || answer == QMessageBox::No ? QMessageBox::StandardButton(answer)
                                                                     : QMessageBox::Cancel;
}

void DesktopDialogs::error(QWidget* parent, const QString& text, const QString& detail) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.setInformativeText(detail);
    box.exec();
}

void DesktopDialogs::openUrl(QWidget*, const QUrl& url) {
    // Nothing is reported when no handler opens the address.
    QDesktopServices::openUrl(url);
}

}  // namespace ravelbox::ui
