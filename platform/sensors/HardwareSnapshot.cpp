/*
 * Holds the logic behind the hardware snapshot types: parsing the NVMe health page, wording states
 * and warnings for the user, and choosing which processor and sensor to show. The functions keep
 * no state and do no device access; they work on values already read. Missing or out-of-range
 * input mostly becomes an empty optional, which the text functions turn into "Unavailable".
 */
#include "platform/sensors/HardwareSnapshot.h"

#include <QLocale>
#include <cmath>
#include <vector>

namespace talvorn::platform {

QString hardwareReadStateText(HardwareReadState state) {
    // No default case, so compilers can warn when an enumerator is added. The empty text after the
    // switch covers values outside the enumeration.
    switch (state) {
    case HardwareReadState::available: return QStringLiteral("available");
    case HardwareReadState::unsupported: return QStringLiteral("unsupported");
    case HardwareReadState::failed: return QStringLiteral("failed");
    case HardwareReadState::disabled: return QStringLiteral("disabled");
    }
    return {};
}

QString sensorUnitSymbol(SensorUnit unit) {
    switch (unit) {
    case SensorUnit::celsius: return QStringLiteral("°C");
    case SensorUnit::watts: return QStringLiteral("W");
    case SensorUnit::volts: return QStringLiteral("V");
    case SensorUnit::amps: return QStringLiteral("A");
    }
    return {};
}

namespace {

// Little-endian unsigned bytes, times `factor`, as exact decimal text: base-10⁹ limbs, least significant
// first, since the log's counters and their byte totals exceed every built-in integer.
QString decimalText(const QByteArray& page, int offset, int length, quint32 factor = 1) {
    // Starting with one zero limb makes a zero counter print as "0".
    std::vector<quint64> limbs{0};
    const auto multiplyAdd = [&limbs](quint64 multiplier, quint64 add) {
        quint64 carry = add;
        for (quint64& limb : limbs) {
            // Cannot overflow: a limb stays below 10⁹ and the largest multiplier used is 512000,
            // so the product is below 5.12 × 10¹⁴.
            const quint64 value = limb * multiplier + carry;
            limb = value % 1000000000ULL;
            carry = value / 1000000000ULL;
        }
        while (carry) {
            limbs.push_back(carry % 1000000000ULL);
            carry /= 1000000000ULL;
        }
    };
    // Goes from the most significant byte down, shifting by 256 each time. The bytes 0x10 0x27
    // give 39, then 39 × 256 + 16 = 10000; times 512000 that is 5120000000, held as the limbs
    // 120000000 and 5.
    for (int i = offset + length - 1; i >= offset; --i)
        multiplyAdd(256, static_cast<quint8>(page[i]));
    multiplyAdd(factor, 0);
    QString text = QString::number(limbs.back());
    // Lower limbs are padded to nine digits, or their leading zeros would be lost in the middle of
    // the number. The top limb is printed without padding.
    for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it)
        text += QStringLiteral("%1").arg(*it, 9, 10, QLatin1Char('0'));
    return text;
}

} // namespace

std::optional<NVMeHealth> NVMeHealth::parse(const QByteArray& page) {
    if (page.size() != 512 || page.count('\0') == 512)
        return std::nullopt;
    const auto byte = [&page](int i) { return static_cast<quint8>(page[i]); };
    NVMeHealth health;
    health.warning = byte(0);
    // The page gives whole kelvins in two bytes, low byte first: 0x36 0x01 is 310 K, or 36.85 °C.
    // A zero field becomes -273.15 and is dropped by the range check.
    const double celsius = (byte(1) | (byte(2) << 8)) - 273.15;
    if (celsius >= -20 && celsius <= 150)
        health.temperature = celsius;
    if (byte(3) <= 100)
        health.sparePercent = byte(3);
    if (byte(4) <= 100)
        health.spareThreshold = byte(4);
    // Not limited to 100 like the spare values, since a drive used past its rated endurance may
    // report more.
    health.enduranceUsedPercent = byte(5);
    health.dataUnitsRead = decimalText(page, 32, 16);
    health.dataUnitsWritten = decimalText(page, 48, 16);
    // One data unit is 1000 blocks of 512 bytes.
    health.bytesRead = decimalText(page, 32, 16, 512000);
    health.bytesWritten = decimalText(page, 48, 16, 512000);
    health.powerCycles = decimalText(page, 112, 16);
    health.powerOnHours = decimalText(page, 128, 16);
    health.unsafeShutdowns = decimalText(page, 144, 16);
    health.mediaErrors = decimalText(page, 160, 16);
    health.errorLogEntries = decimalText(page, 176, 16);
    return health;
}

QStringList NVMeHealth::warnings(quint8 warning) {
    static const char* const texts[] = {"Spare capacity below threshold", "Temperature threshold exceeded",
                                        "Reliability degraded", "Media is read-only", "Volatile-memory backup failed"};
    QStringList list;
    for (int bit = 0; bit < 5; ++bit)
        if (warning & (1 << bit))
            list.append(QString::fromLatin1(texts[bit]));
    // Any of bits 5 to 7 is set. The whole byte is shown, so 0x21 lists the spare capacity text
    // and then "0x21".
    if (warning >= 32)
        list.append(QStringLiteral("Additional device warning (0x%1)").arg(warning, 0, 16));
    return list;
}

QString DriveHealthReading::statusText() const {
    switch (state) {
    case HardwareReadState::unsupported:
        return healthReaderMissing ? QStringLiteral("Health not readable without TALVORN's helper")
                                   : QStringLiteral("Not exposed by this device");
    case HardwareReadState::failed: return QStringLiteral("Read failed. Try Refresh");
    case HardwareReadState::disabled: return QStringLiteral("Collection is off");
    case HardwareReadState::available: break;
    }
    // Reached only when the read succeeded. NVMe data takes precedence over the ATA result, and a
    // reading with neither falls through to "Unavailable".
    if (nvme)
        return nvme->warning == 0 ? QStringLiteral("No critical warnings")
                                  : NVMeHealth::warnings(nvme->warning).join(QStringLiteral(" · "));
    if (ataThresholdExceeded)
        return *ataThresholdExceeded ? QStringLiteral("SMART threshold exceeded") : QStringLiteral("No SMART threshold exceeded");
    return QStringLiteral("Unavailable");
}

std::optional<GPUReading> HardwareSnapshot::selectedGPUReading() const {
    for (const GPUReading& device : gpu.devices)
        if (!selectedGPU || device.id == *selectedGPU)
            return device;
    return std::nullopt;
}

std::optional<SensorReading> HardwareSnapshot::primarySensor() const {
    // A chosen sensor may have any unit; the Celsius condition applies to the automatic choice
    // alone.
    if (!selectedSensor.isEmpty()) {
        for (const SensorReading& reading : sensors.values)
            if (reading.id == selectedSensor)
                return reading;
        return std::nullopt;
    }
    // A separate pass, so a CPU temperature late in the list still wins over another temperature
    // before it.
    for (const SensorReading& reading : sensors.values)
        if (reading.unit == SensorUnit::celsius && reading.name.startsWith(QStringLiteral("CPU")))
            return reading;
    for (const SensorReading& reading : sensors.values)
        if (reading.unit == SensorUnit::celsius)
            return reading;
    return std::nullopt;
}

QString formatTemperature(std::optional<double> celsius, bool fahrenheit) {
    if (!celsius)
        return QStringLiteral("Unavailable");
    // For example, 36.85 °C becomes 98.33 and is shown as 98.3 °F, with the locale's decimal
    // separator.
    const double value = fahrenheit ? *celsius * 9 / 5 + 32 : *celsius;
    return QLocale().toString(value, 'f', 1) + (fahrenheit ? QStringLiteral(" °F") : QStringLiteral(" °C"));
}

std::optional<double> boundedHardwareNumber(std::optional<double> value, double lower, double upper) {
    // NaN needs the finite test, because both range comparisons are false for it and would let it
    // through.
    if (!value || !std::isfinite(*value) || *value < lower || *value > upper)
        return std::nullopt;
    return value;
}

} // namespace talvorn::platform
