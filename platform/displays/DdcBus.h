#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <expected>

namespace talvorn::platform {

// One external monitor's control channel: the I2C bus of a connected display connector.
struct DdcEndpoint {
    // The connector, "card0-DP-1": stable while the monitor stays plugged in.
    QString id;
    int bus = -1;
    QByteArray edid;

    friend bool operator==(const DdcEndpoint&, const DdcEndpoint&) = default;
};

// The buses of external monitors and raw exchanges with them at the DDC/CI address 0x37. Only display
// connectors' own buses are used, never a bus found by scanning, and never by forcing an address a
// driver holds. Blocking: call from a worker thread.
class DdcBus {
public:
    static constexpr int address = 0x37;

    virtual ~DdcBus() = default;

    // Connected external connectors (built-in panels are left out) that have a DDC bus, in the
    // order of their names.
    virtual QList<DdcEndpoint> discover() const = 0;
    virtual std::expected<void, QString> write(const DdcEndpoint& endpoint, const QByteArray& bytes) = 0;
    virtual std::expected<QByteArray, QString> read(const DdcEndpoint& endpoint, int length) = 0;
};

} // namespace talvorn::platform
