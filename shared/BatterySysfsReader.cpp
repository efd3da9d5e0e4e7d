#include "shared/BatterySysfsReader.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

// The default reader asks for one byte more than this, so a longer file arrives with 4097 bytes
// and is rejected, not parsed as if its cut-off text were complete.
constexpr qsizetype attributeByteLimit = 4096;

// The supplies' folder names, sorted; a supply is a symlink into /sys/devices, so links to folders
// count. Read with readdir: the statistics list this folder every second, and Qt's directory listing
// cost more than the whole rest of a read on a desktop, whose folder is empty.
QStringList supplyNames(const QString& folder) {
    QStringList names;
    const QByteArray path = QFile::encodeName(folder);
    DIR* directory = ::opendir(path.constData());
    if (!directory)
        return names;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // A link, or a file system that does not fill in the type, needs a stat, which follows the
        // link to its target. A dangling link fails there and is left out.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = ::stat((path + '/' + name).constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder)
            names.append(QFile::decodeName(name));
    }
    ::closedir(directory);
    // readdir promises no order. Sorting makes the choice of the first battery repeatable: BAT0
    // comes before BAT1.
    names.sort();
    return names;
}

// Rounds half away from zero.
qint64 roundedDivision(double numerator, double denominator) { return qint64(std::round(numerator / denominator)); }

// Rejects instead of clamping: 101 in the range 0 to 100 gives nothing, not 100. The ranges passed
// in this file all fit an int, so the cast keeps the value.
std::optional<int> bounded(std::optional<qint64> value, qint64 low, qint64 high) {
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return int(*value);
}

// The bracketed entry of a list attribute such as "[auto] inhibit-charge force-discharge", or the bare value.
QString selected(const QString& text) {
    // In "[auto] inhibit-charge" the brackets are at 0 and 5, so the four characters from 1 give
    // "auto".
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (open >= 0 && close > open)
        return text.mid(open + 1, close - open - 1);
    return text;
}

bool isAdapterType(const QString& type) {
    return type == QLatin1String("Mains") || type == QLatin1String("USB") || type == QLatin1String("Wireless");
}

// One supply's folder; nothing is cached, so each call reads the file again. It points to the
// reader's function and must not outlive it. A pointer, unlike a reference member, keeps the class
// assignable, which storing it in the optional battery needs.
class Supply {
public:
    Supply(QString folder, const BatterySysfsReader::FileReader& reader)
        : m_folder(std::move(folder))
        , m_reader(&reader) {}

    QString name() const { return QDir(m_folder).dirName(); }

    // The attribute's text without sysfs's trailing newline; nothing when it cannot be read or holds
    // more than one line.
    std::optional<QString> text(const char* attribute) const {
        auto bytes = (*m_reader)(m_folder + QLatin1Char('/') + QLatin1String(attribute));
        if (!bytes || bytes->size() > attributeByteLimit)
            return std::nullopt;
        if (bytes->endsWith('\n'))
            bytes->chop(1);
        if (bytes->contains('\n') || bytes->contains('\0'))
            return std::nullopt;
        return QString::fromUtf8(*bytes);
    }

    // An unreadable file and unparsable text look the same to the caller. A 0 is a real value
    // here, so callers that treat it as unknown must test for it themselves.
    std::optional<qint64> number(const char* attribute) const {
        const auto bytes = (*m_reader)(m_folder + QLatin1Char('/') + QLatin1String(attribute));
        if (!bytes || bytes->size() > attributeByteLimit)
            return std::nullopt;
        return BatterySysfsReader::parseInteger(*bytes);
    }

private:
    QString m_folder;
    const BatterySysfsReader::FileReader* m_reader;
};

// Only state 1 counts as charging, so pending charge (5) gives false. A state outside 1 to 6 is
// unknown and stays absent.
std::optional<bool> chargingFromState(std::optional<int> state) {
    if (!state || *state < 1 || *state > 6)
        return std::nullopt;
    return *state == 1;
}

// 5400 seconds give 90 minutes. 20 seconds round to 0 and are dropped, as is an estimate above
// 10080 minutes, which is one week.
std::optional<int> minutesFromSeconds(std::optional<qint64> seconds) {
    if (!seconds || *seconds <= 0)
        return std::nullopt;
    return bounded(roundedDivision(double(*seconds), 60.0), 1, 10080);
}

std::optional<int> roundedWithin(std::optional<double> value, double scale, qint64 low, qint64 high) {
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // The range is checked while the value is still a double, because casting one that does not
    // fit an int is undefined. With a scale of 1000, 12.345 becomes 12345.
    const double scaled = std::round(*value * scale);
    if (scaled < double(low) || scaled > double(high))
        return std::nullopt;
    return int(scaled);
}

// UPower's estimate of the time left, the way the kernel's would be chosen.
void addUPowerTime(BatterySnapshot& snapshot, const BatteryUPowerFacts& facts) {
    // An estimate that the kernel already gave wins.
    if (snapshot.minutesRemaining)
        return;
    // An absent flag equals neither true nor false, so an unknown state gets no estimate. Neither
    // does a battery that is on external power without charging.
    if (snapshot.isCharging == true)
        snapshot.minutesRemaining = minutesFromSeconds(facts.timeToFullSeconds);
    else if (snapshot.isExternalPower == false)
        snapshot.minutesRemaining = minutesFromSeconds(facts.timeToEmptySeconds);
}

// A battery that only UPower sees: its daemon's values, converted the same way.
void fillFromUPower(BatterySnapshot& snapshot, const BatteryUPowerFacts& facts) {
    snapshot.sourceName = facts.nativePath.isEmpty() ? QStringLiteral("UPower") : facts.nativePath;
    snapshot.isPresent = facts.isPresent;
    snapshot.isCharging = chargingFromState(facts.state);
    snapshot.hardwareIsCharging = snapshot.isCharging;
    if (facts.state)
        snapshot.hardwareFullyCharged = *facts.state == 4;
    if (facts.onBattery)
        snapshot.isExternalPower = !*facts.onBattery;
    snapshot.percentage = roundedWithin(facts.percentage, 1.0, 0, 100);
    snapshot.voltageMillivolts = roundedWithin(facts.voltage, 1000.0, 1, 100000);
    // Watts divided by volts are amperes, scaled to milliamps: 15 W at 12 V give 1250. The
    // magnitude is taken first, so the sign depends on the state alone, and discharging (2) gives
    // -1250.
    if (facts.voltage && *facts.voltage > 0 && facts.energyRate) {
        const auto magnitude = roundedWithin(std::abs(*facts.energyRate) / *facts.voltage, 1000.0, 0, 100000);
        if (magnitude)
            snapshot.currentMilliamps = facts.state == 2 ? -*magnitude : *magnitude;
    }
    if (facts.temperature && *facts.temperature != 0)
        snapshot.temperatureCelsius = roundedWithin(facts.temperature, 1.0, -20, 120);
    if (facts.chargeCycles && *facts.chargeCycles > 0)
        snapshot.cycles = bounded(*facts.chargeCycles, 1, 100000);
    // Watt-hours become milliamp-hours through the reported voltage: 48 Wh at 12 V give 4000. A
    // remaining charge of 0 is valid, but a full or design capacity of 0 is not.
    if (facts.voltage && *facts.voltage > 0) {
        const auto milliampHours = [&](std::optional<double> wattHours, qint64 low) {
            return wattHours ? roundedWithin(*wattHours / *facts.voltage, 1000.0, low, 100000) : std::nullopt;
        };
        snapshot.designCapacity = milliampHours(facts.energyFullDesignWh, 1);
        snapshot.fullChargeCapacity = milliampHours(facts.energyFullWh, 1);
        snapshot.remainingCapacity = milliampHours(facts.energyWh, 0);
    }
    if (snapshot.fullChargeCapacity)
        snapshot.capacitySource = QStringLiteral("UPower · EnergyFull");
    // A stamp more than one second later than the capture time is dropped, which leaves the update
    // time absent.
    if (facts.updateTime && *facts.updateTime > 0) {
        const QDateTime updated = QDateTime::fromSecsSinceEpoch(*facts.updateTime, Qt::UTC);
        if (updated <= snapshot.capturedAt.addSecs(1))
            snapshot.hardwareUpdatedAt = updated;
    }
    // Comes last because it chooses by the charging and external-power flags set above.
    addUPowerTime(snapshot, facts);
}

} // namespace

// An empty reader falls back to the real file reader. The clock has no such fallback and must be
// callable, since each read calls it.
BatterySysfsReader::BatterySysfsReader(QString root, std::function<QDateTime()> now, FileReader reader)
    : m_root(std::move(root))
    , m_now(std::move(now))
    , m_reader(reader ? std::move(reader) : FileReader(&BatterySysfsReader::readAttributeFile)) {}

std::optional<qint64> BatterySysfsReader::parseInteger(QByteArrayView text) {
    if (text.endsWith('\n'))
        text.chop(1);
    qsizetype index = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        index = 1;
    }
    // Catches empty text as well as a lone sign.
    if (index == text.size())
        return std::nullopt;
    // Accumulated negatively so the smallest 64-bit value still reads.
    qint64 value = 0;
    for (; index < text.size(); ++index) {
        const char c = text.at(index);
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tests for overflow before multiplying; the division truncates toward zero, which gives
        // the exact limit for negative values. With -922337203685477580 so far, a digit 8 still
        // fits and reaches the minimum, while a 9 is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart in 64 bits, so 9223372036854775808 without a
        // minus sign is refused; negating it would overflow.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        return -value;
    }
    return value;
}

std::optional<QByteArray> BatterySysfsReader::readAttributeFile(const QString& path) {
    // Non-blocking, so that opening a FIFO cannot wait for a writer. The file type is checked on
    // the open descriptor, so the file that was checked is also the one that is read; a folder can
    // be opened this way too and is turned down there.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<QByteArray> result;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        QByteArray bytes(attributeByteLimit + 1, Qt::Uninitialized);
        qsizetype filled = 0;
        // One read may return fewer bytes than asked for, so this goes on until the end of the
        // file or a full buffer. An interrupted call is repeated.
        while (filled < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                // Marks the failure, so that bytes read before an error are thrown away and not
                // returned as the whole attribute. An empty file is different: it gives an empty
                // array.
                filled = -1;
                break;
            }
            if (got == 0)
                break;
            filled += got;
        }
        if (filled >= 0) {
            bytes.truncate(filled);
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

BatterySnapshot BatterySysfsReader::read(const std::optional<BatteryUPowerFacts>& upower) const {
    BatterySnapshot snapshot;
    snapshot.capturedAt = m_now();
    const QDir supplies(m_root + QStringLiteral("/sys/class/power_supply"));
    // One system call: the statistics read this every second.
    const bool classReadable = ::access(QFile::encodeName(supplies.path()).constData(), R_OK) == 0;
    std::optional<Supply> battery;
    // The first flag means that some adapter gave a readable online value, the second that at
    // least one of them is online. Seen but not online means that the known adapters are
    // unplugged.
    bool sawAdapter = false;
    bool adapterOnline = false;
    std::optional<int> pdWatts;
    // Supplies are symlinks into /sys/devices; QDir follows them.
    for (const QString& name : supplyNames(supplies.path())) {
        Supply supply(supplies.filePath(name), m_reader);
        const QString type = supply.text("type").value_or(QString());
        const QString scope = supply.text("scope").value_or(QString());
        if (!scope.isEmpty() && scope != QLatin1String("System"))
            continue;
        if (type == QLatin1String("Battery")) {
            if (!battery)
                battery = supply;
            continue;
        }
        if (!isAdapterType(type))
            continue;
        // An adapter whose online value cannot be read is treated as if it were not listed.
        const auto online = supply.number("online");
        if (!online)
            continue;
        sawAdapter = true;
        // Values above 1 also mean online; the kernel uses 2 for a programmable supply.
        if (*online < 1)
            continue;
        adapterOnline = true;
        // Only a USB Power Delivery contract says what the adapter can give.
        if (type == QLatin1String("USB") && supply.text("usb_type").value_or(QString()).contains(QLatin1String("[PD"))) {
            // Microvolts times microamps are 1e-12 watts: 20000000 times 3250000, divided by 1e12,
            // is 65 W. With several online adapters the highest rating is kept, not the sum.
            const auto volts = supply.number("voltage_max");
            const auto amps = supply.number("current_max");
            if (volts && amps && *volts > 0 && *amps > 0) {
                const auto watts = bounded(roundedDivision(double(*volts) * double(*amps), 1.0e12), 1, 1000);
                if (watts && (!pdWatts || *watts > *pdWatts))
                    pdWatts = watts;
            }
        }
    }

    if (!battery) {
        if (upower && upower->hasBattery) {
            fillFromUPower(snapshot, *upower);
            return snapshot;
        }
        // Without a battery, an online adapter or a readable folder with no adapter means mains
        // power. If the adapters are all offline, something else must power the machine, so only
        // external power is set to false and the battery's presence stays unknown.
        if (adapterOnline || (classReadable && !sawAdapter)) {
            snapshot.isPresent = false;
            snapshot.isExternalPower = true;
        } else if (sawAdapter) {
            snapshot.isExternalPower = false;
        } else if (upower && upower->onBattery) {
            // Running on battery proves that some battery exists although none is listed, so its
            // presence stays unknown and is not set to false.
            snapshot.isPresent = *upower->onBattery ? std::nullopt : std::optional<bool>(false);
            snapshot.isExternalPower = !*upower->onBattery;
        }
        return snapshot;
    }

    const Supply& b = *battery;
    snapshot.sourceName = b.name();
    if (const auto present = b.number("present"); present && (*present == 0 || *present == 1))
        snapshot.isPresent = *present == 1;
    const std::optional<QString> status = b.text("status");
    const bool forcedDischarge = selected(b.text("charge_behaviour").value_or(QString())) == QLatin1String("force-discharge");
    if (status) {
        if (*status == QLatin1String("Charging"))
            snapshot.isCharging = true;
        else if (*status == QLatin1String("Discharging") || *status == QLatin1String("Not charging") ||
                 *status == QLatin1String("Full"))
            snapshot.isCharging = false;
        // Tests whether the flag is known, not whether it is true. A status such as "Unknown"
        // leaves all three flags absent.
        if (snapshot.isCharging) {
            snapshot.hardwareIsCharging = snapshot.isCharging;
            snapshot.hardwareFullyCharged = *status == QLatin1String("Full");
        }
    }
    // During a forced discharge with the adapter plugged in, the adapter counts as connected but
    // external power is false. Without a readable adapter, UPower can settle external power, but
    // the physical connection stays absent.
    if (sawAdapter) {
        snapshot.adapterPhysicallyConnected = adapterOnline;
        snapshot.isExternalPower = adapterOnline && !forcedDischarge;
    } else if (upower && upower->onBattery) {
        snapshot.isExternalPower = !*upower->onBattery && !forcedDischarge;
    }

    snapshot.percentage = bounded(b.number("capacity"), 0, 100);
    // Falls back to the ratio of a matching pair, so the unit cancels out: 2500000 of 5000000
    // gives 50. A pair whose current value exceeds the full one is skipped.
    if (!snapshot.percentage) {
        for (const auto& [now, full] : {std::pair{"charge_now", "charge_full"}, std::pair{"energy_now", "energy_full"}}) {
            const auto n = b.number(now);
            const auto f = b.number(full);
            if (n && f && *f >= 1 && *n >= 0 && *n <= *f) {
                snapshot.percentage = int(roundedDivision(double(*n) * 100.0, double(*f)));
                break;
            }
        }
    }

    if (snapshot.isCharging == true)
        snapshot.minutesRemaining = minutesFromSeconds(b.number("time_to_full_now"));
    else if (snapshot.isExternalPower == false)
        snapshot.minutesRemaining = minutesFromSeconds(b.number("time_to_empty_now"));

    // Read before the current, because a driver that reports only power needs the voltage:
    // 15000000 µW times 1000, divided by 12000000 µV, is 1250 mA.
    const auto microvolts = b.number("voltage_now");
    if (microvolts)
        snapshot.voltageMillivolts = bounded(roundedDivision(double(*microvolts), 1000.0), 1, 100000);
    std::optional<qint64> milliamps;
    if (const auto microamps = b.number("current_now"))
        milliamps = roundedDivision(double(*microamps), 1000.0);
    else if (const auto microwatts = b.number("power_now"); microwatts && microvolts && *microvolts > 0)
        milliamps = roundedDivision(double(*microwatts) * 1000.0, double(*microvolts));
    if (milliamps) {
        // A forced discharge is negative even if the status says "Charging". For other statuses,
        // such as "Full", the driver's own sign is kept.
        if (status == QLatin1String("Discharging") || forcedDischarge)
            milliamps = -std::llabs(*milliamps);
        else if (status == QLatin1String("Charging"))
            milliamps = std::llabs(*milliamps);
        snapshot.currentMilliamps = bounded(milliamps, -100000, 100000);
    }
    // The kernel's 0 means no sensor.
    if (const auto tenths = b.number("temp"); tenths && *tenths != 0)
        snapshot.temperatureCelsius = bounded(roundedDivision(double(*tenths), 10.0), -20, 120);
    if (const auto health = b.text("health"); health && !health->isEmpty() && *health != QLatin1String("Unknown"))
        snapshot.health = *health;
    // Firmware with only the old ACPI battery method reports 0 for "unknown".
    snapshot.cycles = bounded(b.number("cycle_count"), 1, 100000);

    const auto designVoltage = b.number("voltage_min_design");
    // Prefers the charge attribute, in µAh, and falls back to energy: 48000000 µWh times 1000,
    // divided by 12000000 µV, is 4000 mAh. The flag tells which one was used, for the capacity
    // source's text.
    const auto capacity = [&](const char* charge, const char* energy) -> std::pair<std::optional<qint64>, bool> {
        if (const auto value = b.number(charge))
            return {roundedDivision(double(*value), 1000.0), false};
        const auto value = b.number(energy);
        if (value && designVoltage && *designVoltage > 0)
            return {roundedDivision(double(*value) * 1000.0, double(*designVoltage)), true};
        return {std::nullopt, false};
    };
    snapshot.designCapacity = bounded(capacity("charge_full_design", "energy_full_design").first, 1, 100000);
    const auto [full, fromEnergy] = capacity("charge_full", "energy_full");
    snapshot.fullChargeCapacity = bounded(full, 1, 100000);
    if (snapshot.fullChargeCapacity)
        snapshot.capacitySource = b.name() + (fromEnergy ? QStringLiteral(" · energy_full") : QStringLiteral(" · charge_full"));
    snapshot.remainingCapacity = bounded(capacity("charge_now", "energy_now").first, 0, 100000);
    if (snapshot.isExternalPower == true)
        snapshot.adapterRatedWatts = pdWatts;
    snapshot.hardwareUpdatedAt = snapshot.capturedAt;

    // Runs last, so UPower fills only the gaps that the driver left.
    if (upower && upower->hasBattery) {
        addUPowerTime(snapshot, *upower);
        if (!snapshot.temperatureCelsius && upower->temperature && *upower->temperature != 0)
            snapshot.temperatureCelsius = roundedWithin(upower->temperature, 1.0, -20, 120);
    }
    return snapshot;
}

} // namespace talvorn
