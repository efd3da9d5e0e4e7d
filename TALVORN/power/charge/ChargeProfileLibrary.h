#pragma once

#include "TALVORN/power/charge/ChargeProfileStorageError.h"
#include "TALVORN/power/charge/NamedChargeProfile.h"

#include <QList>
#include <expected>
#include <optional>

namespace talvorn {

class BatterySettingsStore;

// The user's 1–32 charging profiles, one of them selected, stored as one compact JSON record under
// "talvorn.battery.chargeProfiles". Every operation is a pure value operation except load and save, which
// touch that one value; none writes over a stored value that could not be read.
struct ChargeProfileLibrary {
    static constexpr qsizetype byteLimit = 65'536;
    static constexpr qsizetype maximumProfiles = 32;
    static inline const QString storageSuffix = QStringLiteral("chargeProfiles");

    qint64 version = 1;
    QList<NamedChargeProfile> profiles;
    QUuid selectedID;

    friend bool operator==(const ChargeProfileLibrary&, const ChargeProfileLibrary&) = default;

    // One profile "Desk" (60 %, resume at 55 %, pause at 40 °C) with a new id, selected.
    static ChargeProfileLibrary makeDefault();

    bool isValid() const;
    std::optional<NamedChargeProfile> selected() const;

    static std::expected<ChargeProfileLibrary, ChargeProfileStorageError> load(const BatterySettingsStore& store);
    std::expected<void, ChargeProfileStorageError> save(BatterySettingsStore& store) const;
    // A copy with the profile replaced in place (same id) or appended, and selected.
    std::expected<ChargeProfileLibrary, ChargeProfileStorageError> saving(const NamedChargeProfile& profile) const;
    // A copy without the profile; its selection moves to the first remaining profile when it was that one.
    std::expected<ChargeProfileLibrary, ChargeProfileStorageError> removing(const QUuid& id) const;

    QByteArray encode() const;
    static std::expected<ChargeProfileLibrary, RecordError> decode(const QByteArray& bytes);
};

} // namespace talvorn
