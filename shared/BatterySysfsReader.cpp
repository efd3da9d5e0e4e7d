#include "shared/BatterySysfsReader.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <optional>

namespace talvorn {

namespace {

std::optional<QString> readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(4096);
    return QString::fromUtf8(bytes).trimmed();
}

std::optional<qint64> readNumber(const QString& path) {
    const auto text = readText(path);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<int> bounded(std::optional<qint64> value, qint64 low, qint64 high) {
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return int(*value);
}

// Rounds half away from zero.
qint64 roundedDivision(double numerator, double denominator) { return qint64(std::round(numerator / denominator)); }

// The bracketed entry of a list attribute such as "[auto] inhibit-charge force-discharge", or the bare value.
QString selected(const QString& text) {
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (open >= 0 && close > open)
        return text.mid(open + 1, close - open - 1);
    return text.trimmed();
}

} // namespace

BatterySysfsReader::BatterySysfsReader(QString root, std::function<QDateTime()> now)
    : m_root(std::move(root))
    , m_now(std::move(now)) {}

BatterySnapshot BatterySysfsReader::read() const {
    BatterySnapshot snapshot;
    snapshot.capturedAt = m_now();
    const QDir supplies(m_root + QStringLiteral("/sys/class/power_supply"));
    QString battery;
    std::optional<bool> adapterOnline;
    for (const QString& name : supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString dir = supplies.filePath(name);
        const QString type = readText(dir + QStringLiteral("/type")).value_or(QString());
        if (type == QLatin1String("Battery")) {
            if (battery.isEmpty() && readText(dir + QStringLiteral("/scope")).value_or(QString()) != QLatin1String("Device"))
                battery = dir;
        } else if (type == QLatin1String("Mains") || type == QLatin1String("USB")) {
            const auto online = readNumber(dir + QStringLiteral("/online"));
            if (online)
                adapterOnline = adapterOnline.value_or(false) || *online == 1;
        }
    }
    if (battery.isEmpty()) {
        if (adapterOnline == true) {
            snapshot.isPresent = false;
            snapshot.isExternalPower = true;
        } else if (adapterOnline == false) {
            snapshot.isExternalPower = false;
        }
        return snapshot;
    }
    const auto file = [&](const char* name) { return battery + QLatin1Char('/') + QLatin1String(name); };
    snapshot.sourceName = readText(file("model_name")).value_or(QDir(battery).dirName());
    if (const auto present = readNumber(file("present")))
        snapshot.isPresent = *present == 1;
    const auto status = readText(file("status"));
    const bool forcedDischarge =
        selected(readText(file("charge_behaviour")).value_or(QString())) == QLatin1String("force-discharge");
    if (status) {
        snapshot.isCharging = *status == QLatin1String("Charging");
        snapshot.hardwareIsCharging = snapshot.isCharging;
        snapshot.hardwareFullyCharged = *status == QLatin1String("Full");
    }
    if (adapterOnline) {
        snapshot.adapterPhysicallyConnected = *adapterOnline;
        snapshot.isExternalPower = *adapterOnline && !forcedDischarge;
    } else if (status && *status != QLatin1String("Unknown")) {
        snapshot.isExternalPower = *status != QLatin1String("Discharging") && !forcedDischarge;
    }

    auto now = readNumber(file("energy_now"));
    auto full = readNumber(file("energy_full"));
    if (!now || !full) {
        now = readNumber(file("charge_now"));
        full = readNumber(file("charge_full"));
    }
    if (now && full && *full >= 1 && *now >= 0 && *now <= *full)
        snapshot.percentage = int(roundedDivision(double(*now) * 100.0, double(*full)));
    else
        snapshot.percentage = bounded(readNumber(file("capacity")), 0, 100);

    if (snapshot.isCharging == true)
        snapshot.minutesRemaining = bounded(readNumber(file("time_to_full_now")).transform([](qint64 s) { return s / 60; }), 1, 10080);
    else if (snapshot.isExternalPower == false)
        snapshot.minutesRemaining = bounded(readNumber(file("time_to_empty_now")).transform([](qint64 s) { return s / 60; }), 1, 10080);

    const auto voltage = readNumber(file("voltage_now"));
    if (voltage)
        snapshot.voltageMillivolts = bounded(roundedDivision(double(*voltage), 1000.0), 1, 100000);
    std::optional<qint64> microamps = readNumber(file("current_now"));
    if (!microamps) {
        const auto power = readNumber(file("power_now"));
        if (power && voltage && *voltage > 0)
            microamps = qint64(double(*power) / double(*voltage) * 1.0e6);
    }
    if (microamps) {
        qint64 milliamps = roundedDivision(double(*microamps), 1000.0);
        if (status == QLatin1String("Discharging") || forcedDischarge)
            milliamps = -std::llabs(milliamps);
        else if (status == QLatin1String("Charging"))
            milliamps = std::llabs(milliamps);
        snapshot.currentMilliamps = bounded(milliamps, -100000, 100000);
    }
    if (const auto tenths = readNumber(file("temp")))
        snapshot.temperatureCelsius = bounded(roundedDivision(double(*tenths), 10.0), -20, 120);
    snapshot.cycles = bounded(readNumber(file("cycle_count")), 0, 100000);
    const bool energyUnits = readNumber(file("energy_full")).has_value();
    const auto capacity = [&](const char* charge, const char* energy) -> std::optional<qint64> {
        if (const auto value = readNumber(file(charge)))
            return roundedDivision(double(*value), 1000.0);
        const auto value = readNumber(file(energy));
        const auto design = readNumber(file("voltage_min_design"));
        if (value && design && *design > 0)
            return roundedDivision(double(*value), double(*design) / 1000.0);
        return std::nullopt;
    };
    snapshot.designCapacity = bounded(capacity("charge_full_design", "energy_full_design"), 1, 100000);
    snapshot.fullChargeCapacity = bounded(capacity("charge_full", "energy_full"), 1, 100000);
    if (snapshot.fullChargeCapacity)
        snapshot.capacitySource = QDir(battery).dirName() + (energyUnits ? QStringLiteral(" · energy_full")
                                                                          : QStringLiteral(" · charge_full"));
    snapshot.remainingCapacity = bounded(capacity("charge_now", "energy_now"), 0, 100000);
    snapshot.hardwareUpdatedAt = snapshot.capturedAt;
    return snapshot;
}

} // namespace talvorn
