#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

namespace talvorn::platform {
class AccessibilityTrust;
}

namespace talvorn {

// Whether TALVORN may manage other applications' windows in this session, kept fresh while a tour
// slide that owns it is on screen. Read at creation, so the slide's first frame is right. A null
// facility is never trusted. Main thread only.
class AccessTrust final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pollInterval{1500};

    explicit AccessTrust(platform::AccessibilityTrust* trust, std::chrono::milliseconds interval = pollInterval,
                         QObject* parent = nullptr);

    bool trusted() const { return m_trusted; }
    // Polls until stopped; an unchanged answer publishes nothing.
    void watch();
    void stop();
    bool isWatching() const { return m_timer.isActive(); }
    // Asks the session for trust where it can grant it; the next poll shows the answer.
    void prompt();

signals:
    void trustedChanged();

private:
    void poll();

    platform::AccessibilityTrust* m_trust;
    bool m_trusted;
    QTimer m_timer;
};

} // namespace talvorn
