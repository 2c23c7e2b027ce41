#pragma once
// Dialogs answered by the test: each file dialog takes the next queued answer
// (none queued: cancelled), each question the next queued button.

#include <QList>
#include <QStringList>

#include "dialogs.h"

namespace ravelbox::test {

struct FakeDialogs : ui::Dialogs {
    QList<QStringList> fileAnswers;
    QList<QMessageBox::StandardButton> confirmAnswers;
    QStringList shown;  // every dialog in order: its name, "Confirm", "Warning", "Error"
    QStringList warnings;
    QStringList errors;
    QList<QUrl> urls;
    QList<ui::FileDialogSetup> fileDialogs;

    QStringList chooseFiles(QWidget*, const ui::FileDialogSetup& setup) override {
        shown << setup.name;
        fileDialogs << setup;
        return fileAnswers.isEmpty() ? QStringList() : fileAnswers.takeFirst();
    }
    void warning(QWidget*, const QString& text) override {
        shown << QStringLiteral("Warning");
        warnings << text;
    }
    QMessageBox::StandardButton confirm(QWidget*, const QString&) override {
        shown << QStringLiteral("Confirm");
        return confirmAnswers.isEmpty() ? QMessageBox::Cancel : confirmAnswers.takeFirst();
    }
    void error(QWidget*, const QString& text, const QString&) override {
        shown << QStringLiteral("Error");
        errors << text;
    }
    void openUrl(QWidget*, const QUrl& url) override { urls << url; }
};

}  // namespace ravelbox::test
