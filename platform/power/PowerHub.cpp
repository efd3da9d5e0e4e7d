/*
 * Fans one power feed out to a fixed set of subscribers and reduces what they need to one running
 * feed and one delay lock. Reports enter through methods such as upowerChanged, clockWasSet and
 * prepareForSleep, which bring the hub's own state up to date and then pass an event to the
 * channels in slot order. In the other direction a channel's start, stop and holdSleep lead back
 * here, where the feed is started for the first running channel, stopped after the last, and the
 * lock worked out again. Channels share ownership of the hub, while the hub keeps raw pointers
 * that a channel clears when it is destroyed.
 */
#include "platform/power/PowerHub.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

namespace talvorn::platform {

// One subscriber's view of the hub: a PowerEvents that runs while its owner wants events.
class PowerHub::Channel final : public PowerEvents {
public:
    Channel(std::shared_ptr<PowerHub> hub, Subscriber subscriber, QString purpose)
        : purpose(std::move(purpose))
        , m_hub(std::move(hub))
        , m_subscriber(subscriber) {}

    ~Channel() override {
        stop();
        // Empties the slot so that deliveries skip it and the same subscriber can subscribe again.
        m_hub->m_channels[std::size_t(m_subscriber)] = nullptr;
    }

    void setOnEvent(Handler handler) override { m_handler = std::move(handler); }
    void setOnSessionInactive(std::function<void()> handler) override { m_inactive = std::move(handler); }
    void deliverSessionInactive() const {
        if (!m_running || !m_inactive)
            return;
        // Copied before the call, because the handler may replace itself or destroy this channel
        // while it runs.
        const std::function<void()> handler = m_inactive;
        handler();
    }
    bool start() override {
        if (m_running)
            return true;
        // Set before asking the hub, because the hub counts running channels when it composes the
        // lock's reason; undone if the feed cannot start.
        m_running = true;
        if (!m_hub->startChannel(m_subscriber)) {
            m_running = false;
            return false;
        }
        return true;
    }
    void stop() override {
        // Cleared even when the channel is not running, so a hold left from before cannot carry
        // over into a later start.
        m_holdsSleep = false;
        if (!m_running)
            return;
        m_running = false;
        m_hub->stopChannel(m_subscriber);
    }
    bool isRunning() const override { return m_running; }
    void holdSleep(bool held) override {
        if (held == m_holdsSleep)
            return;
        m_holdsSleep = held;
        m_hub->updateLock();
    }
    // A hold counts only while the channel runs; one set on a stopped channel takes effect once it
    // starts.
    bool holdsSleep() const { return m_running && m_holdsSleep; }

    void deliver(PowerEvent event) const {
        if (!m_running || !m_handler)
            return;
        // The owner may drop this channel from within its handler.
        const Handler handler = m_handler;
        handler(event);
    }

    // The channel's part of the lock's reason. An empty purpose adds nothing, and if no running
    // channel has one, no lock is taken.
    const QString purpose;

private:
    std::shared_ptr<PowerHub> m_hub;
    Subscriber m_subscriber;
    Handler m_handler;
    std::function<void()> m_inactive;
    bool m_running = false;
    bool m_holdsSleep = false;
};

PowerHub::PowerHub(std::unique_ptr<PowerHubFeed> feed, WallOffset wallOffset)
    : m_feed(std::move(feed))
    , m_wallOffset(std::move(wallOffset)) {
    if (m_wallOffset)
        m_settledOffset = m_wallOffset();
    if (m_feed)
        m_feed->attach(*this);
}

PowerHub::~PowerHub() {
    if (m_feed) {
        m_feed->releaseDelayLock();
        m_feed->stop();
    }
}

std::unique_ptr<PowerEvents> PowerHub::subscribe(Subscriber subscriber, QString purpose) {
    // shared_from_this requires the hub to be owned by a shared_ptr already. The slot must be
    // free: a subscriber has at most one channel at a time, which the assertion checks in debug
    // builds.
    auto channel = std::make_unique<Channel>(shared_from_this(), subscriber, std::move(purpose));
    Q_ASSERT(!m_channels[std::size_t(subscriber)]);
    m_channels[std::size_t(subscriber)] = channel.get();
    return channel;
}

bool PowerHub::startChannel(Subscriber) {
    if (!m_feedRunning) {
        // Without a feed, or once quitting has begun, the channel counts as running but no feed is
        // started.
        if (m_feed && !m_quitting && !m_feed->start())
            return false;
        m_feedRunning = true;
        m_sleeping = false;
        // A step while nothing watched the clock is no news to anyone who starts now.
        if (m_wallOffset)
            m_settledOffset = m_wallOffset();
    }
    updateLock();
    return true;
}

void PowerHub::stopChannel(Subscriber) {
    // The stopping channel has already cleared its running flag, so it does not count itself here.
    const bool anyRunning =
        std::any_of(m_channels.begin(), m_channels.end(), [](const Channel* channel) { return channel && channel->isRunning(); });
    if (!anyRunning && m_feedRunning) {
        m_feedRunning = false;
        if (m_feed)
            m_feed->stop();
    }
    updateLock();
}

// Joins the purposes of the running channels into one sentence for the lock. "Stop a", "Write b"
// and "Clear c" become "Stop a, write b and clear c before sleep"; an empty result means no lock
// is wanted.
QString PowerHub::wantedReason() const {
    QStringList purposes;
    for (const Channel* channel : m_channels) {
        if (channel && channel->isRunning() && !channel->purpose.isEmpty())
            purposes.append(channel->purpose);
    }
    if (purposes.isEmpty())
        return {};
    QString reason = purposes.first();
    for (qsizetype i = 1; i < purposes.size(); ++i) {
        QString purpose = purposes[i];
        purpose[0] = purpose[0].toLower();
        reason += (i + 1 == purposes.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + purpose;
    }
    return reason + QStringLiteral(" before sleep");
}

void PowerHub::updateLock() {
    // During a sleep the lock stays only while a subscriber still finishes what the sleep started.
    const bool sleepHeld = std::any_of(m_channels.begin(), m_channels.end(),
                                       [](const Channel* channel) { return channel && channel->holdsSleep(); });
    // The lock is wanted while the feed runs, the application is not quitting, and either no sleep
    // is under way or a channel still holds it.
    const QString wanted = m_feedRunning && (!m_sleeping || sleepHeld) && !m_quitting ? wantedReason() : QString();
    // The reason doubles as the record of the lock last asked for, so calls that change nothing do
    // not reach the feed, and a changed set of purposes asks for a lock with the new text.
    if (wanted == m_lockReason)
        return;
    m_lockReason = wanted;
    if (!m_feed)
        return;
    if (wanted.isEmpty())
        m_feed->releaseDelayLock();
    else
        m_feed->takeDelayLock(wanted);
}

void PowerHub::deliver(PowerEvent event) {
    for (std::size_t i = 0; i < subscriberCount; ++i) {
        // Read afresh each time: a handler may stop or drop any channel.
        if (const Channel* channel = m_channels[i])
            channel->deliver(event);
    }
}

std::optional<PowerSupplyReading> PowerHub::upowerReading() const {
    // Without OnBattery there is no basis for a reading, so the caller gets nothing rather than a
    // guess. The other fields are filled only as far as the cached values allow.
    if (!m_managerValues.contains(QStringLiteral("OnBattery")))
        return std::nullopt;
    PowerSupplyReading reading;
    reading.isExternalPower = !m_managerValues.value(QStringLiteral("OnBattery")).toBool();
    if (m_deviceValues.contains(QStringLiteral("IsPresent"))) {
        // The display device is the composite of the system batteries (type 2); peripherals never
        // take part in it.
        const bool battery = m_deviceValues.value(QStringLiteral("IsPresent")).toBool() &&
                             m_deviceValues.value(QStringLiteral("Type")).toUInt() == 2;
        reading.isPresent = battery;
        if (battery && m_deviceValues.contains(QStringLiteral("Percentage")))
            reading.percentage = int(
                std::lround(std::clamp(m_deviceValues.value(QStringLiteral("Percentage")).toDouble(), 0.0, 100.0)));
        if (battery && m_deviceValues.contains(QStringLiteral("State")))
            reading.isCharging = m_deviceValues.value(QStringLiteral("State")).toUInt() == 1;
    }
    return reading;
}

void PowerHub::upowerChanged(UPowerObject object, const QVariantMap& changed) {
    QVariantMap& values = object == UPowerObject::manager ? m_managerValues : m_deviceValues;
    // Merged key by key, since a change report names only the properties that changed. The cache
    // is updated before the delivery, so a subscriber that reads during its handler sees the new
    // values.
    for (auto it = changed.begin(); it != changed.end(); ++it)
        values.insert(it.key(), it.value());
    if (!m_quitting)
        deliver(PowerEvent::conditionsChanged);
}

void PowerHub::upowerFetched(UPowerObject object, const QVariantMap& fetched) {
    QVariantMap& values = object == UPowerObject::manager ? m_managerValues : m_deviceValues;
    QVariantMap merged = fetched;
    // Values already cached win over fetched ones, because a change report may have arrived while
    // the fetch was under way. With Percentage 50 cached, a fetch of Percentage 49 and State 2
    // yields 50 and 2. A fetch therefore only adds missing keys, and an unchanged result is not
    // announced.
    for (auto it = values.begin(); it != values.end(); ++it)
        merged.insert(it.key(), it.value());
    if (merged == values)
        return;
    values = std::move(merged);
    if (!m_quitting)
        deliver(PowerEvent::conditionsChanged);
}

void PowerHub::upowerLost() {
    // With nothing cached, the loss changes nothing for subscribers, so repeated calls stay
    // silent.
    if (m_managerValues.isEmpty() && m_deviceValues.isEmpty())
        return;
    m_managerValues.clear();
    m_deviceValues.clear();
    if (!m_quitting)
        deliver(PowerEvent::conditionsChanged);
}

void PowerHub::conditionsChanged() {
    if (!m_quitting)
        deliver(PowerEvent::conditionsChanged);
}

void PowerHub::clockWasSet() {
    if (m_quitting || !m_wallOffset)
        return;
    const std::chrono::nanoseconds offset = m_wallOffset();
    // The new offset replaces the old one even when the step is too small to report, so small
    // corrections do not add up to a reported change. Going from 100 s to 103 s is a step of 3 s,
    // and the next comparison starts from 103 s. Steps backwards count by their size.
    const auto step = offset - std::exchange(m_settledOffset, offset);
    if (std::chrono::abs(step) >= clockStepThreshold)
        deliver(PowerEvent::clockChanged);
}

void PowerHub::prepareForSleep(bool sleeping) {
    // A repeated report of the same state is dropped, so subscribers see sleep and wake in turn
    // and a wake without a sleep before it is ignored.
    if (m_quitting || sleeping == m_sleeping)
        return;
    m_sleeping = sleeping;
    // Every subscriber has done its part within this delivery; only then is the lock let go.
    deliver(sleeping ? PowerEvent::sleep : PowerEvent::wake);
    // After a sleep this releases the lock unless a channel called holdSleep, in which case the
    // lock goes when the last hold ends; after a wake it takes the lock again.
    updateLock();
}

void PowerHub::sessionResigned() {
    if (m_quitting)
        return;
    for (std::size_t i = 0; i < subscriberCount; ++i) {
        // The slot is read anew on each turn, as in deliver, because a handler may remove a later
        // channel.
        if (const Channel* channel = m_channels[i])
            channel->deliverSessionInactive();
    }
}

void PowerHub::quit() {
    if (m_quitting)
        return;
    // Latched first: what subscribers stop or start while they handle the quit takes no lock again.
    m_quitting = true;
    deliver(PowerEvent::quit);
    // With quitting latched, no reason is wanted any more, so this gives up a lock that still
    // stands once the subscribers have handled the quit.
    updateLock();
}

} // namespace talvorn::platform
