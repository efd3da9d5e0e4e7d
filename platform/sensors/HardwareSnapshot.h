#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn::platform {

// What came of reading one hardware source. Never stored.
enum class HardwareReadState { available, unsupported, failed, disabled };

QString hardwareReadStateText(HardwareReadState state);

// The unit of a sensor value; its text is the unit's symbol.
enum class SensorUnit { celsius, watts, volts, amps };

QString sensorUnitSymbol(SensorUnit unit);

// One sensor value under its four-character id. `name` is what the user reads; processor temperatures
// begin with "CPU", graphics ones with "GPU", drives' with "Storage".
struct SensorReading {
    QString id;
    QString name;
    SensorUnit unit = SensorUnit::celsius;
    double value = 0;
    QDateTime capturedAt;

    friend bool operator==(const SensorReading&, const SensorReading&) = default;
};

// One fan as the application reads it itself; a measured field is absent when it could not be read or
// lay beyond 0…30000 RPM. `mode` is "Automatic" or "Forced", absent for any other control setting.
struct FanReading {
    qint64 id = 0;
    std::optional<double> rpm;
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<double> target;
    std::optional<QString> mode;

    friend bool operator==(const FanReading&, const FanReading&) = default;
};

// One read of the sensors and fans.
struct SensorSnapshot {
    QDateTime capturedAt;
    HardwareReadState state = HardwareReadState::disabled;
    QList<SensorReading> values;
    QList<FanReading> fans;
    std::optional<qint64> fanCount;
};

// One graphics processor; a field is absent where the driver does not report it or reports a value
// beyond its accepted range. A powered-off processor carries only its id, name and the flag.
struct GPUReading {
    quint64 id = 0;
    QString name;
    std::optional<double> utilization;
    std::optional<double> renderer;
    std::optional<double> tiler;
    std::optional<quint64> memoryUsed;
    std::optional<quint64> memoryAllocated;
    std::optional<double> temperature;
    std::optional<double> coreMHz;
    bool poweredOff = false;
};

struct GPUSnapshot {
    QDateTime capturedAt;
    HardwareReadState state = HardwareReadState::unsupported;
    QList<GPUReading> devices;
};

// The NVMe SMART / Health Information log page (log id 2), parsed. The 128-bit counters are exact
// decimal text since they can exceed 64 bits.
struct NVMeHealth {
    quint8 warning = 0;
    std::optional<double> temperature;
    std::optional<int> sparePercent;
    std::optional<int> spareThreshold;
    int enduranceUsedPercent = 0;
    QString dataUnitsRead;
    QString dataUnitsWritten;
    QString bytesRead;
    QString bytesWritten;
    QString powerCycles;
    QString powerOnHours;
    QString unsafeShutdowns;
    QString mediaErrors;
    QString errorLogEntries;

    friend bool operator==(const NVMeHealth&, const NVMeHealth&) = default;

    // The page's fields; none unless `page` holds exactly 512 bytes, not all of them zero.
    static std::optional<NVMeHealth> parse(const QByteArray& page);
    // The texts of the critical-warning bits, in bit order.
    static QStringList warnings(quint8 warning);
};

// One drive's health. `id` is the disk counter's "<devnum>:<diskseq>", `bsdName` the kernel's name of
// the whole disk ("nvme0n1", "sda").
struct DriveHealthReading {
    QString id;
    QString name;
    QString bsdName;
    // As the disk's activity names it: the model, " · ", the kernel's name, or the kernel's name alone.
    QString shownName() const { return name == bsdName || name.isEmpty() ? bsdName : name + QStringLiteral(" \u00B7 ") + bsdName; }
    QDateTime capturedAt;
    HardwareReadState state = HardwareReadState::unsupported;
    std::optional<NVMeHealth> nvme;
    std::optional<bool> ataThresholdExceeded;
    // Degrees Celsius from the kernel's "drivetemp" monitor of an ATA disk, read with the health: asking
    // it sends the disk a command, which can wake it.
    std::optional<double> temperature;
    // Unsupported because nothing installed here may read the drive's health for TALVORN (an NVMe drive
    // without TALVORN's helper or udisks 2.10), not because the drive lacks it.
    bool healthReaderMissing = false;

    // The one line shown for the drive.
    QString statusText() const;
};

// One complete hardware reading, as a statistics sample carries it.
struct HardwareSnapshot {
    GPUSnapshot gpu;
    SensorSnapshot sensors;
    QList<DriveHealthReading> drives;
    // The user's chosen graphics processor; absent is the automatic choice.
    std::optional<quint64> selectedGPU;
    // The user's chosen sensor id; empty is the automatic choice.
    QString selectedSensor;

    // The processor to show: the chosen one (none when it is gone; no fallback), else the first.
    std::optional<GPUReading> selectedGPUReading() const;
    // The headline temperature: the chosen sensor (none when it is gone), else the first Celsius reading
    // named "CPU…", else the first Celsius reading.
    std::optional<SensorReading> primarySensor() const;
};

// "Unavailable", or the temperature with one decimal in the user's current locale and " °C" / " °F".
QString formatTemperature(std::optional<double> celsius, bool fahrenheit);

// The value when it is finite and within lower…upper (both included); none otherwise.
std::optional<double> boundedHardwareNumber(std::optional<double> value, double lower, double upper);

} // namespace talvorn::platform
