/*
 * Shows one record in whichever widgets suit its payload and redraws them as the entry or its
 * picture changes. present() rebuilds the whole display from m_entry and m_image and can run at
 * any time. load() empties the picture, then asks for the image in the background, and its answer
 * goes through present() again. A generation number ties each answer to its request, so a slow
 * load cannot put its picture under a later record.
 */
#include "TALVORN/clipboard/records/ClipboardItemPreview.h"

#include "TALVORN/clipboard/sheets/ClipboardPictureLoader.h"
#include "TALVORN/clipboard/store/ClipboardPayload.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace talvorn {

ClipboardItemPreview::ClipboardItemPreview(ClipboardEntry entry, QWidget* parent)
    : QGroupBox(tr("Selected Record"), parent)
    , m_entry(std::move(entry)) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setMaximumHeight(textHeightLimit);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_text);

    m_imageView = new QLabel(this);
    m_imageView->setMaximumHeight(imageHeightLimit);
    m_imageView->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(m_imageView);

    m_paths = new QLabel(this);
    m_paths->setTextFormat(Qt::PlainText);
    m_paths->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont small = m_paths->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_paths->setFont(small);
    layout->addWidget(m_paths);

    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(small);
    m_caption->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_caption);

    present();
    load();
}

void ClipboardItemPreview::setEntry(ClipboardEntry entry) {
    // Compared before the move below replaces m_entry. With the same id, a new title or favorite
    // state is redrawn while the loaded picture stays.
    const bool other = entry.id != m_entry.id;
    m_entry = std::move(entry);
    present();
    if (other)
        load();
}

QString ClipboardItemPreview::caption(const ClipboardEntry& entry) {
    QString text = QLocale().toString(entry.payload.byteCount()) + tr(" payload bytes");
    if (entry.isFavorite())
        text += tr(" · Saved favorite");
    return text;
}

void ClipboardItemPreview::present() {
    const ClipboardPayload& payload = m_entry.payload;
    const QString* text = payload.asText();
    const QUrl* link = payload.asLink();
    // A link shares the text view with plain text; other payloads hide the view and clear what it
    // held.
    m_text->setVisible(text || link);
    if (text)
        m_text->setPlainText(*text);
    else if (link)
        m_text->setPlainText(ClipboardPayload::linkText(*link));
    else
        m_text->clear();

    m_imageView->setVisible(m_image.has_value());
    m_imageView->setAccessibleName(m_entry.title);
    if (m_image) {
        // The lower bound keeps the target width positive while the widget is still very narrow:
        // contents 10 wide would give -14 and become 1. With contents 424 wide the box is 400 by
        // 180, so a 1200 by 600 picture is drawn at 360 by 180.
        const int width = std::max(1, contentsRect().width() - 24);
        m_imageView->setPixmap(QPixmap::fromImage(
            m_image->scaled(QSize(width, imageHeightLimit), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } else {
        m_imageView->clear();
    }

    QStringList paths;
    if (const ClipboardPayload::Files* files = payload.asFiles())
        for (const ShelfFileReference& reference : *files)
            paths.append(reference.lastKnownPath);
    m_paths->setText(paths.join(QLatin1Char('\n')));
    m_paths->setVisible(!paths.isEmpty());

    m_caption->setText(caption(m_entry));
}

void ClipboardItemPreview::load() {
    // Counted up even when the new record has no image. If load 1 is still running when a text
    // record arrives, the number becomes 2 and the answer carrying 1 is dropped.
    const quint64 generation = ++m_generation;
    const bool hadImage = m_image.has_value();
    m_image.reset();
    // Redrawn before any waiting, so the previous record's picture is gone at once; the signal
    // follows only if there was one to lose.
    present();
    if (hadImage)
        emit imageChanged();
    const ClipboardImage* image = m_entry.payload.asImage();
    if (!image)
        return;
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // The result count is tested because result() must not be called on a finished future that
        // holds none.
        if (generation != m_generation || watcher->future().isCanceled() || watcher->future().resultCount() == 0)
            return;
        // The loader may answer with an empty optional; it is stored as it is, the image view
        // stays hidden and imageChanged is still sent.
        m_image = watcher->future().result();
        present();
        emit imageChanged();
    });
    // Set after connecting, so that a future which finishes quickly is not missed. The watcher is
    // a child of this widget and goes with it if the widget is destroyed first.
    watcher->setFuture(ClipboardPictureLoader::loadImage(*image));
}

} // namespace talvorn
