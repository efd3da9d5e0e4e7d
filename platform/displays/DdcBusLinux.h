#pragma once

#include "platform/displays/DdcBus.h"

namespace talvorn::platform {

// DDC/CI through the kernel's i2c-dev: connectors from /sys/class/drm, their `ddc` link or `i2c-N`
// child for the bus, and /dev/i2c-N at 0x37. Access comes from the udev `uaccess` rule for display
// adapters' buses; without it an open fails with a sentence saying so.
class DdcBusLinux final : public DdcBus {
public:
    // The roots are "/" in the program; tests hand a fixture tree.
    explicit DdcBusLinux(QString sysRoot = QStringLiteral("/"), QString devRoot = QStringLiteral("/"));

    QList<DdcEndpoint> discover() const override;
    std::expected<void, QString> write(const DdcEndpoint& endpoint, const QByteArray& bytes) override;
    std::expected<QByteArray, QString> read(const DdcEndpoint& endpoint, int length) override;

private:
    std::expected<int, QString> open(const DdcEndpoint& endpoint) const;

    QString m_sysRoot;
    QString m_devRoot;
};

} // namespace talvorn::platform
