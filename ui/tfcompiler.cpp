#include "tfcompiler.h"

#include "text.h"
#include "window_parts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ravelbox::ui {

namespace {
// About 60 repaints a second: often enough to look live, rarely enough that
// tens of thousands of small files are not slowed down by painting.
constexpr qint64 kRepaintMs = 16;
}  // namespace

// A window of its own, not a child of the main window: disabling the main
// window during a run must leave this one usable.
TfCompiler::TfCompiler(QWidget* mainWindow) : QDialog(nullptr), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("fCompiler"));
    setWindowTitle(QStringLiteral("Compiler"));
    useSmallWindowFrame(this);
    setMinimumSize(473, 344);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    lCompiler = new QPlainTextEdit(this);
    lCompiler->setObjectName(QStringLiteral("lCompiler"));
    lCompiler->setReadOnly(true);
    lCompiler->setFrameShape(QFrame::NoFrame);
    lCompiler->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    lCompiler->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; color: aqua; }"));

    pbCompiler = new QProgressBar(this);
    pbCompiler->setObjectName(QStringLiteral("pbCompiler"));
    pbCompiler->setTextVisible(false);
    pbCompiler->setMaximumHeight(8);
    pbCompiler->setRange(0, 1000);

    bbOK = makeOkButton(this);
    bbOK->setEnabled(false);
    connect(bbOK, &QPushButton::clicked, this, &TfCompiler::bbOKClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(lCompiler, 1);
    layout->addWidget(pbCompiler);
    layout->addWidget(bbOK, 0, Qt::AlignHCenter);
}

void TfCompiler::begin() {
    bbOK->setEnabled(false);
    done_ = total_ = 0;
    pbCompiler->setValue(0);
    show();
    mainWindow_->setEnabled(false);
    sinceRepaint_.invalidate();  // the first flush paints at once
}

void TfCompiler::set(const std::string& text) {
    log_ = text;
    pending_ = text;
    lCompiler->clear();
}

void TfCompiler::append(const std::string& text) {
    log_ += text;
    pending_ += text;
}

void TfCompiler::flush() { repaintIfDue(); }

void TfCompiler::progress(std::uint64_t done, std::uint64_t total) {
    done_ = done;
    total_ = total;
    repaintIfDue();
}

void TfCompiler::finish() {
    showPending();
    bbOK->setEnabled(true);
    bbOK->setFocus();
}

void TfCompiler::repaintIfDue() {
    if (sinceRepaint_.isValid() && sinceRepaint_.elapsed() < kRepaintMs) return;
    showPending();
    QCoreApplication::processEvents();
    sinceRepaint_.start();
}

void TfCompiler::showPending() {
    if (!pending_.empty()) {
        QString text = fromBytes(pending_);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QTextCursor end(lCompiler->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
        pending_.clear();
        // The newest line stays in view, so the outcome is always visible.
        lCompiler->verticalScrollBar()->setValue(lCompiler->verticalScrollBar()->maximum());
    }
    pbCompiler->setValue(total_ ? static_cast<int>(done_ * 1000 / total_) : 0);
}

void TfCompiler::bbOKClick() {
    mainWindow_->setEnabled(true);
    hide();
}

void TfCompiler::FormCloseQuery() {
    if (bbOK->isEnabled()) bbOKClick();
}

void TfCompiler::closeEvent(QCloseEvent* event) {
    event->ignore();
    FormCloseQuery();
}

void TfCompiler::reject() { FormCloseQuery(); }

}  // namespace ravelbox::ui
