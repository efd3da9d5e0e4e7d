/*
 * Turns one statistics snapshot into CSV text, one metric per line, without taking new readings or
 * touching the disk. csvText() walks the snapshot section by section and hands each value to a
 * Rows collector, which adds the timestamp and the status column and joins the lines at the end.
 * Missing values travel as empty optionals through the small converters, so that the collector can
 * tell "unknown" from zero. Single metrics of the computer, such as memory or battery charge, keep
 * their line when unknown, while lists such as cores, interfaces or volumes simply yield no lines
 * when empty. Values keep fixed units, independent of the user's display choices.
 */
#include "TALVORN/statistics/views/StatisticsExports.h"

#include "TALVORN/kit/ExportFormatting.h"

#include <QStringList>
#include <cmath>

namespace talvorn {

namespace {

// CR LF is the line ending RFC 4180 gives for CSV, so it is used on every platform instead of the
// local one.
const QString crlf = QStringLiteral("\r\n");

// Zero becomes "0" and null stays null; add() relies on that difference for the status column.
std::optional<QString> integer(std::optional<qint64> value) {
    return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
}

// Kept apart from integer() because byte counters may use the full unsigned range:
// 18446744073709551615 passed through qint64 would come out as -1.
std::optional<QString> unsignedInteger(std::optional<quint64> value) {
    return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
}

std::optional<qint64> widen(std::optional<int> value) {
    return value ? std::optional<qint64>(*value) : std::nullopt;
}

// These words are written to the file as values, so changing one changes what readers of the
// export have to match. The switch has no default, which lets the compiler warn when a new state
// is not handled here.
QString stateName(platform::HardwareReadState state) {
    switch (state) {
    case platform::HardwareReadState::available:
        return QStringLiteral("available");
    case platform::HardwareReadState::unsupported:
        return QStringLiteral("unsupported");
    case platform::HardwareReadState::failed:
        return QStringLiteral("failed");
    case platform::HardwareReadState::disabled:
        return QStringLiteral("disabled");
    }
    return {};
}

// Sensor rows carry these symbols, whereas the rows with a fixed unit spell theirs out, as in
// "celsius" or "watts". A reader of the file meets both forms.
QString unitWord(platform::SensorUnit unit) {
    switch (unit) {
    case platform::SensorUnit::celsius:
        return QStringLiteral("\u00B0C");
    case platform::SensorUnit::watts:
        return QStringLiteral("W");
    case platform::SensorUnit::volts:
        return QStringLiteral("V");
    case platform::SensorUnit::amps:
        return QStringLiteral("A");
    }
    return {};
}

// Collects the lines in the order of the add() calls, which is therefore the order in the file. It
// holds a reference to the snapshot, not a copy, so the snapshot must outlive it.
class Rows {
public:
    explicit Rows(const StatisticsSnapshot& snapshot)
        : m_snapshot(snapshot) {
        // add() writes its seven fields in exactly this order; a new column has to be added in
        // both places.
        m_lines.append(QStringLiteral("timestamp_utc,category,item,metric,value,unit,status"));
    }

    // The status depends only on whether a value is present. A missing CPU total gives the fields
    // CPU, Computer, total, an empty value, percent and "unavailable". The names, value and unit
    // go through csvField because device and volume names can contain any character; the status is
    // one of two plain words and needs no such treatment.
    void add(const QString& category, const QString& item, const QString& metric, const std::optional<QString>& value,
             const QString& unit, const std::optional<QDateTime>& time = std::nullopt) {
        // Parts read at another moment than the snapshot pass their own time. A null or invalid
        // one falls back to the snapshot's, so a row is not left with an invalid time of its own.
        const QDateTime at = time && time->isValid() ? *time : m_snapshot.capturedAt;
        m_lines.append(csvTimestamp(at) + QLatin1Char(',') + csvField(category) + QLatin1Char(',') + csvField(item) +
                       QLatin1Char(',') + csvField(metric) + QLatin1Char(',') + csvField(value.value_or(QString())) +
                       QLatin1Char(',') + csvField(unit) + QLatin1Char(',') +
                       (value ? QStringLiteral("available") : QStringLiteral("unavailable")));
    }

    // join() puts breaks only between lines, so one more is added to end the last line too.
    QString text() const { return m_lines.join(crlf) + crlf; }

private:
    const StatisticsSnapshot& m_snapshot;
    QStringList m_lines;
};

} // namespace

// Null in gives null out, so the row is marked unavailable instead of showing a made-up number.
std::optional<QString> SystemSnapshotExport::formatNumber(std::optional<double> value) {
    if (!value)
        return std::nullopt;
    return formatExportNumber(value);
}

// Every branch below only appends, so moving a block moves its lines in the file.
QString SystemSnapshotExport::csvText(const StatisticsSnapshot& snapshot) {
    using platform::HardwareReadState;
    Rows rows(snapshot);
    const auto number = [](std::optional<double> value) { return formatNumber(value); };
    const auto& cpu = snapshot.cpu;
    // The item name for rows about the machine as a whole rather than one device.
    const QString mac = QStringLiteral("Computer");
    // The CPU shares are fractions of 1 and are written as percentages: 0.25 user and 0.10 system
    // give a total of 35. Without a CPU reading, these three rows are still written as
    // unavailable.
    rows.add(QStringLiteral("CPU"), mac, QStringLiteral("total"),
             number(cpu ? std::optional<double>((cpu->user + cpu->system) * 100) : std::nullopt), QStringLiteral("percent"));
    rows.add(QStringLiteral("CPU"), mac, QStringLiteral("user"),
             number(cpu ? std::optional<double>(cpu->user * 100) : std::nullopt), QStringLiteral("percent"));
    rows.add(QStringLiteral("CPU"), mac, QStringLiteral("system"),
             number(cpu ? std::optional<double>(cpu->system * 100) : std::nullopt), QStringLiteral("percent"));
    // Cores are numbered from 1 in the file, so cores[0] is "CPU 1". Without a CPU reading no core
    // rows are written, as their number is unknown.
    if (cpu)
        for (qsizetype i = 0; i < cpu->cores.size(); ++i)
            rows.add(QStringLiteral("CPU"), QStringLiteral("CPU ") + QString::number(i + 1), QStringLiteral("usage"),
                     number(cpu->cores[i] * 100), QStringLiteral("percent"));

    const auto& memory = snapshot.memory;
    const auto memoryRow = [&](const char* metric, std::optional<quint64> value) {
        rows.add(QStringLiteral("Memory"), mac, QLatin1String(metric), unsignedInteger(value), QStringLiteral("bytes"));
    };
    // Reads a plain member through a member pointer and gives null when there is no memory
    // reading. Members that are optional themselves, such as swap, are passed directly below.
    const auto field = [&memory](auto member) -> std::optional<quint64> {
        return memory ? std::optional<quint64>((*memory).*member) : std::nullopt;
    };
    memoryRow("physical", field(&platform::MemoryMetrics::physical));
    memoryRow("used_estimate", memory ? std::optional<quint64>(memory->used()) : std::nullopt);
    // Computed from the same used() as the row above, so the two add up to physical: 16 GiB with
    // 10 used gives 6. The subtraction is unsigned and needs used() to be no larger than physical.
    // The "available" row that follows is the reading's own figure and may differ.
    memoryRow("available_estimate", memory ? std::optional<quint64>(memory->physical - memory->used()) : std::nullopt);
    memoryRow("available", memory ? memory->available : std::nullopt);
    memoryRow("app_estimate", field(&platform::MemoryMetrics::app));
    memoryRow("wired", field(&platform::MemoryMetrics::wired));
    memoryRow("compressed", field(&platform::MemoryMetrics::compressed));
    memoryRow("swap_used", memory ? memory->swap : std::nullopt);
    memoryRow("swap_allocated", memory ? memory->swapTotal : std::nullopt);
    memoryRow("file_backed", memory ? memory->fileBacked : std::nullopt);
    memoryRow("purgeable", memory ? memory->purgeable : std::nullopt);

    const auto& system = snapshot.system;
    // Stays null, and thus unavailable, when the pressure is not known. The warning level is
    // written as "Elevated", and anything other than normal or warning as "Critical".
    std::optional<QString> pressure;
    if (system && system->pressure)
        pressure = *system->pressure == platform::MemoryPressure::normal    ? QStringLiteral("Normal")
                   : *system->pressure == platform::MemoryPressure::warning ? QStringLiteral("Elevated")
                                                                            : QStringLiteral("Critical");
    rows.add(QStringLiteral("Memory"), mac, QStringLiteral("pressure"), pressure, {});
    std::optional<QString> thermal;
    if (system && system->thermal) {
        // Indexed by the enum's numeric value, so the order here must follow the enum's. value()
        // returns an empty string for an index beyond the list, where operator[] would be out of
        // bounds.
        static const QStringList names{QStringLiteral("Nominal"), QStringLiteral("Fair"), QStringLiteral("Serious"),
                                       QStringLiteral("Critical")};
        thermal = names.value(int(*system->thermal));
    }
    rows.add(QStringLiteral("System"), mac, QStringLiteral("thermal_state"), thermal, {});
    rows.add(QStringLiteral("System"), mac, QStringLiteral("uptime"),
             number(system ? std::optional<double>(system->uptime) : std::nullopt), QStringLiteral("seconds"));
    rows.add(QStringLiteral("System"), mac, QStringLiteral("model"), system ? system->information.model : std::nullopt, {});
    rows.add(QStringLiteral("System"), mac, QStringLiteral("processor"),
             system ? system->information.processor : std::nullopt, {});
    rows.add(QStringLiteral("System"), mac, QStringLiteral("operating_system"),
             system ? std::optional<QString>(system->information.operatingSystem) : std::nullopt, {});
    if (system) {
        static const char* const loads[] = {"load_average_1min", "load_average_5min", "load_average_15min"};
        // Bounded by both lists: a fourth average would have no name in loads, and a shorter list
        // just gives fewer rows.
        for (qsizetype i = 0; i < std::min<qsizetype>(3, system->loadAverages.size()); ++i)
            rows.add(QStringLiteral("CPU"), mac, QLatin1String(loads[i]), number(system->loadAverages[i]),
                     QStringLiteral("runnable_work"));
    }

    for (const platform::NetworkCounter& counter : snapshot.interfaces) {
        // Rates are kept by the counter's id; a reader knows the interface by its name alone.
        const QString item = counter.name;
        // An interface can have counters but no rate yet. Its two rate rows are then unavailable
        // while the counter rows keep their values. An existing rate of 0 counts as measured.
        const auto rate = snapshot.interfaceRates.constFind(counter.id());
        const bool measured = rate != snapshot.interfaceRates.cend();
        const auto add = [&](const char* metric, const std::optional<QString>& value, const char* unit) {
            rows.add(QStringLiteral("Network"), item, QLatin1String(metric), value, QLatin1String(unit));
        };
        // The iterator may be dereferenced only when measured is true; otherwise it is cend(),
        // which points at nothing.
        add("receive_rate", number(measured ? std::optional<double>(rate->received) : std::nullopt), "bytes_per_second");
        add("send_rate", number(measured ? std::optional<double>(rate->sent) : std::nullopt), "bytes_per_second");
        add("received", unsignedInteger(counter.received), "bytes");
        add("sent", unsignedInteger(counter.sent), "bytes");
        add("packets_received", unsignedInteger(counter.packetsReceived), "packets");
        add("packets_sent", unsignedInteger(counter.packetsSent), "packets");
        add("receive_errors", unsignedInteger(counter.receiveErrors), "errors");
        add("send_errors", unsignedInteger(counter.sendErrors), "errors");
        add("input_queue_drops", unsignedInteger(counter.dropped), "packets");
    }

    if (snapshot.diskActivity)
        for (const DiskActivityMetric& metric : snapshot.diskActivity->devices) {
            const QString item = metric.counter.shownName();
            const QDateTime time = snapshot.diskActivity->capturedAt;
            rows.add(QStringLiteral("Disk Activity"), item, QStringLiteral("read_rate"), number(metric.read),
                     QStringLiteral("bytes_per_second"), time);
            rows.add(QStringLiteral("Disk Activity"), item, QStringLiteral("write_rate"), number(metric.write),
                     QStringLiteral("bytes_per_second"), time);
            rows.add(QStringLiteral("Disk Activity"), item, QStringLiteral("driver_bytes_read"),
                     unsignedInteger(metric.counter.bytesRead), QStringLiteral("bytes"), time);
            rows.add(QStringLiteral("Disk Activity"), item, QStringLiteral("driver_bytes_written"),
                     unsignedInteger(metric.counter.bytesWritten), QStringLiteral("bytes"), time);
        }
    if (snapshot.volumes)
        for (const VolumeMetrics& volume : *snapshot.volumes) {
            // Volumes carry their own capture time; when it is null, add() uses the snapshot's.
            const std::optional<QDateTime> at = snapshot.volumesCapturedAt;
            rows.add(QStringLiteral("Storage"), volume.name, QStringLiteral("total"), unsignedInteger(volume.total),
                     QStringLiteral("bytes"), at);
            rows.add(QStringLiteral("Storage"), volume.name, QStringLiteral("available"),
                     unsignedInteger(volume.available), QStringLiteral("bytes"), at);
        }

    const auto& battery = snapshot.battery;
    // Without a battery this is null, so the battery rows are still written, unavailable and
    // stamped with the snapshot's time.
    const std::optional<QDateTime> batteryTime = battery ? std::optional<QDateTime>(battery->capturedAt) : std::nullopt;
    const auto batteryRow = [&](const QString& item, const char* metric, const std::optional<QString>& value,
                                const char* unit) {
        rows.add(QStringLiteral("Power"), item, QLatin1String(metric), value, QLatin1String(unit), batteryTime);
    };
    const auto batteryField = [&battery](auto member) -> std::optional<qint64> {
        return battery ? widen((*battery).*member) : std::nullopt;
    };
    const QString cell = QStringLiteral("Battery");
    batteryRow(cell, "charge", integer(batteryField(&BatterySnapshot::percentage)), "percent");
    std::optional<double> watts;
    // Millivolts times milliamps are microwatts, hence the division by 1e6: 12000 mV and 1500 mA
    // give 18 W. Both factors become double first, since the product of two ints could overflow.
    // The sign of the current carries over to the power.
    if (battery && battery->voltageMillivolts && battery->currentMilliamps)
        watts = double(*battery->voltageMillivolts) * double(*battery->currentMilliamps) / 1e6;
    batteryRow(cell, "electrical_power_estimate", number(watts), "watts");
    batteryRow(cell, "temperature", integer(batteryField(&BatterySnapshot::temperatureCelsius)), "celsius");
    // These rows come from the system information, not from the hardware reading, so they are
    // present even when that is missing. They carry the snapshot's time.
    if (system)
        for (const platform::GPUInformation& gpu : system->information.gpus) {
            rows.add(QStringLiteral("GPU"), gpu.name, QStringLiteral("dedicated_memory"),
                     unsignedInteger(gpu.recommendedWorkingSet), QStringLiteral("bytes"));
            rows.add(QStringLiteral("GPU"), gpu.name, QStringLiteral("unified_memory"),
                     gpu.unified ? QStringLiteral("true") : QStringLiteral("false"), {});
        }
    batteryRow(cell, "cycles", integer(batteryField(&BatterySnapshot::cycles)), "cycles");
    batteryRow(cell, "full_charge_capacity", integer(batteryField(&BatterySnapshot::fullChargeCapacity)), "milliamp_hours");
    batteryRow(cell, "design_capacity", integer(batteryField(&BatterySnapshot::designCapacity)), "milliamp_hours");
    // The adapter's rating is part of the battery snapshot, so it shares that snapshot's time and
    // is unavailable without it.
    batteryRow(QStringLiteral("Adapter"), "rated_power", integer(batteryField(&BatterySnapshot::adapterRatedWatts)), "watts");

    // Placeholder rows that show the reader these areas were not read. Their metric names are used
    // only here; with a reading, the rows below name their metrics per device, for example
    // "utilization" instead of "total_utilization".
    if (!snapshot.hardware) {
        rows.add(QStringLiteral("GPU"), mac, QStringLiteral("total_utilization"), std::nullopt, QStringLiteral("percent"));
        rows.add(QStringLiteral("Sensors"), mac, QStringLiteral("CPU_temperature"), std::nullopt, QStringLiteral("celsius"));
        rows.add(QStringLiteral("Sensors"), mac, QStringLiteral("fan_speed"), std::nullopt, QStringLiteral("rpm"));
        rows.add(QStringLiteral("Storage"), mac, QStringLiteral("SMART_wear"), std::nullopt, {});
    } else {
        const platform::HardwareSnapshot& hardware = *snapshot.hardware;
        // Graphics and sensors are timed separately, so each group of rows is stamped with the
        // time of its own read.
        const QDateTime gpuTime = hardware.gpu.capturedAt;
        const QDateTime sensorTime = hardware.sensors.capturedAt;
        const QString sensorSource = QStringLiteral("Sensors");
        // The outcome of the read is the value here. After a failed read the value is "failed"
        // while the status column still says "available", because that column only tells that a
        // value is present.
        rows.add(QStringLiteral("GPU"), mac, QStringLiteral("read_state"), stateName(hardware.gpu.state), {}, gpuTime);
        rows.add(QStringLiteral("Sensors"), sensorSource, QStringLiteral("read_state"), stateName(hardware.sensors.state),
                 {}, sensorTime);
        rows.add(QStringLiteral("Fans"), sensorSource, QStringLiteral("fan_count"), integer(hardware.sensors.fanCount),
                 QStringLiteral("count"), sensorTime);
        for (const platform::GPUReading& device : hardware.gpu.devices) {
            // The id in brackets tells devices of the same name apart.
            const QString item = device.name + QStringLiteral(" [") + QString::number(device.id) + QLatin1Char(']');
            const auto add = [&](const char* metric, const std::optional<QString>& value, const char* unit) {
                rows.add(QStringLiteral("GPU"), item, QLatin1String(metric), value, QLatin1String(unit), gpuTime);
            };
            add("utilization", number(device.utilization), "percent");
            add("renderer", number(device.renderer), "percent");
            add("tiler", number(device.tiler), "percent");
            add("driver_memory_in_use", unsignedInteger(device.memoryUsed), "bytes");
            add("driver_memory_allocated", unsignedInteger(device.memoryAllocated), "bytes");
            add("driver_temperature", number(device.temperature), "celsius");
        }
        for (const platform::SensorReading& reading : hardware.sensors.values)
            rows.add(QStringLiteral("Sensors"), QStringLiteral("Sensor:") + reading.id + QLatin1Char(' ') + reading.name,
                     QStringLiteral("reading"), number(reading.value), unitWord(reading.unit), reading.capturedAt);
        for (const platform::FanReading& fan : hardware.sensors.fans) {
            const QString item = QStringLiteral("Fan") + QString::number(fan.id);
            // The four pairs form one initializer list, which compiles only if all of them have
            // the same type; a speed held in another type would need converting first. A missing
            // speed still gets its row, marked unavailable.
            for (const auto& [metric, value] : {std::pair{"actual", fan.rpm}, std::pair{"minimum", fan.minimum},
                                                std::pair{"maximum", fan.maximum}, std::pair{"target", fan.target}})
                rows.add(QStringLiteral("Fans"), item, QLatin1String(metric), number(value), QStringLiteral("rpm"),
                         sensorTime);
            rows.add(QStringLiteral("Fans"), item, QStringLiteral("mode"), fan.mode, {}, sensorTime);
        }
        for (const platform::DriveHealthReading& drive : hardware.drives) {
            const QString item = drive.name + QStringLiteral(" [") + drive.bsdName + QLatin1Char(']');
            const auto add = [&](const char* metric, const std::optional<QString>& value, const char* unit) {
                rows.add(QStringLiteral("SMART"), item, QLatin1String(metric), value, QLatin1String(unit), drive.capturedAt);
            };
            add("read_state", stateName(drive.state), "");
            // Unlike an unknown number, the verdict of a drive that could not be read gets no row
            // at all; read_state already tells why.
            if (drive.state == HardwareReadState::available)
                add("status", drive.statusText(), "");
            if (drive.nvme) {
                const platform::NVMeHealth& nvme = *drive.nvme;
                add("temperature", number(nvme.temperature), "celsius");
                add("endurance_used_estimate", QString::number(nvme.enduranceUsedPercent), "percent");
                add("available_spare", integer(widen(nvme.sparePercent)), "percent");
                add("spare_threshold", integer(widen(nvme.spareThreshold)), "percent");
                // The warning bits are written as one decimal number: bits 0 and 2 set together
                // give 5.
                add("critical_warning_bits", QString::number(nvme.warning), "bitmask");
                // The lifetime counters are passed on as the text they were read as, so values
                // beyond 64 bits keep all their digits. The dashboard's byte formatting is not
                // applied here.
                add("lifetime_read_rounded", nvme.bytesRead, "bytes");
                add("lifetime_written_rounded", nvme.bytesWritten, "bytes");
                add("power_on_hours", nvme.powerOnHours, "hours");
                add("power_cycles", nvme.powerCycles, "cycles");
                add("unsafe_shutdowns", nvme.unsafeShutdowns, "count");
                add("media_errors", nvme.mediaErrors, "count");
                add("error_log_entries", nvme.errorLogEntries, "count");
            }
        }
    }

    const auto own = [&](const QString& item, const char* metric, const std::optional<QString>& value, const char* unit) {
        rows.add(QStringLiteral("TALVORN"), item, QLatin1String(metric), value, QLatin1String(unit));
    };
    const QString process = QStringLiteral("Process");
    // ownCPU is a fraction, so 0.5 is written as 50. The check of system comes first, since ownCPU
    // can only be looked at through it.
    own(process, "cpu", number(system && system->ownCPU ? std::optional<double>(*system->ownCPU * 100) : std::nullopt),
        "percent_per_logical_processor");
    own(process, "footprint", unsignedInteger(system ? system->ownFootprint : std::nullopt), "bytes");
    own(process, "disk_read_this_run", unsignedInteger(system ? system->ownDiskRead : std::nullopt), "bytes");
    own(process, "disk_written_this_run", unsignedInteger(system ? system->ownDiskWritten : std::nullopt), "bytes");
    own(QStringLiteral("Collector"), "elapsed_duration",
        number(system ? std::optional<double>(system->sampleMilliseconds) : std::nullopt), "milliseconds");
    return rows.text();
}

} // namespace talvorn
