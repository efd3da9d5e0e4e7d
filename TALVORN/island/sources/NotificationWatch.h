#pragma once

#include "platform/notifications/NotificationMonitor.h"
#include "platform/power/ContinuousClock.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// One notification of another program as the island mirrors it, in plain text.
struct NotificationBanner {
    // The service's id, or the program's own; empty when it has none, so the texts alone tell it.
    QString id;
    // The installed application's name, else the name the program gave; "Notification" without one.
    QString app;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> body;
    // The installed application it came from; empty when it names none that is installed.
    QString desktopEntry;
    friend bool operator==(const NotificationBanner&, const NotificationBanner&) = default;
};

// A call ringing in another program, told by its notification.
struct RingingCall {
    QString id;
    QString caller;
    QString app;
    QString desktopEntry;
    friend bool operator==(const RingingCall&, const RingingCall&) = default;
};

// Recognises a banner again: the SHA-256 (lowercase hex) of its id, app, title, subtitle and body
// joined by U+001F.
QString bannerKey(const NotificationBanner& banner);
// Text as it reads with the service's markup taken out (tags dropped, entities decoded).
QString plainNotificationText(const QString& markup);

// Other programs' notifications for the island: each new one is handed on once as a banner, and
// taken down on the desktop when the island showed it and the user wants them only in the notch; a
// notification of an incoming call is a ringing call instead, until the desktop takes it down. The
// monitor is looked after every four seconds while the watch runs, so a desktop that restarts its
// notification service is followed. Main thread.
class NotificationWatch final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds heartbeat{4};
    static constexpr int seenAtMost = 200;
    // A call whose notification the desktop never takes down stops ringing then.
    static constexpr std::chrono::seconds ringingAtMost{60};
    static constexpr int appLength = 60;
    static constexpr int titleLength = 200;
    static constexpr int textLength = 300;
    static inline const QString stayedOpenText =
        QStringLiteral("The desktop's banner stayed open. Use its controls or turn off Only in the island.");

    // `applicationName`: the name of the installed application with this desktop-file id, none when
    // no such application is installed.
    using ApplicationName = std::function<std::optional<QString>(const QString& desktopId)>;

    // `monitor` null: nothing is ever read.
    NotificationWatch(platform::ContinuousClock& clock, platform::NotificationMonitor* monitor,
                      ApplicationName applicationName, QObject* parent = nullptr);
    ~NotificationWatch() override;

    // Shows the banner; true when the island shows it now.
    std::function<bool(const NotificationBanner& banner)> onBanner;
    // A problem to tell the user.
    std::function<void(const QString& text)> onIssue;
    // The call ringing now, or none when it stopped.
    std::function<void(const std::optional<RingingCall>& call)> onCall;
    bool hidesBanners = false;

    // Banners are handed on while `banners`, calls while `calls`; the monitor runs while either is.
    // Stopping both forgets what was seen.
    void update(bool banners, bool calls);
    bool isRunning() const { return m_banners || m_calls; }
    // The monitor is up: what is posted now is read.
    bool isAttached() const { return m_attached; }
    const std::optional<RingingCall>& ringing() const { return m_ringing; }

    // The banner of one posted notification; none when it carries no text.
    std::optional<NotificationBanner> banner(const platform::NotificationMonitor::Posted& posted) const;

private:
    void attach();
    void beat();
    void event(const platform::NotificationMonitor::Event& event);
    void posted(const platform::NotificationMonitor::Posted& posted);
    void handle(const NotificationBanner& banner, const platform::NotificationMonitor::Posted& posted);
    void ring(const NotificationBanner& banner);
    void endCall(const QString& id);
    void detach();

    platform::ContinuousClock& m_clock;
    platform::NotificationMonitor* m_monitor;
    ApplicationName m_applicationName;
    bool m_banners = false;
    bool m_calls = false;
    bool m_attached = false;
    bool m_lost = false;
    quint64 m_generation = 0;
    std::unique_ptr<platform::NotificationMonitor::Watch> m_watch;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_heartbeat;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_ringEnd;
    std::deque<QString> m_seen;
    std::optional<RingingCall> m_ringing;
};

} // namespace talvorn
