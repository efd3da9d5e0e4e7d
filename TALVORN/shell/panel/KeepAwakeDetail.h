#pragma once

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace talvorn {

class KeepAwakeController;
class KitSwitch;
class KitText;

// The Keep Awake tile's detail in the quick-controls panel. Without an active session: six durations
// that start one with a click. With sessions: the time left, more time for the sessions started by
// hand, and Stop. Always: the switch that lets the screen turn off, a row to the Keep Awake page for
// the other kinds of session, and the controller's latest message. The detail only reads the
// controller and calls it; it is built anew on each of its changes and every 30 seconds. Main thread
// only.
class KeepAwakeDetail final : public QWidget {
    Q_OBJECT

public:
    static constexpr int refreshSeconds = 30;

    // `now` is the clock the sessions are timed by; `more` opens the Keep Awake page.
    KeepAwakeDetail(KeepAwakeController& awake, std::function<QDateTime()> now, std::function<void()> more,
                    QWidget* parent = nullptr);

    // "Until you stop it", or the time left followed by " left".
    QString timeLeftText() const;
    // The buttons now shown by their titles ("15 min" … "Until I stop", "+15 min", "Stop", the page
    // row's title).
    QAbstractButton* button(const QString& title) const;
    KitSwitch* screenSwitch() const { return m_screen; }
    // Null while the controller has no message.
    KitText* messageText() const { return m_message; }
    // The widget the choices are laid out in; disabled while no session can start.
    QWidget* durationGrid() const { return m_grid; }

    // Builds the content again from the controller now.
    void rebuild();

private:
    void scheduleRebuild();
    void start(std::optional<double> seconds);
    void addTime(double seconds);
    void setScreenMayTurnOff(bool mayTurnOff);

    QPointer<KeepAwakeController> m_awake;
    std::function<QDateTime()> m_now;
    std::function<void()> m_more;
    QWidget* m_content = nullptr;
    QWidget* m_grid = nullptr;
    KitSwitch* m_screen = nullptr;
    KitText* m_message = nullptr;
    bool m_rebuildPending = false;
    QTimer m_timer;
};

} // namespace talvorn
