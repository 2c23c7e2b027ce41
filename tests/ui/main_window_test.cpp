// The desktop program driven as a person would: named buttons, menu entries
// and keys, with every dialog answered through FakeDialogs.

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QHeaderView>
#include <QFileInfo>
#include <QToolButton>
#include <QTreeView>

#include <memory>

#include "fake_dialogs.h"
#include "temp_dir.h"
#include "windows.h"

using namespace ravelbox;
using namespace ravelbox::ui;
using ravelbox::test::FakeDialogs;
using ravelbox::test::slurp;
using ravelbox::test::TempDir;

// Registers the button type as a metatype so a data column in unsavedChangesQuestion_data can hold
// it and QFETCH can read it back in the test.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // A fresh temporary folder for each test function, made in init and dropped last in cleanup,
    // so every path built by file() and path() is unique to the running test.
    std::unique_ptr<TempDir> dir;
    // Created in init with empty queues, so answers queued by one test never reach the next; the
    // Windows object is built from it and is destroyed before it in cleanup.
    std::unique_ptr<FakeDialogs> dialogs;
    // Stays null until start() runs, so main(), compiler(), widget() and action() may only be used
    // after start(); each test picks its own start project this way.
    std::unique_ptr<Windows> windows;

    TfResource& main() { return windows->fResource; }
    TfCompiler& compiler() { return windows->fCompiler; }

    // Builds the windows on the fake dialogs with an optional project path, then shows and
    // activates the main form and processes pending events, so that shortcuts, accelerators and
    // mouse clicks sent next reach it.
    void start(const QString& startProject = {}) {
        windows = std::make_unique<Windows>(*dialogs, startProject);
        main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
        main().activateWindow();
        QApplication::processEvents();
    }
    template <class T>
    T* widget(const char* name) {
        // Searches only the main form's descendants by object name; widgets of the compiler window
        // are looked up on compiler() directly instead.
        T* found = main().findChild<T*>(QLatin1String(name));
        // qFatal ends the whole run at once, so a renamed widget fails loudly here instead of
        // crashing later on a null pointer.
        if (!found) qFatal("no widget %s", name);
        return found;
    }
    QAction* action(const char* name) {
        auto* found = main().findChild<QAction*>(QLatin1String(name));
        if (!found) qFatal("no action %s", name);
        return found;
    }
    // Always presses a QToolButton, so every name passed here must belong to one: the toolbar
    // buttons and the two browse buttons.
    void click(const char* name) { QTest::mouseClick(widget<QToolButton>(name), Qt::LeftButton); }
    QString file(const QString& name, const QByteArray& bytes) {
        // Writes the bytes into the temporary folder and returns the full path, so it can be
        // queued as a dialog answer.
        return QString::fromStdString(dir->write(name.toStdString(), bytes.toStdString()));
    }
    QString path(const QString& name) { return QString::fromStdString(dir->path(name.toStdString())); }
    // Filename, offset and size of every row of the list, as shown.
    QStringList shownRows() {
        // Column 0 is cut to the bare file name so results don't depend on the temporary folder; a
        // row reads like "a.bin|0|10", and a file that no longer exists shows as "gone||".
        const QAbstractItemModel* model = widget<QTreeView>("lvFiles")->model();
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r)
            rows << QStringLiteral("%1|%2|%3")
                        .arg(QFileInfo(model->index(r, 0).data().toString()).fileName(),
                             model->index(r, 1).data().toString(), model->index(r, 2).data().toString());
        return rows;
    }
    int selectedRow() {
        const auto rows = widget<QTreeView>("lvFiles")->selectionModel()->selectedRows();
        // Returns -1 when nothing is selected, which the tests compare against after removing the
        // selected row.
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    void selectRow(int row) {
        auto* list = widget<QTreeView>("lvFiles");
        // Clicks the centre of the row's first cell in the viewport, so selection goes through the
        // view's own mouse handling instead of being set on the selection model.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    }
    // A project with two files and a destination, saved or not.
    void makeModifiedProject() {
        // One queued answer holding two paths: the add dialog takes both at once, giving rows
        // a.bin (3 bytes) and b.bin (2 bytes).
        dialogs->fileAnswers << QStringList{file("a.bin", "aaa"), file("b.bin", "bb")};
        click("tbAddFile");
        QVERIFY(main().project().modified());
    }

private slots:
    // Keeps the application running when a test closes or exits the main form, so later test
    // functions can still build windows.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    // Runs before every test function, so each one starts with a new folder and no queued answers.
    void init() {
        dir = std::make_unique<TempDir>();
        dialogs = std::make_unique<FakeDialogs>();
    }
    void cleanup() {
        // Windows goes first because it was built from the fake dialogs, then the fake, then the
        // folder holding the files the project named.
        windows.reset();
        dialogs.reset();
        dir.reset();
    }

    void startsEmptyWithThePlainTitle() {
        start();
        QCOMPARE(main().windowTitle(), QStringLiteral("Ravelbox"));
        QCOMPARE(shownRows(), QStringList());
        QVERIFY(!compiler().isVisible());
        QVERIFY(dialogs->shown.isEmpty());
    }

    // Each row gives the command, the button queued for the question, the dialogs expected in
    // order, whether both rows are still listed and whether the project is still marked modified.
    void unsavedChangesQuestion_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("projectKept");
        QTest::addColumn<bool>("stillModified");
        // Yes leads to Save; the project is untitled, so the save dialog opens and, with no file
        // answer queued, is cancelled.
        const QStringList yesThenCancelledSave{"Confirm", "sdSave"};
        // Yes runs Save; its dialog cancelled leaves the project modified, so the command stops.
        QTest::newRow("New, Yes, save cancelled") << "tbNew" << QMessageBox::Yes << yesThenCancelledSave << true << true;
        // No discards the changes: New then empties the list and the fresh project is unmodified.
        QTest::newRow("New, No") << "tbNew" << QMessageBox::No << QStringList{"Confirm"} << false << false;
        QTest::newRow("New, Cancel") << "tbNew" << QMessageBox::Cancel << QStringList{"Confirm"} << true << true;
        QTest::newRow("Open, Yes, save cancelled") << "tbOpen" << QMessageBox::Yes << yesThenCancelledSave << true << true;
        // No clears the modified mark; the open dialog then comes up and, with nothing queued, is
        // cancelled, so the two rows stay but the project is no longer modified.
        QTest::newRow("Open, No") << "tbOpen" << QMessageBox::No << QStringList{"Confirm", "odOpen"} << true << false;
        QTest::newRow("Open, Cancel") << "tbOpen" << QMessageBox::Cancel << QStringList{"Confirm"} << true << true;
        QTest::newRow("Close, Yes, save cancelled") << "close" << QMessageBox::Yes << yesThenCancelledSave << true << true;
        QTest::newRow("Close, No") << "close" << QMessageBox::No << QStringList{"Confirm"} << true << false;
        QTest::newRow("Close, Cancel") << "close" << QMessageBox::Cancel << QStringList{"Confirm"} << true << true;
    }
    void unsavedChangesQuestion() {
        QFETCH(QString, command);
        QFETCH(QMessageBox::StandardButton, answer);
        start();
        makeModifiedProject();
        // Drops the add dialog recorded by makeModifiedProject, so only dialogs raised by the
        // command under test are compared.
        dialogs->shown.clear();
        dialogs->confirmAnswers << answer;
        // Close is called directly to capture whether the window accepted it; for the buttons the
        // comma operator clicks and then yields false.
        const bool closed = command == QLatin1String("close") ? main().close() : (click(qPrintable(command)), false);
        QTEST(dialogs->shown, "shown");
        QTEST(shownRows().size() == 2, "projectKept");
        QTEST(main().project().modified(), "stillModified");
        // Only No lets the window close; Cancel, and Yes with a cancelled save, both keep it open.
        if (command == QLatin1String("close")) QCOMPARE(closed, answer == QMessageBox::No);
        QVERIFY(!QFileInfo::exists(path("a.rsc")));  // nothing was written
    }

    // An unmodified project raises no question: New shows nothing, Open shows only its own dialog,
    // cancelled because nothing is queued, and close succeeds.
    void newOpenAndCloseAskNothingWhenUnchanged() {
        start();
        click("tbNew");
        click("tbOpen");  // the open dialog is cancelled
        QCOMPARE(dialogs->shown, (QStringList{"odOpen"}));
        QVERIFY(main().close());
        QCOMPARE(dialogs->shown, (QStringList{"odOpen"}));
    }

    void saveAndSaveAs() {
        start();
        makeModifiedProject();
        const QString first = path("first.rsc"), second = path("second.rsc");
        dialogs->fileAnswers << QStringList{first};
        // Ctrl+S on an untitled project opens the save dialog, which takes the queued path.
        QTest::keyClick(&main(), Qt::Key_S, Qt::ControlModifier);  // untitled: asks where
        QCOMPARE(dialogs->shown.last(), QStringLiteral("sdSave"));
        QCOMPARE(main().windowTitle(), QStringLiteral("Ravelbox - first.rsc"));
        QVERIFY(!main().project().modified());
        // The saved file has three empty CRLF lines, since no destination or map was set, then one
        // path per line in list order.
        QCOMPARE(QByteArray::fromStdString(slurp(first.toStdString())),
                 "\r\n\r\n\r\n" + QFile::encodeName(path("a.bin")) + "\r\n" + QFile::encodeName(path("b.bin")) + "\r\n");

        dialogs->shown.clear();
        // Remove File with no row selected must neither change the project nor show a dialog.
        click("tbRemoveFile");  // nothing selected: no change
        selectRow(0);
        click("tbRemoveFile");
        // The project now has a file name, so Save rewrites first.rsc silently; it lists only
        // b.bin after a.bin was removed.
        click("tbSave");  // titled: writes without asking
        QCOMPARE(dialogs->shown, QStringList());
        QCOMPARE(QByteArray::fromStdString(slurp(first.toStdString())),
                 "\r\n\r\n\r\n" + QFile::encodeName(path("b.bin")) + "\r\n");

        dialogs->fileAnswers << QStringList{second};
        action("miSave_As")->trigger();  // always asks
        QCOMPARE(dialogs->shown, (QStringList{"sdSave"}));
        QCOMPARE(main().windowTitle(), QStringLiteral("Ravelbox - second.rsc"));
        QVERIFY(QFileInfo::exists(second));

        // No answer is queued, so the dialog is cancelled and the title keeps the last saved name.
        action("miSave_As")->trigger();  // cancelled: nothing changes
        QCOMPARE(main().windowTitle(), QStringLiteral("Ravelbox - second.rsc"));
    }

    void aFailedSaveShowsTheErrorAndKeepsTheChanges() {
        start();
        makeModifiedProject();
        // The folder doesn't exist, so creating the file fails; the error text names the full
        // path.
        const QString bad = path("no-folder/p.rsc");
        dialogs->fileAnswers << QStringList{bad};
        click("tbSave");
        QCOMPARE(dialogs->errors, (QStringList{"Cannot create file " + bad + "."}));
        QCOMPARE(main().windowTitle(), QStringLiteral("Ravelbox"));
        QVERIFY(main().project().modified());
    }

    // With nothing queued every dialog is cancelled, so each command only records its setup;
    // indices 0 to 4 follow the order of the commands.
    void dialogsAreTheDeclaredOnes() {
        start();
        click("tbAddFile");
        click("tbOpen");
        click("sbResource");
        click("sbMap");
        action("miSave_As")->trigger();
        QCOMPARE(dialogs->shown, (QStringList{"odAdd", "odOpen", "sdResource", "sdMap", "sdSave"}));
        const auto& d = dialogs->fileDialogs;
        // Filters are written as description and pattern pairs joined by "|".
        QCOMPARE(d[0].filter, QStringLiteral("All Files (*.*)|*.*"));
        QCOMPARE(d[0].mode, FileDialogSetup::Mode::OpenFiles);
        QCOMPARE(d[1].filter, QStringLiteral("Ravelbox projects (*.rsc)|*.rsc|All Files (*.*)|*.*"));
        QCOMPARE(d[1].defaultSuffix, QStringLiteral("rsc"));
        QCOMPARE(d[2].filter, QStringLiteral("VDS Resource Files (*.dsr)|*.dsr|All Files (*.*)|*.*"));
        QVERIFY(d[2].confirmOverwrite);
        QCOMPARE(d[3].filter, QStringLiteral("VDS Scripts (*.dsc)|*.dsc|All Files (*.*)|*.*"));
        QVERIFY(!d[3].confirmOverwrite);
        QVERIFY(d[4].confirmOverwrite);
        QCOMPARE(d[4].defaultSuffix, QStringLiteral("rsc"));
    }

    void changeRulesThroughBrowseButtonsAndCheckBox() {
        start();
        auto* chMap = widget<QCheckBox>("chMap");
        const QString dest = path("r.dsr"), script = path("s.dsc");
        dialogs->fileAnswers << QStringList{dest};
        click("sbResource");
        QCOMPARE(widget<QLineEdit>("eResource")->text(), dest);
        QVERIFY(main().project().modified());

        main().project().setModified(false);
        dialogs->fileAnswers << QStringList{dest};
        // Choosing the same path again still marks the project modified, with no comparison to the
        // old value.
        click("sbResource");  // the same file again still counts as a change
        QVERIFY(main().project().modified());

        main().project().setModified(false);
        QVERIFY(!chMap->isChecked());
        dialogs->fileAnswers << QStringList{script};
        // Picking a script also ticks the map box and turns mapping on, besides filling the field.
        click("sbMap");
        QCOMPARE(widget<QLineEdit>("eMap")->text(), script);
        QVERIFY(chMap->isChecked());
        QVERIFY(main().project().mapping());
        QVERIFY(main().project().modified());

        main().project().setModified(false);
        // Clicks 6 pixels from the left edge at mid height, so it lands on the check indicator and
        // not on the label text.
        QTest::mouseClick(chMap, Qt::LeftButton, {}, QPoint(6, chMap->height() / 2));  // on the box
        QVERIFY(!main().project().mapping());
        QVERIFY(main().project().modified());
        QTest::keyClick(&main(), Qt::Key_M, Qt::AltModifier);  // its accelerator ticks it again
        // QTRY_VERIFY polls because the accelerator's effect is checked through the event loop.
        QTRY_VERIFY(main().project().mapping());

        click("sbMap");  // cancelled: nothing changes
        QCOMPARE(widget<QLineEdit>("eMap")->text(), script);
        // The destination field can't be typed into, so its browse button is the only way to
        // change it.
        QVERIFY(widget<QLineEdit>("eResource")->isReadOnly());
    }

    void listCommandsShowOffsets() {
        start();
        const QString a = file("a.bin", QByteArray(10, 'a')), b = file("b.bin", ""), c = file("c.bin", "ccccc");
        // Two queued answers: the toolbar's add takes a and b, the menu entry's add takes c.
        dialogs->fileAnswers << QStringList{a, b} << QStringList{c};
        click("tbAddFile");
        action("miAdd_File")->trigger();
        // Each offset is the sum of the sizes above it: a has 10 bytes at 0, b has 0 bytes at 10,
        // so c also starts at 10.
        QCOMPARE(shownRows(), (QStringList{"a.bin|0|10", "b.bin|10|0", "c.bin|10|5"}));

        main().project().setModified(false);
        click("tbUp");  // nothing selected
        selectRow(0);
        // Moving up with nothing selected, or from the first row, is a no-op and leaves the
        // project unmodified.
        click("tbUp");  // first row
        QVERIFY(!main().project().modified());

        selectRow(2);
        click("tbUp");
        // c (5 bytes) now sits above b, so b moves from offset 10 to 15; the selection follows the
        // moved row.
        QCOMPARE(shownRows(), (QStringList{"a.bin|0|10", "c.bin|10|5", "b.bin|15|0"}));
        QCOMPARE(selectedRow(), 1);
        QVERIFY(main().project().modified());

        action("miMove_Up")->trigger();  // the menu entry moves too
        QCOMPARE(shownRows(), (QStringList{"c.bin|0|5", "a.bin|5|10", "b.bin|15|0"}));
        QCOMPARE(selectedRow(), 0);

        // Two moves down take c from row 0 back to row 2, restoring the first order and offsets.
        click("tbDown");
        action("miMove_Down")->trigger();
        QCOMPARE(shownRows(), (QStringList{"a.bin|0|10", "b.bin|10|0", "c.bin|10|5"}));
        QCOMPARE(selectedRow(), 2);
        main().project().setModified(false);
        // The last row can't move down, so the project stays unmodified.
        click("tbDown");  // last row
        QVERIFY(!main().project().modified());

        selectRow(0);
        auto* list = widget<QTreeView>("lvFiles");
        list->setFocus();
        // Delete in the focused list removes the selected row; a's 10 bytes go, so both offsets
        // drop to 0.
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(shownRows(), (QStringList{"b.bin|0|0", "c.bin|0|5"}));
        selectRow(1);
        click("tbRemoveFile");
        QCOMPARE(shownRows(), (QStringList{"b.bin|0|0"}));
        // After the selected row is removed, no row is selected.
        QCOMPARE(selectedRow(), -1);
    }

    void droppedFilesAreAdded() {
        start();
        const QString a = file("drop.bin", "1234");
        QMimeData data;
        // Drops a file and the temporary folder itself; only the file should become a row.
        data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(dir->root().string().c_str())});
        auto* list = widget<QTreeView>("lvFiles");
        const QPoint at = list->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        // Events go to the main form, which handles drops for the list; the enter event must be
        // accepted before the drop is sent.
        QApplication::sendEvent(&main(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&main(), &drop);
        QCOMPARE(shownRows(), (QStringList{"drop.bin|0|4"}));  // the folder is left out
    }

    void compileSucceedsAndOkHandsBackTheMainWindow() {
        start();
        const QString a = file("a.txt", "abc"), dest = path("r.dsr"), script = path("s.dsc");
        // Answers are taken in order: the file to add, then the destination, then the map script.
        dialogs->fileAnswers << QStringList{a} << QStringList{dest} << QStringList{script};
        click("tbAddFile");
        click("sbResource");
        click("sbMap");
        // F9 compiles at once and shows the compiler window while the main form is disabled.
        QTest::keyClick(&main(), Qt::Key_F9);
        QVERIFY(compiler().isVisible());
        QVERIFY(!main().isEnabled());
        auto* ok = compiler().findChild<QPushButton*>(QStringLiteral("bbOK"));
        QVERIFY(ok->isEnabled());
        const QString log = QString::fromStdString(compiler().logText());
        // The log keeps CRLF line ends, while the text widget shows the same text with plain line
        // feeds.
        QVERIFY2(log.endsWith(QStringLiteral("done.\r\n\r\nCompilation succeeded.")), qPrintable(log));
        QVERIFY(compiler().findChild<QPlainTextEdit*>(QStringLiteral("lCompiler"))
                    ->toPlainText()
                    .endsWith(QStringLiteral("done.\n\nCompilation succeeded.")));
        // With one file of three bytes, the destination holds exactly those bytes.
        QCOMPARE(QByteArray::fromStdString(slurp(dest.toStdString())), QByteArray("abc"));
        QVERIFY(main().project().modified());  // a compile neither asks nor saves
        QVERIFY(!dialogs->shown.contains(QStringLiteral("Confirm")));
        // Closing the main form is refused while the compiler window waits for OK.
        QVERIFY(!main().close());  // the main window waits for OK
        QVERIFY(main().isVisible());

        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!compiler().isVisible());
        QVERIFY(main().isEnabled());
        QCOMPARE(shownRows(), (QStringList{"a.txt|0|3"}));
        QVERIFY(dialogs->errors.isEmpty());
    }

    // With no destination the compile is refused: the reason goes only into the log, no error
    // dialog appears, and OK is enabled at once.
    void refusedCompileEnablesOk() {
        start();
        click("tbCompile");
        QCOMPARE(QString::fromStdString(compiler().logText()),
                 QStringLiteral("Ravelbox V1.3\r\n\r\n\r\nFatal error: you should specify a destination file!"));
        QVERIFY(compiler().bbOK->isEnabled());
        QVERIFY(dialogs->errors.isEmpty());
        // Once a run has ended, a close request on the compiler window acts like OK and re-enables
        // the main form.
        compiler().close();  // a close request once finished works like OK
        QVERIFY(!compiler().isVisible());
        QVERIFY(main().isEnabled());
    }

    void failedCompileShowsTheErrorAndEnablesOk() {
        start();
        const QString missing = path("gone.bin"), dest = path("r.dsr");
        // The file is added while it exists and deleted before compiling, so opening it fails
        // during the run.
        dialogs->fileAnswers << QStringList{file("gone.bin", "x")} << QStringList{dest};
        click("tbAddFile");
        click("sbResource");
        QFile::remove(missing);
        action("miCompile")->trigger();
        // The failure is shown both as an error dialog and as the last line of the log.
        QCOMPARE(dialogs->errors, (QStringList{"Cannot open file " + missing + "."}));
        QVERIFY(QString::fromStdString(compiler().logText())
                    .endsWith("\"... \r\n\r\nFatal error: Cannot open file " + missing));
        QVERIFY(compiler().bbOK->isEnabled());
        QVERIFY(!main().isEnabled());
        QTest::keyClick(&compiler(), Qt::Key_Escape);  // Escape is a close request, allowed now
        QVERIFY(!compiler().isVisible());
        QVERIFY(main().isEnabled());
    }

    void closeRequestsDuringARunAreRefused() {
        start();
        dialogs->fileAnswers << QStringList{file("a.bin", "a"), file("b.bin", "b")} << QStringList{path("r.dsr")};
        click("tbAddFile");
        click("sbResource");
        bool visibleAfterClose = false, okDuringRun = true;
        // A zero-delay timer fires only when events are processed; the checks expect it to fire
        // inside the run started by the click below, so the close request and Escape arrive while
        // OK is still disabled.
        QTimer::singleShot(0, &compiler(), [&] {
            compiler().close();
            QTest::keyClick(&compiler(), Qt::Key_Escape);
            visibleAfterClose = compiler().isVisible();
            okDuringRun = compiler().bbOK->isEnabled();
        });
        click("tbCompile");
        QVERIFY(visibleAfterClose);
        QVERIFY(!okDuringRun);
        QVERIFY(QString::fromStdString(compiler().logText()).endsWith(QStringLiteral("Compilation succeeded.")));
        QVERIFY(compiler().isVisible());
    }

    void missingProjectOnTheCommandLine() {
        const QString missing = path("missing.rsc");
        start(missing);
        // QTRY_COMPARE waits because loading the start project may finish after start() returns;
        // the title still names the missing file and the list stays empty.
        QTRY_COMPARE(dialogs->errors, (QStringList{"Cannot open file " + missing + "."}));
        QCOMPARE(main().windowTitle(), QStringLiteral("Ravelbox - missing.rsc"));
        QCOMPARE(shownRows(), QStringList());
    }

    void projectOnTheCommandLineWarnsOfMissingFiles() {
        const QString a = file("a.bin", "12");
        // The project lists a destination, a line with 1, an empty line, then a missing file and a
        // 2-byte file.
        const QString project = file("p.rsc", QFile::encodeName(path("r.dsr")) + "\r\n1\r\n\r\n" +
                                                  QFile::encodeName(path("gone")) + "\r\n" + QFile::encodeName(a) + "\r\n");
        start(project);
        QTRY_COMPARE(dialogs->warnings, (QStringList{"The file \"" + path("gone") + "\" no longer exists!"}));
        QCOMPARE(main().windowTitle(), QStringLiteral("Ravelbox - p.rsc"));
        // The missing file keeps its row with empty offset and size, and contributes nothing, so
        // a.bin starts at 0.
        QCOMPARE(shownRows(), (QStringList{"gone||", "a.bin|0|2"}));
        QVERIFY(widget<QCheckBox>("chMap")->isChecked());
        // Loading, even with a warning, leaves the project unmodified, and the warning is the only
        // dialog shown.
        QVERIFY(!main().project().modified());
        QCOMPARE(dialogs->shown, (QStringList{"Warning"}));
    }

    void aboutWindowAndLinks() {
        start();
        click("tbVantrel_Home");
        QCOMPARE(dialogs->urls.size(), 1);
        // The About button returns only after its window closes, so these checks are queued to run
        // while it is open; the two link clicks add the second and third address.
        QTimer::singleShot(0, this, [this] {
            auto& about = windows->fAbout;
            QVERIFY(about.isVisible());
            QCOMPARE(about.windowTitle(), QStringLiteral("About Ravelbox"));
            QTest::mouseClick(about.lVantrel_Home, Qt::LeftButton);
            QTest::mouseClick(about.lThanks_Qt, Qt::LeftButton);
            QTest::mouseClick(about.bbOK, Qt::LeftButton);
        });
        click("tbAbout");
        QVERIFY(!windows->fAbout.isVisible());
        QCOMPARE(dialogs->urls.size(), 3);
        QVERIFY(dialogs->urls[0] != dialogs->urls[1]);  // the two home-page addresses differ
        QCOMPARE(dialogs->urls[1], windows->fAbout.lVantrel_Home->url());
        QCOMPARE(dialogs->urls[2], windows->fAbout.lThanks_Qt->url());
    }

    void toolbarAndMenusAreComplete() {
        start();
        QStringList buttons;
        for (QAction* a : widget<QToolBar>("tbaResource")->actions())
            buttons << (a->isSeparator() ? QStringLiteral("|") : a->toolTip());
        QCOMPARE(buttons, (QStringList{"New", "Open...", "Save", "|", "Add File", "Remove File", "|", "Move Up",
                                       "Move Down", "|", "Compile...", "|", "Vantrel Home", "About"}));
        QStringList menus;
        for (QAction* m : main().menuBar()->actions()) {
            menus << m->text();
            for (QAction* a : m->menu()->actions())
                menus << (a->isSeparator() ? QStringLiteral("-")
                                           : a->text() + (a->shortcut().isEmpty() ? QString() : " " + a->shortcut().toString()) +
                                                 (a->icon().isNull() ? QString() : QStringLiteral(" [pic]")));
        }
        QCOMPARE(menus, (QStringList{"&File", "&New... Ctrl+N [pic]", "&Open... Ctrl+O [pic]", "&Save Ctrl+S [pic]",
                                     "Save &As...", "-", "&Compile... F9 [pic]", "-", "E&xit", "&Project",
                                     "&Add File [pic]", "&Remove File [pic]", "-", "Move &Up [pic]",
                                     "Move &Down [pic]", "&Help", "Vantrel &Home [pic]", "&About... [pic]"}));
        auto* header = widget<QTreeView>("lvFiles")->header();
        QCOMPARE(header->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Filename"));
        // The Filename column is 280 pixels wide and its header can't be clicked to sort.
        QCOMPARE(header->sectionSize(0), 280);
        QVERIFY(!header->sectionsClickable());
    }

    void keyboardReachesMenusAndFields() {
        start();
        // The "&Files" box shows its letter but leaves Alt+F to the File menu.
        QTest::keyClick(&main(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(main().findChild<QMenu*>(QStringLiteral("miFile"))->isVisible());
        // The open menu is the active popup and takes the Escape that closes it before the next
        // key is sent.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTest::keyClick(&main(), Qt::Key_R, Qt::AltModifier);
        // Alt+R and Alt+S move focus into the two path fields, even though both are read-only.
        QCOMPARE(QApplication::focusWidget(), widget<QLineEdit>("eResource"));
        QTest::keyClick(&main(), Qt::Key_S, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), widget<QLineEdit>("eMap"));
    }

    void exitClosesTheWindow() {
        start();
        // Exit closes the main form; the application keeps running because of initTestCase.
        action("miExit")->trigger();
        QVERIFY(!main().isVisible());
    }
};

// Creates the application and runs each private slot, with init and cleanup around every test
// function; the moc include is needed because the Q_OBJECT class lives in this source file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
