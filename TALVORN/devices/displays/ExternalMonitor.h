#pragma once

#include "TALVORN/devices/displays/Ddc.h"
#include "TALVORN/vocabulary/MonitorBrightness.h"
#include "platform/displays/DdcBus.h"

#include <QMutex>
#include <chrono>
#include <functional>
#include <memory>

namespace talvorn {

// One external monitor reached over DDC/CI. A read or write holds the monitor's lock for its whole
// exchange, so a request and its reply are never split by another; it blocks the calling thread. Its
// brightness is lent to the tools that step it.
class ExternalMonitor final : public MonitorBrightness {
public:
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    ExternalMonitor(platform::DdcBus& bus, platform::DdcEndpoint endpoint, QString name, Sleep sleep);

    const QString& id() const override { return m_endpoint.id; }
    const QString& name() const override { return m_name; }

    // The value and maximum, or none when the monitor did not answer well. Nothing is retried.
    std::optional<Ddc::Reading> read(Ddc::Control control);
    // True when the monitor took at least one of the two sends.
    bool write(Ddc::Control control, int value);
    std::optional<Level> brightness() override;
    bool setBrightness(int value) override;

    // The monitors behind the external connectors, named from their EDID or by their position.
    static QList<std::shared_ptr<ExternalMonitor>> discover(platform::DdcBus& bus, Sleep sleep);

private:
    platform::DdcBus& m_bus;
    platform::DdcEndpoint m_endpoint;
    QString m_name;
    Sleep m_sleep;
    QMutex m_lock;
};

} // namespace talvorn
