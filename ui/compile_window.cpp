/*
 * Shows a compile run in a window of its own, with a read-only log view, a progress bar and OK and
 * Cancel buttons. The application drives it through the CompileLog calls: begin, then any mix of
 * set, append, progress and flush, then finish. Text and progress go first into the PacedLog
 * shown_, which decides when a repaint is due, and reach the widgets only then; log_ meanwhile
 * keeps the whole text, unpaced. Every way of leaving (OK, the title bar's close and Escape) goes
 * back to the application, and the window hides only when closeProgress agrees.
 */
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
    // The bar counts PacedLog's fixed number of steps rather than bytes, so a run of any size
    // fills the same range through progressSteps.
    progressBar_->setRange(0, app::PacedLog::kProgressSteps);

    okButton_ = makeOkButton(this);
    // OK and Cancel both start disabled; begin enables Cancel, and finish swaps the two so that
    // only OK is left.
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
    shown_.begin();
    progressBar_->setValue(0);
    show();
}

void CompileWindow::set(const std::string& text) {
    log_ = text;
    shown_.set(text);
    // The view is emptied here; what it shows next comes from shown_'s pending text at the next
    // showPending.
    logView_->clear();
}

void CompileWindow::append(const std::string& text) {
    log_ += text;
    shown_.append(text);
}

void CompileWindow::flush() { repaintIfDue(); }

void CompileWindow::progress(std::uint64_t done, std::uint64_t total) {
    shown_.progress(done, total);
    repaintIfDue();
}

void CompileWindow::finish() {
    // finish shows whatever is still pending whatever the pacing says, so the last lines and the
    // last progress value always appear.
    showPending();
    cancelButton_->setEnabled(false);
    okButton_->setEnabled(true);
    okButton_->setFocus();
}

void CompileWindow::repaintIfDue() {
    if (!shown_.repaintDue()) return;
    showPending();
    // Lets the windows paint and handle queued input in the middle of the compile, which is how
    // Cancel or a close request reaches the application during a run.
    QCoreApplication::processEvents();
    shown_.repainted();
}

void CompileWindow::showPending() {
    if (const std::string pending = shown_.takePending(); !pending.empty()) {
        QString text = fromBytes(pending);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QTextCursor end(logView_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
        // The newest line stays in view, so the outcome is always visible.
        logView_->verticalScrollBar()->setValue(logView_->verticalScrollBar()->maximum());
    }
    // The bar is updated on every call, even when no text was pending.
    progressBar_->setValue(shown_.progressSteps());
}

void CompileWindow::closeIfFinished() {
    // The main window takes commands again before this one goes.
    if (app_->closeProgress()) hide();
}

void CompileWindow::closeEvent(QCloseEvent* event) {
    // The close is always ignored; closeIfFinished hides the window itself once the application
    // allows, so the title bar never tears down a running compile.
    event->ignore();
    closeIfFinished();
}

void CompileWindow::reject() {
    if (app_->compileState() == app::CompileState::Running) {
        // Escape during a run only cancels and leaves the window up; once the run is over, OK or a
        // close request takes it away.
        app_->cancelCompile();
        return;
    }
    closeIfFinished();
}

}  // namespace ravelbox::ui
