#pragma once

#include "TALVORN/island/controller/IslandPoll.h"
#include "TALVORN/vocabulary/AudioAppActivityRecord.h"
#include "platform/PlatformError.h"
#include "platform/input/KeyModifiers.h"
#include "platform/power/ContinuousClock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class KeySender;
class WindowSystem;
} // namespace talvorn::platform

namespace talvorn {

// A call in progress, as the island sees it: the application that uses the microphone for it.
struct IslandCall {
    // The application's desktop-file id (the key of the recording applications' list).
    QString bundleID;
    // The call application's name from the known ones, else the application's own.
    QString name;
    qint32 pid = 0;
    // When the island first saw this call, on the continuous clock.
    platform::ContinuousClock::Instant since{0};
    friend bool operator==(const IslandCall&, const IslandCall&) = default;
};

// A call application's own key for an action, as its Linux client binds it.
struct CallShortcut {
    // The key's character; none is the space bar.
    std::optional<QString> character;
    platform::KeyModifiers modifiers;
    friend bool operator==(const CallShortcut&, const CallShortcut&) = default;
};

// A call application the island knows, with the keys its Linux client binds by default. A key is
// listed only where the client binds it for that action on Linux; the island offers no control
// through a guessed key (Control+W, say, closes a browser's tab rather than leaving a call).
struct CallApp {
    QString name;
    std::optional<CallShortcut> mute;
    std::optional<CallShortcut> camera;
    std::optional<CallShortcut> leave;
    friend bool operator==(const CallApp&, const CallApp&) = default;

    // By desktop-file id, as the distributions' packages and Flatpaks install them.
    static const QHash<QString, CallApp>& known();
};

// Watches for a call in progress: every 3 s while it runs, whether the microphone records, and if
// so which call application or browser records from it. Main thread; detection runs off it.
class CallWatch final : public QObject {
    Q_OBJECT

public:
    struct Sources {
        // Whether the default input records for anyone now; blocks. A failure counts as running.
        std::function<std::expected<bool, platform::PlatformError>()> inputIsRunning;
        // The applications recording now; blocks.
        std::function<std::expected<QList<AudioAppActivity>, platform::PlatformError>()> audioApps;
        // Where the call application is brought forward and typed into; null: the controls do nothing.
        platform::WindowSystem* windows = nullptr;
        platform::KeySender* keys = nullptr;
    };

    static constexpr std::chrono::seconds pollInterval{3};
    static constexpr int frontChecks = 20;
    static constexpr std::chrono::milliseconds frontCheckInterval{50};
    static constexpr std::chrono::milliseconds beforeTyping{80};

    CallWatch(platform::ContinuousClock& clock, Sources sources, QObject* parent = nullptr);
    ~CallWatch() override;

    // Browsers whose microphone use counts as a call, by desktop-file id.
    static const QSet<QString>& browsers();
    // The call among the recording applications: a known call application before a browser, in list
    // order; the current call kept (with its start) while the same process goes on recording.
    static std::optional<IslandCall> choose(const QList<AudioAppActivity>& apps, const std::optional<IslandCall>& current,
                                            platform::ContinuousClock::Instant now);

    const std::optional<IslandCall>& call() const { return m_poll.value(); }
    bool isRunning() const { return m_poll.isRunning(); }
    // The published call changed.
    std::function<void(const std::optional<IslandCall>&)> onChange;

    void start();
    // Stops polling and withdraws a published call.
    void stop();
    // Brings the call's application forward and types `shortcut` into it. Sends are done one after
    // another, and a key goes only to the call's own window: it is checked to be in front right before
    // each key is typed.
    void send(std::optional<CallShortcut> shortcut, const IslandCall& call);
    // Sends waiting or under way.
    int pendingSends() const { return int(m_sends.size()); }

private:
    struct Send {
        std::optional<CallShortcut> shortcut;
        IslandCall call;
    };
    QFuture<std::optional<IslandCall>> look() const;
    void nextSend();
    void waitForFront(int checksLeft);
    void type();
    void finishSend();
    bool callIsInFront() const;

    platform::ContinuousClock& m_clock;
    Sources m_sources;
    IslandPoll<std::optional<IslandCall>> m_poll;
    std::deque<Send> m_sends;
    bool m_sending = false;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_sendWakeup;
};

} // namespace talvorn
