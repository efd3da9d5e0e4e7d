/*
 * Turns the kernel's hwmon folders into a timed snapshot of sensor values and fan speeds. The work
 * is split in two: rebuild() walks the chips, gives each sensor an id, a display name and a scale,
 * and notes the file paths; read() calls it when that list is stale and otherwise only reads the
 * noted files. They share the set of paths whose read failed, which read() fills and rebuild()
 * empties. Raw integers are scaled and dropped if implausible, so a sensor can be missing from one
 * snapshot and back in the next.
 */
#include "platform/sensors/HwmonSensorReader.h"

#include "platform/sensors/SysfsText.h"
#include "shared/PrintableASCII.h"
#include "shared/SensorIdentifier.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace talvorn::platform {

namespace {

// Upper bound for the measured speed as well as the minimum, maximum and target; a larger number
// counts as no reading.
constexpr double maximumRPM = 30000;

// A row's index in the table below is also its sort key in rebuild(), whose matching loop runs
// over exactly four rows, so a new row needs that bound raised too.
struct Kind {
    const char* prefix;
    SensorUnit unit;
    QChar letter;
    // Used as a divisor: a temp file holding 45000 gives 45000 / 1000 = 45 degrees.
    double scale; // from the hwmon file's unit to the reading's
};
// The order in which a chip's sensors are listed.
const Kind kinds[] = {{"temp", SensorUnit::celsius, QLatin1Char('T'), 1000},
                      {"power", SensorUnit::watts, QLatin1Char('P'), 1000000},
                      {"in", SensorUnit::volts, QLatin1Char('V'), 1000},
                      {"curr", SensorUnit::amps, QLatin1Char('I'), 1000}};

// The name shown for a sensor, with the prefixes the statistics pages group by ("CPU", "GPU",
// "Storage", "Battery"…); the primary temperature is the first Celsius one named "CPU…".
QString displayName(const QString& driver, const Kind& kind, const QString& label, int channel) {
    // Without a label the attribute's own stem stands in, such as "temp2" for channel 2.
    const QString what = label.isEmpty() ? QStringLiteral("%1%2").arg(QLatin1String(kind.prefix)).arg(channel) : label;
    const bool temperature = kind.unit == SensorUnit::celsius;
    const auto unitWord = [&kind]() {
        switch (kind.unit) {
        case SensorUnit::celsius: return QStringLiteral("temperature");
        case SensorUnit::watts: return QStringLiteral("power");
        case SensorUnit::volts: return QStringLiteral("voltage");
        case SensorUnit::amps: return QStringLiteral("current");
        }
        return QString();
    };
    if (driver == QLatin1String("coretemp") && temperature) {
        if (label.startsWith(QStringLiteral("Package id")))
            return QStringLiteral("CPU package");
        // The prefix is five characters long, so "Core 3" becomes "CPU core 3".
        if (label.startsWith(QStringLiteral("Core ")))
            return QStringLiteral("CPU core ") + label.mid(5);
        return QStringLiteral("CPU ") + what;
    }
    if (driver == QLatin1String("k10temp") || driver == QLatin1String("zenpower") || driver == QLatin1String("cpu_thermal"))
        return QStringLiteral("CPU %1 %2").arg(what, unitWord());
    if (driver == QLatin1String("amdgpu") || driver == QLatin1String("nouveau") || driver == QLatin1String("radeon"))
        return QStringLiteral("GPU %1 %2").arg(what, unitWord());
    if (driver == QLatin1String("nvme"))
        return QStringLiteral("Storage %1 %2").arg(what, unitWord());
    // Wireless and mainboard names carry neither label nor channel, so two sensors may show the
    // same name; the id tells them apart.
    if (driver.startsWith(QStringLiteral("iwlwifi")))
        return QStringLiteral("Wireless %1").arg(unitWord());
    if (driver == QLatin1String("acpitz"))
        return QStringLiteral("Ambient %1 zone %2").arg(unitWord()).arg(channel);
    if (driver.startsWith(QStringLiteral("pch_")))
        return QStringLiteral("Mainboard %1").arg(unitWord());
    if (driver.startsWith(QStringLiteral("BAT")))
        return QStringLiteral("Battery %1 %2").arg(what, unitWord());
    return QStringLiteral("%1 %2").arg(driver, what);
}

} // namespace

HwmonSensorReader::HwmonSensorReader(QString root) : m_root(std::move(root)) {}

// A temperature of exactly 0 is rejected although it lies inside the range, while 0 watts, volts
// or amps pass. Current may be negative, power and voltage may not.
bool HwmonSensorReader::plausible(SensorUnit unit, double value) {
    if (!std::isfinite(value))
        return false;
    switch (unit) {
    case SensorUnit::celsius: return value >= -20 && value <= 150 && value != 0;
    case SensorUnit::watts: return value >= 0 && value <= 2000;
    case SensorUnit::volts: return value >= 0 && value <= 100;
    case SensorUnit::amps: return value >= -200 && value <= 200;
    }
    return false;
}

// Starts from empty lists, so a chip that went away leaves nothing behind, and clearing the failed
// paths gives each of them another try.
void HwmonSensorReader::rebuild() {
    ++m_metadataBuilds;
    m_sensors.clear();
    m_fans.clear();
    m_missing.clear();
    const QDir hwmon(m_root + QStringLiteral("/sys/class/hwmon"));
    m_hasClass = hwmon.exists();
    if (!m_hasClass)
        return;

    struct Chip {
        QString folder, device, driver;
    };
    std::vector<Chip> chips;
    for (const QString& entry : hwmon.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString folder = hwmon.filePath(entry);
        // A chip without a device link yields an empty path here and is then known by the real
        // path of its own hwmon folder.
        QString device = QFileInfo(folder + QStringLiteral("/device")).canonicalFilePath();
        if (device.isEmpty())
            device = QFileInfo(folder).canonicalFilePath();
        // An unreadable name file leaves the folder's entry name, such as "hwmon3", as the driver.
        const QString driver = QString::fromUtf8(sysfs::readText(folder + QStringLiteral("/name")).value_or(entry.toUtf8()));
        if (driver == QLatin1String("drivetemp"))
            continue;
        chips.push_back({folder, device, driver});
    }
    // Device order decides which of two clashing sensors keeps the plain id, so it must not depend
    // on hwmonN numbers. The stable sort keeps chips of one device in the name order they were
    // listed in.
    std::stable_sort(chips.begin(), chips.end(), [](const Chip& a, const Chip& b) { return a.device < b.device; });

    // Anchored at both ends, so "temp1_input" splits into "temp", "1" and "input", while
    // "temp1_max" and "temp1_label" are passed over.
    static const QRegularExpression attribute(QStringLiteral("^(temp|power|in|curr|fan)(\\d+)_(input|average)$"));
    QSet<QString> ids;
    for (const Chip& chip : chips) {
        const QDir folder(chip.folder);
        struct Found {
            int kind;
            int channel;
            QString file;
        };
        std::vector<Found> found;
        std::vector<std::pair<int, QString>> fans;
        for (const QString& name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            const auto match = attribute.match(name);
            if (!match.hasMatch())
                continue;
            const int channel = match.captured(2).toInt();
            const QString prefix = match.captured(1);
            if (prefix == QLatin1String("fan")) {
                if (match.captured(3) == QLatin1String("input"))
                    fans.emplace_back(channel, folder.filePath(name));
                continue;
            }
            // A chip that offers both an instant and an averaged power reads the instant one.
            if (match.captured(3) == QLatin1String("average") &&
                folder.exists(QStringLiteral("%1%2_input").arg(prefix).arg(channel)))
                continue;
            for (int k = 0; k < 4; ++k)
                if (prefix == QLatin1String(kinds[k].prefix))
                    found.push_back({k, channel, folder.filePath(name)});
        }
        // Channels compare as numbers, so temp2 comes before temp10, which a sort by file name
        // would reverse.
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            return std::pair(a.kind, a.channel) < std::pair(b.kind, b.channel);
        });
        for (const Found& item : found) {
            const Kind& kind = kinds[item.kind];
            const QString label = QString::fromUtf8(
                sysfs::readText(chip.folder + QStringLiteral("/%1%2_label").arg(QLatin1String(kind.prefix)).arg(item.channel))
                    .value_or(QByteArray()));
            // The id is built from the label where there is one, so it does not follow the channel
            // number; an unlabelled sensor uses its stem, such as "in0".
            const QString key = label.isEmpty() ? QStringLiteral("%1%2").arg(QLatin1String(kind.prefix)).arg(item.channel) : label;
            QString id;
            // applesmc's labels are the machine's own four-character keys.
            if (chip.driver == QLatin1String("applesmc") && label.toUtf8().size() == 4 && !containsNonPrintableASCII(label))
                id = label;
            else
                id = sensorIdentifier(kind.letter, chip.driver, key);
            // Two chips of one driver with the same label (two NVMe drives) would share an id: the later
            // one, in device order, takes one derived from its device path too.
            for (int attempt = 0; ids.contains(id) && attempt < 8; ++attempt)
                id = sensorIdentifier(kind.letter, chip.device + QLatin1Char('|') + chip.driver + QString::number(attempt), key);
            ids.insert(id);
            m_sensors.push_back({id, displayName(chip.driver, kind, label, item.channel), kind.unit, item.file, kind.scale});
        }
        // Pairs sort by channel first, which keeps fan numbering in channel order within a chip.
        std::sort(fans.begin(), fans.end());
        for (const auto& [channel, input] : fans) {
            const auto file = [&](const char* pattern) { return chip.folder + QLatin1Char('/') + QString::fromLatin1(pattern).arg(channel); };
            QString target = file("fan%1_target");
            if (!QFileInfo::exists(target))
                target = file("fan%1_output"); // applesmc
            // Apart from the fallback for the target, these paths are noted without checking that
            // the files exist; read() does that each time.
            m_fans.push_back({input, file("fan%1_min"), file("fan%1_max"), target, file("pwm%1_enable")});
        }
    }
    // Fans beyond the limit are cut from the end, so those of the last chips in device order go
    // first.
    if (qsizetype(m_fans.size()) > maximumFans)
        m_fans.resize(maximumFans);
}

SensorSnapshot HwmonSensorReader::read(bool refreshMetadata, double uptime, const std::atomic_bool* cancelled) {
    // The stored uptime begins at minus infinity, so the first read builds the list. After a build
    // at uptime 1000, a read at 1299 reuses it and one at 1300 builds again.
    if (refreshMetadata || uptime < m_metadataUptime || uptime - m_metadataUptime >= metadataLifetime) {
        rebuild();
        m_metadataUptime = uptime;
    }
    SensorSnapshot snapshot;
    snapshot.capturedAt = QDateTime::currentDateTimeUtc();
    if (!m_hasClass) {
        snapshot.state = HardwareReadState::unsupported;
        return snapshot;
    }
    // Relaxed order is enough because the flag guards no other data; a null pointer means the read
    // cannot be cancelled.
    const auto stop = [cancelled] { return cancelled && cancelled->load(std::memory_order_relaxed); };
    // A path that fails once is remembered and not opened again until the next rebuild(), which
    // spares repeated failing reads. Implausible values are not remembered, so those sensors are
    // tried each time.
    const auto readValue = [this](const QString& path) -> std::optional<qint64> {
        if (m_missing.contains(path))
            return std::nullopt;
        const auto value = sysfs::readInteger(path);
        if (!value)
            m_missing.insert(path);
        return value;
    };
    for (const Sensor& sensor : m_sensors) {
        // The limit counts accepted values, not sensors tried, so implausible ones use up no
        // place.
        if (stop() || snapshot.values.size() >= maximumReadings)
            break;
        const auto raw = readValue(sensor.path);
        if (!raw)
            continue;
        const double value = double(*raw) / sensor.scale;
        if (plausible(sensor.unit, value))
            snapshot.values.append({sensor.id, sensor.name, sensor.unit, value, snapshot.capturedAt});
    }
    const auto rpm = [&readValue](const QString& path) -> std::optional<double> {
        // Optional fan files are often absent; checking first keeps such a path out of the failed
        // set, so a file that appears later is picked up without a rebuild.
        if (!QFileInfo::exists(path))
            return std::nullopt;
        const auto value = readValue(path);
        if (!value || *value < 0 || *value > maximumRPM)
            return std::nullopt;
        return double(*value);
    };
    for (qsizetype i = 0; i < qsizetype(m_fans.size()) && !stop(); ++i) {
        const Fan& fan = m_fans[i];
        FanReading reading;
        // The id is the fan's position in the list across all chips, so it may change when a
        // rebuild finds other fans.
        reading.id = i;
        reading.rpm = rpm(fan.input);
        reading.minimum = rpm(fan.minimum);
        reading.maximum = rpm(fan.maximum);
        reading.target = rpm(fan.target);
        if (QFileInfo::exists(fan.enable)) {
            if (const auto mode = readValue(fan.enable)) {
                // A mode of 0, or one that cannot be read, leaves the field as the reading was
                // created.
                if (*mode == 1)
                    reading.mode = QStringLiteral("Forced");
                else if (*mode >= 2)
                    reading.mode = QStringLiteral("Automatic");
            }
        }
        // A fan is listed even when none of its files gave a number.
        snapshot.fans.append(reading);
    }
    // Counts the known fans, so after a cancelled read it can exceed the number of fans listed.
    snapshot.fanCount = qint64(m_fans.size());
    // Failed means the hwmon folder exists but gave neither a value nor a fan, which includes a
    // read cancelled before its first result.
    snapshot.state = snapshot.values.isEmpty() && snapshot.fans.isEmpty() ? HardwareReadState::failed
                                                                          : HardwareReadState::available;
    return snapshot;
}

} // namespace talvorn::platform
