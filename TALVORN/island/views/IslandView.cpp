/*
 * Paints the island, the bubble beside it and their content on a transparent widget, and hosts the
 * open page as a child widget. The state comes through setState, which refreshFromController fills
 * from the controller, and the geometry through setShape. Both compare old with new and let the
 * follow methods start or stop animations, whose current values the paint code reads through
 * helpers such as shownNudge. The old content and bubble have to be read before the members are
 * overwritten, because they go out as a picture while the new ones come in.
 */
#include "TALVORN/island/views/IslandView.h"

#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/views/IslandActivityTint.h"
#include "TALVORN/island/views/IslandButton.h"
#include "TALVORN/island/views/IslandDropView.h"
#include "TALVORN/island/views/IslandMarks.h"
#include "TALVORN/island/views/IslandOpenView.h"
#include "TALVORN/island/views/IslandShape.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/V3Motion.h"
#include "platform/appearance/Appearance.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>
#include <QRegion>

namespace talvorn {

namespace {

// The island is always drawn dark: its colours resolve as a dark appearance would have them.
platform::AppearanceState darkAppearance(const QWidget* widget) {
    platform::AppearanceState state = KitEnvironment::appearance(widget);
    state.colorScheme = platform::ColorScheme::dark;
    return state;
}

QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, float(opacity)); }

// Fixed pixel sizes, unlike the kit's text: the island is drawn to the notch's shape over a fixed
// 600-point layout, where a larger desktop font would push the text past the shape.
QFont pixelFont(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// The text is measured with the painter's current font, so that has to be set before the call.
// Text wider than the rectangle ends in an ellipsis.
void drawElided(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment alignment) {
    painter.drawText(rect, int(alignment | Qt::AlignVCenter),
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, int(rect.width())));
}

// A ringing call's button: green to answer, red to decline, white content.
IslandButton* callButton(IncomingCallAction action, QWidget* parent) {
    const bool answer = action == IncomingCallAction::answer;
    IslandButton::Look look;
    look.symbol = answer ? QStringLiteral("phone.fill") : QStringLiteral("phone.down.fill");
    look.title = answer ? QStringLiteral("Answer") : QStringLiteral("Decline");
    look.symbolPixels = 12;
    look.titlePixels = 13;
    look.height = 24;
    look.padding = 12;
    look.content = 1;
    look.hoverContent = 1;
    look.minimumWidth = 96;
    look.tint = answer ? QColor(0x30, 0xD1, 0x58) : QColor(0xFF, 0x45, 0x3A);
    auto* button = new IslandButton(std::move(look), parent);
    // Hidden explicitly, or the button would appear together with its parent; placeNoticeButtons
    // shows it once the layout has a place for it.
    button->hide();
    return button;
}

IslandButton* cancelReadingButton(QWidget* parent) {
    IslandButton::Look look;
    look.title = QStringLiteral("Cancel");
    look.titlePixels = 12;
    look.height = 22;
    look.padding = 9;
    look.fill = 0.14;
    look.hoverFill = 0.22;
    look.pressedFill = 0.3;
    look.content = 0.9;
    look.hoverContent = 1;
    auto* button = new IslandButton(std::move(look), parent);
    button->setAccessibleName(QStringLiteral("Cancel reading text"));
    button->hide();
    return button;
}

// What the content stands for: the ears by their activity, a notice by its identity.
std::pair<int, QString> identity(const std::optional<IslandViewState>& state) {
    // Minus 1 stands for no state and 0 for a closed island, and callers take both as having no
    // content. The ears compare by the kind of their first activity, so a time ticking in the same
    // recording is no change, while a recording giving way to music is one.
    if (!state)
        return {-1, {}};
    switch (state->phase) {
    case IslandPhase::compact:
        return {1, state->activities.isEmpty() ? QString() : QString::number(int(state->activities.first().kind))};
    case IslandPhase::notice:
        return {2, state->notice ? state->notice->id.toString() : QString()};
    case IslandPhase::open:
        // The open island is one identity whatever its tab, so changing the tab starts no
        // transition here.
        return {3, {}};
    case IslandPhase::drop:
        return {4, {}};
    case IslandPhase::closed:
        break;
    }
    return {0, {}};
}

} // namespace

IslandView::IslandView(QWidget* parent)
    : QWidget(parent)
    , m_answer(callButton(IncomingCallAction::answer, this))
    , m_decline(callButton(IncomingCallAction::decline, this))
    , m_cancel(cancelReadingButton(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("TALVORN island"));
    // The actions are looked up at the click and not copied here, so setNoticeActions may come
    // later or replace them at any time.
    for (const auto& [button, action] : {std::pair{m_answer, IncomingCallAction::answer},
                                         std::pair{m_decline, IncomingCallAction::decline}}) {
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            if (m_noticeActions.respondToCall)
                m_noticeActions.respondToCall(action);
        });
    }
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_noticeActions.cancelReading)
            m_noticeActions.cancelReading();
    });
    // Bright to dim in 0.8 s and back, easing in and out each way, for as long as a dot shows.
    m_pulse.setStartValue(0.0);
    m_pulse.setEndValue(1.0);
    // One loop is the whole way down and back, since recordingDotOpacity runs a full cosine wave
    // over it.
    m_pulse.setDuration(1600);
    m_pulse.setLoopCount(-1);
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setDuration(900);
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    for (QVariantAnimation* mark : {&m_arrival, &m_breathing}) {
        mark->setStartValue(0.0);
        mark->setEndValue(1.0);
        connect(mark, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    m_arrival.setDuration(450);
    // Keep-awake breathes three times, then rests.
    m_breathing.setDuration(1600);
    m_breathing.setLoopCount(3);
    // A bounce stopped midway does not emit finished, so the breathing follows only a bounce that
    // ran to its end, and only if keep-awake is still first by then.
    connect(&m_arrival, &QVariantAnimation::finished, this, [this] {
        if (m_state && !m_state->activities.isEmpty() && m_state->activities.first().kind == IslandActivityKind::awake &&
            !KitEnvironment::appearance(this).reduceMotion)
            m_breathing.start();
    });
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    m_transition.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this] {
        // The open page is a widget and takes its blur through a graphics effect; painted content
        // gets the same values in paintEvent.
        if (m_open) {
            if (auto* effect = dynamic_cast<IslandBlurEffect*>(m_open->graphicsEffect()))
                effect->setBlur(transitionBlur());
        }
        update();
    });
    connect(&m_transition, &QVariantAnimation::finished, this, [this] {
        // Without the effect the page draws straight to the window again. Setting none also
        // deletes the old effect.
        if (m_open && dynamic_cast<IslandBlurEffect*>(m_open->graphicsEffect()))
            m_open->setGraphicsEffect(nullptr);
        update();
    });
    m_exit.setStartValue(0.0);
    m_exit.setEndValue(1.0);
    connect(&m_exit, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_exit, &QVariantAnimation::finished, this, [this] {
        m_leaving.reset();
        update();
    });
    for (QVariantAnimation* bubble : {&m_bubbleIn, &m_bubbleOut}) {
        bubble->setStartValue(0.0);
        bubble->setEndValue(1.0);
        connect(bubble, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // The bubble's spring (0.46 s, damping 0.66) overshoots a little; it goes out easing in over 0.16 s.
    m_bubbleIn.setDuration(int(V3Motion::springSettleSeconds(0.46, 0.66) * 1000));
    // This curve runs past 1 before it settles, which is why bubbleLook limits the opacity but
    // lets scale and offset overshoot.
    m_bubbleIn.setEasingCurve(QEasingCurve(QEasingCurve::OutBack));
    m_bubbleOut.setDuration(160);
    m_bubbleOut.setEasingCurve(QEasingCurve::InQuad);
    connect(&m_bubbleOut, &QVariantAnimation::finished, this, [this] {
        m_bubbleLeaving.reset();
        update();
    });
    m_nudge.setStartValue(0.0);
    m_nudge.setEndValue(1.0);
    connect(&m_nudge, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // The timer only asks for repaints; paintEars works the bars' heights out from the clock at
    // each one.
    m_bars.setInterval(MusicBars::frameMilliseconds);
    connect(&m_bars, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double IslandView::arrivalScale() const {
    if (m_arrival.state() != QAbstractAnimation::Running)
        return 1;
    // Up by a quarter and back, settling with a small overshoot.
    const double t = m_arrival.currentValue().toDouble();
    // The scale is about 1.13 at t 0.4, dips to about 0.98 at 0.8 and is back at 1 at the end, so
    // the symbol does not jump when the animation stops.
    return 1 + 0.25 * std::sin(M_PI * std::min(1.0, t * 1.25)) * (1 - t) - 0.05 * std::sin(M_PI * t) * t;
}

double IslandView::breathingOpacity() const {
    if (m_breathing.state() != QAbstractAnimation::Running)
        return 1;
    // Falls from 1 to 0.55 halfway and returns to 1, so the loops join without a step.
    return 1 - 0.45 * (0.5 - 0.5 * std::cos(2 * M_PI * m_breathing.currentValue().toDouble()));
}

IslandBlur IslandView::transitionBlur() const {
    if (!isTransitioning())
        return {};
    const double p = m_transition.currentValue().toDouble();
    // With reduced motion only the fade is left: no blur, and the scale stays 1.
    if (KitEnvironment::appearance(this).reduceMotion)
        return {0, p, 1, {0.5, 0.5}};
    // At a value of 0.5 expanding content has blur 4 and scale 0.97, while the ears have blur 2
    // and scale 0.8: the ears grow more and blur less.
    if (m_expands)
        return {8 * (1 - p), p, 0.94 + 0.06 * p, {0.5, 0}};
    return {4 * (1 - p), p, 0.6 + 0.4 * p, {0.5, 0.5}};
}

double IslandView::leavingOpacity() const { return isLeaving() ? 1 - m_exit.currentValue().toDouble() : 1; }

double IslandView::leavingScale() const {
    // Only leaving ears shrink, down to 0.7; a notice or an open page fades at its own size.
    if (!isLeaving() || !m_leaving || !m_leaving->compact || KitEnvironment::appearance(this).reduceMotion)
        return 1;
    return 1 - 0.3 * m_exit.currentValue().toDouble();
}

IslandView::BubbleLook IslandView::bubbleLook() const {
    if (m_bubbleIn.state() != QAbstractAnimation::Running)
        return {};
    const double p = m_bubbleIn.currentValue().toDouble();
    if (KitEnvironment::appearance(this).reduceMotion)
        return {std::clamp(p, 0.0, 1.0), 1, 0};
    // From behind the island: its own width and the gap to the left.
    const double offset = m_bubble ? -(m_bubble->width() + 6) : 0;
    // For a bubble 30 wide the offset starts at -36; at p 0.5 the bubble is half opaque, at scale
    // 0.7 and 18 to the left. When p overshoots to 1.05 the opacity stays at 1 and the scale
    // reaches 1.03.
    return {std::clamp(p, 0.0, 1.0), 0.4 + 0.6 * p, offset * (1 - p)};
}

std::optional<IslandView::BubbleLook> IslandView::leavingBubbleLook() const {
    if (!m_bubbleLeaving || m_bubbleOut.state() != QAbstractAnimation::Running)
        return std::nullopt;
    const double p = m_bubbleOut.currentValue().toDouble();
    if (KitEnvironment::appearance(this).reduceMotion)
        return BubbleLook{1 - p, 1, 0};
    // Measured on the rectangle kept in m_bubbleLeaving, because m_bubble may already be gone or
    // belong to the next bubble. One 30 wide ends 21.6 to the left at half size.
    return BubbleLook{1 - p, 1 - 0.5 * p, -0.6 * (m_bubbleLeaving->rect.width() + 6) * p};
}

std::optional<IslandView::ShownBubble> IslandView::shownBubble() const {
    // Without a state the bubble is drawn bare, with no activity in it.
    if (m_bubble && !m_state)
        return ShownBubble{*m_bubble, std::nullopt};
    // The first activity belongs to the ears and the second to the bubble, so fewer than two means
    // no bubble. The open island and the drop view have none either.
    if (!m_bubble || !m_state || m_state->activities.size() < 2 || m_state->phase == IslandPhase::open ||
        m_state->phase == IslandPhase::drop)
        return std::nullopt;
    return ShownBubble{*m_bubble, m_state->activities.at(1)};
}

void IslandView::followBubble(const std::optional<ShownBubble>& before) {
    const std::optional<ShownBubble> now = shownBubble();
    const auto kind = [](const std::optional<ShownBubble>& bubble) {
        return bubble && bubble->activity ? std::optional(bubble->activity->kind) : std::nullopt;
    };
    // Only the kind counts: a bubble that moves, or whose time ticks on, does not animate. A bare
    // bubble has no kind and compares equal to no bubble at all.
    if (kind(before) == kind(now) || !isVisible())
        return;
    if (before) {
        m_bubbleLeaving = before;
        m_bubbleOut.stop();
        m_bubbleOut.start();
    }
    // Stopped even when no bubble follows, so an entrance under way does not go on for one that
    // has left.
    m_bubbleIn.stop();
    if (now)
        m_bubbleIn.start();
}

// The caller chooses whether the open page goes in: a leaving picture needs it, while incoming
// content leaves it out because the page shows itself on top.
QImage IslandView::contentPicture(const QRect& area, const QFont& font, bool withOpenView) {
    // Sized in device pixels so the picture stays sharp: at a ratio of 2, an area of 200 by 40
    // gets 400 by 80. Setting the ratio below lets the painting keep using the widget's units.
    QImage content(area.size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    content.setDevicePixelRatio(devicePixelRatioF());
    content.fill(Qt::transparent);
    QPainter aside(&content);
    aside.setRenderHint(QPainter::Antialiasing);
    aside.setFont(font);
    // paintContent works in the widget's coordinates, so the area's corner is moved to the
    // picture's origin.
    aside.translate(-area.topLeft());
    paintContent(aside);
    // The open island's page is a widget of its own, drawn into the picture only when asked.
    if (withOpenView && m_open && m_open->isVisible())
        m_open->render(&aside, m_open->pos(), QRegion(), QWidget::DrawChildren);
    return content;
}

// Has to run while m_state still holds the old state and m_open the old page, as the picture is
// painted from them.
void IslandView::keepLeavingContent() {
    const QRect area = m_island.toAlignedRect().intersected(rect());
    if (area.isEmpty())
        return;
    // The open view goes once the island changes: its page goes out in the picture.
    QImage content = contentPicture(area, font(), true);
    // Whether the ears are leaving is stored with the picture, because m_state has moved on by the
    // time leavingScale asks.
    m_leaving = Leaving{std::move(content), QPointF(area.topLeft()), m_state && m_state->phase == IslandPhase::compact};
    m_exit.stop();
    m_exit.setDuration(m_leaving->compact ? 120 : 100);
    m_exit.setEasingCurve(m_leaving->compact ? QEasingCurve::InQuad : QEasingCurve::OutQuad);
    m_exit.start();
}

double IslandView::shownNudge() const {
    if (!m_state || KitEnvironment::appearance(this).reduceMotion)
        return 0;
    if (m_nudge.state() != QAbstractAnimation::Running)
        return m_state->nudge;
    // The animation runs evenly from 0 to 1, so its value times its duration is the time passed:
    // 0.5 of 600 ms is 0.3 s. The spring then turns that time into the share of the way covered.
    const double seconds = m_nudge.currentValue().toDouble() * m_nudge.duration() / 1000.0;
    return m_nudgeFrom + (m_nudgeTo - m_nudgeFrom) * V3Motion::springPosition(m_nudgeResponse, m_nudgeDamping, seconds);
}

// Needs m_state to hold a value, which setState has just given it.
void IslandView::followNudge(const std::optional<IslandViewState>& before) {
    const double was = before ? before->nudge : 0;
    if (m_state->nudge == was)
        return;
    // From where the ears are drawn now: a lean quick and firm, the way back slower and looser.
    m_nudgeFrom = m_nudge.state() == QAbstractAnimation::Running ? shownNudge() : was;
    // The start point above has to be read before this line and the stop below, since shownNudge
    // still uses the old target and the running animation.
    m_nudgeTo = m_state->nudge;
    m_nudge.stop();
    const bool leaning = m_state->nudge != 0;
    m_nudgeResponse = leaning ? 0.18 : 0.34;
    m_nudgeDamping = leaning ? 0.7 : 0.62;
    // With no animation running, shownNudge gives the new lean directly, or 0 with reduced motion.
    if (!isVisible() || KitEnvironment::appearance(this).reduceMotion)
        return;
    m_nudge.setDuration(int(V3Motion::springSettleSeconds(m_nudgeResponse, m_nudgeDamping) * 1000));
    m_nudge.start();
}

void IslandView::followTransition(const std::optional<IslandViewState>& before) {
    const auto now = identity(m_state);
    // Nothing comes in when the island closes or has no state, so only the leaving picture plays
    // then.
    if (now == identity(before) || now.first <= 0 || !isVisible())
        return;
    // Stopped first because start does nothing on a running animation; a second change midway
    // begins again from 0.
    m_transition.stop();
    m_expands = m_state->phase != IslandPhase::compact;
    // The expanding content follows a spring (0.38 s, damping 0.8); the ears follow the island's change.
    m_transition.setDuration(m_expands ? int(V3Motion::springSettleSeconds(0.38, 0.8) * 1000) : 300);
    m_transition.start();
}

void IslandView::followMarks(const std::optional<IslandViewState>& before) {
    const auto firstKind = [](const std::optional<IslandViewState>& state) -> std::optional<IslandActivityKind> {
        if (!state || state->phase != IslandPhase::compact || state->activities.isEmpty())
            return std::nullopt;
        return state->activities.first().kind;
    };
    // Compared by kind and only in the compact phase, so coming back from a notice to the same
    // activity counts as a new symbol, while a new time on the same activity does not.
    const std::optional<IslandActivityKind> now = firstKind(m_state);
    if (now == firstKind(before))
        return;
    // Both stop even when no symbol follows, so a breathing begun for keep-awake does not carry
    // over to another activity.
    m_arrival.stop();
    m_breathing.stop();
    // A new symbol in the ears bounces once; with reduced motion it simply appears.
    if (now && isVisible() && !KitEnvironment::appearance(this).reduceMotion)
        m_arrival.start();
}

bool IslandView::showsRecordingDot() const {
    if (!m_state || m_state->activities.isEmpty())
        return false;
    const auto running = [](const IslandActivity& activity) {
        return activity.kind == IslandActivityKind::recording && !activity.paused;
    };
    // The ears show the first activity only while compact; the bubble shows the second in every
    // phase but open and drop, as in shownBubble. A notice over the island can therefore still
    // have a pulsing dot beside it. A paused recording does not pulse.
    const bool inEars = m_state->phase == IslandPhase::compact && running(m_state->activities.first());
    const bool inBubble = m_bubble && m_state->activities.size() > 1 && running(m_state->activities.at(1)) &&
                          m_state->phase != IslandPhase::open && m_state->phase != IslandPhase::drop;
    return inEars || inBubble;
}

// Matches the spinner's case in paintNotice: a reading without a level. Once a level is there, a
// bar takes its place and the spinning stops.
bool IslandView::showsSpinner() const {
    return m_state && m_state->phase == IslandPhase::notice && m_state->notice && m_state->notice->readingText &&
           !m_state->notice->level;
}

// Called after changes of state and shape and when the view is shown. Each animation starts only
// when it is not yet running, so calling this again does not set a pulse back to its beginning.
void IslandView::followPulse() {
    const bool pulses = isVisible() && showsRecordingDot() && !KitEnvironment::appearance(this).reduceMotion;
    if (pulses && !isPulsing())
        m_pulse.start();
    else if (!pulses && isPulsing())
        m_pulse.stop();
    // The bars move only while the right ear shows them: not while its buttons do, not while the
    // music is paused and not with reduced motion.
    const bool bars = isVisible() && m_state && m_state->phase == IslandPhase::compact && !m_state->earControls &&
                      !m_state->activities.isEmpty() && m_state->activities.first().kind == IslandActivityKind::nowPlaying &&
                      !m_state->activities.first().paused && !KitEnvironment::appearance(this).reduceMotion;
    // Starting an active timer begins its interval again, so frequent changes of state could keep
    // putting off the next frame.
    if (bars && !m_bars.isActive())
        m_bars.start();
    else if (!bars)
        m_bars.stop();
    // Told on each call, changed or not, so the service hears the same answer many times over.
    if (m_services.meterMusic)
        m_services.meterMusic(bars);
    const bool spins = isVisible() && showsSpinner();
    if (spins && !isSpinning())
        m_spin.start();
    else if (!spins && isSpinning())
        m_spin.stop();
}

void IslandView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The pulse starts afresh each time the dot comes on screen.
    followPulse();
}

void IslandView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // These would otherwise run on without end behind a hidden window; showEvent brings back the
    // ones still wanted through followPulse.
    m_pulse.stop();
    m_spin.stop();
    m_bars.stop();
    if (m_services.meterMusic)
        m_services.meterMusic(false);
    // The bounce and the breathing are not taken up again on show, since followMarks starts them
    // only for a new symbol.
    m_arrival.stop();
    m_breathing.stop();
}

double IslandView::recordingDotOpacity() const {
    if (!isPulsing())
        return 1;
    const double t = m_pulse.currentValue().toDouble();
    // The opacity goes from 1 down to 0.45 halfway through the loop and back.
    return 1 - 0.55 * (0.5 - 0.5 * std::cos(2 * M_PI * t));
}

void IslandView::paintRecordingDot(QPainter& painter, QPointF centre, bool paused) const {
    QColor red = islandActivityTint(IslandActivityKind::recording).resolve(darkAppearance(this));
    if (paused) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(0.55));
        painter.drawEllipse(centre, 5, 5);
        return;
    }
    // The formula below maps an opacity of 1 to a glow of 6 and 0.45 to 2, so the halo's radius
    // goes from 8 to 6 around a dot whose radius stays 5.
    const double opacity = recordingDotOpacity();
    // The glow narrows as the dot dims.
    const double glow = 2 + 4 * (opacity - 0.45) / 0.55;
    QColor halo = red;
    halo.setAlphaF(float(0.8 * 0.35));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, 5 + glow / 2, 5 + glow / 2);
    red.setAlphaF(float(opacity));
    painter.setBrush(red);
    painter.drawEllipse(centre, 5, 5);
}

void IslandView::setShape(const QRectF& island, double bottomRadius, const std::optional<QRectF>& bubble) {
    if (island == m_island && bottomRadius == m_bottomRadius && bubble == m_bubble)
        return;
    // Only the old and new outlines, with their shadows, need drawing again.
    const QRect before = outline().boundingRect().toAlignedRect();
    // Read before the members change: followBubble compares it with the new bubble and keeps it as
    // the one that leaves.
    const std::optional<ShownBubble> shown = shownBubble();
    m_island = island;
    m_bottomRadius = bottomRadius;
    m_bubble = bubble;
    // From here on the new geometry is in place, which the page, the notice's buttons and the
    // pulse all depend on.
    followBubble(shown);
    placeOpenView();
    placeNoticeButtons();
    followPulse();
    // The shadow's widest ring reaches 12 to each side and 15 below, so 14 and 18 cover it with a
    // little to spare. If the rings in paintEvent grow, these margins have to grow too.
    update(before.united(outline().boundingRect().toAlignedRect()).adjusted(-14, -1, 14, 18));
}

void IslandView::setTiles(const QList<IslandOutlineTile>& tiles) {
    if (tiles == m_tiles)
        return;
    m_tiles = tiles;
    update();
}

// A drag sends many points; a repaint is asked for only when another tile, or none, is under the
// pointer.
void IslandView::setDragPoint(const std::optional<QPointF>& point) {
    const std::optional<qsizetype> before = targetedDropTile();
    m_dragPoint = point;
    if (targetedDropTile() != before)
        update();
}

std::optional<qsizetype> IslandView::targetedDropTile() const {
    if (!m_dragPoint)
        return std::nullopt;
    // Counts drop targets only, to match the list paintDropView builds. With an ear control
    // followed by two targets, a point in the last tile gives 1, not 2.
    qsizetype index = 0;
    for (const IslandOutlineTile& tile : m_tiles) {
        if (!std::holds_alternative<IslandDropTarget>(tile.what))
            continue;
        if (tile.rect.contains(*m_dragPoint))
            return index;
        ++index;
    }
    return std::nullopt;
}

void IslandView::setTexts(const QList<std::pair<QString, QRectF>>& texts) {
    if (texts == m_texts)
        return;
    m_texts = texts;
    update();
}

void IslandView::follow(IslandController& controller) {
    m_controller = &controller;
    // Each signal leads to the same full refresh. That stays cheap because setState returns at
    // once when the new state equals the old.
    for (auto signal : {&IslandController::phaseChanged, &IslandController::activitiesChanged,
                        &IslandController::noticeChanged, &IslandController::behaviorChanged,
                        &IslandController::hoveringChanged, &IslandController::geometryChanged,
                        &IslandController::tabChanged, &IslandController::editingChanged,
                        &IslandController::noticeActionBusyChanged, &IslandController::draggedChanged,
                        &IslandController::nudgeChanged})
        connect(&controller, signal, this, &IslandView::refreshFromController);
    // The guarded pointer turns null when the controller is destroyed, so a click after that does
    // nothing.
    QPointer<IslandController> followed(&controller);
    setNoticeActions({[followed](IncomingCallAction action) {
                          if (followed)
                              followed->respondToIncomingCall(action);
                      },
                      [followed] {
                          if (followed)
                              followed->cancelTextRecognition();
                      }});
    // Picks up what the controller already holds, for which no signal would come.
    refreshFromController();
}

void IslandView::refreshFromController() {
    if (!m_controller)
        return;
    IslandController& c = *m_controller;
    IslandViewState state;
    state.phase = c.phase();
    state.activities = c.activities();
    state.notice = c.notice();
    state.glass = c.behavior().glass;
    // The ear buttons show only while the pointer is over the compact island; otherwise the short
    // text (a recording's or a timer's time) stands in their place.
    state.earControls = c.hovering() && !c.earControls().isEmpty();
    state.noticeActionBusy = c.noticeActionBusy();
    state.dragged = c.dragged();
    state.nudge = c.nudge();
    // Without a geometry the notch's size keeps the state's default values.
    if (c.geometry()) {
        const QRectF notch = c.geometry()->notchArea();
        state.notchWidth = notch.width();
        state.notchHeight = notch.height();
    }
    // This comes before the page is handled below for two reasons: the page has to exist still
    // when its leaving picture is taken, and a transition started here is what gives a new page
    // its blur.
    setState(state);
    setAccessibleName(c.accessibilityLabel());
    // The island is sized from the drop view's row: its tiles with their padding.
    if (state.phase == IslandPhase::drop)
        c.reportDropHeight(IslandDropView::rowHeight(c.dropTiles().size()));
    if (state.phase != IslandPhase::open) {
        if (m_open) {
            // This may run inside a call the page itself made, such as its close action. It is
            // hidden at once but deleted only when control is back in the event loop, and clearing
            // the pointer keeps later calls away from it.
            m_open->hide();
            m_open->deleteLater();
            m_open = nullptr;
        }
        return;
    }
    if (!m_open) {
        QPointer<IslandController> controller(&c);
        IslandOpenView::Actions actions;
        actions.setTab = [controller](IslandTab tab) {
            if (controller)
                controller->setTab(tab);
        };
        actions.setEditing = [controller](bool editing) {
            if (controller)
                controller->setEditing(editing);
        };
        actions.close = [controller] {
            if (controller)
                controller->close();
        };
        actions.reportHeight = [controller](double height) {
            if (controller)
                controller->reportOpenHeight(height);
        };
        actions.calendar = &c.calendar();
        m_open = new IslandOpenView(m_services, std::move(actions), this);
        // The effect gets the transition's current value before the page is shown, so the page
        // does not appear sharp for one frame. Later values come from the transition's
        // valueChanged handler.
        if (isTransitioning()) {
            auto* effect = new IslandBlurEffect(m_open);
            effect->setBlur(transitionBlur());
            m_open->setGraphicsEffect(effect);
        }
        m_open->show();
    }
    // Runs on every refresh and not just for a new page, so a change of tab, editing or behavior
    // reaches a page that is already open.
    m_open->setState({c.tab(), c.editing(), c.behavior(), state.notchWidth, state.notchHeight, 0});
    placeOpenView();
}

void IslandView::setNoticeActions(NoticeActions actions) { m_noticeActions = std::move(actions); }

void IslandView::placeNoticeButtons() {
    // Outside a notice there is no layout, and all three buttons are hidden.
    const std::optional<NoticeLayout> layout = noticeLayout();
    const auto place = [](IslandButton* button, const std::optional<QRectF>& rect) {
        // Rounded outwards to whole pixels, so the button never comes out smaller than its place
        // in the layout.
        if (rect)
            button->setGeometry(rect->toAlignedRect());
        button->setVisible(rect.has_value());
    };
    place(m_answer, layout ? layout->answer : std::nullopt);
    place(m_decline, layout ? layout->decline : std::nullopt);
    place(m_cancel, layout ? layout->cancel : std::nullopt);
    // While an action is under way neither button takes a click, so an answer cannot be followed
    // by a decline.
    const bool busy = m_state && m_state->noticeActionBusy;
    m_answer->setEnabled(!busy);
    m_decline->setEnabled(!busy);
    if (layout && layout->answer && m_state && m_state->notice && m_state->notice->incomingCall) {
        const QString app = m_state->notice->incomingCall->app;
        m_answer->setAccessibleName(QStringLiteral("Answer incoming %1 call").arg(app));
        m_decline->setAccessibleName(QStringLiteral("Decline incoming %1 call").arg(app));
    }
}

IslandView::~IslandView() {
    // A view that goes while its bars show leaves no meter running.
    if (m_services.meterMusic)
        m_services.meterMusic(false);
}

void IslandView::setServices(IslandViewServices services) { m_services = std::move(services); }

void IslandView::refreshBattery() {
    if (m_open)
        m_open->refreshBattery();
}

void IslandView::placeOpenView() {
    if (!m_open)
        return;
    // As wide as the island, as tall as the content may grow; the island's shape clips nothing of it
    // since the content's height is what the island is sized from.
    m_open->setGeometry(QRectF(m_island.left(), m_island.top(), m_island.width(), std::max(m_island.height(), 60.0))
                            .toAlignedRect());
}

// An equal state returns before anything starts. Otherwise the order matters: the old bubble and
// content are caught first, then the state is swapped, and only then do the follow methods compare
// old with new.
void IslandView::setState(const IslandViewState& state) {
    if (m_state == state)
        return;
    const std::optional<ShownBubble> bubble = shownBubble();
    // Something leaves only if the old state had content, so opening from closed keeps no picture.
    if (identity(m_state) != identity(state) && identity(m_state).first > 0 && isVisible())
        keepLeavingContent();
    const std::optional<IslandViewState> before = std::exchange(m_state, state);
    // The drag point has a meaning only over the drop tiles; a kept one would light a tile when
    // the next drag begins.
    if (state.phase != IslandPhase::drop)
        m_dragPoint.reset();
    followMarks(before);
    followTransition(before);
    followNudge(before);
    followBubble(bubble);
    placeNoticeButtons();
    followPulse();
    update();
}

void IslandView::setCompositing(bool compositing) {
    if (m_compositing == compositing)
        return;
    m_compositing = compositing;
    update();
}

// Glass needs the state to ask for it, a compositor to blend the window and transparency not
// reduced. Ears and notices stay black even then.
bool IslandView::usesGlass() const {
    return m_state && m_state->glass && m_compositing && !KitEnvironment::appearance(this).reduceTransparency &&
           (m_state->phase == IslandPhase::open || m_state->phase == IslandPhase::drop);
}

QPainterPath IslandView::outline() const {
    QPainterPath path = IslandShape{m_bottomRadius}.path(m_island);
    // A bubble no larger than 1 either way counts as absent and adds nothing to the outline.
    if (m_bubble && m_bubble->width() > 1 && m_bubble->height() > 1) {
        const double radius = m_bubble->height() / 2;
        path.addRoundedRect(*m_bubble, radius, radius);
    }
    return path;
}

QRegion IslandView::drawnRegion() const {
    // The polygon is rounded to whole pixels, so the region can differ from the smooth painted
    // edge by part of a pixel.
    return QRegion(outline().toFillPolygon().toPolygon(), Qt::WindingFill);
}

QColor IslandView::noticeTint(const IslandNotice& notice) {
    const platform::AppearanceState dark{.colorScheme = platform::ColorScheme::dark};
    switch (notice.kind) {
    case IslandNoticeKind::charging:
        return islandActivityTint(IslandActivityKind::call).resolve(dark);
    case IslandNoticeKind::battery:
    case IslandNoticeKind::problem:
        return QColor(0xFF, 0x9F, 0x0A);
    case IslandNoticeKind::capture:
    case IslandNoticeKind::file:
    case IslandNoticeKind::shelf:
        return islandActivityTint(IslandActivityKind::download).resolve(dark);
    case IslandNoticeKind::track:
        return islandActivityTint(IslandActivityKind::nowPlaying).resolve(dark);
    case IslandNoticeKind::agent:
        return islandActivityTint(IslandActivityKind::agent).resolve(dark);
    case IslandNoticeKind::message:
        return notice.incomingCall ? islandActivityTint(IslandActivityKind::call).resolve(dark) : white(0.9);
    // The remaining kinds are named rather than left to a default, so the compiler can warn when a
    // new kind has no colour chosen.
    case IslandNoticeKind::activity:
    case IslandNoticeKind::sound:
    case IslandNoticeKind::level:
    case IslandNoticeKind::focus:
    case IslandNoticeKind::network:
    case IslandNoticeKind::disk:
        break;
    }
    return white(0.95);
}

// The one source of places for a notice: paintNotice draws in these rectangles and
// placeNoticeButtons puts the real buttons in them, so text and buttons keep clear of each other.
std::optional<IslandView::NoticeLayout> IslandView::noticeLayout() const {
    if (!m_state || m_state->phase != IslandPhase::notice || !m_state->notice || m_island.width() <= 1)
        return std::nullopt;
    const IslandNotice& notice = *m_state->notice;
    NoticeLayout layout;
    // A ringing call's buttons stand in the strip the island grows by, 8 above its bottom.
    double rowBottom = m_island.bottom() - 6;
    if (notice.incomingCall) {
        // The strip's height cancels out, leaving a top 32 above the island's bottom: 24 for the
        // button and 8 below it.
        const double top = m_island.bottom() - callStrip + (callStrip - 8 - 24);
        const double answer = std::max(96, m_answer->sizeHint().width());
        const double decline = std::max(96, m_decline->sizeHint().width());
        // The pair is centred as one: two buttons of 96 with the gap of 12 make 204, so the left
        // one starts 102 before the middle.
        const double left = m_island.center().x() - (answer + 12 + decline) / 2;
        layout.answer = QRectF(left, top, answer, 24);
        layout.decline = QRectF(left + answer + 12, top, decline, 24);
        rowBottom = m_island.bottom() - callStrip;
    }
    // Below the notch, clear of the shoulders that flare into the screen's edge.
    const double inset = std::min(m_island.height() / 2, 6.0) + 14;
    // The row starts at the notch's lower edge unless that leaves it less than 22. With a notch of
    // 32 in an island 44 high the row ends at 38, so it starts at 16 instead.
    const double top = m_island.top() + std::min(m_state->notchHeight, std::max(0.0, rowBottom - m_island.top() - 22));
    const QRectF body(m_island.left() + inset, top, m_island.width() - 2 * inset, std::max(0.0, rowBottom - top));
    // The icon shrinks with a low row rather than reaching over its edges.
    const double side = std::min(26.0, body.height());
    layout.icon = QRectF(body.left(), body.center().y() - side / 2, side, side);
    double textRight = body.right();
    // Tested before the level, so a reading that has one still gets its own bar and Cancel. Places
    // are taken from the right: the button, a gap of 8, the bar, and the text ends 10 before that.
    if (notice.readingText) {
        // How far the reading has come, and its Cancel after it.
        const QSize cancel = m_cancel->sizeHint();
        layout.cancel = QRectF(body.right() - cancel.width(), body.center().y() - cancel.height() / 2.0,
                               cancel.width(), cancel.height());
        layout.trailing = QRectF(layout.cancel->left() - 8 - readingBarWidth, body.center().y() - 3, readingBarWidth, 6);
        textRight = layout.trailing->left() - 10;
    } else if (notice.level) {
        layout.trailing = QRectF(body.right() - levelBarWidth, body.center().y() - 3, levelBarWidth, 6);
        textRight = layout.trailing->left() - 12;
    } else if (notice.shortText) {
        // The short text gets at most a third of the row, 100 of 300, so the title keeps most of
        // it; anything longer is elided. The extra 2 keeps rounding from cutting text that fits.
        const double width = std::min(QFontMetricsF(pixelFont(font(), 13, QFont::Medium)).horizontalAdvance(*notice.shortText) + 2,
                                      body.width() / 3);
        layout.trailing = QRectF(body.right() - width, body.top(), width, body.height());
        textRight = layout.trailing->left() - 10;
    }
    const double textLeft = layout.icon.right() + 10;
    const double width = std::max(0.0, textRight - textLeft);
    // Title and detail meet on the row's middle line; a title alone takes the whole height and is
    // centred in it.
    if (notice.detail) {
        layout.title = QRectF(textLeft, body.center().y() - 16, width, 16);
        layout.detail = QRectF(textLeft, body.center().y(), width, 15);
    } else {
        layout.title = QRectF(textLeft, body.top(), width, body.height());
    }
    return layout;
}

void IslandView::paintNotice(QPainter& painter, const IslandNotice& notice) const {
    const std::optional<NoticeLayout> layout = noticeLayout();
    if (!layout)
        return;
    const QColor tint = noticeTint(notice);
    QColor well = tint;
    well.setAlphaF(0.2f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(well);
    painter.drawEllipse(layout->icon);
    // The symbol takes a little over half of its disc: 14.3 in an icon of 26.
    if (!notice.symbol.isEmpty())
        KitSymbols::paint(painter, layout->icon, notice.symbol, layout->icon.height() * 0.55, tint);

    painter.setFont(pixelFont(font(), 13, QFont::DemiBold));
    painter.setPen(white(1));
    drawElided(painter, layout->title, notice.title, Qt::AlignLeft);
    if (layout->detail && notice.detail) {
        painter.setFont(pixelFont(font(), 11));
        painter.setPen(white(0.6));
        drawElided(painter, *layout->detail, *notice.detail, Qt::AlignLeft);
    }
    if (!layout->trailing)
        return;
    if (notice.readingText && !notice.level) {
        // Reading with no progress to tell: a small spinner at the bar's end, next to Cancel.
        const QRectF trailing = *layout->trailing;
        // The ring stands at the right end of the place kept for the bar. It is drawn 1 inside its
        // 14-wide square so that the pen, 2 wide, is not drawn past it.
        const QRectF ring(trailing.right() - 14, trailing.center().y() - 7, 14, 14);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(white(0.18), 2));
        painter.drawEllipse(ring.adjusted(1, 1, -1, -1));
        QPen arc(white(0.85), 2);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        const double angle = isSpinning() ? m_spin.currentValue().toDouble() : 0;
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise; the minus makes the
        // arc turn clockwise. It is 100 degrees long.
        painter.drawArc(ring.adjusted(1, 1, -1, -1), int(-angle * 16), 100 * 16);
        return;
    }
    if (notice.level || notice.readingText) {
        // A level bar, or how far the reading has come.
        const QRectF track = *layout->trailing;
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(0.16));
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const double level = std::clamp(notice.level.value_or(0.0), 0.0, 1.0);
        if (level > 0) {
            QRectF fill = track;
            // Never narrower than the track is high, so a small level still has round ends. A
            // level of 0 draws no fill.
            fill.setWidth(std::max(track.height(), track.width() * level));
            painter.setBrush(notice.readingText ? tint : white(0.95));
            painter.drawRoundedRect(fill, track.height() / 2, track.height() / 2);
        }
        return;
    }
    // Only the short text is left here: noticeLayout gives a trailing place for a reading, a level
    // or a short text, and the first two have returned above. The text can therefore be read
    // without a check.
    painter.setFont(pixelFont(font(), 13, QFont::Medium));
    painter.setPen(white(0.85));
    drawElided(painter, *layout->trailing, *notice.shortText, Qt::AlignRight);
}

void IslandView::paintEars(QPainter& painter, const IslandActivity& activity) const {
    // Each ear is half of what the island has beyond the notch: 300 wide over a notch of 200
    // leaves 50. Below 8 there is no room to draw in.
    const double ear = std::max(0.0, (m_island.width() - m_state->notchWidth) / 2);
    if (ear < 8)
        return;
    const QColor tint = islandActivityTint(activity.kind).resolve(darkAppearance(this));
    const double side = std::min(16.0, m_island.height() - 8);
    // Centred in the ear but at least 10 from the island's edge: an ear of 50 puts a symbol of 16
    // at 17.
    const QRectF left(m_island.left() + std::max(10.0, (ear - side) / 2), m_island.center().y() - side / 2, side, side);
    if (activity.kind == IslandActivityKind::recording) {
        paintRecordingDot(painter, left.center(), activity.paused);
    } else if (!activity.symbol.isEmpty()) {
        // The bounce scales about the symbol's own centre, so it grows in place. Saving and
        // restoring keeps the scale and opacity from reaching the right ear.
        painter.save();
        const double scale = arrivalScale();
        painter.translate(left.center());
        painter.scale(scale, scale);
        painter.translate(-left.center());
        painter.setOpacity(breathingOpacity());
        KitSymbols::paint(painter, left, activity.symbol, side, activity.paused ? white(0.55) : tint);
        painter.restore();
    }
    // The right ear then belongs to the buttons, which paintEarButtons draws.
    if (m_state->earControls)
        return;
    const QRectF right(m_island.right() - ear, m_island.top(), ear - 12, m_island.height());
    if (activity.kind == IslandActivityKind::nowPlaying) {
        // Music shows its bars where other activities show their time.
        const QRectF bars(right.right() - MusicBars::width() - 4, right.center().y() - MusicBars::rowHeight / 2,
                          MusicBars::width() + 4, MusicBars::rowHeight);
        // The heights are worked out from the current time at each paint, so the timer needs to
        // keep no position. Without a loudness service they get none.
        MusicBars::paint(painter, bars, tint,
                         MusicBars::heights(secondsSinceReferenceDate(), !activity.paused,
                                            KitEnvironment::appearance(this).reduceMotion,
                                            m_services.musicLoudness ? m_services.musicLoudness() : std::nullopt));
        return;
    }
    if (activity.shortText.isEmpty())
        return;
    QFont digits = pixelFont(font(), 12, QFont::DemiBold);
    digits.setStyleHint(QFont::Monospace);
    painter.setFont(digits);
    painter.setPen(activity.paused ? white(0.55) : white(0.95));
    drawElided(painter, right, activity.shortText, Qt::AlignRight);
}

void IslandView::paintBubble(QPainter& painter, const ShownBubble& bubble, const BubbleLook& look) const {
    const QRectF& rect = bubble.rect;
    // A bubble fully faded out or without size is skipped before the painter is touched.
    if (rect.width() <= 1 || rect.height() <= 1 || look.opacity <= 0)
        return;
    painter.save();
    painter.setOpacity(look.opacity);
    // Grown from its leading edge.
    painter.translate(rect.left() + look.offset, rect.center().y());
    // Scaling happens around the middle of the left edge, which stays where it is while the rest
    // grows away from it.
    painter.scale(look.scale, look.scale);
    painter.translate(-rect.left(), -rect.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    if (const std::optional<IslandActivity>& activity = bubble.activity) {
        if (activity->kind == IslandActivityKind::recording) {
            paintRecordingDot(painter, rect.center(), activity->paused);
        } else if (!activity->symbol.isEmpty()) {
            const QColor tint = islandActivityTint(activity->kind).resolve(darkAppearance(this));
            KitSymbols::paint(painter, rect, activity->symbol, rect.height() * 0.5, tint);
        }
    }
    painter.restore();
}

void IslandView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source mode writes the transparent pixels over the old ones; drawn in the usual mode they
    // would change nothing, and translucent parts would build up from frame to frame.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = outline();
    const bool big = m_state && m_state->phase != IslandPhase::closed && m_state->phase != IslandPhase::compact;
    if (big && m_compositing) {
        // A soft shadow under the grown island: a few widening rings, fainter outwards.
        for (int ring = 1; ring <= 6; ++ring) {
            // Ring 1 reaches 2 out and 2.5 below at an alpha of 12, ring 6 reaches 12 and 15 at 2.
            // They lie over one another, so the shadow is darkest next to the island.
            QPainterPath halo = IslandShape{m_bottomRadius + ring * 2}.path(
                m_island.adjusted(-ring * 2, 0, ring * 2, ring * 2.5));
            painter.fillPath(halo, QColor(0, 0, 0, 14 - ring * 2));
        }
    }
    // The island without its bubble, which comes and goes on its own.
    const QPainterPath body = IslandShape{m_bottomRadius}.path(m_island);
    painter.fillPath(body, usesGlass() ? QColor::fromRgbF(0.07f, 0.07f, 0.08f, float(glassOpacity)) : QColor(Qt::black));
    if (usesGlass()) {
        // The glass's edge catches the light.
        painter.setPen(QPen(white(0.12), 1));
        painter.drawPath(body);
    }
    // The bubble beside the island keeps its own place, whatever comes in inside the island.
    if (const std::optional<ShownBubble> bubble = shownBubble())
        paintBubble(painter, *bubble, bubbleLook());
    if (const std::optional<BubbleLook> look = leavingBubbleLook())
        paintBubble(painter, *m_bubbleLeaving, *look);
    // Drawn after the body and before the new content, so the incoming content lies on top while
    // both can be seen.
    if (m_leaving && isLeaving()) {
        // What was there goes out inside the island as it changes.
        painter.save();
        painter.setClipPath(shape);
        painter.setOpacity(leavingOpacity());
        // The size is taken in the widget's units, since the picture holds more pixels than that
        // on a dense screen.
        const QRectF area(m_leaving->at, m_leaving->image.deviceIndependentSize());
        const double scale = leavingScale();
        painter.translate(area.center());
        painter.scale(scale, scale);
        painter.translate(-area.center());
        painter.drawImage(area, m_leaving->image);
        painter.restore();
    }
    if (!isTransitioning()) {
        paintContent(painter);
        return;
    }
    // Coming in: the content is drawn aside, then blurred, faded and scaled into place.
    const QRect area = m_island.toAlignedRect().intersected(rect());
    if (area.isEmpty())
        return;
    // Drawn to a picture first so that blur, fade and scale act on the content as a whole and not
    // on each shape in turn.
    const QImage content = contentPicture(area, painter.font(), false);
    painter.setClipPath(shape);
    transitionBlur().draw(painter, content, area.topLeft());
}

// Works the same on the window and on a picture, as contentPicture has moved the origin. A drop
// has its own view; any other state draws ear buttons, then a notice or the ears; with no state,
// plain tiles and texts are drawn. The open page is not drawn here, being a widget.
void IslandView::paintContent(QPainter& painter) {
    // Fixed, as all of the island's text (see pixelFont).
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    if (m_state && m_state->phase == IslandPhase::drop) {
        paintDropView(painter);
    } else if (m_state) {
        // The compact ears lean as one after a swipe skipped, their buttons with them.
        painter.save();
        if (m_state->phase == IslandPhase::compact)
            painter.translate(shownNudge(), 0);
        // Called for every phase but drop, yet it draws only tiles that hold an ear control, so
        // without such tiles it leaves nothing.
        paintEarButtons(painter);
        painter.restore();
    } else {
        // A window that follows no state draws its tiles as bare labels.
        for (const auto& [label, rect, what] : m_tiles) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(white(0.1));
            const double radius = std::min(14.0, std::min(rect.width(), rect.height()) / 2);
            painter.drawRoundedRect(rect, radius, radius);
            painter.setPen(white(0.9));
            // Fitted to the tile, which is sized to the island's shape.
            QFont tileFont = font;
            // A third of the tile's width, kept between 8 and 13: a tile 30 wide gets 10.
            tileFont.setPixelSize(std::clamp(int(rect.width() / 3), 8, 13));
            painter.setFont(tileFont);
            painter.drawText(rect, Qt::AlignCenter, label);
        }
    }
    // Puts back the 13-pixel font after the tiles may have changed it, so the texts below have
    // their own size.
    painter.setFont(font);
    if (!m_state) {
        painter.setPen(white(0.92));
        for (const auto& [text, rect] : m_texts)
            painter.drawText(rect, Qt::AlignCenter, painter.fontMetrics().elidedText(text, Qt::ElideRight, int(rect.width())));
        return;
    }
    if (m_state->phase == IslandPhase::notice && m_state->notice)
        paintNotice(painter, *m_state->notice);
    if (m_state->phase == IslandPhase::compact && !m_state->activities.isEmpty()) {
        painter.save();
        // The same shift as the buttons got above, so the symbol and the controls lean together.
        painter.translate(shownNudge(), 0);
        paintEars(painter, m_state->activities.first());
        painter.restore();
    }
}

void IslandView::paintEarButtons(QPainter& painter) const {
    const bool paused = !m_state->activities.isEmpty() && m_state->activities.first().paused;
    for (const IslandOutlineTile& tile : m_tiles) {
        const auto* control = std::get_if<IslandEarControl>(&tile.what);
        if (!control)
            continue;
        // A round button in its share of the ear; ending a call is red, as everywhere.
        const double side = std::min({tile.rect.width() - 2, tile.rect.height() - 4, 22.0});
        // A tile of 40 by 32 gives the largest button, 22, and one of 20 by 24 gives 18. At 4 or
        // less nothing is drawn.
        if (side <= 4)
            continue;
        // Kept inside the body below the shoulders: a window cut to the outline would cut it off.
        const double body = m_island.right() - IslandShape{}.shoulder - 3;
        const double x = std::min(tile.rect.center().x() - side / 2, body - side);
        const QRectF disc(x, tile.rect.center().y() - side / 2, side, side);
        const bool ends = *control == IslandEarControl::callLeave;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ends ? islandActivityTint(IslandActivityKind::recording).resolve(darkAppearance(this))
                              : white(0.14));
        painter.drawEllipse(disc);
        KitSymbols::paint(painter, disc, islandEarControlSymbol(*control, paused), side * 0.5, white(0.95));
    }
}

void IslandView::paintDropView(QPainter& painter) const {
    QList<std::pair<IslandDropView::Tile, QRectF>> tiles;
    // Keeps the tiles' order and leaves out those that are no drop target, so the index from
    // targetedDropTile points at the same tile in this list.
    for (const IslandOutlineTile& tile : m_tiles) {
        if (const auto* target = std::get_if<IslandDropTarget>(&tile.what))
            tiles.push_back({IslandDropView::tile(*target), tile.rect});
    }
    IslandDropView::paint(painter, m_island, QSizeF(m_state->notchWidth, m_state->notchHeight), m_state->dragged, tiles,
                          targetedDropTile(), font());
}

} // namespace talvorn
