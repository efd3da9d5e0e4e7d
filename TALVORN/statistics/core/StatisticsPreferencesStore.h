#pragma once

#include "TALVORN/statistics/core/StatisticsPreferences.h"

#include <QString>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
} // namespace platform

// The statistics preferences in the user defaults under "talvorn.statisticsPreferences". A stored value
// that does not decode (one missing or mistyped key deep in the alert or hardware settings fails the whole
// record) loads as the defaults and is reported; before the first save writes over it, its bytes are kept
// under "talvorn.statisticsPreferences.recovery", so the user's settings can still be recovered.
class StatisticsPreferencesStore final {
public:
    inline static const QString key = QStringLiteral("talvorn.statisticsPreferences");
    inline static const QString recoveryKey = QStringLiteral("talvorn.statisticsPreferences.recovery");

    explicit StatisticsPreferencesStore(platform::Defaults& defaults);

    // The normalised stored preferences, or the defaults.
    StatisticsPreferences load();
    // Why the stored value could not be used by the last load; none when it could (or nothing was stored).
    const std::optional<QString>& loadProblem() const { return m_loadProblem; }
    // Fails with a sentence when the value could not be stored.
    std::expected<void, QString> save(const StatisticsPreferences& preferences);

private:
    platform::Defaults& m_defaults;
    std::optional<QString> m_loadProblem;
};

} // namespace talvorn
