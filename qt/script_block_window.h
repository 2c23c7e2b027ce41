#pragma once
// Project > Script Block...: the block the next compile writes into the
// script, to read or to copy into a script by hand.

#include <QDialog>

namespace ravelbox::qt {

class ScriptBlockWindow : public QDialog {
    Q_OBJECT
public:
    ScriptBlockWindow(const QString& block, QWidget* parent);
};

}  // namespace ravelbox::qt
