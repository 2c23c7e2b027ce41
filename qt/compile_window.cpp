#include "compile_window.h"

#include "app/application.h"
#include "text.h"
#include "window_parts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>

namespace ravelbox::qt {

namespace {

// A document block per log line would cost more than the rest of a small
// file's compile: the lines go in this many to a block instead, broken within
// it by line separators, which look the same and read back as line feeds
// (toPlainText, copy). Few enough that a block's layout stays cheap.
constexpr int kLinesPerBlock = 16;

// The last line that is not blank: a run's outcome.
QString lastLine(const QTextDocument& document) {
    for (QTextBlock block = document.lastBlock(); block.isValid(); block = block.previous()) {
        const QStringList lines = block.text().split(QChar::LineSeparator);
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (!line->trimmed().isEmpty()) return *line;
    }
    return {};
}

}  // namespace

// Not a child widget of the main window: disabling the main window during a
// run would disable this one with it. It is the main window's transient
// window instead, so that it stays above it and is not lost behind it.
CompileWindow::CompileWindow(QWidget* owner) : QDialog(nullptr), owner_(owner) {
    setObjectName(QStringLiteral("fCompiler"));
    setWindowTitle(QStringLiteral("Compiler"));
    useSmallWindowFrame(this);
    setMinimumSize(473, 344);
    // Modal to the main window: a click there hands the keys back to this one.
    setWindowModality(Qt::WindowModal);
    owner_->installEventFilter(this);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    logView_ = new QPlainTextEdit(this);
    logView_->setObjectName(QStringLiteral("lCompiler"));
    logView_->setReadOnly(true);
    logView_->setUndoRedoEnabled(false);
    makeReadableByKeyboard(logView_, "Compile log");
    logView_->setFrameShape(QFrame::NoFrame);
    logView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    logView_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; color: aqua; }"));

    numbers_ = new QLabel(this);
    numbers_->setObjectName(QStringLiteral("lProgress"));
    numbers_->setStyleSheet(QStringLiteral("QLabel { color: aqua; }"));
    numbers_->setTextFormat(Qt::PlainText);
    numbers_->setWordWrap(true);  // a narrow window shows the time left on a second line
    numbers_->setAccessibleName(QStringLiteral("Progress numbers"));

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("pbCompiler"));
    progressBar_->setTextVisible(false);
    progressBar_->setAccessibleName(QStringLiteral("Progress"));
    progressBar_->setMaximumHeight(8);
    progressBar_->setRange(0, app::PacedLog::kProgressSteps);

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
    layout->addWidget(numbers_);
    layout->addWidget(progressBar_);
    layout->addLayout(buttons);
}

void CompileWindow::showRunStarted() {
    okButton_->setEnabled(false);
    okButton_->setAccessibleDescription({});
    cancelButton_->setEnabled(true);
    winId();
    windowHandle()->setTransientParent(owner_->windowHandle());
    show();
    raise();
    activateWindow();
}

void CompileWindow::showRunFinished() {
    // The outcome wholly in view, at any scale: the view's own cursor at the
    // end, scrolled to, rather than the scroll bar's maximum, which may be
    // counted before the last lines are laid out. Once a run, as it lays the
    // text out: at every repaint it would slow a long run.
    logView_->moveCursor(QTextCursor::End);
    logView_->ensureCursorVisible();
    cancelButton_->setEnabled(false);
    okButton_->setEnabled(true);
    // The log's last line is the outcome; the focus lands on OK, so a screen
    // reader says it with the button.
    okButton_->setAccessibleDescription(lastLine(*logView_->document()));
    okButton_->setFocus();
}

void CompileWindow::clearText() {
    logView_->clear();
    linesInBlock_ = 0;
}

// Not every window manager keeps a modal window's owner from being activated:
// this window takes the keyboard back, so that Enter, Escape and Alt+O work.
bool CompileWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && event->type() == QEvent::WindowActivate && isVisible())
        QMetaObject::invokeMethod(
            this,
            [this] {
                raise();
                activateWindow();
            },
            Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void CompileWindow::showText(const std::string& text) {
    // CR LF to one break, in place: a block's end after every kLinesPerBlock
    // lines, a line separator before the others.
    QString shown = fromBytes(text);
    QChar* to = shown.data();
    const QChar* const stop = to + shown.size();
    for (const QChar* from = to; from != stop; ++from) {
        if (*from == u'\r' && from + 1 != stop && from[1] == u'\n') continue;
        if (*from != u'\n')
            *to++ = *from;
        else if (++linesInBlock_ < kLinesPerBlock)
            *to++ = QChar::LineSeparator;
        else {
            *to++ = u'\n';
            linesInBlock_ = 0;
        }
    }
    shown.truncate(to - shown.constData());
    QTextCursor end(logView_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(shown);
    logView_->verticalScrollBar()->setValue(logView_->verticalScrollBar()->maximum());
}

void CompileWindow::showProgress(int steps) { progressBar_->setValue(steps); }

// The label's name says what it is; a screen reader reads the numbers as its description.
void CompileWindow::showNumbers(const std::string& text) {
    numbers_->setText(fromBytes(text));
    numbers_->setAccessibleDescription(numbers_->text());
}

void CompileWindow::letEventsRun() { QCoreApplication::processEvents(); }

void CompileWindow::closeIfFinished() {
    // The main window takes commands again before this one goes.
    if (app_->closeProgress()) handBack();
}

// The main window takes the keyboard again, as it did before the run.
void CompileWindow::handBack() {
    hide();
    owner_->activateWindow();
}

void CompileWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    closeIfFinished();
}

void CompileWindow::reject() {
    if (app_->escapeProgress()) handBack();
}

}  // namespace ravelbox::qt
