#pragma once
// Pieces the program's small windows share.

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace ravelbox::qt {

// A title bar with the system menu, minimise and close, but no maximise.
inline void useSmallWindowFrame(QDialog* window) {
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

// The "&OK" button with the check-mark glyph, named bbOK.
inline QPushButton* makeOkButton(QWidget* parent) {
    auto* ok = new QPushButton(parent->style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"), parent);
    ok->setObjectName(QStringLiteral("bbOK"));
    return ok;
}

// A read-only text whose caret the arrow keys move, so that a screen reader
// reads it line by line; named for the reader.
inline void makeReadableByKeyboard(QPlainTextEdit* text, const char* name) {
    text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    text->setAccessibleName(QString::fromUtf8(name));
}

inline void makeBold(QLabel* label) {
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
}

}  // namespace ravelbox::qt
