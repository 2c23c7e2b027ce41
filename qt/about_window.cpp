/*
 * Builds the About dialog: a general box with the icon, name and version, credit line, home page
 * link and read-only licence, a thanks box with a name, a thanks line and a link for each
 * acknowledgement, and an OK button that accepts. LinkLabel makes a bold label focusable and emits
 * activated on a left click released over it or on Return, Enter or Space. addLink connects each
 * link to the application's openWebPage with its address, so attach must come before any link is
 * activated. The accessibility factory presents each LinkLabel to screen readers as a link that
 * can be pressed.
 */
#include "about_window.h"

#include <QAccessibleWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/about.h"
#include "app/application.h"
#include "window_parts.h"

namespace ravelbox::qt {

namespace {

QLabel* boldLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    makeBold(label);
    return label;
}

// A link as a screen reader should present it: its role, its address as its
// name, and activating it as its action.
class AccessibleLink : public QAccessibleWidget {
public:
    explicit AccessibleLink(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}
    // The label's shown text is its address, so a screen reader reads the address as the link's
    // name.
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? static_cast<LinkLabel*>(widget())->text() : QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) emit static_cast<LinkLabel*>(widget())->activated();
    }
};

// Matches the exact class name only; nullptr lets Qt fall back to its other factories and the
// default interface for every other object.
QAccessibleInterface* accessibleLink(const QString& className, QObject* object) {
    if (className == QLatin1String(LinkLabel::staticMetaObject.className()))
        return new AccessibleLink(static_cast<LinkLabel*>(object));
    return nullptr;
}

}  // namespace

// The shown text is the address; name only becomes the object name.
LinkLabel::LinkLabel(const char* name, const std::string& url, QWidget* parent)
    : QLabel(QString::fromStdString(url), parent), url_(url) {
    setObjectName(QLatin1String(name));
    makeBold(this);
    // Underlined while it has the keyboard focus, so that Tab shows where it is.
    setStyleSheet(QStringLiteral("QLabel { color: blue; } QLabel:focus { text-decoration: underline; }"));
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets Tab and a click both reach the link.
    setFocusPolicy(Qt::StrongFocus);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Only a release still inside the label opens it, so pressing and dragging off cancels; the
    // base handler still runs.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit activated();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit activated();
        // Returning without the base handler keeps the key from going up to the dialog, where
        // Return would also press the default OK button.
        return;
    }
    QLabel::keyPressEvent(event);
}

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
    QAccessible::installFactory(accessibleLink);  // once: Qt keeps each factory once
    setObjectName(QStringLiteral("fAbout"));
    setWindowTitle(QString::fromLatin1(app::kAboutTitle));
    useSmallWindowFrame(this);
    setMinimumSize(473, 345);

    auto* general = new QGroupBox(this);
    general->setObjectName(QStringLiteral("gbGeneral"));
    auto* icon = new QLabel(general);
    icon->setPixmap(QIcon(QStringLiteral(":/ravelbox.svg")).pixmap(32, 32));
    auto* license = new QPlainTextEdit(QString::fromUtf8(app::kLicense), general);
    license->setObjectName(QStringLiteral("meLicense"));
    license->setReadOnly(true);
    license->setTabChangesFocus(true);  // Tab goes on to the links
    license->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* licenseLabel = new QLabel(QStringLiteral("&License agreement:"), general);
    licenseLabel->setBuddy(license);
    const app::WebLink home = app::aboutHomePage();

    auto* generalGrid = new QGridLayout(general);
    // The icon spans the first two rows of column 0; the licence spans all three columns, and
    // column 2 takes the spare width.
    generalGrid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    generalGrid->addWidget(boldLabel(app::nameAndVersion().c_str(), general), 0, 1, 1, 2);
    generalGrid->addWidget(new QLabel(QString::fromUtf8(app::kCreditLine), general), 1, 1, 1, 2);
    generalGrid->addWidget(new QLabel(QStringLiteral("Website:"), general), 2, 1);
    generalGrid->addWidget(addLink(home.name, home.url, general), 2, 2);
    generalGrid->addWidget(licenseLabel, 3, 1, 1, 2);
    generalGrid->addWidget(license, 4, 0, 1, 3);
    generalGrid->setColumnStretch(2, 1);

    auto* thank = new QGroupBox(QStringLiteral("I would like to thank:"), this);
    thank->setObjectName(QStringLiteral("gbThank"));
    auto* thankGrid = new QGridLayout(thank);
    // Each acknowledgement takes three rows, so row ends at three times their count: with two, it
    // ends at 6 and the picture spans rows 0 to 5.
    int row = 0;
    for (const app::Acknowledgement& a : app::acknowledgements()) {
        thankGrid->addWidget(boldLabel(a.who, thank), row++, 0, 1, 2);
        thankGrid->addWidget(boldLabel(a.thanks, thank), row++, 0, 1, 2);
        thankGrid->addWidget(new QLabel(QStringLiteral("Website:"), thank), row, 0);
        thankGrid->addWidget(addLink(a.link.name, a.link.url, thank), row++, 1);
    }
    auto* picture = new QLabel(thank);
    picture->setPixmap(QIcon(QStringLiteral(":/about-picture.svg")).pixmap(64, 64));
    thankGrid->addWidget(picture, 0, 2, row, 1, Qt::AlignRight | Qt::AlignVCenter);
    thankGrid->setColumnStretch(1, 1);

    QPushButton* ok = makeOkButton(this);
    // Enter anywhere but on a link presses OK.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    // Only the general box stretches, so extra height goes to the licence text.
    layout->addWidget(general, 1);
    layout->addWidget(thank);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

LinkLabel* AboutWindow::addLink(const char* name, const char* url, QWidget* parent) {
    auto* link = new LinkLabel(name, url, parent);
    // The address is read from the link each time it is activated.
    connect(link, &LinkLabel::activated, this, [this, link] { app_->openWebPage(link->url()); });
    return link;
}

}  // namespace ravelbox::qt
