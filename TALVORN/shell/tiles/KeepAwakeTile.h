#pragma once

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QHBoxLayout;

namespace talvorn {

class DSChip;
class DSIconBadge;
class FittingText;
class KeepAwakeController;
class KitText;

// The face of the Keep Awake tile: whether the machine is kept awake and for how long in a large
// countdown, and one-click chips to start (15 minutes, an hour, until ended) or, while sessions run, to
// add 15 minutes or end them all. Follows the controller's changes at once and the clock every 30
// seconds. The tile's open button comes from the card around it. Main thread only.
class KeepAwakeTile final : public QWidget {
    Q_OBJECT

public:
    static constexpr int refreshSeconds = 30;

    // `now` is the clock the sessions are timed by. Without a controller (a platform without power
    // facilities) the tile reads as off and its chips are disabled.
    KeepAwakeTile(KeepAwakeController* awake, std::function<QDateTime()> now, QWidget* parent = nullptr);

    // The status line: "Your computer sleeps as usual", "On · 14m left", … (also the tile's accessible name
    // after "Keep Awake, ").
    QString statusText() const;
    // The large figure: the time left, "∞" or "Off".
    QString valueText() const;
    // The chips now shown, by title, left to right.
    QList<QAbstractButton*> chips() const;
    DSIconBadge* badge() const { return m_badge; }

    void refresh();

private:
    bool isRunning() const;
    void startFor(std::optional<double> seconds);
    void addQuarterHour();

    QPointer<KeepAwakeController> m_awake;
    std::function<QDateTime()> m_now;
    QHBoxLayout* m_head = nullptr;
    DSIconBadge* m_badge = nullptr;
    FittingText* m_value = nullptr;
    KitText* m_status = nullptr;
    QWidget* m_chipRow = nullptr;
    QList<DSChip*> m_idleChips;
    QList<DSChip*> m_runningChips;
    QTimer m_timer;
};

} // namespace talvorn
