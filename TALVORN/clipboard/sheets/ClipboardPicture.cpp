/*
 * Switches one stacked child widget between a picture view and a placeholder as loads finish.
 * Showing the widget or giving it a new image starts load, whose queued result goes to present,
 * and m_generation ties each result to the request that asked for it.
 */
#include "TALVORN/clipboard/sheets/ClipboardPicture.h"

#include "TALVORN/clipboard/sheets/ClipboardPictureLoader.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStackedLayout>

namespace talvorn {

ClipboardPicture::ClipboardPicture(ClipboardImage image, bool thumbnail, Content content, Placeholder placeholder,
                                   QWidget* parent)
    : QWidget(parent)
    , m_image(std::move(image))
    , m_thumbnail(thumbnail)
    , m_content(std::move(content))
    , m_placeholder(std::move(placeholder)) {
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    present();
}

// The digest decides whether the picture differs: with an equal one only the record is replaced
// and nothing reloads. A new image set while hidden waits for showEvent to load it.
void ClipboardPicture::setImage(const ClipboardImage& image) {
    if (image.digest == m_image.digest) {
        m_image = image;
        return;
    }
    m_image = image;
    present();
    if (isVisible())
        load();
}

void ClipboardPicture::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void ClipboardPicture::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A result still on its way carries the older number, so the continuation in load drops it.
    ++m_generation;
    m_loading = false;
}

void ClipboardPicture::load() {
    const quint64 generation = ++m_generation;
    m_loading = true;
    QFuture<std::optional<QImage>> future =
        m_thumbnail ? ClipboardPictureLoader::loadThumbnail(m_image) : ClipboardPictureLoader::loadImage(m_image);
    QPointer<ClipboardPicture> self(this);
    // Qt 6.4 asserts when a continuation's context is destroyed before the future ends (a picture
    // closed while it loads), so the application is the context and `self` tells whether it is gone.
    thenQueued(future, qApp, [self, generation](std::optional<QImage> picture) {
        if (!self || self->m_generation != generation)
            return;
        self->m_loading = false;
        self->m_picture = std::move(picture);
        self->present();
    });
}

// Until a load has delivered a picture, a thumbnail can come straight from the cache, which avoids
// a flash of the placeholder.
void ClipboardPicture::present() {
    std::optional<QImage> shown = m_picture;
    if (!shown && m_thumbnail)
        shown = ClipboardPictureLoader::cachedThumbnail(m_image.digest);
    // Copies of a QImage share a cacheKey, so a repeated cached thumbnail keeps its current view,
    // while a newly decoded picture has a new key and gets a new one.
    const bool same = shown ? (m_shown && m_shown->cacheKey() == shown->cacheKey()) : m_placeholderShown;
    if (same && m_current)
        return;
    QWidget* next = shown ? m_content(*shown, this) : m_placeholder(this);
    if (m_current) {
        m_stack->removeWidget(m_current);
        m_current->deleteLater();
    }
    m_current = next;
    m_stack->addWidget(m_current);
    m_stack->setCurrentWidget(m_current);
    m_shown = shown;
    m_placeholderShown = !shown;
    emit pictureChanged();
}

} // namespace talvorn
