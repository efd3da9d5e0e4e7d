#pragma once

#include "platform/power/PowerAssertions.h"
#include "platform/power/PowerBuses.h"

namespace talvorn::platform {

// logind's inhibitor locks (ListInhibitors on the system bus, answered within two seconds; logind
// lists only locks still held) and process names from /proc/<pid>/comm under `procRoot`.
class PowerAssertionsLogind final : public PowerAssertions {
public:
    explicit PowerAssertionsLogind(PowerBuses buses = {}, QString procRoot = QStringLiteral("/proc"));
    ~PowerAssertionsLogind() override;

    PowerAssertionsLogind(const PowerAssertionsLogind&) = delete;
    PowerAssertionsLogind& operator=(const PowerAssertionsLogind&) = delete;

    std::expected<QList<Holder>, PlatformError> list() const override;
    std::optional<QByteArray> processName(qint32 pid) const override;

private:
    PowerBuses m_buses;
    QString m_procRoot;
    QString m_connectionName;
};

} // namespace talvorn::platform
