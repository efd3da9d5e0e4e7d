#pragma once

#include "shared/FanControlReading.h"

#include <QList>
#include <QString>
#include <expected>
#include <map>
#include <set>

namespace quorvel {

// One temperature with the continuous-clock time at which it was read.
struct FanTemperature {
    double celsius = 0;
    double measuredUptime = 0;
    friend bool operator==(const FanTemperature&, const FanTemperature&) = default;
};

struct FanHardwareSnapshot {
    QList<talvorn::FanControlReading> fans;
    std::map<QString, FanTemperature> temperatures;
    double measuredUptime = 0;
};

// The fans as the fan actor uses them: read everything at once, take chosen fans into forced operation
// (recording that in the ownership journal first), write a target, and give every fan back to the
// system (removing the journal only then). Synchronous; called from the fan actor only.
class FanHardwareAccess {
public:
    enum class Failure { unsupported, io, foreignControl, staleReading, journal };
    using Result = std::expected<void, Failure>;

    virtual ~FanHardwareAccess() = default;
    virtual std::expected<FanHardwareSnapshot, Failure> snapshot() = 0;
    virtual Result claim(const std::set<qint64>& fans) = 0;
    virtual Result setTarget(double rpm, qint64 fan) = 0;
    // Returns at once when the journal records no fans under the helper's control.
    virtual Result restoreAutomatic() = 0;
};

} // namespace quorvel
