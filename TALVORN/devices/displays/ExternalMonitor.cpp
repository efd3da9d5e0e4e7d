/*
 * Turns reads and writes of a monitor control into packets on the bus, with pauses between the
 * steps. The brightness methods go through the same read and write, and discovery builds one
 * monitor for each endpoint the bus lists. A failure comes back as an empty result or false.
 */
#include "TALVORN/devices/displays/ExternalMonitor.h"

#include "platform/displays/Edid.h"

namespace talvorn {

namespace {

using namespace std::chrono_literals;

// The host's address leads every message it writes.
QByteArray addressed(const QByteArray& packet) {
    return QByteArray(1, char(0x51)) + packet;
}

constexpr auto replyWait = 40ms;
constexpr auto writeWait = 10ms;
constexpr int replyBytes = 11;

} // namespace

ExternalMonitor::ExternalMonitor(platform::DdcBus& bus, platform::DdcEndpoint endpoint, QString name,
                                 Sleep sleep)
    : m_bus(bus)
    , m_endpoint(std::move(endpoint))
    , m_name(std::move(name))
    , m_sleep(std::move(sleep)) {}

std::optional<Ddc::Reading> ExternalMonitor::read(Ddc::Control control) {
    QMutexLocker lock(&m_lock);
    if (!m_bus.write(m_endpoint, addressed(Ddc::requestPacket(control))))
        return std::nullopt;
    // Gives the monitor time to prepare its reply; the lock stays held so no other request on this
    // object slips in between.
    m_sleep(replyWait);
    const std::expected<QByteArray, QString> reply = m_bus.read(m_endpoint, replyBytes);
    if (!reply)
        return std::nullopt;
    return Ddc::parseReply(*reply, control);
}

bool ExternalMonitor::write(Ddc::Control control, int value) {
    QMutexLocker lock(&m_lock);
    const QByteArray packet = addressed(Ddc::setPacket(control, value));
    const bool first = bool(m_bus.write(m_endpoint, packet));
    m_sleep(writeWait);
    // Sent again even when the first went through, so one lost send doesn't lose the change. The
    // packet carries the value itself, not a step, so taking it twice ends at the same setting.
    const bool second = bool(m_bus.write(m_endpoint, packet));
    m_sleep(writeWait);
    return first || second;
}

std::optional<MonitorBrightness::Level> ExternalMonitor::brightness() {
    // `read` takes the lock itself; QMutex isn't recursive, so locking here as well would
    // deadlock.
    const std::optional<Ddc::Reading> reading = read(Ddc::Control::brightness);
    if (!reading)
        return std::nullopt;
    return Level{reading->value, reading->maximum};
}

bool ExternalMonitor::setBrightness(int value) { return write(Ddc::Control::brightness, value); }

QList<std::shared_ptr<ExternalMonitor>> ExternalMonitor::discover(platform::DdcBus& bus, Sleep sleep) {
    QList<std::shared_ptr<ExternalMonitor>> monitors;
    int position = 0;
    for (const platform::DdcEndpoint& endpoint : bus.discover()) {
        // Counted for named monitors too: a nameless second one is "External display 2".
        ++position;
        const std::optional<platform::Edid> edid = platform::Edid::parse(endpoint.edid);
        const QString name =
            edid && !edid->name.isEmpty() ? edid->name : QStringLiteral("External display %1").arg(position);
        monitors.append(std::make_shared<ExternalMonitor>(bus, endpoint, name, sleep));
    }
    return monitors;
}

} // namespace talvorn
