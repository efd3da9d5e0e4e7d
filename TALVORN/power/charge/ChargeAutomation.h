#pragma once

#include "TALVORN/power/charge/ChargeProfileRule.h"
#include "TALVORN/power/charge/ChargeProfileStorageError.h"

#include <QList>
#include <expected>
#include <optional>

namespace talvorn {

class BatterySettingsStore;
struct ChargeProfileLibrary;
struct NamedChargeProfile;

// The profile rules with their on/off switch, stored as one compact JSON record under
// "talvorn.battery.chargeAutomation"; a stored value that cannot be read is left as it is.
struct ChargeAutomation {
    static constexpr qsizetype byteLimit = 65'536;
    static constexpr qsizetype maximumRules = 32;
    static inline const QString storageSuffix = QStringLiteral("chargeAutomation");

    qint64 version = 1;
    bool enabled = false;
    QList<ChargeProfileRule> rules;

    friend bool operator==(const ChargeAutomation&, const ChargeAutomation&) = default;

    bool isValid() const;
    // The first rule, in list order, whose profile is in the library and which applies; else the library's
    // selected profile.
    std::optional<NamedChargeProfile> choose(const ChargeProfileLibrary& library, const QDateTime& now,
                                             const QTimeZone& zone, bool externalDisplay) const;

    static std::expected<ChargeAutomation, ChargeProfileStorageError> load(const BatterySettingsStore& store);
    std::expected<void, ChargeProfileStorageError> save(BatterySettingsStore& store) const;

    QByteArray encode() const;
    static std::expected<ChargeAutomation, RecordError> decode(const QByteArray& bytes);
};

} // namespace talvorn
