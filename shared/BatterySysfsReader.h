#pragma once

#include "shared/BatterySnapshot.h"
#include "shared/BatteryUPowerFacts.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace talvorn {

// Reads the internal battery and the adapters from <root>/sys/class/power_supply.
//
// The battery is the first supply, by name, of type "Battery" whose scope is absent or "System" (a
// mouse or a pen has scope "Device"). Micro-units become milli-units, energy becomes mAh through
// `voltage_min_design`, and the current takes its sign from `status`, because kernels disagree about
// it; a value that already carries the right sign is never negated twice. `isExternalPower` is an
// online adapter whose battery is not being forced to discharge. With no system battery, an online
// adapter or a class folder without adapters means a machine on AC power. The kernel keeps no
// gauge update stamp, so `hardwareUpdatedAt` is the read time. UPower's facts, when given, add the
// time left and the temperature that the driver lacks, and stand in when sysfs lists no battery.
//
// Any thread. The file reader is a seam: tests make it fail with EIO or block.
class BatterySysfsReader final {
public:
    // The bytes of one attribute file, or nothing when it cannot be read (EIO, ENODEV, a folder).
    using FileReader = std::function<std::optional<QByteArray>(const QString& path)>;

    explicit BatterySysfsReader(QString root = QStringLiteral("/"),
                                std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); },
                                FileReader reader = {});

    BatterySnapshot read(const std::optional<BatteryUPowerFacts>& upower = std::nullopt) const;

    // The text of an attribute as a whole signed 64-bit number: an optional sign and digits only,
    // after removing the one newline that sysfs appends. Anything else (a fraction, "\r", a second
    // line, an empty file) gives nothing.
    static std::optional<qint64> parseInteger(QByteArrayView text);
    // Reads at most 4 KiB, non-blocking, only from a regular file.
    static std::optional<QByteArray> readAttributeFile(const QString& path);

private:
    QString m_root;
    std::function<QDateTime()> m_now;
    FileReader m_reader;
};

} // namespace talvorn
