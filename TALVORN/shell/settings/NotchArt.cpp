/*
 * Draws a small picture of an island that opens and closes in a loop. A timer decides when the
 * state changes, and a linear animation supplies the elapsed time from which the spring's position
 * is computed. Showing, hiding and switching the active flag lead to restartCycle or stopCycle,
 * which raise a task number so that callbacks of an earlier cycle drop out. setOpen notes the
 * current openness and starts the motion; its ticks write m_openness and ask for a repaint, and
 * paintEvent places the island, its content, the pointer and the click ring from that one number.
 */
#include "TALVORN/shell/settings/NotchArt.h"

#include "TALVORN/shell/entry/BootClockTimer.h"
#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/V3Motion.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <mutex>

namespace talvorn {

namespace {

constexpr qreal pictureRadius = 10;
constexpr qreal menuBarHeight = 12;
constexpr QSizeF closedIsland{34, 9};
constexpr QSizeF openIsland{80, 36};
constexpr qreal closedRadius = 4;
constexpr qreal openRadius = 9;
constexpr qreal pointerPixels = 11;

// Not clamped, so a spring past its target carries the value past its end: between(34, 80, 1.05)
// gives 82.3.
qreal between(qreal from, qreal to, qreal progress) {
    return from + (to - from) * progress;
}

// Built on first use and then kept; paintEvent resolves it against the appearance it has just
// read, so the colour follows a change at the next paint.
const AdaptiveColor& activeColor() {
    static const AdaptiveColor color = V3Palette::adaptive(0x0E8C80, 0x2CC7B6, 0x0A7369, 0x2CC7B6);
    return color;
}

const AdaptiveColor& systemGray() {
    static const AdaptiveColor color = V3Palette::adaptive(0x8E8E93, 0x8E8E93);
    return color;
}

// Square top corners, continuous rounded bottom corners.
QPainterPath islandPath(const QRectF& island, qreal radius) {
    // All four corners are rounded first, then a plain rectangle over the upper half fills the top
    // two back in. That half must be at least as high as the radius: 4.5 against 4 when closed, 18
    // against 9 when open.
    QPainterPath path = KitShapes::continuousRoundedRect(island, radius);
    QPainterPath top;
    top.addRect(QRectF(island.left(), island.top(), island.width(), island.height() / 2));
    return path.united(top);
}

// Decorative: assistive technologies skip it.
class NotchArtAccessible final : public QAccessibleWidget {
public:
    explicit NotchArtAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Graphic) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

// The widget check makes the cast valid. Null tells Qt that this factory does not handle the
// object, so other factories get their turn.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(NotchArt::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new NotchArtAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

NotchArt::NotchArt(Kind kind, bool active, QWidget* parent, std::unique_ptr<ContinuousTimer> timer)
    : QWidget(parent)
    , m_kind(kind)
    , m_active(active)
    , m_timer(timer ? std::move(timer) : std::make_unique<BootClockTimer>()) {
    // Accessible factories serve the whole process, so the first picture installs this one for
    // all.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&accessibleFactory); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Presses fall through to the widget underneath, so a card holding the picture stays clickable
    // all over.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_motion.setStartValue(0.0);
    m_motion.setEndValue(1.0);
    // The value has to stay a plain fraction of elapsed time, because the handler turns it into
    // seconds for the spring; another easing curve would bend the spring's timing.
    m_motion.setEasingCurve(QEasingCurve::Linear);
    m_motion.setDuration(int(V3Motion::springSettleSeconds(springResponse, springDamping) * 1000));
    connect(&m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal progress = value.toReal();
        const double seconds = progress * m_motion.duration() / 1000.0;
        const qreal target = m_open ? 1 : 0;
        // The duration is whole milliseconds, a little short of settling: the end is the target.
        const qreal position =
            progress >= 1 ? 1 : V3Motion::springPosition(springResponse, springDamping, seconds);
        // Closing from an openness of 0.6, a spring position of 0.5 gives 0.3. A position above 1
        // overshoots: above 1 when opening, below 0 when closing from 1.
        m_openness = between(m_motionFrom, target, position);
        update();
    });
}

NotchArt::~NotchArt() {
    // Disconnected before stopping, so that no value change can run the handler, which calls
    // update(), while the picture is being destroyed.
    m_motion.disconnect(this);
    m_motion.stop();
}

void NotchArt::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    // A hidden picture only stores the flag; showEvent starts the cycle from it later.
    if (isVisible())
        restartCycle();
}

// Both sides grow in step: an openness of 0.5 gives 57 × 22.5.
QSizeF NotchArt::islandSize(qreal openness) {
    return {between(closedIsland.width(), openIsland.width(), openness),
            between(closedIsland.height(), openIsland.height(), openness)};
}

QSize NotchArt::sizeHint() const {
    return {160, pictureHeight};
}

QSize NotchArt::minimumSizeHint() const {
    // Leaves 8 on each side of the open island: 80 + 16 = 96.
    return {int(openIsland.width()) + 16, pictureHeight};
}

void NotchArt::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    restartCycle();
}

void NotchArt::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopCycle();
}

void NotchArt::restartCycle() {
    // Stopping comes before the check, so a picture that has just become inactive also closes and
    // abandons its pending wait.
    stopCycle();
    if (!m_active || KitEnvironment::appearance(this).reduceMotion)
        return;
    waitThenOpen(m_task);
}

void NotchArt::stopCycle() {
    // A cancelled wait ends at once and always leaves the island closed.
    ++m_task;
    setOpen(false);
}

void NotchArt::waitThenOpen(quint64 task) {
    // One round takes 1200 + 2200 = 3400 ms and then begins again with the same task number. The
    // number is compared after each wait because stopCycle may run during either.
    m_timer->start(std::chrono::milliseconds(closedMs), [this, task] {
        if (task != m_task)
            return;
        setOpen(true);
        m_timer->start(std::chrono::milliseconds(openMs), [this, task] {
            if (task != m_task)
                return;
            setOpen(false);
            waitThenOpen(task);
        });
    });
}

void NotchArt::setOpen(bool open) {
    if (open == m_open)
        return;
    m_open = open;
    // Starts from the openness now drawn, so a reversal halfway does not jump. This and m_open are
    // set before the motion starts, since the handler reads both.
    m_motionFrom = m_openness;
    // start() does nothing on a running animation, so it has to be stopped first to begin again
    // from 0.
    m_motion.stop();
    m_motion.start();
}

void NotchArt::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF picture(0, 0, width(), pictureHeight);
    // Rounds the corners of everything painted below; the content's clip is intersected with this
    // one.
    painter.setClipPath(KitShapes::continuousRoundedRect(picture, pictureRadius));

    QLinearGradient backdrop(picture.topLeft(), picture.bottomLeft());
    backdrop.setColorAt(0, QColor::fromRgbF(0.30f, 0.30f, 0.30f));
    backdrop.setColorAt(1, QColor::fromRgbF(0.18f, 0.18f, 0.18f));
    painter.fillRect(picture, backdrop);
    painter.fillRect(QRectF(0, 0, picture.width(), menuBarHeight), QColor(255, 255, 255, 20));

    const qreal centre = picture.center().x();
    const qreal t = m_openness;
    const QSizeF size = islandSize(t);
    const QRectF island(centre - size.width() / 2, 0, size.width(), size.height());
    const QPainterPath islandShape = islandPath(island, between(closedRadius, openRadius, t));
    painter.fillPath(islandShape, Qt::black);

    // The activity: a spacer of at least 12, the row, one of at least 2, 3 apart; the spacers share
    // what is left, the first keeping its 12.
    const qreal contentOpacity = std::clamp(t, 0.0, 1.0);
    // The content fades in with the openness, which is clamped because the spring can leave the
    // range 0 to 1.
    if (contentOpacity > 0) {
        painter.save();
        painter.setClipPath(islandShape, Qt::IntersectClip);
        painter.setOpacity(contentOpacity);
        constexpr qreal square = 12;
        constexpr qreal rowWidth = square + 3 + 30;
        // Open, spare is 36 - 12 - 6 = 18, so the larger of 12 and 9 puts the square's top at 15.
        // Closed, spare is -9 and the top is still 15, below the 9-high island, where the clip
        // cuts it off.
        const qreal spare = island.height() - square - 2 * 3;
        const qreal top = island.top() + std::max(12.0, spare / 2) + 3;
        const qreal left = centre - rowWidth / 2;
        painter.fillPath(KitShapes::continuousRoundedRect(QRectF(left, top, square, square), 2),
                         (m_active ? activeColor() : systemGray()).resolve(appearance));
        // The bars and their gap are 3 + 2 + 3 = 8 high, centred on the 12-high square: with its
        // top at 15 they start at 17 and 22.
        const qreal barsTop = top + (square - (3 + 2 + 3)) / 2;
        painter.fillPath(KitShapes::capsule(QRectF(left + square + 3, barsTop, 30, 3)),
                         QColor(255, 255, 255, 204));
        painter.fillPath(KitShapes::capsule(QRectF(left + square + 3, barsTop + 5, 20, 3)),
                         QColor(255, 255, 255, 102));
        painter.restore();
    }

    // The pointer, its top centre 8 right of the picture's centre and 6 (closed) to 22 (open) down.
    const qreal side = KitSymbols::sideForFont(pointerPixels);
    const QRectF pointer(centre + 8 - side / 2, between(6, 22, t), side, side);
    // Its shadow, about a point around the glyph.
    KitSymbols::paint(painter, pointer.adjusted(-1, -1, 1, 1), u"cursorarrow", side + 2, QColor(0, 0, 0, 84));
    KitSymbols::paint(painter, pointer, u"cursorarrow", side, Qt::white);
    if (m_kind == Kind::click) {
        // Fades against the content: an openness of 0.25 leaves the ring at 0.75. The clamp covers
        // a closing spring that dips below 0.
        const qreal ringOpacity = std::clamp(1 - t, 0.0, 1.0);
        if (ringOpacity > 0) {
            painter.setOpacity(ringOpacity);
            QPen pen(QColor(255, 255, 255, 204));
            pen.setWidthF(1);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // The stroke lies within the 9-point circle.
            painter.drawEllipse(QRectF(pointer.left() - 4 + 0.5, pointer.top() - 4 + 0.5, 8, 8));
            painter.setOpacity(1);
        }
    }
}

} // namespace talvorn
