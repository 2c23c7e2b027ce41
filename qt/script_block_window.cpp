/*
 * Builds a dialog that shows a generated script block read-only, in a fixed-width font without
 * wrapping. Copy puts the same LF-only text on the clipboard, and Close accepts the dialog.
 */
#include "script_block_window.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "window_parts.h"

namespace ravelbox::qt {

ScriptBlockWindow::ScriptBlockWindow(const QString& block, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fScript_Block"));
    setWindowTitle(QStringLiteral("Script Block"));
    // The script's lines end in CR LF; the view and the clipboard use the desktop's.
    QString text = block;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));

    auto* view = new QPlainTextEdit(text, this);
    view->setObjectName(QStringLiteral("mScript_Block"));
    view->setReadOnly(true);
    makeReadableByKeyboard(view, "Generated block");
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* copy = new QPushButton(QStringLiteral("&Copy"), this);
    copy->setObjectName(QStringLiteral("bbCopy"));
    // The lambda holds its own copy of the converted text, so the clipboard gets LF line ends, the
    // same as the view shows.
    connect(copy, &QPushButton::clicked, this, [text] { QGuiApplication::clipboard()->setText(text); });
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("bbClose"));
    // Close is the default button, so Enter closes the dialog and never copies.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view, 1);
    layout->addLayout(buttons);
    resize(560, 300);
}

}  // namespace ravelbox::qt
