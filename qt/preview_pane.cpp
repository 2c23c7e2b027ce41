/*
 * Shows a preview of one file at a time. showFile passes each new non-empty path to the reader,
 * which calls the static read away from the window and then queues showRead onto this pane.
 * showRead takes the finished result, sets the heading, keeps the decoded picture in image_ at
 * full size and fills the text view, showing the picture or the text but never both. Every resize
 * of the picture label comes back through eventFilter to fitPicture, which scales a fresh copy of
 * image_ to the label's room.
 */
#include "preview_pane.h"

#include <QEvent>
#include <QFontDatabase>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "text.h"

namespace ravelbox::qt {

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnPreview"));
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("lPreview"));
    heading_->setWordWrap(true);
    heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("imPreview"));
    picture_->setAlignment(Qt::AlignCenter);
    // The picture follows the pane's size, never the other way round.
    picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    picture_->setMinimumSize(1, 1);
    picture_->installEventFilter(this);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("mePreview"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Room for a small picture or a few lines, whatever the splitter gives.
    setMinimumHeight(fontMetrics().height() * 8);
    layout->addWidget(heading_);
    layout->addWidget(picture_, 1);
    layout->addWidget(text_, 1);
    picture_->hide();
    text_->hide();
    heading_->setText(QString::fromUtf8(app::kNoPreview));
    // The callback may run on the reader's thread, so it touches no widget; it only queues
    // showRead onto this pane's own thread.
    reader_ = std::make_unique<app::PreviewReader<Read>>(
        &PreviewPane::read, [this] { QMetaObject::invokeMethod(this, &PreviewPane::showRead, Qt::QueuedConnection); });
}

// The reader first: its thread may be about to post to this pane.
PreviewPane::~PreviewPane() { reader_.reset(); }

// app::previewFile gives the kind, heading and lines. Only a picture is then decoded, with its
// stored orientation applied through setAutoTransform. A picture QImageReader cannot decode gets
// app::undecodable's preview and keeps an empty image.
PreviewPane::Read PreviewPane::read(const std::string& path) {
    Read r{app::previewFile(path), {}};
    if (r.preview.kind != app::PreviewKind::Picture) return r;
    QImageReader reader(fromBytes(path));
    reader.setAutoTransform(true);
    // An icon holds several sizes; the preview's heading tells the largest.
    if (reader.format() == "ico") {
        int largest = 0;
        qint64 area = 0;
        // The loop stops at the first frame jumpToImage cannot reach. Areas are compared as 64-bit
        // values so that a large frame cannot overflow int. For example, frames of 16x16, 48x48
        // and 32x32 leave largest at 1.
        for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
            if (const QSize s = reader.size(); qint64{s.width()} * s.height() > area)
                area = qint64{s.width()} * s.height(), largest = i;
        reader.jumpToImage(largest);
    }
    if (!reader.read(&r.picture)) r.preview = app::undecodable(r.preview);
    return r;
}

void PreviewPane::showFile(const std::string& path) {
    // A repeated path is not read again. An empty path shown twice resets the pane only once.
    if (path == path_) return;
    path_ = path;
    if (!path.empty()) {
        reader_->ask(path);
        return;
    }
    image_ = {};
    picture_->hide();
    text_->hide();
    heading_->setText(QString::fromUtf8(app::kNoPreview));
}

void PreviewPane::showRead() {
    // When there is nothing to take, the pane keeps what it shows.
    std::optional<Read> r = reader_->take();
    if (!r) return;
    const app::Preview& p = r->preview;
    heading_->setText(fromBytes(p.heading));
    image_ = std::move(r->picture);
    picture_->setVisible(!image_.isNull());
    QStringList lines;
    for (const std::string& line : p.lines) lines << fromBytes(line);
    text_->setPlainText(lines.join(QLatin1Char('\n')));
    // Text and byte dumps use the system's fixed-width font so their columns line up; other kinds
    // keep the pane's font. The text view shows only when there are lines and no picture.
    const bool fixed = p.kind == app::PreviewKind::Text || p.kind == app::PreviewKind::Bytes;
    text_->setFont(fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : font());
    text_->setVisible(!lines.isEmpty() && image_.isNull());
    fitPicture();
}

bool PreviewPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picture_ && event->type() == QEvent::Resize) fitPicture();
    return QWidget::eventFilter(watched, event);
}

// Scaled down to the space it has, never up.
void PreviewPane::fitPicture() {
    if (image_.isNull()) {
        picture_->clear();
        return;
    }
    // Room is measured in device pixels. On a 2x screen, a 300x200 label has 600x400 room, and a
    // pixmap whose ratio is set back to 2 draws at 300x200 logical pixels.
    const qreal scale = devicePixelRatioF();
    const QSize room = picture_->size() * scale;
    QImage shown = image_.width() > room.width() || image_.height() > room.height()
                       ? image_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : image_;
    QPixmap pixmap = QPixmap::fromImage(shown);
    pixmap.setDevicePixelRatio(scale);
    picture_->setPixmap(pixmap);
}

}  // namespace ravelbox::qt
