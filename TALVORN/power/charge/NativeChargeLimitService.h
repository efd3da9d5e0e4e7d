#pragma once

#include "shared/NativeChargeLimitError.h"
#include "shared/NativeChargeLimitState.h"

#include <QString>
#include <expected>
#include <optional>

namespace talvorn {

// The battery's own charge limit as the application sees it: read straight from the batteries'
// charge_control_end_threshold under <root>/sys/class/power_supply. Changing it needs root, so the
// application changes it only through Quorvel; the direct road answers `unavailable`.
//
// Choices: the steps a driver is known to accept (a small table by kernel module), else every
// percentage from 20 to 100.
class NativeChargeLimitService final {
public:
    explicit NativeChargeLimitService(QString root = QStringLiteral("/"));

    // None when a battery offers the limit but its value cannot be read or makes no sense.
    std::optional<NativeChargeLimitState> status() const;
    std::expected<void, NativeChargeLimitError> setLimit(int percentage);
    // "enable", "disable" or "temporarilyDisable".
    std::expected<void, NativeChargeLimitError> perform(const QString& operation);

private:
    QList<int> choices() const;

    QString m_root;
};

} // namespace talvorn
