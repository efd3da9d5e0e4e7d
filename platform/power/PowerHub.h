#pragma once

#include "platform/power/PowerEvents.h"
#include "platform/power/PowerHubFeed.h"
#include "platform/power/PowerSupplyReading.h"

#include <QString>
#include <QVariantMap>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {

// The one source of power truth in a process. Whatever the system reports (UPower's values, a changed
// supply folder, a set clock, a coming sleep, quitting) reaches the hub first: it updates what it
// keeps, and only then tells its subscribers, always in the order of `Subscriber`, so a subscriber
// that reads the power source on an event reads the value that caused it, and keep-awake has ended
// its sessions before the sleep diary writes down a sleep or a quit. It holds one sleep delay lock
// while any subscriber runs, with a reason that names what the running subscribers do.
//
// Main thread only. Create it with `std::make_shared`: subscriptions keep it alive.
class PowerHub final : public std::enable_shared_from_this<PowerHub> {
public:
    // Delivery order. The statistics readings only reset on these events, so they come after the rest;
    // software dimming only clears its overlays; the microphone puts back a held mute (its channel runs
    // only while a hold stands); a running profile puts its audio routes back (its channel runs only
    // while a profile does); the hang watchdog and the update checks note a wake, last.
    enum class Subscriber { keepAwake, battery, diary, statistics, displays, microphone, profiles, maintenance };
    static constexpr std::size_t subscriberCount = 8;

    // The UPower objects whose properties the hub keeps.
    enum class UPowerObject { manager, displayDevice };

    // Wall-clock time minus continuous time: it moves only when someone sets the clock, never while
    // the machine sleeps or the clock is slewed.
    using WallOffset = std::function<std::chrono::nanoseconds()>;

    // A burst of clock settings that moves the wall clock by less than this is no clock change: hosts
    // of virtual machines and time daemons nudge the clock by fractions of a millisecond many times a
    // second, and such nudges must never add up to a change however long they go on.
    static constexpr std::chrono::nanoseconds clockStepThreshold = std::chrono::seconds(1);

    // `feed` may be null: the hub is then driven only through the calls below (tests).
    PowerHub(std::unique_ptr<PowerHubFeed> feed, WallOffset wallOffset);
    ~PowerHub();

    PowerHub(const PowerHub&) = delete;
    PowerHub& operator=(const PowerHub&) = delete;

    // The subscriber's channel; `purpose` completes "… before sleep" in the delay lock's reason
    // ("End keep-awake sessions"). One channel per subscriber.
    std::unique_ptr<PowerEvents> subscribe(Subscriber subscriber, QString purpose);

    // UPower's values, once its manager answered; merged with the sysfs reading by the power source.
    std::optional<PowerSupplyReading> upowerReading() const;
    bool isQuitting() const { return m_quitting; }
    bool isFeedRunning() const { return m_feedRunning; }
    // The reason the delay lock carries now; empty while none is wanted.
    const QString& delayReason() const { return m_lockReason; }

    // What the feed reports (and what tests inject).
    // Changed properties from a PropertiesChanged signal: merged first, then announced.
    void upowerChanged(UPowerObject object, const QVariantMap& changed);
    // The answer to the first GetAll: values from a change signal that came earlier are newer and win.
    void upowerFetched(UPowerObject object, const QVariantMap& fetched);
    // UPower left the bus (it ended or is restarting): what it said no longer holds, so the power
    // source falls back to the supply folder until it answers again.
    void upowerLost();
    // The supply folder or the thermal state changed.
    void conditionsChanged();
    // The kernel says the wall clock was set, once per burst of settings (the feed coalesces them):
    // announced only when the burst itself moved the clock by the threshold or more, judged against
    // the offset the previous burst left behind.
    void clockWasSet();
    void prepareForSleep(bool sleeping);
    // This login session is no longer the active one on its seat: told to the running subscribers
    // that asked, in their order.
    void sessionResigned();
    // The application is about to quit: announced once; after it nothing more is announced and no
    // lock is taken again.
    void quit();

private:
    class Channel;
    friend class Channel;

    bool startChannel(Subscriber subscriber);
    void stopChannel(Subscriber subscriber);
    void deliver(PowerEvent event);
    void updateLock();
    QString wantedReason() const;

    std::unique_ptr<PowerHubFeed> m_feed;
    WallOffset m_wallOffset;
    // The offset after the last burst of clock settings, announced or not.
    std::chrono::nanoseconds m_settledOffset{};
    QVariantMap m_managerValues;
    QVariantMap m_deviceValues;
    std::array<Channel*, subscriberCount> m_channels{};
    bool m_feedRunning = false;
    bool m_sleeping = false;
    bool m_quitting = false;
    QString m_lockReason;
};

} // namespace talvorn::platform
