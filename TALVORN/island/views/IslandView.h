#pragma once

#include "TALVORN/island/controller/IncomingCallReader.h"
#include "TALVORN/island/controller/IslandSurface.h"
#include "TALVORN/island/controller/IslandValues.h"
#include "TALVORN/island/views/IslandBlur.h"
#include "TALVORN/island/views/IslandViewServices.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QString>
#include <QTimer>
#include <utility>
#include <QWidget>
#include <functional>
#include <optional>

namespace talvorn {

class IslandButton;
class IslandController;
class IslandOpenView;

// What the island's view draws inside its shape, as the controller publishes it: the phase, the
// activities (the first in the ears, the second in the bubble), the notice, and the notch the ears
// stand beside.
struct IslandViewState {
    IslandPhase phase = IslandPhase::closed;
    QList<IslandActivity> activities;
    std::optional<IslandNotice> notice;
    // The user's "Glass when open".
    bool glass = false;
    // The ears show their buttons rather than the short text.
    bool earControls = false;
    double notchWidth = 190;
    double notchHeight = 24;
    // An answer or decline is under way: the call's buttons wait for it.
    bool noticeActionBusy = false;
    // What is dragged over the island in the drop phase.
    IslandDragged dragged;
    // The ears' lean after a swipe skipped, in points (positive: right).
    double nudge = 0;
    friend bool operator==(const IslandViewState&, const IslandViewState&) = default;
};

// The island drawn: its shape, and the bubble beside it, black, or dark glass while open with a
// compositing manager to show it, with a soft shadow below once it is bigger than the notch; inside it
// the compact ears, the notice and the second activity's symbol in the bubble, as the controller's
// published state has them. Rectangles are the view's own coordinates; the rest stays transparent.
class IslandView final : public QWidget {
    Q_OBJECT

public:
    // Glass: the island's dark at this opacity, so the desktop shines through.
    static constexpr double glassOpacity = 0.82;
    static constexpr double levelBarWidth = 96;
    static constexpr double readingBarWidth = 54;
    // How much taller the island stands while a call rings, for its Answer and Decline.
    static constexpr double callStrip = 44;

    explicit IslandView(QWidget* parent = nullptr);
    ~IslandView() override;

    void setShape(const QRectF& island, double bottomRadius, const std::optional<QRectF>& bubble);
    const QRectF& island() const { return m_island; }
    // The drop phase's tiles, or the ear controls' buttons, each in its place.
    void setTiles(const QList<IslandOutlineTile>& tiles);
    const QList<IslandOutlineTile>& tiles() const { return m_tiles; }
    // Where a drag over the island's window is now (none: it left or dropped): the drop tile under it
    // lights up.
    void setDragPoint(const std::optional<QPointF>& point);
    // The drop tile under the drag now, by its place among the drop tiles.
    std::optional<qsizetype> targetedDropTile() const;
    // Lines of text, each elided to its place; drawn only while the view follows no state.
    void setTexts(const QList<std::pair<QString, QRectF>>& texts);
    // The drawn area, for a window that must be cut to it when nothing can show transparent pixels.
    QRegion drawnRegion() const;

    // What the notice's buttons do: a ringing call's Answer and Decline, the reading's Cancel.
    struct NoticeActions {
        std::function<void(IncomingCallAction)> respondToCall;
        std::function<void()> cancelReading;
    };
    void setNoticeActions(NoticeActions actions);
    // The notice's buttons, shown only while their notice is.
    IslandButton& answerButton() const { return *m_answer; }
    IslandButton& declineButton() const { return *m_decline; }
    IslandButton& cancelButton() const { return *m_cancel; }

    // Draws what the controller publishes from now on, for as long as it lives, and acts through it.
    void follow(IslandController& controller);
    void setServices(IslandViewServices services);
    // The open island's content while open, else null.
    IslandOpenView* openView() const { return m_open; }
    // The battery changed: the open island's header shows it.
    void refreshBattery();
    void setState(const IslandViewState& state);
    const std::optional<IslandViewState>& state() const { return m_state; }
    // Whether transparent pixels show the desktop: without it glass would show black.
    void setCompositing(bool compositing);
    // The island's fill now.
    bool usesGlass() const;

    // The recording dot's opacity now: pulsing between 1 and 0.45 while a dot shows, steady 1 with
    // reduced motion or without a dot.
    double recordingDotOpacity() const;
    bool isPulsing() const { return m_pulse.state() == QAbstractAnimation::Running; }
    // A reading that tells no progress turns a spinner while on screen.
    bool isSpinning() const { return m_spin.state() == QAbstractAnimation::Running; }
    // The music bars move while a song plays in the ears, with motion allowed and the island on screen.
    bool barsMove() const { return m_bars.isActive(); }
    // The first activity's symbol bounces when it arrives (a scale now, 1 at rest), and keep-awake's
    // breathes a few times after (an opacity now, 1 at rest).
    double arrivalScale() const;
    double breathingOpacity() const;
    // New content comes in blurred, faded and scaled: the ears from the centre, a notice, the drop
    // tiles and the open island from the top; with reduced motion it only fades in.
    bool isTransitioning() const { return m_transition.state() == QAbstractAnimation::Running; }
    IslandBlur transitionBlur() const;
    // The ears' lean drawn now: springing towards the published nudge, always 0 with reduced motion.
    double shownNudge() const;
    // The content a change replaced, going out meanwhile: the ears shrinking to 0.7 and fading over
    // 0.12 s, anything else fading over 0.1 s; with reduced motion only fading.
    bool isLeaving() const { return m_exit.state() == QAbstractAnimation::Running; }
    // How far the leaving content has faded (1 at rest) and its scale now.
    double leavingOpacity() const;
    double leavingScale() const;
    // The bubble slides out from behind the island's right edge, growing from its leading edge, and
    // slides back in shrinking as it goes; with reduced motion it only fades.
    struct BubbleLook {
        double opacity = 1;
        double scale = 1;
        double offset = 0;
        friend bool operator==(const BubbleLook&, const BubbleLook&) = default;
    };
    BubbleLook bubbleLook() const;
    // The bubble that went, while it is still going out.
    std::optional<BubbleLook> leavingBubbleLook() const;

    // The notice's parts, in the view's coordinates, for the notice drawn now.
    struct NoticeLayout {
        QRectF icon;
        QRectF title;
        std::optional<QRectF> detail;
        // The level bar, the reading progress or the short value.
        std::optional<QRectF> trailing;
        // The reading's Cancel, beside its progress.
        std::optional<QRectF> cancel;
        // A ringing call's buttons, side by side under the row.
        std::optional<QRectF> answer;
        std::optional<QRectF> decline;
    };
    std::optional<NoticeLayout> noticeLayout() const;
    // The colour a notice's symbol is drawn in.
    static QColor noticeTint(const IslandNotice& notice);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPainterPath outline() const;
    bool showsRecordingDot() const;
    bool showsSpinner() const;
    void followPulse();
    void paintRecordingDot(QPainter& painter, QPointF centre, bool paused) const;
    void refreshFromController();
    void paintNotice(QPainter& painter, const IslandNotice& notice) const;
    void paintEars(QPainter& painter, const IslandActivity& activity) const;
    struct ShownBubble {
        QRectF rect;
        // None for a window that follows no state: the outline alone.
        std::optional<IslandActivity> activity;
    };
    std::optional<ShownBubble> shownBubble() const;
    void followBubble(const std::optional<ShownBubble>& before);
    void paintBubble(QPainter& painter, const ShownBubble& bubble, const BubbleLook& look) const;
    void keepLeavingContent();
    // The phase content in `area`, drawn aside into a picture.
    QImage contentPicture(const QRect& area, const QFont& font, bool withOpenView);
    void paintEarButtons(QPainter& painter) const;
    void paintDropView(QPainter& painter) const;
    void followMarks(const std::optional<IslandViewState>& before);
    void followTransition(const std::optional<IslandViewState>& before);
    void followNudge(const std::optional<IslandViewState>& before);
    void paintContent(QPainter& painter);

    QRectF m_island;
    double m_bottomRadius = 9;
    std::optional<QRectF> m_bubble;
    QList<IslandOutlineTile> m_tiles;
    std::optional<QPointF> m_dragPoint;
    QList<std::pair<QString, QRectF>> m_texts;
    std::optional<IslandViewState> m_state;
    void placeOpenView();
    void placeNoticeButtons();

    QPointer<IslandController> m_controller;
    IslandViewServices m_services;
    IslandOpenView* m_open = nullptr;
    NoticeActions m_noticeActions;
    IslandButton* m_answer;
    IslandButton* m_decline;
    IslandButton* m_cancel;
    bool m_compositing = true;
    QVariantAnimation m_pulse;
    QVariantAnimation m_spin;
    QVariantAnimation m_arrival;
    QVariantAnimation m_breathing;
    QVariantAnimation m_transition;
    bool m_expands = false;
    struct Leaving {
        QImage image;
        QPointF at;
        bool compact = false;
    };
    std::optional<Leaving> m_leaving;
    QVariantAnimation m_exit;
    std::optional<ShownBubble> m_bubbleLeaving;
    QVariantAnimation m_bubbleIn;
    QVariantAnimation m_bubbleOut;
    QVariantAnimation m_nudge;
    double m_nudgeFrom = 0;
    double m_nudgeTo = 0;
    double m_nudgeResponse = 0;
    double m_nudgeDamping = 0;
    QTimer m_bars;
};

} // namespace talvorn
