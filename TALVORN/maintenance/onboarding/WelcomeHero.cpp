/*
 * Paints two faint circles, a ring of badges and a gradient tile, and moves ring and tile with two
 * looping animations that store their latest value and ask for a repaint. Showing the widget
 * starts or resumes both and sets a single-shot timer to the motion time left; hiding it pauses
 * them and takes off the time spent on screen. When the timer fires, both stop for good. The time
 * left is the shared state: once it is zero, no later show starts anything.
 */
#include "TALVORN/maintenance/onboarding/WelcomeHero.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/TalvornGlyph.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace talvorn {

namespace {

const QColor violet(123, 97, 255);
const QColor pink(226, 70, 143);
// Half of `side`. A badge reaches 135 + 18 = 153 from the centre and its shadow 3 lower, 156,
// which just fits the 157 that half of `drawing` allows.
constexpr qreal ringRadius = 135;
constexpr qreal badgeSide = 36;
constexpr qreal tileSide = 112;

} // namespace

const QList<WelcomeHero::Badge>& WelcomeHero::badges() {
    // The order here is the order round the ring; ten badges stand 36 degrees apart.
    static const QList<Badge> list{
        {QStringLiteral("moon.fill"), QColor(255, 159, 10)},
        {QStringLiteral("macwindow"), QColor(157, 136, 255)},
        {QStringLiteral("doc.on.clipboard.fill"), violet},
        {QStringLiteral("magnifyingglass"), pink},
        {QStringLiteral("mic.fill"), QColor(255, 138, 61)},
        {QStringLiteral("camera.viewfinder"), QColor(61, 139, 255)},
        {QStringLiteral("battery.75percent"), QColor(52, 198, 107)},
        {QStringLiteral("rectangle.topthird.inset.filled"), QColor(18, 181, 165)},
        {QStringLiteral("tray.full.fill"), QColor(47, 167, 255)},
        {QStringLiteral("speaker.wave.2.fill"), QColor(18, 165, 160)},
    };
    return list;
}

// With ten badges and no turn, badge 5 has the angle pi and lands at (-135, 0), on the left. With
// a quarter turn badge 0 lands at (0, 135), at the bottom. A count of zero is treated as one, so
// there is no division by zero.
QPointF WelcomeHero::badgeOffset(int index, int count, qreal turn) {
    // Screen y grows downwards, so a growing angle runs clockwise.
    const qreal angle = 2 * std::numbers::pi * (qreal(index) / qreal(std::max(count, 1)) + turn);
    return {ringRadius * std::cos(angle), ringRadius * std::sin(angle)};
}

WelcomeHero::WelcomeHero(std::function<bool()> reduceMotion, QSize frame, QWidget* parent,
                         std::chrono::milliseconds motion)
    : QWidget(parent)
    , m_reduceMotion(std::move(reduceMotion))
    , m_motionLeft(motion) {
    m_rest.setSingleShot(true);
    connect(&m_rest, &QTimer::timeout, this, &WelcomeHero::comeToRest);
    setFixedSize(frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turning.setStartValue(0.0);
    m_turning.setEndValue(1.0);
    m_turning.setDuration(turnMilliseconds);
    // Loops without end; only hideEvent and comeToRest halt it.
    m_turning.setLoopCount(-1);
    connect(&m_turning, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_turn = value.toReal();
        update();
    });
    // Up for 2.6 seconds, down for 2.6 seconds, easing both ways.
    m_floating.setStartValue(5.0);
    m_floating.setKeyValueAt(0.5, -5.0);
    m_floating.setEndValue(5.0);
    m_floating.setDuration(2 * floatMilliseconds);
    m_floating.setEasingCurve(QEasingCurve::InOutSine);
    m_floating.setLoopCount(-1);
    connect(&m_floating, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_tileOffset = value.toReal();
        update();
    });
}

void WelcomeHero::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The exchange gives back the old value, so only the first show takes this branch. It asks
    // about reduced motion and starts the animations afresh; later shows resume what hideEvent
    // paused.
    if (!std::exchange(m_started, true)) {
        if (m_reduceMotion && m_reduceMotion())
            m_motionLeft = std::chrono::milliseconds(0);
        if (m_motionLeft.count() > 0) {
            m_turning.start();
            m_floating.start();
        }
    } else if (m_motionLeft.count() > 0) {
        m_turning.resume();
        m_floating.resume();
    }
    if (m_motionLeft.count() > 0) {
        // The clock and the timer start together, so hideEvent can work out how much of the
        // timer's span was used.
        m_shown.start();
        m_rest.start(m_motionLeft);
    }
}

void WelcomeHero::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Not running means that the motion has ended or never began, so there is nothing to pause and
    // the time left must stay as it is.
    if (m_turning.state() != QAbstractAnimation::Running)
        return;
    m_turning.pause();
    m_floating.pause();
    m_rest.stop();
    // Of 15600 ms, a first showing of 4000 ms leaves 11600 for the next. The floor of 1 ms covers
    // a hide that comes after the time is used up but before the timer has fired: zero would keep
    // the next show from starting the timer, and the paused animations would never reach
    // comeToRest.
    m_motionLeft = std::max(std::chrono::milliseconds(1), m_motionLeft - std::chrono::milliseconds(m_shown.elapsed()));
}

// Stopping leaves m_turn and m_tileOffset at their last values, so later repaints show the same
// still picture.
void WelcomeHero::comeToRest() {
    m_motionLeft = std::chrono::milliseconds(0);
    m_turning.stop();
    m_floating.stop();
}

void WelcomeHero::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The smaller ratio keeps the drawing whole and in proportion: a 236 by 236 frame gives 236 /
    // 314, about 0.75. From here on, coordinates are in the drawing's units with the origin at its
    // centre.
    const qreal scale = std::min(width() / qreal(drawing.width()), height() / qreal(drawing.height()));
    painter.translate(QRectF(rect()).center());
    painter.scale(scale, scale);
    const QPointF centre(0, 0);
    QColor label = KitSystemColors::label().resolve(KitEnvironment::appearance(this));
    for (const auto& [diameter, opacity] : {std::pair{270.0, 0.06}, std::pair{190.0, 0.04}}) {
        label.setAlphaF(float(opacity));
        painter.setPen(QPen(label, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a unit less than the radius, so the outline's outer edge lies on the stated
        // diameter.
        painter.drawEllipse(centre, diameter / 2 - 0.5, diameter / 2 - 0.5);
    }

    // The badges stay upright while the ring turns.
    const QList<Badge>& ring = badges();
    for (int i = 0; i < ring.size(); ++i) {
        const QPointF middle = centre + badgeOffset(i, int(ring.size()), m_turn);
        const QRectF badge(middle - QPointF(badgeSide / 2, badgeSide / 2), QSizeF(badgeSide, badgeSide));
        QColor shadow = ring[i].color;
        shadow.setAlphaF(0.4f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(badge.translated(0, 3), 10, 10);
        QLinearGradient fill(badge.topLeft(), badge.bottomLeft());
        fill.setColorAt(0, ring[i].color.lighter(115));
        fill.setColorAt(1, ring[i].color);
        painter.setBrush(fill);
        painter.drawRoundedRect(badge, 10, 10);
        KitSymbols::paint(painter, badge, ring[i].symbol, 17, Qt::white);
    }

    // The tile, lifted and lowered with its shadow.
    const QRectF tile(centre + QPointF(-tileSide / 2, -tileSide / 2 + m_tileOffset), QSizeF(tileSide, tileSide));
    QColor glow = violet;
    glow.setAlphaF(0.3f);
    painter.setBrush(glow);
    // Inset by 6 and moved down by 12, the glow shows 6 units below the tile's lower edge and
    // stays hidden at the sides.
    painter.drawRoundedRect(tile.translated(0, 12).adjusted(6, 6, -6, -6), 30, 30);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, violet);
    fill.setColorAt(1, pink);
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, 30, 30);
    painter.setPen(QPen(QColor(255, 255, 255, 64), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-unit inset keeps the outline inside the tile, and the corner radius shrinks by the
    // same half to stay parallel to its edge.
    painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 29.5, 29.5);
    TalvornGlyph::paintMark(painter, QRectF(tile.center() - QPointF(22, 35), QSizeF(44, 70)), Qt::white);
}

} // namespace talvorn
