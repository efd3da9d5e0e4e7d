/*
 * Turns the kernel's small text files under a root folder into a supply reading and a thermal
 * verdict. read() folds the supplies that are not peripherals into flags and sums and only then
 * decides the fields; fingerprint() flattens that same reading into text. Nothing is cached, so
 * each call goes back to the files, and the root is the only state. A missing or malformed file
 * gives an empty value or an absent number, not an error.
 */
#include "platform/power/PowerSupplySysfs.h"

#include <QDir>
#include <QFile>
#include <cmath>

namespace talvorn::platform {
namespace {

// The trim matters: sysfs values end in a new line, and callers compare them with exact words.
QByteArray readValue(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(256).trimmed();
}

std::optional<qint64> readNumber(const QString& path) {
    bool ok = false;
    const qint64 value = readValue(path).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A zone is critical once it reaches its "hot" trip point, or comes within 5 °C of its "critical"
// one, where the kernel would shut the machine down.
bool zoneIsCritical(const QString& zone) {
    const auto temperature = readNumber(zone + QStringLiteral("/temp"));
    if (!temperature)
        return false;
    // Trip points are taken as numbered from 0 without gaps, so the first one without a type ends
    // the search.
    for (int trip = 0; trip < 32; ++trip) {
        const QString prefix = zone + QStringLiteral("/trip_point_%1_").arg(trip);
        const QByteArray type = readValue(prefix + QStringLiteral("type"));
        if (type.isEmpty())
            break;
        const auto limit = readNumber(prefix + QStringLiteral("temp"));
        // A limit of zero or below cannot be a real one and would make a zone at any normal
        // temperature critical.
        if (!limit || *limit <= 0)
            continue;
        if (type == "hot" && *temperature >= *limit)
            return true;
        // Values are thousandths of a degree: with a limit of 100000 the zone counts as critical
        // from 95000.
        if (type == "critical" && *temperature >= *limit - 5000)
            return true;
    }
    return false;
}

} // namespace

PowerSupplySysfs::PowerSupplySysfs(QString root)
    : m_root(std::move(root)) {}

bool PowerSupplySysfs::isReadable() const {
    return QDir(m_root + QStringLiteral("/sys/class/power_supply")).isReadable();
}

PowerSupplyReading PowerSupplySysfs::read() const {
    const QDir folder(m_root + QStringLiteral("/sys/class/power_supply"));
    // All four fields stay absent here, unlike a readable folder without batteries, which gives
    // isPresent false and isExternalPower true.
    if (!folder.isReadable())
        return {};
    bool anyMainsOnline = false;
    bool anyMains = false;
    bool batteryDischarging = false;
    bool batteryCharging = false;
    int batteries = 0;
    int capacitySum = 0;
    int capacities = 0;
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString supply = folder.filePath(name);
        if (readValue(supply + QStringLiteral("/scope")) == "Device")
            continue;
        const QByteArray type = readValue(supply + QStringLiteral("/type"));
        if (type == "Mains" || type == "USB" || type == "USB_C" || type == "USB_PD") {
            anyMains = true;
            if (readNumber(supply + QStringLiteral("/online")).value_or(0) == 1)
                anyMainsOnline = true;
        } else if (type == "Battery") {
            // A missing "present" file counts as present; only an explicit 0 drops the battery.
            if (readNumber(supply + QStringLiteral("/present")).value_or(1) == 0)
                continue;
            ++batteries;
            if (const auto capacity = readNumber(supply + QStringLiteral("/capacity"))) {
                capacitySum += int(std::clamp<qint64>(*capacity, 0, 100));
                ++capacities;
            }
            const QByteArray status = readValue(supply + QStringLiteral("/status"));
            if (status == "Discharging")
                batteryDischarging = true;
            else if (status == "Charging")
                batteryCharging = true;
        }
    }
    PowerSupplyReading reading;
    reading.isPresent = batteries > 0;
    if (batteries == 0) {
        reading.isExternalPower = true;
        return reading;
    }
    // A plain mean over the batteries that report a capacity, not weighted by their size: 80 and
    // 45 give 62.5, rounded to 63.
    if (capacities > 0)
        reading.percentage = int(std::lround(double(capacitySum) / capacities));
    reading.isCharging = batteryCharging;
    // An adapter that is online outweighs a battery that reports discharging.
    if (anyMainsOnline)
        reading.isExternalPower = true;
    else if (anyMains || batteryDischarging)
        reading.isExternalPower = false;
    // A battery that is neither charging nor discharging and no adapter listed: the reading cannot
    // tell, and the safety check then says so instead of guessing.
    return reading;
}

bool PowerSupplySysfs::isThermallyCritical() const {
    const QDir folder(m_root + QStringLiteral("/sys/class/thermal"));
    // A missing thermal folder lists no zones and so reads as not critical.
    for (const QString& name : folder.entryList({QStringLiteral("thermal_zone*")},
                                                QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (zoneIsCritical(folder.filePath(name)))
            return true;
    }
    return false;
}

QByteArray PowerSupplySysfs::fingerprint() const {
    const PowerSupplyReading reading = read();
    // -1 keeps an absent field apart from false: 63 percent, present, on mains and not charging
    // gives "63:1:1:0".
    return QByteArray::number(reading.percentage.value_or(-1)) + ':' +
           QByteArray::number(reading.isPresent ? int(*reading.isPresent) : -1) + ':' +
           QByteArray::number(reading.isExternalPower ? int(*reading.isExternalPower) : -1) + ':' +
           QByteArray::number(reading.isCharging ? int(*reading.isCharging) : -1);
}

} // namespace talvorn::platform
