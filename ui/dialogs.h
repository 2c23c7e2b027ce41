#pragma once
// Every file dialog, message box and web link of the program goes through
// Dialogs, so that tests can answer them.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace ravelbox::ui {

// One file dialog of the program, as its window declares it.
struct FileDialogSetup {
    enum class Mode { OpenFiles, OpenFile, Save };
    QString name;           // odAdd, odOpen, sdSave, sdResource, sdMap
    QString filter;         // "Description|pattern|Description|pattern"
    QString defaultSuffix;  // added to a name typed without one
    Mode mode = Mode::OpenFile;
    bool confirmOverwrite = false;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The chosen files, in the order the dialog lists them; empty when cancelled.
    virtual QStringList chooseFiles(QWidget* parent, const FileDialogSetup& setup) = 0;
    // A "Warning" box with one OK button.
    virtual void warning(QWidget* parent, const QString& text) = 0;
    // A "Confirm" box: Yes, No or Cancel (also for Escape and closing the box).
    virtual QMessageBox::StandardButton confirm(QWidget* parent, const QString& text) = 0;
    // The error box for a failure; detail is the system's explanation, if any.
    virtual void error(QWidget* parent, const QString& text, const QString& detail) = 0;
    // Asks the desktop to open a web address with the user's default handler.
    virtual void openUrl(QWidget* parent, const QUrl& url) = 0;
};

// The real dialogs of the desktop.
class DesktopDialogs : public Dialogs {
public:
    QStringList chooseFiles(QWidget* parent, const FileDialogSetup& setup) override;
    void warning(QWidget* parent, const QString& text) override;
    QMessageBox::StandardButton confirm(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text, const QString& detail) override;
    void openUrl(QWidget* parent, const QUrl& url) override;
};

// "Desc|pattern|Desc|pattern" as Qt name filters.
QStringList nameFilters(const QString& filter);

}  // namespace ravelbox::ui
