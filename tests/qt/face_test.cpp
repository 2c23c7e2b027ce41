// The Qt face as a person uses it: widgets found by their names, keys, the
// file list's model, drops and the progress window. The command flows behind
// them are the application layer's and are tested in tests/app.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/file_rows.h"
#include "desktop.h"
#include "desktop_dialogs.h"
#include "fake_face.h"
#include "files_model.h"
#include "platform/folders.h"
#include "reading_order.h"
#include "temp_dir.h"
#include "text.h"

using namespace ravelbox;
using ravelbox::test::FakeDialogs;
using ravelbox::test::FakeSettings;
using ravelbox::test::TempDir;

// Each private slot is one QTest case. init and cleanup run around every case, so each one gets a
// fresh temporary folder, fake dialogs and fake settings. The desktop is built only when the case
// calls start, which lets a case store settings before the window reads them.
class FaceTest : public QObject {
    Q_OBJECT

private:
    // initTestCase points Qt's native user-scope settings at this folder, so a QSettings object
    // made in a case reads and writes here.
    QTemporaryDir settingsFolder;  // the user's own settings stay untouched
    // These are held by pointer so that cleanup can destroy them and init can make new ones before
    // every case.
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<FakeSettings> settings;
    // Built from references to *dialogs and *settings, so it must not outlive them; cleanup resets
    // it first.
    std::unique_ptr<qt::Desktop> desktop;

    // These three accessors dereference desktop, so a case must call start before it uses any of
    // them.
    QMainWindow& main() { return desktop->mainWindow(); }
    QDialog& compiler() { return desktop->compileWindow(); }
    app::Application& app() { return desktop->application(); }

    // The window is shown, waited for until exposed and then activated, so key clicks sent to it
    // reach a window that has the keyboard. A window that is never exposed fails the case here.
    void start(const QString& startProject = {}) {
        // An empty startProject opens no project. A path is opened by the desktop itself, as it
        // would be when given on the command line.
        desktop = std::make_unique<qt::Desktop>(*dialogs, *settings, startProject);
        main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
        main().activateWindow();
        QApplication::processEvents();
    }
    // findChild searches all descendants by object name. A missing widget calls qFatal and stops
    // the whole run at once, rather than failing later on a null pointer.
    template <class T>
    T* widget(QWidget& window, const char* name) {
        T* found = window.findChild<T*>(QLatin1String(name));
        if (!found) qFatal("no widget %s", name);
        return found;
    }
    // The same lookup, under the main window.
    template <class T>
    T* widget(const char* name) {
        return widget<T>(main(), name);
    }
    QTreeView* list() { return widget<QTreeView>("lvFiles"); }
    // The title as the window system shows it, the unsaved mark put in.
    QString shownTitle() { return main().windowHandle()->title(); }
    // The named widget must be a QToolButton; a browse button or toolbar button of another type
    // would hit the qFatal in widget.
    void click(const char* name) { QTest::mouseClick(widget<QToolButton>(name), Qt::LeftButton); }
    // Writes the bytes under the temporary folder and returns the file's path, which is then
    // handed to the application as a path.
    std::string file(const std::string& name, const std::string& bytes) { return dir->write(name, bytes); }
    // Each row becomes "name|offset|size", for example "a.bin|0|3". Only the file-name part of
    // column 0 is kept, so the expected lists do not depend on the temporary folder. A row with no
    // known offset or size reads "gone||".
    QStringList shownRows() {
        const QAbstractItemModel* model = list()->model();
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r)
            rows << QStringLiteral("%1|%2|%3")
                        .arg(QFileInfo(model->index(r, 0).data().toString()).fileName(),
                             model->index(r, 1).data().toString(), model->index(r, 2).data().toString());
        return rows;
    }
    // Returns -1 when nothing is selected, otherwise the first selected row the selection model
    // reports.
    int selectedRow() {
        const auto rows = list()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    // A real mouse click at the centre of the row's first cell, so the view sets the selection and
    // the current row as it does for a user's click.
    void selectRow(int row) {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualRect(list()->model()->index(row, 0)).center());
    }

private slots:
    void initTestCase() {
        // Several cases close the main window; without this the application could quit when its
        // last window closes, before the cases that follow.
        QApplication::setQuitOnLastWindowClosed(false);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    }
    void init() {
        // A new folder and new fakes for every case, so queued answers and recorded dialogs never
        // carry over from one case to the next.
        dir = std::make_unique<TempDir>();
        dialogs = std::make_unique<FakeDialogs>();
        settings = std::make_unique<FakeSettings>();
    }
    void cleanup() {
        // The desktop goes before the fakes it refers to, and the temporary folder goes last, once
        // nothing uses its files.
        desktop.reset();
        dialogs.reset();
        settings.reset();
        dir.reset();
    }

    void toolbarMenusAndControlsCarryTheirNames() {
        start();
        QCOMPARE(main().objectName(), QStringLiteral("fResource"));
        QCOMPARE(shownTitle(), QStringLiteral("Ravelbox"));
        QStringList buttons;
        // Each toolbar action is written as "tooltip=button name", and each separator as "|", so
        // one comparison covers order, tooltips and object names.
        for (QAction* a : widget<QToolBar>("tbaResource")->actions())
            buttons << (a->isSeparator()
                            ? QStringLiteral("|")
                            : a->toolTip() + "=" + widget<QToolBar>("tbaResource")->widgetForAction(a)->objectName());
        QCOMPARE(buttons, (QStringList{"New (Ctrl+N)=tbNew", "Open (Ctrl+O)=tbOpen", "Save (Ctrl+S)=tbSave", "|",
                                       "Add File (Ins)=tbAddFile", "Remove File (Del)=tbRemoveFile", "|",
                                       "Move Up (Ctrl+Up)=tbUp", "Move Down (Ctrl+Down)=tbDown", "|",
                                       "Compile (F9)=tbCompile", "|", "Vantrel Home=tbVantrel_Home", "About=tbAbout"}));
        QStringList menus;
        // For each top-level menu its title comes first, then each entry as "objectName text
        // [shortcut] [pic]", where "[pic]" marks an action that has an icon and "-" marks a
        // separator.
        for (QAction* m : main().menuBar()->actions()) {
            menus << m->text();
            for (QAction* a : m->menu()->actions())
                menus << (a->isSeparator()
                              ? QStringLiteral("-")
                              : a->objectName() + " " + a->text() +
                                    (a->shortcut().isEmpty() ? QString() : " " + a->shortcut().toString()) +
                                    (a->icon().isNull() ? QString() : QStringLiteral(" [pic]")));
        }
        QCOMPARE(menus, (QStringList{"&File",
                                     "miNew &New... Ctrl+N [pic]",
                                     "miOpen &Open... Ctrl+O [pic]",
                                     "miRecent_Projects &Recent Projects",
                                     "miSave &Save Ctrl+S [pic]",
                                     "miSave_As Save &As... Ctrl+Shift+S",
                                     "-",
                                     "miCompile &Compile... F9 [pic]",
                                     "-",
                                     "miExit E&xit Ctrl+Q",
                                     "&Edit",
                                     "miUndo &Undo Ctrl+Z",
                                     "miRedo &Redo Ctrl+Y",
                                     "-",
                                     "miCopy_Path Copy &Path Ctrl+C",
                                     "miCopy_Variable Copy &Variable",
                                     "&View",
                                     "miPreview &Preview F3",
                                     "&Project",
                                     "miAdd_File &Add File Ins [pic]",
                                     "miAdd_Folder Add F&older... [pic]",
                                     "miRemove_File &Remove File Del [pic]",
                                     "-",
                                     "miMove_Up Move &Up Ctrl+Up [pic]",
                                     "miMove_Down Move &Down Ctrl+Down [pic]",
                                     "-",
                                     "miOpen_Containing_Folder Open &Containing Folder [pic]",
                                     "miExtract_Files E&xtract Files...",
                                     "miScript_Block Script &Block...",
                                     "&Help",
                                     "miContents &Contents F1 [pic]",
                                     "-",
                                     "miVantrel_Home Vantrel &Home [pic]",
                                     "miAbout &About... [pic]"}));
        // The lookup itself is the check: a widget that is not there stops the run in widget.
        for (const char* name : {"gbFiles", "gbDestination"}) widget<QWidget>(name);
        QCOMPARE(widget<QLabel>("lResource")->text(), QStringLiteral("&Resource filename:"));
        QCOMPARE(widget<QLabel>("lMap")->text(), QStringLiteral("&Script filename:"));
        QCOMPARE(widget<QCheckBox>("chMap")->text(), QStringLiteral("Add &mappings to script"));
        widget<QToolButton>("sbResource");
        widget<QToolButton>("sbMap");
        // The compile window and the about window are looked up through the desktop, so they must
        // exist as soon as start returns, before either one is first shown.
        QCOMPARE(compiler().objectName(), QStringLiteral("fCompiler"));
        for (const char* name : {"lCompiler", "lProgress", "pbCompiler", "bbOK", "bbCancel"})
            widget<QWidget>(compiler(), name);
        QCOMPARE(desktop->aboutWindow().objectName(), QStringLiteral("fAbout"));
        for (const char* name :
             {"gbGeneral", "gbThank", "meLicense", "lVantrel_Home", "lThanks_Qt", "lThanks_CMake", "bbOK"})
            widget<QWidget>(desktop->aboutWindow(), name);
    }

    // F3 shows the pane under the list with the selected row's picture, its
    // kind and pixel size above it; another row shows its text; F3 hides it.
    void previewShowsAPictureWithItsSize() {
        start();
        // A 4 by 3 image filled with a single colour is saved as PNG, so the preview's kind and
        // size text can be predicted exactly.
        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const std::string picture = dir->path("red.png");
        QVERIFY(image.save(qt::fromBytes(picture), "PNG"));
        // addDroppedFiles adds the rows straight away, with no file dialog involved.
        app().addDroppedFiles({picture, file("notes.txt", "first line\nsecond line\n")});
        auto* pane = widget<QWidget>("pnPreview");
        QVERIFY(!pane->isVisible());
        selectRow(0);
        QTest::keyClick(&main(), Qt::Key_F3);
        QVERIFY(pane->isVisible());
        QVERIFY(widget<QAction>("miPreview")->isChecked());
        // The polling compare allows the preview to be filled after the key click returns.
        QTRY_COMPARE(widget<QLabel>("lPreview")->text(), QStringLiteral("PNG picture, 4 x 3 pixels"));
        auto* shown = widget<QLabel>("imPreview");
        QVERIFY(shown->isVisible());
        QTRY_COMPARE(shown->pixmap().size(), QSize(4, 3));
        // Both images are compared in the format the source was made in, so a pixmap stored in
        // another pixel format still compares equal.
        QCOMPARE(shown->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), image);
        selectRow(1);
        QTRY_COMPARE(widget<QLabel>("lPreview")->text(), QStringLiteral("Text"));
        QVERIFY(!shown->isVisible());
        // The file's trailing newline does not show up as an empty last line in the pane.
        QCOMPARE(widget<QPlainTextEdit>("mePreview")->toPlainText(), QStringLiteral("first line\nsecond line"));
        QTest::keyClick(&main(), Qt::Key_F3);
        QVERIFY(!pane->isVisible());
        QVERIFY(!widget<QAction>("miPreview")->isChecked());
    }

    // Each command row as its menu entry and toolbar button show it, with the
    // enabled state the application gives, for no, the first and the last row selected.
    void everyCommandRowIsShownAsItsRowSays() {
        start();
        app().addDroppedFiles({file("a.bin", "a"), file("b.bin", "b")});
        // -1 runs the checks with nothing selected. A plain click on row 1 then replaces the
        // selection of row 0, so each pass has exactly one selected row or none.
        for (int selected : {-1, 0, 1}) {
            if (selected >= 0) selectRow(selected);
            for (const app::CommandRow& row : app::commandRows()) {
                auto* action = main().findChild<QAction*>(QLatin1String(row.objectName));
                QVERIFY2(action, row.objectName);
                QCOMPARE(action->text(), QString::fromUtf8(row.text));
                QCOMPARE(action->shortcut().toString(QKeySequence::PortableText),
                         QString::fromStdString(app::shownShortcut(row)));
                QCOMPARE(action->isEnabled(), app().canRun(row.id));
                // *row.icon is the icon name's first character, so an empty name must give an
                // action without an icon.
                QCOMPARE(action->icon().isNull(), !*row.icon);
                // A row with a checked-state pointer must give a checkable action; every other row
                // gives a plain one.
                QCOMPARE(action->isCheckable(), row.checked != nullptr);
                QMenu* menu = nullptr;
                // The menu is found through the kMenus table, which maps the row's menu to that
                // menu widget's object name.
                for (const app::MenuTitle& title : app::kMenus)
                    if (title.menu == row.menu) menu = widget<QMenu>(title.objectName);
                QVERIFY2(menu->actions().contains(action), row.objectName);
                // Rows with an empty button name have no toolbar button, so only the menu checks
                // apply to them.
                if (!*row.buttonName) continue;
                auto* button = widget<QToolButton>(row.buttonName);
                QCOMPARE(button->defaultAction(), action);
                QCOMPARE(button->toolTip(), QString::fromStdString(app::toolTipText(row)));
                QCOMPARE(button->isEnabled(), app().canRun(row.id));
            }
        }
    }

    // The build puts the guide beside the programs, where F1 finds it as an
    // installed program finds its own.
    void f1OpensTheGuideBesideTheProgram() {
        start();
        QTest::keyClick(&main(), Qt::Key_F1);
        // The guide is expected beside the running test program, as a file URL handed to the fake
        // dialogs.
        const std::string guide = QCoreApplication::applicationDirPath().toStdString() + "/guide.html";
        // The fake dialogs record each URL that is opened; F1 must open exactly this one and show
        // no error.
        QCOMPARE(dialogs->urls, (test::Lines{fileUrl(guide)}));
        QVERIFY(dialogs->errors.empty());
    }

    void anAmpersandInARecentProjectsNameShowsAsItself() {
        start();
        app().addDroppedFiles({file("a.bin", "a")});
        // The queued answer is what the Save As dialog returns, so the project gets saved under a
        // name containing "&".
        dialogs->fileAnswers.push_back({dir->path("a&b.rsc")});
        main().findChild<QAction*>(QStringLiteral("miSave_As"))->trigger();
        // The leading "&1" is the entry's mnemonic. The "&" in the name is doubled so the menu
        // draws it literally instead of taking it as a second mnemonic.
        QCOMPARE(main().findChild<QAction*>(QStringLiteral("miRecent1"))->text(), QStringLiteral("&1 a&&b.rsc"));
    }

    void theFilenameColumnTakesTheWidthAndHeadingsSitAsTheirNumbers() {
        start();
        QHeaderView* header = list()->header();
        QCOMPARE(header->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Filename"));
        // The headings cannot be clicked, so the rows are never sorted and the list keeps its
        // order.
        QVERIFY(!header->sectionsClickable());
        QVERIFY(header->sectionSize(0) >= 280);
        // The largest offset or size fits whole, and the user may widen the columns.
        for (int section : {1, 2}) {
            QVERIFY(header->sectionSize(section) >= 70);
            // The offset and size columns must be wider than the ten-digit number, so that value
            // shows without eliding.
            QVERIFY(header->sectionSize(section) >
                    list()->fontMetrics().horizontalAdvance(QStringLiteral("2147483647")));
            QCOMPARE(header->sectionResizeMode(section), QHeaderView::Interactive);
        }
        const int before = header->sectionSize(0);
        main().resize(main().width() + 200, main().height());
        QApplication::processEvents();
        // Widening the window by 200 pixels must give all 200 to the Filename column; Offset and
        // Size keep their widths.
        QCOMPARE(header->sectionSize(0), before + 200);
        main().resize(main().minimumWidth(), main().height());
        QApplication::processEvents();
        QVERIFY(header->sectionSize(0) >= app::kColumns[0].minimumWidth);
        // Only the horizontal bits are kept, so a vertical alignment flag in the header data does
        // not affect the comparison.
        const auto alignment = [&](int section) {
            return header->model()->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                   Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(alignment(0), Qt::AlignLeft);
        QCOMPARE(alignment(1), Qt::AlignRight);
        QCOMPARE(alignment(2), Qt::AlignRight);
        // Row 0 does not exist yet, so the index is invalid and must return an empty QVariant
        // rather than an alignment.
        QCOMPARE(list()->model()->index(0, 1).data(Qt::TextAlignmentRole), QVariant());  // no rows yet
    }

    void theModelKeepsQtsContractThroughEveryChange() {
        start();
        // The tester watches every signal the model emits from here on and reports any break of
        // Qt's model rules as a QTest failure.
        QAbstractItemModelTester tester(list()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const std::string a = file("a.bin", "aaa"), b = file("b.bin", "bb"), c = file("c.bin", "c");
        // One Add dialog answer with two paths adds both rows; c then comes in as a drop.
        dialogs->fileAnswers.push_back({a, b});
        click("tbAddFile");
        app().addDroppedFiles({c});
        // Offsets add up in list order: a has 3 bytes at 0, b has 2 at 3, and c has 1 at 3 + 2 =
        // 5.
        QCOMPARE(shownRows(), (QStringList{"a.bin|0|3", "b.bin|3|2", "c.bin|5|1"}));
        selectRow(2);
        // Moving c above b gives c offset 3 and b offset 3 + 1 = 4, and the selection follows c to
        // row 1.
        click("tbUp");
        QCOMPARE(shownRows(), (QStringList{"a.bin|0|3", "c.bin|3|1", "b.bin|4|2"}));
        QCOMPARE(selectedRow(), 1);
        click("tbRemoveFile");
        QCOMPARE(shownRows(), (QStringList{"a.bin|0|3", "b.bin|3|2"}));
        // A project file whose first three lines are empty and whose fourth names a, with CRLF
        // line ends.
        const std::string project = file("p.rsc", "\r\n\r\n\r\n" + a + "\r\n");
        // The unsaved list makes Open ask a question first; this answer to it is queued ahead of
        // the Open dialog's file answer.
        dialogs->confirmAnswers.push_back(app::Answer::No);
        dialogs->fileAnswers.push_back({project});
        click("tbOpen");
        QCOMPARE(shownRows(), (QStringList{"a.bin|0|3"}));
        // The title takes the opened project's file name, and New below takes it away again.
        QCOMPARE(shownTitle(), QStringLiteral("Ravelbox - p.rsc"));
        click("tbNew");
        QCOMPARE(shownRows(), QStringList());
        QCOMPARE(shownTitle(), QStringLiteral("Ravelbox"));
    }

    void deleteSelectsTheRowThatTookThePlace() {
        start();
        std::vector<std::string> files;
        for (const char* name : {"f1", "f2", "f3", "f4"}) files.push_back(file(name, "x"));
        app().addDroppedFiles(files);
        selectRow(1);
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_Delete);
        // Deleting f2 from row 1 moves f3 up into row 1, and that row is then the one selected.
        QCOMPARE(shownRows(), (QStringList{"f1|0|1", "f3|1|1", "f4|2|1"}));
        QCOMPARE(selectedRow(), 1);
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(shownRows(), (QStringList{"f1|0|1", "f4|1|1"}));
        QCOMPARE(selectedRow(), 1);
        // With the selected row being the last, the row before it takes the selection.
        QTest::keyClick(list(), Qt::Key_Delete);  // the last row: the new last one is selected
        QCOMPARE(shownRows(), (QStringList{"f1|0|1"}));
        QCOMPARE(selectedRow(), 0);
    }

    // QTest's double-click sends no first click, as a mouse does; the row is
    // clicked, then double-clicked.
    void aDoubleClickedRowShowsItsFileInItsFolder() {
        start();
        const std::vector<std::string> files{file("f1", "x"), file("f2", "x")};
        app().addDroppedFiles(files);
        const QPoint row = list()->visualRect(list()->model()->index(1, 0)).center();
        // The single click comes first, so the view sees the press and release a mouse would send
        // before a double click.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, row);
        QCOMPARE(dialogs->filesShown, (std::vector<std::string>{files[1]}));
        // A point 40 pixels below the last row's bottom is beneath all the rows, so a double click
        // there must show no file.
        const QPoint below = list()->visualRect(list()->model()->index(1, 0)).bottomLeft() + QPoint(5, 40);
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, below);  // under the rows: nothing
        QCOMPARE(dialogs->filesShown.size(), std::size_t{1});
    }

    // Enter on a row shows its file as a double-click does; the window's
    // buttons do not take it.
    void enterOnARowShowsItsFileInItsFolder() {
        start();
        const std::vector<std::string> files{file("f1", "x"), file("f2", "x")};
        app().addDroppedFiles(files);
        selectRow(1);
        QTest::keyClick(list(), Qt::Key_Return);
        QCOMPARE(dialogs->filesShown, (std::vector<std::string>{files[1]}));
        // The row count is unchanged, so the Return key did not act on the list in any other way.
        QCOMPARE(list()->model()->rowCount(), 2);
    }

    // In a narrow window a long path loses its middle, not its file's name;
    // the whole path stays in the row's tooltip.
    void aLongPathShowsItsFilesNameInANarrowWindow() {
        start();
        const std::string deep = std::string(6, 'd') + "/a folder with a rather long name/and another one beside it";
        const std::string path = file(deep + "/picture.bmp", "x");
        app().addDroppedFiles({path});
        // At the smallest window the Filename column is at its narrowest, so a long path cannot
        // fit.
        main().resize(main().minimumSize());
        QApplication::processEvents();
        const QModelIndex cell = list()->model()->index(0, 0);
        // The option is built as the view builds it for painting, then completed by the list's own
        // delegate.
        QStyleOptionViewItem option;
        option.initFrom(list());
        option.rect = list()->visualRect(cell);
        // The list must use qt::CutDelegate; the dynamic_cast gives null for any other delegate
        // type.
        auto* delegate = dynamic_cast<qt::CutDelegate*>(list()->itemDelegate());
        QVERIFY(delegate);
        delegate->initStyleOption(&option, cell);
        QCOMPARE(option.textElideMode, Qt::ElideMiddle);
        const int width = option.rect.width();
        // Checks that the full path really is wider than the cell, so the elision checks below
        // test something.
        QVERIFY(option.fontMetrics.horizontalAdvance(QString::fromStdString(path)) > width);
        // What the style draws: the text, cut further only if it still does not fit.
        const QString shown = option.fontMetrics.elidedText(option.text, option.textElideMode, width);
        QVERIFY2(shown.endsWith(QStringLiteral("picture.bmp")), qPrintable(shown));
        // The character U+2026 is the ellipsis that elidedText puts where text was cut.
        QVERIFY(shown.contains(QChar(0x2026)));
        // Only the tooltip's first line is compared; it must hold the whole path, with nothing
        // elided.
        QCOMPARE(cell.data(Qt::ToolTipRole).toString().section(QLatin1Char('\n'), 0, 0), QString::fromStdString(path));
        // The Variable column, column 3, elides at the right instead.
        delegate->initStyleOption(&option, list()->model()->index(0, 3));
        QCOMPARE(option.textElideMode, Qt::ElideRight);
    }

    // Files and folders from elsewhere land where the drop mark showed: in
    // front of the row whose upper half the pointer is over.
    void droppedFilesAndFoldersGoWhereTheyAreDropped() {
        start();
        app().addDroppedFiles({file("a.bin", "a"), file("b.bin", "bb")});
        const auto url = [](const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); };
        QMimeData data;
        // A folder holding one file. Dropping the folder adds the files inside it, here x.bin.
        file("sub/x.bin", "xxx");
        data.setUrls({url(file("drop.bin", "1234")), url(dir->path("sub"))});
        // Two pixels below the top of row 1 is in that row's upper half, so the drop goes in front
        // of b.bin.
        const QPoint at = list()->visualRect(list()->model()->index(1, 0)).topLeft() + QPoint(4, 2);
        // Enter, move and drop are sent to the viewport in the order a real drag sends them; a
        // move that is not accepted would forbid the drop.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list()->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list()->viewport(), &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list()->viewport(), &drop);
        // The drop order is kept and the folder's file follows the dropped file. Offsets run 0,
        // then 1, then 1 + 4 = 5, then 5 + 3 = 8.
        QTRY_COMPARE(shownRows(), (QStringList{"a.bin|0|1", "drop.bin|1|4", "x.bin|5|3", "b.bin|8|2"}));
        // Beside the list: at the end.
        QMimeData more;
        more.setUrls({url(file("end.bin", "e"))});
        // Point (5, 5) on the main window lies outside the list, and a drop there appends to the
        // end.
        QDragEnterEvent enterBeside(QPoint(5, 5), Qt::CopyAction, &more, Qt::LeftButton, {});
        QApplication::sendEvent(&main(), &enterBeside);
        QDropEvent beside(QPoint(5, 5), Qt::CopyAction, &more, Qt::LeftButton, {});
        QApplication::sendEvent(&main(), &beside);
        QTRY_COMPARE(shownRows().size(), 5);
        // The new last row's offset is 1 + 4 + 3 + 2 = 10.
        QCOMPARE(shownRows().last(), QStringLiteral("end.bin|10|1"));
    }

    // A drag over a list that scrolls: only the pointer right at the top or
    // bottom edge scrolls it, a row at each tick of its timer, never faster;
    // the view's own scrolling, which starts a margin away and speeds up, is off.
    void aDragScrollsTheListOnlyAtItsEdgeARowATime() {
        start();
        std::vector<std::string> files;
        // Sixty rows, so the list is taller than its viewport and has room to scroll.
        for (int i = 0; i < 60; ++i) files.push_back(file("f" + std::to_string(i), "x"));
        app().addDroppedFiles(files);
        QVERIFY(!list()->hasAutoScroll());
        QScrollBar* bar = list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 10);  // once the view has laid out its rows
        // Starting at 10 leaves room to scroll both up and down.
        bar->setValue(10);
        // The list's own edge timer, found by its object name; the test fires it by hand to get
        // exact ticks.
        auto* timer = list()->findChild<QTimer*>(QStringLiteral("edgeScrollTimer"));
        QVERIFY(timer);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file("drop.bin", "1")))});
        // One row's height, used to place the pointer half a row from the top edge.
        const int rowHeight = list()->visualRect(list()->model()->index(10, 0)).height();
        const auto dragTo = [&](int y) {
            QDragMoveEvent move(QPoint(20, y), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(list()->viewport(), &move);
        };
        QDragEnterEvent enter(QPoint(20, rowHeight / 2), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list()->viewport(), &enter);
        QVERIFY(!timer->isActive());
        dragTo(rowHeight / 2);  // within the first row shown, a margin's width from the edge
        QVERIFY(!timer->isActive());
        // At one pixel from the top edge the timer starts.
        dragTo(1);
        QVERIFY(timer->isActive());
        for (int tick = 1; tick <= 4; ++tick) {
            // Invoking timeout directly gives exactly one tick with no waiting, so each tick must
            // move the bar by one single step.
            QMetaObject::invokeMethod(timer, "timeout");
            QCOMPARE(bar->value(), 10 - tick * bar->singleStep());
        }
        dragTo(list()->viewport()->height() - 1);
        QVERIFY(timer->isActive());
        QMetaObject::invokeMethod(timer, "timeout");
        // At the bottom edge one tick moves the bar a single step down from where the four upward
        // ticks left it.
        QCOMPARE(bar->value(), 6 + bar->singleStep());
        // Moving away from both edges stops the timer, and so does leaving the list.
        dragTo(list()->viewport()->height() / 2);
        QVERIFY(!timer->isActive());
        QDragLeaveEvent leave;
        QApplication::sendEvent(list()->viewport(), &leave);
        QVERIFY(!timer->isActive());
    }

    void browseButtonsFieldsAndTheMappingBox() {
        start();
        auto* chMap = widget<QCheckBox>("chMap");
        const std::string dest = dir->path("r.dsr"), script = dir->path("s.dsc");
        dialogs->fileAnswers.push_back({dest});
        // The browse button shows the answered path in the field next to it.
        click("sbResource");
        QCOMPARE(widget<QLineEdit>("eResource")->text(), QString::fromStdString(dest));
        dialogs->fileAnswers.push_back({script});
        click("sbMap");
        QCOMPARE(widget<QLineEdit>("eMap")->text(), QString::fromStdString(script));
        // Choosing a script path ticks the mapping box.
        QVERIFY(chMap->isChecked());
        // A click six pixels in from the left lands on the box itself, not on its label text.
        QTest::mouseClick(chMap, Qt::LeftButton, {}, QPoint(6, chMap->height() / 2));  // on the box
        QVERIFY(!app().project().mapping());
        // Alt+M is the box's mnemonic; the polling check waits until the project's mapping is on
        // again.
        QTest::keyClick(&main(), Qt::Key_M, Qt::AltModifier);  // its accelerator ticks it again
        QTRY_VERIFY(app().project().mapping());
        QVERIFY(chMap->isChecked());
    }

    void keyboardReachesMenusAndFields() {
        start();
        // The "&Files" box shows its letter but leaves Alt+F to the File menu.
        QTest::keyClick(&main(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(main().findChild<QMenu*>(QStringLiteral("miFile"))->isVisible());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        // Alt+R and Alt+S move the focus to the fields that the resource and script labels name as
        // their buddies.
        QTest::keyClick(&main(), Qt::Key_R, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), widget<QLineEdit>("eResource"));
        QTest::keyClick(&main(), Qt::Key_S, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), widget<QLineEdit>("eMap"));
        dialogs->fileAnswers.push_back({dir->path("first.rsc")});
        // A project that has never been saved makes Ctrl+S ask for a file name, and the save
        // dialog is the only dialog shown.
        QTest::keyClick(&main(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogs->shown, (test::Lines{"sdSave"}));
        QCOMPARE(shownTitle(), QStringLiteral("Ravelbox - first.rsc"));
    }

    void compileShowsTheLogAndOkHandsBackTheMainWindow() {
        start();
        const std::string dest = dir->path("r.dsr");
        app().addDroppedFiles({file("a.bin", "a"), file("b.bin", "b")});
        dialogs->fileAnswers.push_back({dest});
        click("sbResource");
        auto* ok = widget<QPushButton>(compiler(), "bbOK");
        // Each flag starts at the opposite of its expected value, so the checks after F9 fail
        // unless the timer's lambda actually ran during the run.
        bool visibleAfterClose = false, okDuringRun = true, mainEnabledDuringRun = true;
        // The zero-delay timer fires from the event loop that runs while the compile goes on. The
        // close request it makes must be refused, and OK and the main window must both be
        // disabled.
        QTimer::singleShot(0, &compiler(), [&] {
            compiler().close();
            visibleAfterClose = compiler().isVisible();
            okDuringRun = ok->isEnabled();
            mainEnabledDuringRun = main().isEnabled();
        });
        // The key click returns only once the run is over; the window is then still shown, with
        // the log and the numbers line filled in.
        QTest::keyClick(&main(), Qt::Key_F9);
        QVERIFY(visibleAfterClose);
        QVERIFY(!okDuringRun);
        QVERIFY(!mainEnabledDuringRun);
        QVERIFY(compiler().isVisible());
        QCOMPARE(compiler().windowTitle(), QStringLiteral("Compiler"));
        QVERIFY(widget<QPlainTextEdit>(compiler(), "lCompiler")
                    ->toPlainText()
                    .endsWith(QStringLiteral("done.\n\nCompilation succeeded.")));
        // The numbers line, as app/ words it, read back from the window.
        QCOMPARE(widget<QLabel>(compiler(), "lProgress")->text(),
                 QStringLiteral("Compiling: 2 of 2 bytes (100%), file 2 of 2"));
        // At the window's smallest size the longest numbers line still shows whole.
        auto* numbers = widget<QLabel>(compiler(), "lProgress");
        // The longest form of the numbers line, with a ten-digit byte count and a time left, is
        // set by hand.
        numbers->setText(
            QStringLiteral("Compiling: 1,860,623,035 of 1,860,623,035 bytes (99%), file 31 of 31, "
                           "about 59 min 59 s left"));
        // The window is shrunk to its minimum and its layout applied at once, so the label has its
        // final size before it is measured.
        compiler().resize(compiler().minimumSize());
        compiler().layout()->activate();
        // The word-wrapped height of the text must fit within the label's contents rectangle, so
        // no line is cut off.
        QVERIFY(
            numbers->fontMetrics().boundingRect(numbers->contentsRect(), Qt::TextWordWrap, numbers->text()).height() <=
            numbers->contentsRect().height());
        QVERIFY(ok->isEnabled());
        QVERIFY(!main().isEnabled());
        // While the compile window waits for OK, the main window refuses to close.
        QVERIFY(!main().close());  // the main window waits for OK
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!compiler().isVisible());
        QVERIFY(main().isEnabled());

        // The toolbar button starts a second run. Once that run has finished, Escape closes the
        // window, as OK does.
        click("tbCompile");  // once finished, Escape is a close request that is allowed
        QTest::keyClick(&compiler(), Qt::Key_Escape);
        QVERIFY(!compiler().isVisible());
        QVERIFY(main().isEnabled());
    }

    void aProjectOnTheCommandLineOpensOnceShown() {
        const std::string a = file("a.bin", "12");
        // In this project file the second line's "1" goes with the mapping box being ticked. Two
        // paths follow: one that does not exist and a.bin.
        const std::string project = file("p.rsc", "\r\n1\r\n\r\n" + dir->path("gone") + "\r\n" + a + "\r\n");
        start(QString::fromStdString(project));
        QTRY_COMPARE(shownTitle(), QStringLiteral("Ravelbox - p.rsc"));
        // The missing file shows no offset or size and takes up no bytes, so a.bin starts at 0.
        QCOMPARE(shownRows(), (QStringList{"gone||", "a.bin|0|2"}));
        // The missing file is reported in one warning box, and the project still opens.
        QCOMPARE(dialogs->shown, (test::Lines{"Warning"}));
        QVERIFY(widget<QCheckBox>("chMap")->isChecked());
        // The list has the keyboard, its first row current though none is selected.
        QCOMPARE(QApplication::focusWidget(), list());
        QCOMPARE(list()->currentIndex().row(), 0);
        QCOMPARE(selectedRow(), -1);
    }

    void aboutLinksAreReachedWithTabAndOpenedWithEnter() {
        start();
        // The toolbar's home-page button opens one URL on its own, before the about window is
        // opened.
        click("tbVantrel_Home");
        QCOMPARE(dialogs->urls.size(), 1u);
        QStringList focused;
        // The about window runs modally, so the checks run from a zero-delay timer inside its
        // event loop.
        QTimer::singleShot(0, this, [&] {
            QDialog& about = desktop->aboutWindow();
            QCOMPARE(about.windowTitle(), QStringLiteral("About Ravelbox"));
            // Tab walks the window's focus chain; each link in it opens on Enter.
            for (QWidget* w = about.nextInFocusChain(); w != &about; w = w->nextInFocusChain()) {
                // Only visible link labels that accept Tab focus count as stops; every other
                // widget in the chain is skipped.
                if (qobject_cast<qt::LinkLabel*>(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible()) {
                    focused << w->objectName();
                    QTest::keyClick(w, Qt::Key_Return);
                }
            }
            QTest::mouseClick(widget<QPushButton>(about, "bbOK"), Qt::LeftButton);
        });
        // The click returns once the lambda has pressed OK and the modal window has closed.
        click("tbAbout");
        QVERIFY(!desktop->aboutWindow().isVisible());
        QCOMPARE(focused, (QStringList{"lVantrel_Home", "lThanks_Qt", "lThanks_CMake"}));
        // One URL from the toolbar and three from the links make four.
        QCOMPARE(dialogs->urls.size(), 4u);
        QVERIFY(dialogs->urls[0] != dialogs->urls[1]);  // the two home-page addresses differ
    }

    void theWindowsPlaceIsRestored() {
        start();
        main().resize(700, 500);
        // Closing is allowed when there is nothing unsaved, and it stores the window's place in
        // the fake settings.
        QVERIFY(main().close());
        desktop.reset();
        // The same fake settings serve the second desktop, so it reads the place the first one
        // stored.
        start();
        QCOMPARE(main().size(), QSize(700, 500));
    }

    void exitClosesTheWindow() {
        start();
        // Ctrl+Q only hides the main window; setQuitOnLastWindowClosed(false) in initTestCase
        // keeps the application running for the cases that follow.
        QTest::keyClick(&main(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!main().isVisible());
    }

    void cancelStopsTheRun_data() {
        // The case below runs twice: once clicking Cancel and once pressing Escape.
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape") << true;
    }
    void cancelStopsTheRun() {
        QFETCH(bool, byEscape);
        start();
        app().addDroppedFiles({file("a.bin", "a"), file("b.bin", "b")});
        dialogs->fileAnswers.push_back({dir->path("r.dsr")});
        click("sbResource");
        auto* cancel = widget<QPushButton>(compiler(), "bbCancel");
        // Starts false, so the check after the run only passes if Cancel was enabled while the run
        // was going on.
        bool cancelDuringRun = false;
        QTimer::singleShot(0, &compiler(), [&] {
            cancelDuringRun = cancel->isEnabled();
            if (byEscape) {
                QTest::keyClick(&compiler(), Qt::Key_Escape);
            } else {
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        });
        // The toolbar click returns after the cancelled run has ended.
        click("tbCompile");
        QVERIFY(cancelDuringRun);
        QVERIFY(widget<QPlainTextEdit>(compiler(), "lCompiler")
                    ->toPlainText()
                    .endsWith(QStringLiteral("\n\nCompilation cancelled.")));
        // After a cancel only OK is enabled; no error box appears and the window stays open to
        // show the log.
        QVERIFY(!cancel->isEnabled());
        QVERIFY(widget<QPushButton>(compiler(), "bbOK")->isEnabled());
        QVERIFY(dialogs->errors.empty());
        QVERIFY(compiler().isVisible());
    }

    void severalRowsMoveTogetherAndCommandsGreyOut() {
        start();
        std::vector<std::string> files;
        for (const char* name : {"f0", "f1", "f2", "f3"}) files.push_back(file(name, "x"));
        app().addDroppedFiles(files);
        // An empty selection disables every command that needs a row.
        app().select({});
        auto* remove = main().findChild<QAction*>(QStringLiteral("miRemove_File"));
        auto* up = main().findChild<QAction*>(QStringLiteral("miMove_Up"));
        auto* down = main().findChild<QAction*>(QStringLiteral("miMove_Down"));
        QVERIFY(!remove->isEnabled() && !up->isEnabled() && !down->isEnabled());
        // No destination yet: nothing to extract from.
        QVERIFY(!main().findChild<QAction*>(QStringLiteral("miExtract_Files"))->isEnabled());
        selectRow(0);
        // With the first row selected there is nothing above it, so Move Up is disabled while
        // Remove and Move Down are enabled.
        QVERIFY(remove->isEnabled() && !up->isEnabled() && down->isEnabled());
        // Ctrl+click adds row 2, so rows 0 and 2 are both selected.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list()->visualRect(list()->model()->index(2, 0)).center());
        list()->setFocus();
        // Both selected rows move down one place together: f0 goes to row 1 and f2 to row 3. The
        // selection follows them to rows 1 and 3.
        QTest::keyClick(list(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(shownRows(), (QStringList{"f1|0|1", "f0|1|1", "f3|2|1", "f2|3|1"}));
        QCOMPARE(app().selectedRows(), (std::vector<std::size_t>{1, 3}));
        // Row 3 is now the last row, so Move Down is disabled.
        QVERIFY(up->isEnabled() && !down->isEnabled());
        // Delete removes both selected rows, f0 and f2.
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(shownRows(), (QStringList{"f1|0|1", "f3|1|1"}));
    }

    void rowsAreReorderedByDragging() {
        start();
        std::vector<std::string> files;
        for (const char* name : {"f0", "f1", "f2", "f3"}) files.push_back(file(name, "x"));
        app().addDroppedFiles(files);
        selectRow(3);
        // What the view does with a drag of the selected row dropped in front of row 1.
        QAbstractItemModel* model = list()->model();
        // The model is given exactly the calls the view makes when the selected row is dragged and
        // dropped before row 1.
        std::unique_ptr<QMimeData> data(model->mimeData(list()->selectionModel()->selectedRows()));
        QVERIFY(model->canDropMimeData(data.get(), Qt::MoveAction, 1, 0, {}));
        // With a move action, a true result would tell the view to remove the dragged rows itself.
        // The model has already moved them, so it answers false.
        QVERIFY(!model->dropMimeData(data.get(), Qt::MoveAction, 1, 0, {}));  // the view removes nothing
        // f3 now sits in front of f1, and every offset after it moves up by one byte.
        QCOMPARE(shownRows(), (QStringList{"f0|0|1", "f3|1|1", "f1|2|1", "f2|3|1"}));
        QCOMPARE(selectedRow(), 1);
        QVERIFY(list()->dragEnabled());
    }

    void recentProjectsAreInTheFileMenu() {
        start();
        app().addDroppedFiles({file("a.bin", "a")});
        for (const char* name : {"one.rsc", "two.rsc"}) {
            dialogs->fileAnswers.push_back({dir->path(name)});
            // Each Save As puts its project at the top of Recent Projects.
            main().findChild<QAction*>(QStringLiteral("miSave_As"))->trigger();
        }
        auto* recent = main().findChild<QMenu*>(QStringLiteral("miRecent_Projects"));
        QStringList entries;
        // Only visible entries are counted, so unused slots in the menu are left out.
        for (QAction* a : recent->actions())
            if (a->isVisible()) entries << a->text() + " " + a->shortcut().toString();
        // The newest project comes first, and each entry's number goes with its Ctrl+digit
        // shortcut.
        QCOMPARE(entries, (QStringList{"&1 two.rsc Ctrl+1", "&2 one.rsc Ctrl+2"}));
        // Opening one.rsc through Ctrl+2 moves it back to the top of the list and into the first
        // settings key.
        QTest::keyClick(&main(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(shownTitle(), QStringLiteral("Ravelbox - one.rsc"));
        QCOMPARE(recent->actions().first()->text(), QStringLiteral("&1 one.rsc"));
        QCOMPARE(QString::fromStdString(settings->value("recent-projects/1")),
                 QString::fromStdString(dir->path("one.rsc")));
    }

    void theStatusBarAndTheRowMarks() {
        start();
        const std::string a = file("a.bin", "aaa");
        app().addDroppedFiles({a, file("b.bin", "bb")});
        dialogs->fileAnswers.push_back({dir->path("r.dsr")});
        click("sbResource");
        auto* files = widget<QLabel>("lStatus_Files");
        auto* check = widget<QLabel>("lStatus_Check");
        // Two files of 3 and 2 bytes give the 5 bytes in the status text.
        QCOMPARE(files->text(), QStringLiteral("2 files, 5 bytes"));
        QCOMPARE(files->toolTip(), files->text());
        QTest::keyClick(&main(), Qt::Key_F9);
        QTest::mouseClick(widget<QPushButton>(compiler(), "bbOK"), Qt::LeftButton);
        // continueCheck runs one slice of the check and returns true while more slices are left,
        // so this loop finishes the check without waiting for idle time.
        while (app().continueCheck()) {}  // the slices the idle window would run
        QCOMPARE(check->text(), QStringLiteral("resource up to date"));
        QVERIFY(list()->model()->index(0, 0).data(Qt::DecorationRole).isNull());

        // The file keeps its size of three bytes but not its contents, so the check must look at
        // the bytes themselves and not only at sizes.
        std::ofstream(a, std::ios::binary) << "abc";  // same size, other bytes
        app().windowActivated();
        // Activation starts a new check; before any slice has run, the status says the resource is
        // being checked.
        QCOMPARE(check->text(), QStringLiteral("Checking the resource..."));
        while (app().continueCheck()) {}
        QCOMPARE(check->text(), QStringLiteral("1 file changed since the resource was written"));
        // Only the changed row gets the mark and the tooltip line; b.bin stays unmarked.
        QVERIFY(!list()->model()->index(0, 0).data(Qt::DecorationRole).isNull());
        QVERIFY(list()
                    ->model()
                    ->index(0, 0)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral("Changed since the resource was written")));
        QVERIFY(list()->model()->index(1, 0).data(Qt::DecorationRole).isNull());
    }

    // Every number shown is what the next compile writes: a file that grew,
    // one moved away and back, each seen when the window is active again.
    void theNumbersShownAreWhatACompileWrites() {
        start();
        // The three files are 1000, 2000 and 3333 bytes long.
        const std::string ma = file("ma.bin", std::string(1000, 'a')), mb = file("mb.bin", std::string(2000, 'b'));
        app().addDroppedFiles({ma, mb, file("mc.bin", std::string(3333, 'c'))});
        dialogs->fileAnswers.push_back({dir->path("r.dsr")});
        click("sbResource");
        QTest::keyClick(&main(), Qt::Key_F9);
        QTest::mouseClick(widget<QPushButton>(compiler(), "bbOK"), Qt::LeftButton);
        // Each change below is only seen after activation and a finished check, as happens when
        // the user comes back to the window.
        const auto activated = [this] {
            app().windowActivated();
            while (app().continueCheck()) {}
        };
        auto* files = widget<QLabel>("lStatus_Files");
        std::filesystem::resize_file(ma, 1234);
        activated();
        // Moving mb away makes its size unknown.
        std::filesystem::rename(mb, dir->path("away.bin"));
        activated();
        // ma now ends at 1234. mb shows nothing, and mc starts at 1234 because the missing file
        // adds no bytes.
        QCOMPARE(shownRows(), (QStringList{"ma.bin|0|1234", "mb.bin||", "mc.bin|1234|3333"}));
        QCOMPARE(files->text(), QStringLiteral("3 files, 1 of unknown size"));
        std::filesystem::rename(dir->path("away.bin"), mb);
        activated();
        // With mb back, mc starts at 1234 + 2000 = 3234.
        QCOMPARE(shownRows(), (QStringList{"ma.bin|0|1234", "mb.bin|1234|2000", "mc.bin|3234|3333"}));
        // 1234 + 2000 + 3333 = 6567 bytes, shown with a thousands separator.
        QCOMPARE(files->text(), QStringLiteral("3 files, 6,567 bytes"));
        QString shown;
        // The script block window runs modally, so its text is read and the window closed from
        // inside its own event loop.
        QTimer::singleShot(0, [&] {
            QWidget* window = QApplication::activeModalWidget();
            if (!window) return;
            shown = widget<QPlainTextEdit>(*window, "mScript_Block")->toPlainText();
            QTest::mouseClick(widget<QPushButton>(*window, "bbClose"), Qt::LeftButton);
        });
        main().findChild<QAction*>(QStringLiteral("miScript_Block"))->trigger();
        // The script block uses the same offsets as the list, so the next compile writes exactly
        // these.
        QVERIFY(shown.contains(QStringLiteral("\n  %%mb_bin = %%rscfile|1234\n  %%mc_bin = %%rscfile|3234\n")));
    }

    // A list changed since the compile is no file changed since it.
    void aChangedListIsNotChangedFiles() {
        start();
        app().addDroppedFiles({file("a.bin", "aaa"), file("b.bin", "bb"), file("c.bin", "c")});
        dialogs->fileAnswers.push_back({dir->path("r.dsr")});
        click("sbResource");
        // Choosing an existing script with one line turns on mapping for the compile.
        dialogs->fileAnswers.push_back({file("s.dsc", "title x\r\n")});
        click("sbMap");
        QTest::keyClick(&main(), Qt::Key_F9);
        QTest::mouseClick(widget<QPushButton>(compiler(), "bbOK"), Qt::LeftButton);
        while (app().continueCheck()) {}
        // The polling check waits until the compile window has closed and the main window is
        // active again.
        QTRY_COMPARE(QApplication::activeWindow(), &main());
        selectRow(0);
        list()->setFocus();  // as the click gives it in a window that has the keyboard
        // Removing a row changes the list, not any file, so the status asks for a new compile.
        QTest::keyClick(list(), Qt::Key_Delete);
        while (app().continueCheck()) {}
        QCOMPARE(widget<QLabel>("lStatus_Check")->text(),
                 QStringLiteral("the list differs from the resource: compile again"));
        // The two rows left have unchanged files, so neither of them gets the mark.
        for (int row = 0; row < 2; ++row) QVERIFY(list()->model()->index(row, 0).data(Qt::DecorationRole).isNull());
    }

    // Ctrl+Z and Ctrl+Y (or Ctrl+Shift+Z) walk the changes; the title's mark
    // says whether what is shown is what was saved.
    void undoRedoAndTheUnsavedMark() {
        start();
        app().addDroppedFiles({file("a.bin", "a")});
        dialogs->fileAnswers.push_back({dir->path("p.rsc")});
        // With no project file yet, Ctrl+S asks for a name, and the title then shows it without
        // the unsaved mark.
        QTest::keyClick(&main(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(shownTitle(), QStringLiteral("Ravelbox - p.rsc"));
        app().addDroppedFiles({file("b.bin", "bb")});
        // Adding a row after the save puts the "*" at the end of the title.
        QCOMPARE(shownTitle(), QStringLiteral("Ravelbox - p.rsc*"));
        auto* undo = main().findChild<QAction*>(QStringLiteral("miUndo"));
        QVERIFY(undo->isEnabled());
        // Undo goes back to exactly the saved list, so the mark disappears.
        QTest::keyClick(&main(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shownRows(), (QStringList{"a.bin|0|1"}));
        QCOMPARE(shownTitle(), QStringLiteral("Ravelbox - p.rsc"));
        // Ctrl+Shift+Z redoes, just as Ctrl+Y does below.
        QTest::keyClick(&main(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shownRows(), (QStringList{"a.bin|0|1", "b.bin|1|2"}));
        // Undo followed by Ctrl+Y brings back both rows, and with them the unsaved mark.
        QTest::keyClick(&main(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&main(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(shownRows().size(), 2);
        QCOMPARE(shownTitle(), QStringLiteral("Ravelbox - p.rsc*"));
    }

    // The names a script reads its files by, in view and on the clipboard.
    void variablesScriptBlockAndTheRowMenu() {
        start();
        // Two files with the same name in different folders; the second holds 629145600 / 1048576
        // = 600 bytes.
        app().addDroppedFiles({file("logo.bmp", "xy"), file("sub/logo.bmp", std::string(629145600 / 1048576, 'z'))});
        QCOMPARE(list()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Variable"));
        // The second logo.bmp gets the suffix 1, so its variable is distinct from the first one's
        // logo_bmp.
        QCOMPARE(list()->model()->index(1, 3).data().toString(), QStringLiteral("%%logo_bmp1"));
        // The size cell's tooltip is the full path, then a line with the byte count.
        QCOMPARE(list()->model()->index(0, 2).data(Qt::ToolTipRole).toString(),
                 QString::fromStdString(dir->path("logo.bmp")) + QStringLiteral("\n2 bytes"));
        selectRow(1);
        QStringList entries;
        // The row menu is a popup; the timer reads its entries once it is open, then closes it.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions()) entries << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
            menu->close();
        });
        // The signal is emitted at row 1's centre, as the view emits it for a right click there.
        emit list()->customContextMenuRequested(list()->visualRect(list()->model()->index(1, 0)).center());
        QCOMPARE(entries, (QStringList{"miRemove_File", "miMove_Up", "miMove_Down", "|", "miOpen_Containing_Folder",
                                       "miCopy_Path", "miCopy_Variable"}));
        main().findChild<QAction*>(QStringLiteral("miCopy_Variable"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("%%logo_bmp1"));

        // A destination is set before the script block is opened; its name appears in the block's
        // first line.
        dialogs->fileAnswers.push_back({dir->path("data.dsr")});
        click("sbResource");
        QString shown;
        QTimer::singleShot(0, [&] {
            QWidget* window = QApplication::activeModalWidget();
            if (!window) return;
            // The text is prefixed with the window's object name and ": ", so one string checks
            // both.
            shown = window->objectName() + ": " + widget<QPlainTextEdit>(*window, "mScript_Block")->toPlainText();
            // Copy puts the block on the clipboard before Close.
            QTest::mouseClick(widget<QPushButton>(*window, "bbCopy"), Qt::LeftButton);
            QTest::mouseClick(widget<QPushButton>(*window, "bbClose"), Qt::LeftButton);
        });
        main().findChild<QAction*>(QStringLiteral("miScript_Block"))->trigger();
        // The block starts by setting the resource variable to data.dsr, with a path prefix.
        QVERIFY(shown.startsWith(QStringLiteral("fScript_Block:   %%rscfile = @path(%0)data.dsr\n")));
        QVERIFY(shown.contains(QStringLiteral("\n  %%logo_bmp1 = %%rscfile|2\n")));
        // The first space is the one after "fScript_Block:", so the part after it is the block
        // text exactly, which must equal the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), shown.mid(shown.indexOf(QLatin1Char(' ')) + 1));
    }

    // A failed compile's error box belongs to the progress window, which has
    // the focus again once the box is answered: Enter then reaches its OK.
    void afterAFailedCompileTheProgressWindowKeepsTheFocus() {
        start();
        app().addDroppedFiles({file("a.bin", "a")});
        // The destination lies in a folder that does not exist, so writing it fails.
        dialogs->fileAnswers.push_back({dir->path("missing-folder/r.dsr")});
        click("sbResource");
        QTest::keyClick(&main(), Qt::Key_F9);
        // One error box is shown, and the compile window stays open behind it.
        QCOMPARE(dialogs->errors.size(), std::size_t{1});
        QVERIFY(compiler().isVisible());
        // The compile window belongs to the main window, so the window system keeps it above the
        // main window.
        QCOMPARE(compiler().windowHandle()->transientParent(), main().windowHandle());
        QTRY_COMPARE(QApplication::activeWindow(), &compiler());
        // Return on whatever has the focus must reach OK and close the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!compiler().isVisible());
        QVERIFY(main().isEnabled());
    }

    // The log of a compile of many files, as the window shows it at the run's
    // end, is the run's own text, line for line; OK describes its outcome.
    void aLongLogReachesTheWindowWholeAndInOrder() {
        start();
        std::vector<std::string> files;
        // Three hundred files of 100 bytes each make a long log.
        for (int i = 0; i < 300; ++i) files.push_back(file("f" + std::to_string(i), std::string(100, 'x')));
        app().addDroppedFiles(files);
        dialogs->fileAnswers.push_back({dir->path("r.dsr")});
        click("sbResource");
        QTest::keyClick(&main(), Qt::Key_F9);
        // The same run again, into a log that keeps its text as it comes.
        Project same = app().project();
        test::FakeProgress run;
        compile(same, run);
        QVERIFY(run.text.ends_with(kSucceeded));
        const QString shown = widget<QPlainTextEdit>(compiler(), "lCompiler")->toPlainText();
        // The window shows the run's text exactly, with CRLF line ends turned into LF.
        QCOMPARE(shown, qt::fromBytes(run.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        // OK's accessible description repeats how the run ended.
        QCOMPARE(widget<QPushButton>(compiler(), "bbOK")->accessibleDescription(),
                 QStringLiteral("Compilation succeeded."));
    }

    // However the text is cut into repaints, every line arrives once, in order.
    void aLogInManyRepaintsArrivesWholeAndInOrder() {
        start();
        // The compile window is driven directly through its log interface, with no real compile.
        CompileLog& log = desktop->compileWindow();
        log.runStarted(RunKind::Compile);
        std::string all;
        for (int i = 0; i < 3000; ++i) {
            const std::string line = "\r\nCompiling resource file \"" + std::to_string(i) + "\"... ";
            log.append(line);
            // Every piece of text is followed by stepLogged, as happens during a run.
            log.stepLogged();
            log.append(kStepDone);
            log.stepLogged();
            all += line + kStepDone;
            // After every 1000 lines the test waits a little longer than the repaint interval, so
            // the text reaches the window in several separate repaints.
            if (i % 1000 == 999) QTest::qWait(static_cast<int>(app::PacedLog::kRepaintInterval.count()) + 20);
        }
        log.append("\r\nLast\r\n\r\n");
        log.runFinished(RunEnd::Succeeded);
        const QString shown = widget<QPlainTextEdit>(compiler(), "lCompiler")->toPlainText();
        // Every line arrives once and in order, however the repaints cut the text.
        QCOMPARE(shown, qt::fromBytes(all + "\r\nLast\r\n\r\n").replace(QLatin1String("\r\n"), QLatin1String("\n")));
        // The description is the last line with text in it; the empty lines after it are skipped.
        QCOMPARE(widget<QPushButton>(compiler(), "bbOK")->accessibleDescription(), QStringLiteral("Last"));
        // A new run starts from an empty log.
        log.runStarted(RunKind::Compile);
        log.append("one\r\ntwo");
        log.runFinished(RunEnd::Succeeded);
        // Nothing from the 3000-line run is left in the new log.
        QCOMPARE(widget<QPlainTextEdit>(compiler(), "lCompiler")->toPlainText(), QStringLiteral("one\ntwo"));
    }

    // At any scale the newest line of the log is wholly in view.
    void theNewestLogLineIsInView() {
        start();
        std::vector<std::string> files;
        for (int i = 0; i < 40; ++i) files.push_back(file("f" + std::to_string(i), "x"));
        app().addDroppedFiles(files);
        dialogs->fileAnswers.push_back({dir->path("r.dsr")});
        click("sbResource");
        QTest::keyClick(&main(), Qt::Key_F9);
        auto* log = widget<QPlainTextEdit>(compiler(), "lCompiler");
        // A cursor at the end of the document marks where the newest line is drawn.
        QTextCursor end(log->document());
        end.movePosition(QTextCursor::End);
        // The end cursor must lie inside the viewport, so the log has been scrolled down to its
        // newest line.
        QVERIFY(log->viewport()->rect().contains(log->cursorRect(end)));
        QTest::mouseClick(widget<QPushButton>(compiler(), "bbOK"), Qt::LeftButton);
    }

    // Variable fits its names; every divider can be dragged, never below the
    // column's least width (Size below its numbers); Filename takes the room
    // left, and at the least window the columns scroll sideways.
    void columnsFitTheirTextsAndEveryDividerWorks() {
        start();
        const std::string name = "a_picture_with_a_longer_name.bmp";
        app().addDroppedFiles({file(name, "x")});
        QHeaderView* header = list()->header();
        const QString variable = list()->model()->index(0, 3).data().toString();
        // The Variable column is wider than its widest name, so no name is cut.
        QVERIFY(header->sectionSize(3) > list()->fontMetrics().horizontalAdvance(variable));
        // Events are processed before the widths are summed, so any queued resizing has been
        // applied.
        const auto filled = [&] {
            QApplication::processEvents();
            int total = 0;
            for (int i = 0; i < 4; ++i) total += header->sectionSize(i);
            return total;
        };
        // The four columns together fill the viewport exactly, leaving no gap and no overflow.
        QCOMPARE(filled(), list()->viewport()->width());
        header->resizeSection(2, 10);  // as a drag of the Size divider does
        // Size is held above the ten-digit number's width, however narrow the drag tries to make
        // it.
        QVERIFY(header->sectionSize(2) > list()->fontMetrics().horizontalAdvance(QStringLiteral("2147483647")));
        header->resizeSection(3, header->sectionSize(3) + 40);
        // The 40 pixels given to Variable are taken from Filename, so the total stays the
        // viewport's width.
        QCOMPARE(filled(), list()->viewport()->width());
        const int wider = header->sectionSize(0) + 100;
        header->resizeSection(0, wider);
        // Filename itself can be widened to any width asked for.
        QCOMPARE(header->sectionSize(0), wider);
        header->resizeSection(0, 10);
        QCOMPARE(filled(), list()->viewport()->width());  // no empty band
        // At the smallest window the columns together are wider than the viewport, so a horizontal
        // scroll bar appears.
        main().resize(main().minimumSize());
        QTRY_VERIFY(list()->horizontalScrollBar()->maximum() > 0);
        list()->horizontalScrollBar()->setValue(list()->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        // Scrolled fully to the right, the Variable column's right edge is within the viewport.
        QVERIFY(header->sectionViewportPosition(3) + header->sectionSize(3) <= list()->viewport()->width());
    }

    // The window and its frame stay within the screen's work area, whatever
    // place was kept; run again at twice the scale on a 1280 x 800 screen.
    void theWindowNeverOpensLargerThanTheScreen_data() {
        QTest::addColumn<QString>("place");
        QTest::newRow("none kept") << QString();
        // A stored place wider and taller than the screen's work area.
        QTest::newRow("larger than the screen") << QStringLiteral("0 0 2880 1760 0");
        // A stored place that starts above and to the left of the screen.
        QTest::newRow("partly above the screen") << QStringLiteral("-40 -300 700 400 0");
    }
    void theWindowNeverOpensLargerThanTheScreen() {
        QFETCH(QString, place);
        // Stored in the fake settings before start, so the new window reads it when it opens.
        if (!place.isEmpty()) settings->setValue("main-window/place", place.toStdString());
        start();
        // The work area excludes panels, so the frame must fit inside it, not just inside the
        // screen.
        const QRect work = main().screen()->availableGeometry();
        QVERIFY2(work.contains(main().frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                       .arg(main().frameGeometry().x())
                                                                       .arg(main().frameGeometry().y())
                                                                       .arg(main().frameGeometry().width())
                                                                       .arg(main().frameGeometry().height())));
    }

    // A script that looks for the resource in its own folder is said first,
    // before any compile, and whole at the window's first width.
    void theScriptsFolderWarningIsReadableBeforeTheFirstCompile() {
        start();
        app().addDroppedFiles({file("a.bin", "a")});
        // The resource goes into a subfolder, while the script is in the folder above it.
        dialogs->fileAnswers.push_back({dir->path("out/data.dsr")});
        click("sbResource");
        dialogs->fileAnswers.push_back({file("game.dsc", "title x\r\n")});
        click("sbMap");
        // The check runs to its end here, before any compile.
        while (app().continueCheck()) {}
        auto* check = widget<QLabel>("lStatus_Check");
        QVERIFY2(check->text().startsWith(QStringLiteral("the script looks for data.dsr in its own folder")),
                 qPrintable(check->text()));
        // Only the part before the first ";" has to fit on one line.
        const QString warning = check->text().section(QLatin1Char(';'), 0, 0);
        QVERIFY(check->fontMetrics().horizontalAdvance(warning) <= check->contentsRect().width());
    }

    // A row without the warning sign starts its text where a marked row's does.
    void everyRowsTextStartsAtOnePlace() {
        start();
        const std::string a = file("a.bin", "aaa");
        app().addDroppedFiles({a, file("b.bin", "bb")});
        dialogs->fileAnswers.push_back({dir->path("r.dsr")});
        click("sbResource");
        QTest::keyClick(&main(), Qt::Key_F9);
        QTest::mouseClick(widget<QPushButton>(compiler(), "bbOK"), Qt::LeftButton);
        // Same size, other bytes, so row 0 gets the warning mark and row 1 does not.
        std::ofstream(a, std::ios::binary) << "abc";
        app().windowActivated();
        while (app().continueCheck()) {}
        QVERIFY(!list()->model()->index(0, 0).data(Qt::DecorationRole).isNull());
        QVERIFY(list()->model()->index(1, 0).data(Qt::DecorationRole).isNull());
        const auto textLeft = [&](int row) {
            const QModelIndex cell = list()->model()->index(row, 0);
            QStyleOptionViewItem option;
            option.initFrom(list());
            option.rect = list()->visualRect(cell);
            // The view's icon size is used when it is valid, and 16 by 16 otherwise, so both rows
            // are laid out with the same icon space.
            option.decorationSize = list()->iconSize().isValid() ? list()->iconSize() : QSize(16, 16);
            static_cast<qt::CutDelegate*>(list()->itemDelegate())->initStyleOption(&option, cell);
            // The style's text rectangle for the cell gives the x where its text starts.
            return list()->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, list()).left();
        };
        // The unmarked row starts its text at the same x as the marked one, so the names line up.
        QCOMPARE(textLeft(1), textLeft(0));
    }

    // A click on the main window during a run or before OK hands the keys
    // back to the Compiler window: Enter then reaches its OK.
    void theCompilerWindowTakesTheKeysBack() {
        start();
        app().addDroppedFiles({file("a.bin", "a")});
        dialogs->fileAnswers.push_back({dir->path("r.dsr")});
        click("sbResource");
        QTest::keyClick(&main(), Qt::Key_F9);
        // The compile window has the keyboard once it is shown.
        QTRY_COMPARE(QApplication::activeWindow(), &compiler());
        // Activating the main window must give activation back to the compile window.
        main().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &compiler());
        // Return then reaches the compile window's OK, which closes it and enables the main window
        // again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!compiler().isVisible());
        QVERIFY(main().isEnabled());
    }

    // Shift+F10 and the menu key open the rows' menu at the current row.
    void theKeyboardOpensTheRowMenu_data() {
        // The case below runs twice: once with Shift+F10 and once with the menu key.
        QTest::addColumn<bool>("menuKey");
        QTest::newRow("Shift+F10") << false;
        QTest::newRow("menu key") << true;
    }
    void theKeyboardOpensTheRowMenu() {
        QFETCH(bool, menuKey);
        start();
        app().addDroppedFiles({file("a.bin", "a"), file("b.bin", "b")});
        selectRow(1);
        list()->setFocus();
        QString shown;
        QTimer::singleShot(0, [&] {
            // The popup's object name shows which menu opened.
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = menu->objectName();
                menu->close();
            }
        });
        if (menuKey) {
            // As the system sends it, at the pointer.
            QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), list()->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(list(), &key);
        } else {
            QTest::keyClick(list(), Qt::Key_F10, Qt::ShiftModifier);
        }
        // Both keys open the rows' menu.
        QCOMPARE(shown, QStringLiteral("pmFiles"));
    }

    // Delete and Ctrl+C are the list's: there they remove and copy the rows,
    // and the menus show them.
    void ctrlCCopiesTheSelectedPaths() {
        start();
        const std::string a = file("a.bin", "a"), b = file("b.bin", "b");
        app().addDroppedFiles({a, b});
        list()->selectAll();
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
        // The selected paths are joined with newlines, in list order.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(a + "\n" + b));
    }

    // Tab from the first control goes as the window is laid out, top to
    // bottom and left to right, a text in the preview: the list, the
    // preview, the destination's fields each with its browse button, the box
    // between; then back to the list.
    void tabFollowsTheLayout() {
        start();
        app().addDroppedFiles({file("a.txt", "text")});
        // F3 shows the preview of the text file, which puts the preview's text field among the Tab
        // stops.
        QTest::keyClick(&main(), Qt::Key_F3);
        QTRY_VERIFY(widget<QWidget>("mePreview")->isVisible());
        std::vector<test::Placed<QString>> stops;
        // Only widgets that Tab can reach are kept. A widget with a focus proxy is left out
        // because its proxy takes the focus in its place.
        for (QWidget* w : main().findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
                // Each widget's rectangle is taken in the main window's coordinates, so widgets in
                // different containers can be compared.
                const QRect r(w->mapTo(&main(), QPoint(0, 0)), w->size());
                // QRect's right and bottom are inclusive, so adding 1 gives the outer edge: a
                // width of 100 at x 0 gives right 99, and 99 + 1 = 100.
                stops.push_back({w->objectName(), r.left(), r.top(), r.right() + 1, r.bottom() + 1});
            }
        QStringList laidOut;
        // readingOrder sorts the stops from top to bottom, and from left to right within a line.
        for (QString& name : test::readingOrder(std::move(stops))) laidOut << name;
        QCOMPARE(laidOut, (QStringList{"lvFiles", "mePreview", "eResource", "sbResource", "chMap", "eMap", "sbMap"}));
        list()->setFocus();
        // Starting from the list, one Tab per stop must visit each stop in turn and wrap around to
        // the list again.
        QStringList walked{QApplication::focusWidget()->objectName()};
        for (qsizetype i = 0; i < laidOut.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, laidOut + QStringList{laidOut.front()});
    }

    void insertAddsAFile() {
        start();
        list()->setFocus();
        // Insert on the list opens the Add dialog.
        QTest::keyClick(list(), Qt::Key_Insert);
        QCOMPARE(dialogs->shown, (test::Lines{"odAdd"}));
    }

    // A path typed into a field is taken on Enter or when the field is left,
    // each as one step of Undo; a refused one shows the project's path again.
    void aTypedPathIsTakenOnEnterAndWhenTheFieldIsLeft() {
        start();
        auto* resource = widget<QLineEdit>("eResource");
        auto* script = widget<QLineEdit>("eMap");
        // Both fields take typing.
        QVERIFY(!resource->isReadOnly() && !script->isReadOnly());
        const QString typed = QString::fromStdString(dir->path("typed.dsr"));
        QTest::keyClick(&main(), Qt::Key_R, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), resource);
        QTest::keyClicks(resource, typed);
        // Return takes the typed path into the project.
        QTest::keyClick(resource, Qt::Key_Return);
        QCOMPARE(QString::fromStdString(app().project().destination()), typed);
        // A new, unsaved project's title gets the mark for the change.
        QCOMPARE(shownTitle(), QStringLiteral("Ravelbox*"));
        QTest::keyClick(&main(), Qt::Key_S, Qt::AltModifier);
        // A bare file name is typed into the script field.
        QTest::keyClicks(script, QStringLiteral("s.dsc"));
        QTest::keyClick(script, Qt::Key_Tab);  // left
        // Leaving the field takes it as a full path ending in the typed name.
        QTRY_VERIFY(QString::fromStdString(app().project().script()).endsWith(QStringLiteral("/s.dsc")));
        // Taking a script path turns on mapping.
        QVERIFY(app().project().mapping());
        // The field is rewritten to show the project's full path, not the typed text.
        QCOMPARE(script->text(), QString::fromStdString(app().project().script()));
        // Undo takes back only the last step, the script, and the resource path stays.
        QTest::keyClick(&main(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(script->text(), QString());
        QCOMPARE(resource->text(), typed);
        resource->setFocus();
        // A path with a newline in it, marked as modified, as a paste into the field leaves it.
        resource->setText(QStringLiteral("a\nb"));
        resource->setModified(true);  // as pasted
        QTest::keyClick(resource, Qt::Key_Return);
        // The path is refused with one warning, and the field shows the project's path again.
        QCOMPARE(dialogs->warnings.size(), std::size_t{1});
        QCOMPARE(resource->text(), typed);
    }

    // F9 and Ctrl+S with a typed path still in its field, neither Enter nor
    // the field left: the command acts on the typed path, taken as one step.
    void aCommandTakesThePathStillBeingTyped() {
        start();
        app().addDroppedFiles({file("a.bin", "abc")});
        const std::string resource = dir->path("typed.dsr"), project = dir->path("p.rsc");
        auto* field = widget<QLineEdit>("eResource");
        QTest::keyClick(&main(), Qt::Key_R, Qt::AltModifier);
        QTest::keyClicks(field, QString::fromStdString(resource));
        // F9 pressed inside the field, before Enter or leaving the field; the compile uses the
        // typed destination.
        QTest::keyClick(field, Qt::Key_F9);
        QCOMPARE(app().project().destination(), resource);
        QVERIFY(compiler().isVisible());
        // The resource written holds the single file's bytes, abc.
        QCOMPARE(test::slurp(resource), std::string("abc"));
        QTest::mouseClick(widget<QPushButton>(compiler(), "bbOK"), Qt::LeftButton);
        // The main window is activated again after OK, so the keys below reach it.
        main().activateWindow();
        QTRY_VERIFY(main().isActiveWindow());

        auto* script = widget<QLineEdit>("eMap");
        QTest::keyClick(&main(), Qt::Key_S, Qt::AltModifier);
        QTest::keyClicks(script, QString::fromStdString(dir->path("typed.dsc")));
        QCOMPARE(QApplication::focusWidget(), script);
        dialogs->fileAnswers.push_back({project});
        // Ctrl+S pressed in the field takes the typed script before the project is saved, so the
        // saved file names it.
        QTest::keyClick(script, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogs->shown, (test::Lines{"sdSave"}));
        QCOMPARE(app().project().script(), dir->path("typed.dsc"));
        QVERIFY(test::slurp(project).find("typed.dsc") != std::string::npos);
        // The save happens after the typed path is taken, so nothing is left unsaved.
        QVERIFY(!shownTitle().contains(QLatin1Char('*')));
        QCOMPARE(script->text(), QString::fromStdString(dir->path("typed.dsc")));

        // Edit > Undo with the keyboard still in the field: the list takes it,
        // and the field, left, does not take back the path it showed.
        app().trigger(app::Command::Undo);
        QCOMPARE(app().project().script(), std::string());
        QVERIFY(app().canRedo());
        // A second Undo takes back the destination that F9 took.
        app().trigger(app::Command::Undo);
        QCOMPARE(app().project().destination(), std::string());
    }

    void addedRowsAreSelectedAndInViewAndAListedFileIsAskedAbout() {
        start();
        std::vector<std::string> many;
        for (int i = 0; i < 60; ++i) many.push_back(file("f" + std::to_string(i), "x"));
        app().addDroppedFiles(many);
        // At the top of the list, row 60 is out of view, so scrolling to it can be checked.
        list()->scrollToTop();
        // One new file and f0, which is already in the list.
        dialogs->fileAnswers.push_back({file("new.bin", "n"), many.front()});
        // The answer No keeps f0 out; only new.bin is added.
        dialogs->confirmAnswers.push_back(app::Answer::No);
        main().findChild<QAction*>(QStringLiteral("miAdd_File"))->trigger();
        QCOMPARE(dialogs->questions, test::Lines{"f0 is already in the list: add it again?"});
        // The added row alone is selected, at the end of the list.
        QCOMPARE(selectedRow(), 60);
        QCOMPARE(list()->selectionModel()->selectedRows().size(), 1);
        const QRect shown = list()->visualRect(list()->model()->index(60, 0));
        // The list has scrolled so the new row is wholly in view.
        QVERIFY(list()->viewport()->rect().contains(shown));
    }

    // The boxes and file dialogs themselves, as the application asks for them.
    void questionsHaveTheirDefaultAndFileDialogsTheirStart() {
        start();
        // The real dialogs, not the fakes, so the message boxes and file dialogs are actually
        // shown.
        qt::DesktopDialogs boxes;
        struct Seen {
            QString defaultButton;
            int buttons = 0;
        } seen;
        // Each call schedules a check that runs on the next message box. key is copied into the
        // lambda because the lambda runs after answerWith has returned.
        const auto answerWith = [&](int key) {
            QTimer::singleShot(0, [&, key] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                seen = {box->defaultButton() ? box->defaultButton()->text() : QString(),
                        static_cast<int>(box->buttons().size())};
                QTest::keyClick(box, static_cast<Qt::Key>(key));
            });
        };
        answerWith(Qt::Key_Return);
        // With Cancel among the buttons there are three, and Return picks the default, No.
        QCOMPARE(boxes.confirm("Add them as well?", {.withCancel = true, .byDefault = app::Answer::No}),
                 app::Answer::No);
        QCOMPARE(seen.defaultButton, QStringLiteral("&No"));
        QCOMPARE(seen.buttons, 3);
        answerWith(Qt::Key_Escape);
        // Without Cancel there are two buttons, and Escape answers No.
        QCOMPARE(boxes.confirm("Write over them?", {.withCancel = false, .byDefault = app::Answer::No}),
                 app::Answer::No);
        QCOMPARE(seen.buttons, 2);
        answerWith(Qt::Key_Return);
        // With the default options, Yes is the default button.
        QCOMPARE(boxes.confirm("Save?"), app::Answer::Yes);
        QCOMPARE(seen.defaultButton, QStringLiteral("&Yes"));

        // Writing a file creates the folder, so the dialog can open in it.
        file("projects/keep", "");
        QString folder, name;
        // The file dialog runs modally; its folder and suggested name are read, then the dialog is
        // rejected.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            folder = dialog->directory().absolutePath();
            name = dialog->selectedFiles().value(0);
            dialog->reject();
        });
        // A rejected dialog returns no files.
        QVERIFY(boxes.chooseFiles(app::kResourceDialog, dir->path("projects/"), "data.dsr").empty());
        // The dialog opens in the given folder with the suggested name already filled in.
        QCOMPARE(folder, QString::fromStdString(dir->path("projects")));
        QCOMPARE(name, QString::fromStdString(dir->path("projects/data.dsr")));
    }

    // Two projects of one name tell their folders in Recent Projects and the
    // title; one that cannot be read leaves the window as it was.
    void projectsOfOneNameAndAFailedOpen() {
        start();
        app().addDroppedFiles({file("a.bin", "a")});
        for (const char* name : {"a/game.rsc", "b/game.rsc"}) {
            // The first two characters, "a/" or "b/", create that folder through a placeholder
            // file, so each project can be saved in it.
            file(std::string(name).substr(0, 2) + "keep", "");
            dialogs->fileAnswers.push_back({dir->path(name)});
            main().findChild<QAction*>(QStringLiteral("miSave_As"))->trigger();
        }
        // Two projects with the same file name add their folder's name to the title.
        QCOMPARE(shownTitle(), QStringLiteral("Ravelbox - game.rsc - b"));
        // The older project's Recent Projects entry gets its folder name too.
        QCOMPARE(main().findChild<QAction*>(QStringLiteral("miRecent2"))->text(), QStringLiteral("&2 game.rsc - a"));
        dialogs->fileAnswers.push_back({dir->path("missing.rsc")});
        QTest::keyClick(&main(), Qt::Key_O, Qt::ControlModifier);
        // An open that fails shows an error box last.
        QCOMPARE(dialogs->shown.back(), std::string("Error"));
        // The window keeps the project it had.
        QCOMPARE(shownTitle(), QStringLiteral("Ravelbox - game.rsc - b"));
    }

    // The old keys are forgotten at each start, most of the time when nothing is stored.
    void theSettingsForgetAKeyAndANameNeverStored() {
        // QSettings() further down reads the store under this organisation name, inside the
        // settings folder set in initTestCase.
        QCoreApplication::setOrganizationName(QStringLiteral("RavelboxTest"));
        qt::DesktopSettings stored;
        stored.setValue("folders/sdMap", "/home/x/scripts");
        stored.setValue("folders/script", "/home/x/other");
        QCOMPARE(QString::fromStdString(stored.value("folders/sdMap")), QStringLiteral("/home/x/scripts"));
        // Removing a key that was stored, and one that never was; only the second stored key is
        // left afterwards.
        stored.remove("folders/sdMap");
        stored.remove("folders/never");
        QCOMPARE(QSettings().allKeys(), QStringList{QStringLiteral("folders/script")});
        // A removed key reads back as empty.
        QCOMPARE(QString::fromStdString(stored.value("folders/sdMap")), QString());
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot as a case,
// with init and cleanup around each.
QTEST_MAIN(FaceTest)
#include "face_test.moc"
