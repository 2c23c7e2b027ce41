/*
 * Builds the About dialog and the clickable link labels it uses. Its layout is two group boxes
 * stacked above a centred OK button: program details and the licence text at the top,
 * acknowledgements below. Each LinkLabel keeps its own URL and emits clicked when released under
 * the mouse. The dialog routes every click to openLink, which passes that URL to the shared
 * Dialogs object. dialogs_ is a reference, so the Dialogs object must outlive the dialog.
 */
#include "tfabout.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs.h"
#include "window_parts.h"

namespace ravelbox::ui {

namespace {

// Loaded with QString::fromLatin1, which turns each byte into one character. The text must
// therefore stay within Latin-1, or multi-byte characters will show as stray symbols.
const char* const kLicense =
    "MIT License\n\n"
    "Copyright (c) 2026 The Ravelbox developers\n\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this software and "
    "associated documentation files (the \"Software\"), to deal in the Software without restriction, "
    "including without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, "
    "and/or sell copies of the Software, and to permit persons to whom the Software is furnished to do so, "
    "subject to the following conditions:\n\n"
    "The above copyright notice and this permission notice shall be included in all copies or substantial "
    "portions of the Software.\n\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT "
    "NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND "
    "NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES "
    "OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN "
    "CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.";

// Creates a label owned by parent through Qt's parent chain and passes it to makeBold, so callers
// can add it straight to a layout without keeping a pointer.
QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    makeBold(label);
    return label;
}

}  // namespace

// The label's visible text is the URL itself. The object name comes from the caller, so the
// dialog's fields can also be found by name.
LinkLabel::LinkLabel(const QString& name, const QUrl& url, QWidget* parent)
    : QLabel(url.toString(), parent), url_(url) {
    setObjectName(name);
    makeBold(this);
    setStyleSheet(QStringLiteral("color: blue;"));
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Emits only for a left-button release inside the label's own rect. Pressing and then dragging
    // off the label cancels the click, as on a button. The base handler runs in every case, so
    // QLabel keeps its normal release handling.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

// Stores dialogs by reference for openLink. Every child widget and layout is parented to this
// dialog or one of its group boxes, so Qt deletes them with it.
TfAbout::TfAbout(Dialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("fAbout"));
    setWindowTitle(QStringLiteral("About Ravelbox"));
    useSmallWindowFrame(this);
    setMinimumSize(473, 345);

    gbGeneral = new QGroupBox(this);
    gbGeneral->setObjectName(QStringLiteral("gbGeneral"));
    auto* icon = new QLabel(gbGeneral);
    icon->setPixmap(QIcon(QStringLiteral(":/ravelbox.svg")).pixmap(32, 32));
    auto* name = boldLabel(QStringLiteral("Ravelbox V1.3"), gbGeneral);
    auto* credit = new QLabel(QStringLiteral("Written by the Ravelbox developers, for Visual DialogScript authors."),
                              gbGeneral);
    // RAVELBOX_ABOUT_URL must expand to a string literal, because QStringLiteral accepts nothing
    // else. The same holds for the two thanks URLs below.
    lVantrel_Home = new LinkLabel(QStringLiteral("lVantrel_Home"), QUrl(QStringLiteral(RAVELBOX_ABOUT_URL)), gbGeneral);
    meLicense = new QPlainTextEdit(QString::fromLatin1(kLicense), gbGeneral);
    meLicense->setObjectName(QStringLiteral("meLicense"));
    meLicense->setReadOnly(true);
    meLicense->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The ampersand makes L the mnemonic. With the buddy set, Alt+L moves focus into the read-only
    // licence text so it can be scrolled from the keyboard.
    auto* licenseLabel = new QLabel(QStringLiteral("&License agreement:"), gbGeneral);
    licenseLabel->setBuddy(meLicense);

    auto* general = new QGridLayout(gbGeneral);
    general->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    general->addWidget(name, 0, 1, 1, 2);
    general->addWidget(credit, 1, 1, 1, 2);
    general->addWidget(new QLabel(QStringLiteral("Website:"), gbGeneral), 2, 1);
    general->addWidget(lVantrel_Home, 2, 2);
    general->addWidget(licenseLabel, 3, 1, 1, 2);
    // Spans all three columns, so the licence uses the full width, while the rows above start at
    // column 1 beside the icon.
    general->addWidget(meLicense, 4, 0, 1, 3);
    // Column 2 holds the link and takes all extra width, keeping the "Website:" caption in column
    // 1 narrow.
    general->setColumnStretch(2, 1);

    gbThank = new QGroupBox(QStringLiteral("I would like to thank:"), this);
    gbThank->setObjectName(QStringLiteral("gbThank"));
    lThanks_Qt = new LinkLabel(QStringLiteral("lThanks_Qt"), QUrl(QStringLiteral(RAVELBOX_THANKS_QT_URL)), gbThank);
    lThanks_CMake =
        new LinkLabel(QStringLiteral("lThanks_CMake"), QUrl(QStringLiteral(RAVELBOX_THANKS_CMAKE_URL)), gbThank);
    auto* picture = new QLabel(gbThank);
    picture->setPixmap(QIcon(QStringLiteral(":/about-picture.svg")).pixmap(64, 64));

    auto* thanks = new QGridLayout(gbThank);
    thanks->addWidget(boldLabel(QStringLiteral("The Qt Project"), gbThank), 0, 0, 1, 2);
    thanks->addWidget(boldLabel(QStringLiteral("for the toolkit that draws every window of Ravelbox."), gbThank), 1, 0, 1, 2);
    thanks->addWidget(new QLabel(QStringLiteral("Website:"), gbThank), 2, 0);
    thanks->addWidget(lThanks_Qt, 2, 1);
    thanks->addWidget(boldLabel(QStringLiteral("Kitware and the CMake community"), gbThank), 3, 0, 1, 2);
    thanks->addWidget(boldLabel(QStringLiteral("for the build system that puts it together."), gbThank), 4, 0, 1, 2);
    thanks->addWidget(new QLabel(QStringLiteral("Website:"), gbThank), 5, 0);
    thanks->addWidget(lThanks_CMake, 5, 1);
    // Spans all six text rows in column 2. Column 1 is the stretching one, so the picture stays
    // pinned at the right edge.
    thanks->addWidget(picture, 0, 2, 6, 1, Qt::AlignRight | Qt::AlignVCenter);
    thanks->setColumnStretch(1, 1);

    bbOK = makeOkButton(this);
    // As the default button, Enter accepts the dialog from anywhere inside it.
    bbOK->setDefault(true);
    connect(bbOK, &QPushButton::clicked, this, &QDialog::accept);

    // The lambda captures each label pointer, so one slot serves all three links and still knows
    // which URL was clicked.
    for (LinkLabel* link : {lVantrel_Home, lThanks_Qt, lThanks_CMake})
        connect(link, &LinkLabel::clicked, this, [this, link] { openLink(link); });

    auto* layout = new QVBoxLayout(this);
    // Stretch 1 sends any extra height to the general box, where the licence text can use it. The
    // thanks box keeps its natural height.
    layout->addWidget(gbGeneral, 1);
    layout->addWidget(gbThank);
    layout->addWidget(bbOK, 0, Qt::AlignHCenter);
}

void TfAbout::openLink(LinkLabel* link) { dialogs_.openUrl(this, link->url()); }

}  // namespace ravelbox::ui
