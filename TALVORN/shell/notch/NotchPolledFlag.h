#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace talvorn {

// A yes-or-no that a settings view shows a warning for and reads again on a timer while the view is on
// screen, so the warning goes as soon as its cause has: whether the keys could be taken, whether the
// desktop's notifications can be watched, whether the desktop tells its Do Not Disturb state. The
// first value is read when it is first asked for; a tick reads it again only while `polls` says so.
// A missing probe reads true (nothing to warn about). Main thread only.
class NotchPolledFlag final : public QObject {
    Q_OBJECT

public:
    NotchPolledFlag(QWidget* host, std::chrono::milliseconds interval, std::function<bool()> probe,
                    std::function<bool()> polls);

    bool value();
    // What the timer does.
    void tick();
    bool isPolling() const { return m_timer.isActive(); }

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool read() const { return m_probe ? m_probe() : true; }

    QTimer m_timer;
    std::function<bool()> m_probe;
    std::function<bool()> m_polls;
    std::optional<bool> m_value;
};

} // namespace talvorn
