/*
 * Reduces three feeds to events: network readings wait for a quiet spell, volume lists are
 * compared with the previous list by mount point, and Do Not Disturb is polled by a wait that sets
 * up its successor. Each feed has its own switch, which does nothing when the state already fits
 * and otherwise clears the baseline, so the first reading is recorded without an event. The watch
 * pointer, or for polling the pending wait, doubles as the mark that a feed is on.
 */
#include "TALVORN/island/sources/IslandSystemWatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace talvorn {

IslandSystemWatch::IslandSystemWatch(platform::ContinuousClock& clock, platform::NetworkPath* network,
                                     platform::DiskVolumes* disks, platform::DoNotDisturb* focus,
                                     const DiskImageInstalling* diskImages, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_network(network)
    , m_disks(disks)
    , m_diskImages(diskImages)
    , m_focus(focus) {}

IslandSystemWatch::~IslandSystemWatch() = default;

void IslandSystemWatch::startNetworkWatch(bool on) {
    if (on == (m_networkWatch != nullptr) || (on && !m_network))
        return;
    // The pending wait goes together with m_settled, because its callback dereferences that value.
    m_settleTask.reset();
    m_settled.reset();
    m_networkWatch.reset();
    if (on)
        m_networkWatch = m_network->watch([this](const platform::NetworkPath::Reading& reading) { networkRead(reading); });
}

void IslandSystemWatch::networkRead(const platform::NetworkPath::Reading& reading) {
    if (!m_settled) {
        m_settled = reading;
        return;
    }
    // Each newer reading starts the wait again.
    m_settleTask = m_clock.wakeAt(m_clock.continuousNow() + networkSettle, [this, reading] {
        // The wait that is calling is let go after its call, not from within it.
        std::shared_ptr<platform::ContinuousClock::Wakeup> fired = std::move(m_settleTask);
        QTimer::singleShot(0, this, [fired] {});
        const platform::NetworkPath::Reading settled = *m_settled;
        // The baseline moves on whether or not a notice results, and before the handler runs, so a
        // handler that switches the watch off does not have its reset overwritten.
        m_settled = reading;
        if (const std::optional<SystemNotice> notice = networkChangeNotice(settled, reading); notice && onNetworkEvent)
            onNetworkEvent(*notice);
    });
}

void IslandSystemWatch::startVolumeObservers(bool on) {
    if (on == (m_diskWatch != nullptr) || (on && !m_disks))
        return;
    m_diskWatch.reset();
    m_volumes.reset();
    if (on)
        m_diskWatch = m_disks->watch([this](const QList<platform::DiskVolumes::Volume>& volumes) { volumesRead(volumes); });
}

void IslandSystemWatch::volumesRead(const QList<platform::DiskVolumes::Volume>& volumes) {
    using Volume = platform::DiskVolumes::Volume;
    const std::optional<QList<Volume>> before = std::exchange(m_volumes, volumes);
    if (!before) {
        // Images already mounted are remembered, so their later eject stays silent.
        for (const Volume& volume : volumes) {
            if (volume.isDiskImage)
                m_images.insert(volume.mountPoint);
        }
        return;
    }
    const auto mountedAt = [](const QList<Volume>& list, const QString& point) {
        return std::ranges::any_of(list, [&](const Volume& v) { return v.mountPoint == point; });
    };
    // Ejects are gathered before mounts: going from /a and /b to /b and /c gives /a ejected, then
    // /c mounted. A mount point present in both lists gives nothing.
    QList<DiskEvent> events;
    for (const Volume& gone : *before) {
        if (mountedAt(volumes, gone.mountPoint))
            continue;
        // remove is true for a remembered image, which is thereby forgotten without an event.
        if (!m_images.remove(gone.mountPoint))
            events.push_back({DiskEvent::Kind::ejected, gone.name, gone.mountPoint, std::nullopt});
    }
    for (const Volume& fresh : volumes) {
        if (mountedAt(*before, fresh.mountPoint))
            continue;
        if (fresh.isDiskImage) {
            m_images.insert(fresh.mountPoint);
            // Only its top level is listed, and nothing on it is opened beyond an identity file.
            if (QStringList apps = m_diskImages ? m_diskImages->applications(fresh.mountPoint) : QStringList();
                !apps.isEmpty())
                events.push_back({DiskEvent::Kind::image, fresh.name, fresh.mountPoint, std::nullopt, std::move(apps)});
        } else
            events.push_back({DiskEvent::Kind::mounted, fresh.name, fresh.mountPoint,
                              freeSpaceLine(fresh.available, fresh.total)});
    }
    // The handler may delete this object or clear onDiskEvent, so both are checked before each
    // call; the events themselves are local.
    const QPointer self(this);
    for (const DiskEvent& event : events) {
        if (!self || !onDiskEvent)
            return;
        onDiskEvent(event);
    }
}

void IslandSystemWatch::setPolling(bool on) {
    if (on == (m_focusTask != nullptr) || (on && !m_focus))
        return;
    m_focusTask.reset();
    m_focusOn.reset();
    if (on)
        focusPass();
}

void IslandSystemWatch::focusPass() {
    // A failed read counts as off, so on, unreadable, on tells of a switch off and then on again.
    const bool on = m_focus->isOn().value_or(false);
    const std::optional<bool> before = std::exchange(m_focusOn, on);
    // The next wait is stored before the handler is called, so a handler that calls
    // setPolling(false) finds it and drops it.
    m_focusTask = m_clock.wakeAt(m_clock.continuousNow() + focusPoll, [this] {
        // The wait that is calling is let go after its call, not from within it.
        std::shared_ptr<platform::ContinuousClock::Wakeup> fired = std::move(m_focusTask);
        QTimer::singleShot(0, this, [fired] {});
        focusPass();
    });
    if (before && *before != on && onFocusEvent)
        onFocusEvent(doNotDisturbName, on);
}

} // namespace talvorn
