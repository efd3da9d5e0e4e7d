// UPower's properties of its manager and of a battery as QtDBus hands them over: whatever kinds and
// values the daemon (or something claiming its name) sends, decoding never crashes and gives facts the
// battery reading can use.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzVariant.h"
#include "platform/power/BatteryUPowerClient.h"
#include "shared/BatterySysfsReader.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    talvorn::fuzz::VariantSource source(bytes);
    const QStringList managerKeys{QStringLiteral("OnBattery"), QStringLiteral("DaemonVersion"),
                                  QStringLiteral("LidIsClosed")};
    const QStringList deviceKeys{
        QStringLiteral("Type"),        QStringLiteral("PowerSupply"),      QStringLiteral("NativePath"),
        QStringLiteral("IsPresent"),   QStringLiteral("State"),            QStringLiteral("Percentage"),
        QStringLiteral("TimeToEmpty"), QStringLiteral("TimeToFull"),       QStringLiteral("Voltage"),
        QStringLiteral("EnergyRate"),  QStringLiteral("Energy"),           QStringLiteral("EnergyFull"),
        QStringLiteral("EnergyFullDesign"), QStringLiteral("Temperature"), QStringLiteral("ChargeCycles"),
        QStringLiteral("UpdateTime")};
    const QVariantMap manager = source.map(0, managerKeys);
    const std::optional<QVariantMap> battery =
        source.byte() % 4 ? std::optional(source.map(0, deviceKeys)) : std::nullopt;
    const talvorn::BatteryUPowerFacts facts = talvorn::platform::BatteryUPowerClient::factsFrom(manager, battery);
    // The reading built from them on a machine without a power-supply class.
    const talvorn::BatterySysfsReader reader(QStringLiteral("/nonexistent-fuzz-root"));
    const talvorn::BatterySnapshot snapshot = reader.read(facts);
    require(!snapshot.percentage || (*snapshot.percentage >= 0 && *snapshot.percentage <= 100),
            "the reading's charge is a percentage", bytes);
    (void)snapshot.statusText();
    return 0;
}
