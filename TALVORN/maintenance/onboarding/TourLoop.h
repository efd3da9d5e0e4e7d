#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace talvorn {

// The phase of a looping demonstration scene: steps every `interval` while its view is on screen,
// wrapping after the last phase, and comes to rest on the still phase after `rounds` times round, so
// a scene left on screen costs nothing once it has shown what it shows. With reduce motion on, the
// view shows the still phase and the loop does not step. Main thread.
class TourLoop final : public QObject {
    Q_OBJECT
public:
    // `count` at least 1; `still` none: the last phase.
    TourLoop(int count, std::chrono::milliseconds interval, std::optional<int> still, QObject* parent = nullptr);

    // Times round each time the view comes on screen.
    static constexpr int rounds = 3;

    int count() const { return m_count; }
    std::chrono::milliseconds interval() const { return m_interval; }
    int phase() const { return m_phase; }
    int still() const { return m_still.value_or(m_count - 1); }
    // What the view shows.
    int shownPhase(bool reduceMotion) const { return reduceMotion ? still() : m_phase; }
    bool isStepping() const { return m_timer.isActive(); }

    // The view came on screen: the first step comes one interval later, unless motion is reduced now.
    // It plays `rounds` times round again.
    void start(bool reduceMotion);
    // The view went away: no further step.
    void stop();
    // One step, wrapping after the last phase.
    void step();

signals:
    void phaseChanged();

private:
    int m_count;
    std::chrono::milliseconds m_interval;
    std::optional<int> m_still;
    void tick();

    int m_phase = 0;
    int m_stepsLeft = 0;
    QTimer m_timer;
};

} // namespace talvorn
