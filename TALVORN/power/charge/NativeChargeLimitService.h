#pragma once

#include "shared/NativeChargeLimitError.h"
#include "shared/NativeChargeLimitState.h"

#include <QString>
#include <expected>
#include <optional>

namespace talvorn {

// The battery's own charge limit as the application sees it: read straight from the batteries'
// thresholds under <root>/sys/class/power_supply, by the same reader Quorvel uses. Changing it needs
// root, so the application changes it only through Quorvel; the direct road answers `unavailable`.
class NativeChargeLimitService final {
public:
    explicit NativeChargeLimitService(QString root = QStringLiteral("/"));

    // None when a battery offers the limit but its value cannot be read or makes no sense.
    std::optional<NativeChargeLimitState> status() const;
    std::expected<void, NativeChargeLimitError> setLimit(int percentage);
    // "enable", "disable" or "temporarilyDisable".
    std::expected<void, NativeChargeLimitError> perform(const QString& operation);

private:
    QString m_root;
};

} // namespace talvorn
