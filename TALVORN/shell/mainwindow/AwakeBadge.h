#pragma once

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace talvorn {

class BadgeText;
class KeepAwakeController;

// The keep-awake badge of the sidebar: the time left until the last session ends ("On" while one runs
// until it is ended), hidden while no session is active. Follows the controller's changes at once and
// the clock every 30 seconds. Main thread only.
class AwakeBadge final : public QWidget {
    Q_OBJECT

public:
    static constexpr int refreshSeconds = 30;

    // `now` is the clock the sessions are timed by.
    AwakeBadge(KeepAwakeController& awake, std::function<QDateTime()> now, QWidget* parent = nullptr);

    QString text() const;
    // Reads the controller and the clock again.
    void refresh();

private:
    QPointer<KeepAwakeController> m_awake;
    std::function<QDateTime()> m_now;
    BadgeText* m_text;
    QTimer m_timer;
};

} // namespace talvorn
