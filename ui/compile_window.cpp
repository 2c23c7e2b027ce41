#include "compile_window.h"

#include "application.h"
#include "text.h"
#include "window_parts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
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
CompileWindow::CompileWindow() : QDialog(nullptr) {
    setObjectName(QStringLiteral("fCompiler"));
    setWindowTitle(QStringLiteral("Compiler"));
    useSmallWindowFrame(this);
    setMinimumSize(473, 344);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    logView_ = new QPlainTextEdit(this);
    logView_->setObjectName(QStringLiteral("lCompiler"));
    logView_->setReadOnly(true);
    logView_->setFrameShape(QFrame::NoFrame);
    logView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    logView_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; color: aqua; }"));

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("pbCompiler"));
    progressBar_->setTextVisible(false);
    progressBar_->setMaximumHeight(8);
    progressBar_->setRange(0, 1000);

    okButton_ = makeOkButton(this);
    okButton_->setEnabled(false);
    connect(okButton_, &QPushButton::clicked, this, &CompileWindow::closeIfFinished);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("bbCancel"));
    cancelButton_->setEnabled(false);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { app_->cancelCompile(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(logView_, 1);
    layout->addWidget(progressBar_);
    layout->addLayout(buttons);
}

void CompileWindow::begin() {
    okButton_->setEnabled(false);
    cancelButton_->setEnabled(true);
    done_ = total_ = 0;
    progressBar_->setValue(0);
    show();
    sinceRepaint_.invalidate();  // the first flush paints at once
}

void CompileWindow::set(const std::string& text) {
    log_ = text;
    pending_ = text;
    logView_->clear();
}

void CompileWindow::append(const std::string& text) {
    log_ += text;
    pending_ += text;
}

void CompileWindow::flush() { repaintIfDue(); }

void CompileWindow::progress(std::uint64_t done, std::uint64_t total) {
    done_ = done;
    total_ = total;
    repaintIfDue();
}

void CompileWindow::finish() {
    showPending();
    cancelButton_->setEnabled(false);
    okButton_->setEnabled(true);
    okButton_->setFocus();
}

void CompileWindow::repaintIfDue() {
    if (sinceRepaint_.isValid() && sinceRepaint_.elapsed() < kRepaintMs) return;
    showPending();
    QCoreApplication::processEvents();
    sinceRepaint_.start();
}

void CompileWindow::showPending() {
    if (!pending_.empty()) {
        QString text = fromBytes(pending_);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QTextCursor end(logView_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
        pending_.clear();
        // The newest line stays in view, so the outcome is always visible.
        logView_->verticalScrollBar()->setValue(logView_->verticalScrollBar()->maximum());
    }
    progressBar_->setValue(total_ ? static_cast<int>(done_ * 1000 / total_) : 0);
}

void CompileWindow::closeIfFinished() {
    // The main window takes commands again before this one goes.
    if (app_->closeProgress()) hide();
}

void CompileWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    closeIfFinished();
}

void CompileWindow::reject() {
    if (app_->compileState() == app::CompileState::Running) {
        app_->cancelCompile();
        return;
    }
    closeIfFinished();
}

}  // namespace ravelbox::ui
