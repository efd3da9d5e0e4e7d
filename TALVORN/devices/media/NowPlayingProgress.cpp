/*
 * Paints a playback bar between two times and turns mouse and key input into seeks. Text and bar
 * are computed at paint time from shownPosition(), which prefers the dragged position in
 * m_scrubbing to the live one, so the timer and the state handler mainly ask for a repaint. A drag
 * sets m_scrubbing on press and on each move; the player is told once, on release.
 */
#include "TALVORN/devices/media/NowPlayingProgress.h"

#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace talvorn {

namespace {

// The times have fixed widths, so the bar doesn't shift as digits change. A widget 240 wide has
// its bar from 38 to 198.
constexpr qreal spacing = 8;
constexpr qreal elapsedWidth = 30;
constexpr qreal remainingWidth = 34;
constexpr qreal bandHeight = 14;
constexpr double adjustSeconds = 10;

} // namespace

NowPlayingProgress::NowPlayingProgress(MediaControlsController& media, QColor tint, bool compact, QWidget* parent)
    : QWidget(parent), m_media(media), m_tint(tint), m_compact(compact) {
    // Focus comes by Tab and not by a click; the arrow keys work only while the widget has it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Position"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        // The times are painted, not held in labels, so assistive tools learn of them through this
        // description.
        setAccessibleDescription(elapsedText());
        update();
    });
    connect(&media, &MediaControlsController::stateChanged, this, &NowPlayingProgress::refresh);
    refresh();
}

std::optional<double> NowPlayingProgress::duration() const {
    const NowPlaying* record = m_media.state() ? m_media.state()->record() : nullptr;
    // Written as a negated comparison so that NaN is refused along with zero; fraction() divides
    // by this value.
    if (!record || !record->duration || !(*record->duration > 0))
        return std::nullopt;
    return record->duration;
}

void NowPlayingProgress::refresh() {
    const bool shown = duration().has_value();
    setVisible(shown);
    // The timeline runs only while there is a bar to move.
    if (shown)
        m_tick.start();
    else
        m_tick.stop();
    setAccessibleDescription(elapsedText());
    update();
}

double NowPlayingProgress::shownPosition() const {
    // Tests whether a drag is under way, not its value, so a drag to 0 still counts.
    if (m_scrubbing)
        return *m_scrubbing;
    const NowPlaying* record = m_media.state() ? m_media.state()->record() : nullptr;
    return record ? record->livePosition(QDateTime::currentDateTimeUtc()) : 0;
}

QString NowPlayingProgress::elapsedText() const {
    return formatPlaybackTime(shownPosition());
}

QString NowPlayingProgress::remainingText() const {
    // Both times drop their fraction, so they may add up to a second less than the duration: at
    // 50.5 of 200 seconds the row shows 0:50 and -2:29.
    return QStringLiteral("-") + formatPlaybackTime(std::max(0.0, duration().value_or(0) - shownPosition()));
}

double NowPlayingProgress::fraction() const {
    const auto length = duration();
    if (!length)
        return 0;
    const double value = shownPosition() / *length;
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0;
}

QSize NowPlayingProgress::sizeHint() const {
    return {240, int(std::max<qreal>(bandHeight, QFontMetricsF(KitFont::make(m_compact ? 10 : 11, QFont::Medium)).height()))};
}

QRectF NowPlayingProgress::barRect() const {
    const qreal left = elapsedWidth + spacing;
    const qreal right = width() - remainingWidth - spacing;
    // The times and gaps take 80 in all; a narrower widget gets an empty bar instead of a negative
    // width.
    return QRectF(left, (height() - bandHeight) / 2, std::max<qreal>(0, right - left), bandHeight);
}

void NowPlayingProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QFont font = KitFont::make(m_compact ? 10 : 11, QFont::Medium);
    painter.setFont(font);
    painter.setPen(KitSystemColors::secondaryLabel().resolve(appearance));
    painter.drawText(QRectF(0, 0, elapsedWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, elapsedText());
    painter.drawText(QRectF(width() - remainingWidth, 0, remainingWidth, height()), Qt::AlignRight | Qt::AlignVCenter,
                     remainingText());
    const QRectF band = barRect();
    const qreal thickness = m_scrubbing ? 6 : 4;
    const QRectF track(band.left(), band.center().y() - thickness / 2, band.width(), thickness);
    QColor trackColor = KitSystemColors::label().resolve(appearance);
    trackColor.setAlphaF(0.15f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, thickness / 2, thickness / 2);
    QRectF filled = track;
    // At least as wide as the resting bar is thick, so a round dot shows at the very start.
    filled.setWidth(std::max<qreal>(4, track.width() * fraction()));
    painter.setBrush(m_tint);
    painter.drawRoundedRect(filled, thickness / 2, thickness / 2);
}

void NowPlayingProgress::scrubTo(qreal x) {
    const auto length = duration();
    if (!length)
        return;
    const QRectF band = barRect();
    const qreal local = x - band.left();
    // With the bar from 38 to 198, x = 118 is 80 of 160, half the duration. A bar under one pixel
    // wide is not divided by, and the clamp below holds drags past either end.
    const double part = band.width() >= 1 ? local / band.width() : local;
    m_scrubbing = *length * std::clamp(part, 0.0, 1.0);
    setAccessibleDescription(elapsedText());
    update();
}

void NowPlayingProgress::mousePressEvent(QMouseEvent* event) {
    // The bar's area is stretched up and down over the whole widget height, so a thin bar is easy
    // to hit, while presses on the times go to the base class.
    if (event->button() != Qt::LeftButton || !barRect().adjusted(0, -height(), 0, height()).contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    scrubTo(event->position().x());
}

void NowPlayingProgress::mouseMoveEvent(QMouseEvent* event) {
    if (m_scrubbing)
        scrubTo(event->position().x());
}

void NowPlayingProgress::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_scrubbing) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // If the duration has gone during the drag this changes nothing, and the last dragged position
    // is used.
    scrubTo(event->position().x());
    // Cleared before the seek, so a refresh it sets off already shows the live position.
    const double target = *std::exchange(m_scrubbing, std::nullopt);
    m_media.seek(target);
    update();
}

void NowPlayingProgress::keyPressEvent(QKeyEvent* event) {
    const NowPlaying* record = m_media.state() ? m_media.state()->record() : nullptr;
    // Keys not used here go to the base class, which leaves them for the parent widget.
    if (!record || (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // An adjustment starts from where playback stands, whatever a drag shows.
    const double live = record->livePosition(QDateTime::currentDateTimeUtc());
    m_media.seek(live + (event->key() == Qt::Key_Right ? adjustSeconds : -adjustSeconds));
}

} // namespace talvorn
