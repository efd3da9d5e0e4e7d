/*
 * Paints a rounded square for the current track. The controller's signals only schedule a repaint;
 * paintEvent asks content() again each time which picture applies, so no copy of the artwork is
 * kept that could fall out of date.
 */
#include "TALVORN/devices/media/NowPlayingArt.h"

#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "platform/appearance/Appearance.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace talvorn {

NowPlayingArt::NowPlayingArt(MediaControlsController& media, qreal size, qreal corner, QWidget* parent)
    : QWidget(parent), m_media(media), m_size(size), m_corner(corner) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    // update has several overloads; the empty qOverload picks the one without arguments, which
    // repaints the whole widget.
    connect(&media, &MediaControlsController::artworkChanged, this, qOverload<>(&QWidget::update));
    connect(&media, &MediaControlsController::playingAppChanged, this, qOverload<>(&QWidget::update));
    connect(&media, &MediaControlsController::stateChanged, this, qOverload<>(&QWidget::update));
}

QSize NowPlayingArt::sizeHint() const {
    return QSizeF(m_size, m_size).toSize();
}

// Tries artwork first, then the icon. Both need a record, so artwork the controller still holds
// after playback ends is not shown. Content::artwork also promises that artwork() has a value,
// which paintEvent relies on when it dereferences it.
NowPlayingArt::Content NowPlayingArt::content() const {
    const bool playing = m_media.state() && m_media.state()->record();
    if (playing && m_media.artwork())
        return Content::artwork;
    if (playing && !m_media.playingAppIcon().isNull())
        return Content::icon;
    return Content::placeholder;
}

void NowPlayingArt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, m_size, m_size);
    QPainterPath clip;
    clip.addRoundedRect(square, m_corner, m_corner);
    // Everything painted below is cut to the rounded corners, including the parts of an image that
    // reach past the square.
    painter.setClipPath(clip);
    switch (content()) {
    case Content::artwork: {
        const QImage& image = *m_media.artwork();
        // Fills the square without distortion and crops the excess evenly. At size 32, a 640 by
        // 480 image becomes about 42.7 by 32 and loses some 5.3 on the left and right.
        const QSizeF filled = QSizeF(image.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(square.center() - QPointF(filled.width() / 2, filled.height() / 2), filled), image);
        return;
    }
    case Content::icon: {
        painter.fillRect(square, QColor(255, 255, 255, 20));
        // A tenth on each side: at size 32 the margin is 3.2, leaving 25.6 for the icon.
        const qreal inset = m_size * 0.1;
        const QRectF inner = square.adjusted(inset, inset, -inset, -inset);
        m_media.playingAppIcon().paint(&painter, inner.toRect(), Qt::AlignCenter);
        return;
    }
    case Content::placeholder:
        break;
    }
    // Resolved during painting, so each repaint uses the appearance of that moment.
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const AdaptiveColor first{QColor(0x73, 0x57, 0xE8), QColor(0x73, 0x57, 0xE8), QColor(0x5E, 0x43, 0xD6), QColor(0x5E, 0x43, 0xD6)};
    const AdaptiveColor second{QColor(0xE2, 0x3E, 0x78), QColor(0xE2, 0x3E, 0x78), QColor(0xC4, 0x2A, 0x62), QColor(0xC4, 0x2A, 0x62)};
    QLinearGradient gradient(square.topLeft(), square.bottomRight());
    gradient.setColorAt(0, first.resolve(appearance));
    gradient.setColorAt(1, second.resolve(appearance));
    painter.fillRect(square, gradient);
    KitSymbols::paint(painter, square, u"music.note", KitSymbols::sideForFont(m_size * 0.4), Qt::white);
}

} // namespace talvorn
