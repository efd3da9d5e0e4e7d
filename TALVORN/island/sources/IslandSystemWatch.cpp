#include "TALVORN/island/sources/IslandSystemWatch.h"

#include <QCoreApplication>
#include <QTimer>

namespace talvorn {

IslandSystemWatch::IslandSystemWatch(platform::ContinuousClock& clock, platform::NetworkPath* network, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_network(network) {}

IslandSystemWatch::~IslandSystemWatch() = default;

void IslandSystemWatch::startNetworkWatch(bool on) {
    if (on == (m_networkWatch != nullptr) || (on && !m_network))
        return;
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
        QTimer::singleShot(0, qApp, [fired] {});
        const platform::NetworkPath::Reading settled = *m_settled;
        m_settled = reading;
        if (const std::optional<SystemNotice> notice = networkChangeNotice(settled, reading); notice && onNetworkEvent)
            onNetworkEvent(*notice);
    });
}

} // namespace talvorn
