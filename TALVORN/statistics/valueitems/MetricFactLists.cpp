/*
 * Turns a statistics snapshot into lists of label and text pairs, one list per metric, and shows
 * one of them in a grid. MetricFactsView::refresh gathers the inputs (snapshot, options, core
 * layout, network callbacks) and passes them to the list function of its metric. The list
 * functions reach the network and wireless lookups only through those inputs, while the helpers
 * above them reduce sensor readings and format the texts. Two results outlive a call: the core
 * layout, kept for the life of the process, and the last interface address, kept for a few
 * seconds.
 */
#include "TALVORN/statistics/valueitems/MetricFactLists.h"

#include "TALVORN/kit/ExportFormatting.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "platform/sensors/HardwareSnapshot.h"

#include <QFile>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <ifaddrs.h>
#include <netdb.h>
#include <sys/socket.h>

namespace talvorn {

namespace MetricFactLists {

namespace {

// Any units text other than "decimal" counts as binary.
ByteUnitBase unitBase(const StatisticsOptions& options) {
    return options.units == QStringLiteral("decimal") ? ByteUnitBase::decimal : ByteUnitBase::binary;
}

// The multiplication comes first and in floating point, so 9 / 5 is never cut to 1: 40 °C becomes
// 360 / 5 + 32 = 104 °F.
QString degrees(double celsius, bool fahrenheit, int digits) {
    const double value = fahrenheit ? celsius * 9 / 5 + 32 : celsius;
    return QLocale().toString(value, 'f', digits);
}

// Returns a reference, either into the snapshot or to the static empty list, so callers can loop
// without a null check. The first kind is valid only as long as the snapshot is.
const QList<platform::SensorReading>& readingsOf(const Inputs& inputs) {
    static const QList<platform::SensorReading> none;
    return inputs.snapshot && inputs.snapshot->hardware ? inputs.snapshot->hardware->sensors.values : none;
}

// The count of processors in a kernel list such as "0-7,16,18-19".
std::optional<int> countOf(const QString& list) {
    // Ranges include both ends: "0-7,16,18-19" adds 8, 1 and 2 and gives 11.
    int count = 0;
    for (const QString& part : list.trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QLatin1Char('-'));
        bool first = false;
        bool last = false;
        const int from = ends.value(0).toInt(&first);
        const int to = ends.size() > 1 ? ends.value(1).toInt(&last) : from;
        // One malformed part rejects the whole list, since a partial count would look like a real
        // one. That covers text that is no number, a reversed range such as "7-0" and a part with
        // two dashes.
        if (!first || (ends.size() > 1 && !last) || to < from || ends.size() > 2)
            return std::nullopt;
        count += to - from + 1;
    }
    // An empty list is reported as unknown, not as zero processors.
    return count > 0 ? std::optional(count) : std::nullopt;
}

// Only a file that can't be opened gives nullopt. An empty file gives an empty text, which countOf
// then rejects. At most the first 4096 bytes are read.
std::optional<QString> readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromLatin1(file.read(4096));
}

} // namespace

// Averages the Celsius readings whose names start with the prefix and keeps the highest: 50, 54
// and 61 give 55 and 61. Readings in other units and non-finite values are skipped, as a single
// NaN would spoil the sum.
std::optional<SensorSummary> sensorSummary(const QString& prefix, const QList<platform::SensorReading>& readings) {
    double sum = 0;
    int count = 0;
    double highest = 0;
    for (const platform::SensorReading& reading : readings) {
        if (reading.unit != platform::SensorUnit::celsius || !reading.name.startsWith(prefix) || !std::isfinite(reading.value))
            continue;
        // The first accepted reading replaces the initial 0, so with only -8 and -5 the highest is
        // -5 and not 0.
        highest = count == 0 ? reading.value : std::max(highest, reading.value);
        sum += reading.value;
        ++count;
    }
    // Also guards the division below against a count of zero.
    if (count == 0)
        return std::nullopt;
    return SensorSummary{sum / count, highest};
}

// Takes the first match in list order and adds nothing up, so the order of the readings decides
// when several names share the prefix.
std::optional<double> sensorWatts(const QString& prefix, const QList<platform::SensorReading>& readings) {
    for (const platform::SensorReading& reading : readings) {
        if (reading.unit == platform::SensorUnit::watts && reading.name.startsWith(prefix))
            return reading.value;
    }
    return std::nullopt;
}

std::optional<QString> summaryTemperatureText(const std::optional<SensorSummary>& summary, bool fahrenheit) {
    if (!summary)
        return std::nullopt;
    QString text = degrees(summary->average, fahrenheit, 1) + (fahrenheit ? QStringLiteral(" °F") : QStringLiteral(" °C"));
    // The gap is measured in Celsius whichever unit is shown, so the maximum appears for the same
    // readings in both. An average of 55 with a highest of 61 gives "55.0 °C · max 61°", or "131.0
    // °F · max 142°" after rounding 141.8.
    if (summary->highest - summary->average >= 3) {
        const double highest = fahrenheit ? summary->highest * 9 / 5 + 32 : summary->highest;
        text += QStringLiteral(" · max %1°").arg(qint64(std::round(highest)));
    }
    return text;
}

// One decimal below 10 W and none from there on: 7.46 gives 7.5 W and 12.6 gives 13 W, with the
// locale's decimal sign.
QString formatWatts(double watts) {
    return QLocale().toString(watts, 'f', watts < 10 ? 1 : 0) + QStringLiteral(" W");
}

QString formatUptime(double seconds) {
    // Rejects what can't be shown as a duration. The upper bound lies just under the largest
    // qint64, which keeps the conversion below defined.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 9.2e18)
        return QStringLiteral("—");
    // Seconds are cut to whole minutes, and the larger units come from those: 3725 s is 62 min,
    // shown as "1 h 2 min".
    const qint64 m = qint64(seconds / 60);
    if (m < 60)
        return QStringLiteral("%1 min").arg(m);
    if (m < 1440)
        return QStringLiteral("%1 h %2 min").arg(m / 60).arg(m % 60);
    // From a day (1440 min) on, the minutes are dropped. 93784 s is 1563 min: 1563 / 1440 is 1
    // day, and 26 h % 24 leaves 2, so "1 d 2 h".
    return QStringLiteral("%1 d %2 h").arg(m / 1440).arg((m / 60) % 24);
}

std::optional<QString> interfaceAddress(const QString& name) {
    // Asked with every reading while a page shows the network: an address changes seldom, and asking
    // the kernel for every interface's addresses each second cost more than the rest of the network
    // facts together. Main thread only, like the views that ask.
    constexpr std::chrono::seconds keptFor{5};
    struct Answer {
        QString name;
        std::optional<QString> address;
        std::chrono::steady_clock::time_point at;
    };
    // Holds a single answer, so asking for another interface replaces it. A lookup that found no
    // address is kept too and isn't repeated until it expires. The steady clock keeps the age
    // right when the system time is changed.
    static std::optional<Answer> last;
    const auto now = std::chrono::steady_clock::now();
    if (last && last->name == name && now - last->at < keptFor)
        return last->address;
    last = Answer{name, lookUpInterfaceAddress(name), now};
    return last->address;
}

// Walks the kernel's list of interface addresses and stops at the first IPv4 entry with the wanted
// name that converts to text. An interface can have several entries, one per address, so a name
// match alone isn't enough.
std::optional<QString> lookUpInterfaceAddress(const QString& name) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<QString> result;
    const QByteArray wanted = name.toLocal8Bit();
    for (ifaddrs* entry = list; entry && !result; entry = entry->ifa_next) {
        // The list may hold entries without an address, so the null test has to come before the
        // family is read. The IPv4 test also makes sizeof(sockaddr_in) the right length for the
        // call below.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || wanted != entry->ifa_name)
            continue;
        char host[1025] = {};
        // NI_NUMERICHOST gives the address as digits without a name lookup, which could block. If
        // the conversion fails, the loop goes on to the next entry.
        if (getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0)
            result = QString::fromLatin1(host);
    }
    // The list belongs to this function once getifaddrs succeeds. The result holds its own copy of
    // the text, so it outlives the list.
    freeifaddrs(list);
    return result;
}

// Both lists must be present and valid, otherwise there is no layout at all: "0-7" with "8-15"
// gives 8 and 8, while "0-7" alone gives nothing.
std::optional<CoreLayout> coreLayoutFrom(const std::optional<QString>& cores, const std::optional<QString>& atoms) {
    if (!cores || !atoms)
        return std::nullopt;
    const std::optional<int> performance = countOf(*cores);
    const std::optional<int> efficiency = countOf(*atoms);
    if (!performance || !efficiency)
        return std::nullopt;
    return CoreLayout{*performance, *efficiency};
}

std::optional<CoreLayout> coreLayout() {
    // Hybrid Intel processors list their two kinds of cores apart; other processors have neither list.
    static const std::optional<CoreLayout> layout = coreLayoutFrom(readText(QStringLiteral("/sys/devices/cpu_core/cpus")),
                                                                   readText(QStringLiteral("/sys/devices/cpu_atom/cpus")));
    // The files are read on the first call only, and a missing layout is remembered just the same.
    return layout;
}

// Facts appear in the order they are appended. The core layout comes from the inputs and not from
// the snapshot, so that fact can show even before there is a snapshot.
QList<MetricFact> cpu(const Inputs& inputs) {
    QList<MetricFact> facts;
    const StatisticsSnapshot* snapshot = inputs.snapshot;
    const bool fahrenheit = inputs.options.effectiveHardware().fahrenheit;
    const std::optional<SystemStatistics> system = snapshot ? snapshot->system : std::nullopt;
    // The size test protects the three indexed reads below.
    if (system && system->loadAverages.size() >= 3) {
        const QLocale locale;
        facts.append({QStringLiteral("Load 1 · 5 · 15 min"), locale.toString(system->loadAverages[0], 'f', 2) +
                                                                 QStringLiteral("  ") +
                                                                 locale.toString(system->loadAverages[1], 'f', 2) +
                                                                 QStringLiteral("  ") +
                                                                 locale.toString(system->loadAverages[2], 'f', 2)});
    }
    if (snapshot && snapshot->cpu) {
        double idle = 1 - (snapshot->cpu->user + snapshot->cpu->system);
        // Written as a negated comparison so that NaN is caught along with negative values. Shares
        // of 0.62 and 0.41 sum to 1.03, and the idle share becomes 0 instead of -0.03.
        if (!(idle >= 0))
            idle = 0;
        facts.append({QStringLiteral("Idle"), formatPercent(idle)});
    }
    if (snapshot) {
        // The prefix "CPU" also matches a name such as "CPU power", but the Celsius filter in
        // sensorSummary keeps power readings out of the temperature.
        if (const auto text = summaryTemperatureText(sensorSummary(QStringLiteral("CPU"), readingsOf(inputs)), fahrenheit))
            facts.append({QStringLiteral("Temperature"), *text});
        if (const auto watts = sensorWatts(QStringLiteral("CPU power"), readingsOf(inputs)))
            facts.append({QStringLiteral("Power"), formatWatts(*watts)});
    }
    if (inputs.cores) {
        facts.append({QStringLiteral("Cores"), QStringLiteral("%1 · %2P + %3E")
                                                   .arg(inputs.cores->performance + inputs.cores->efficiency)
                                                   .arg(inputs.cores->performance)
                                                   .arg(inputs.cores->efficiency)});
    } else if (system && system->information.logicalCores > 0) {
        const platform::SystemInformation& information = system->information;
        // When the number of physical cores is unknown, the logical count stands in for it: 8
        // logical cores then read "8 cores · 8 threads".
        facts.append({QStringLiteral("Cores"), QStringLiteral("%1 cores · %2 threads")
                                                   .arg(information.physicalCores.value_or(information.logicalCores))
                                                   .arg(information.logicalCores)});
    }
    if (system && system->thermal) {
        static const QStringList names{QStringLiteral("Nominal"), QStringLiteral("Fair"), QStringLiteral("Serious"),
                                       QStringLiteral("Critical")};
        // The enum's number is the index into the names, so their order has to follow the enum. A
        // number past the end gives an empty text, because value() checks the range.
        facts.append({QStringLiteral("Heat"), names.value(int(*system->thermal))});
    }
    if (system) {
        facts.append({QStringLiteral("Up for"), formatUptime(system->uptime)});
        if (system->information.processor)
            facts.append({QStringLiteral("Chip"), *system->information.processor});
    }
    return facts;
}

QList<MetricFact> memory(const Inputs& inputs) {
    QList<MetricFact> facts;
    const StatisticsSnapshot* snapshot = inputs.snapshot;
    if (!snapshot)
        return facts;
    const ByteUnitBase units = unitBase(inputs.options);
    if (const auto& memory = snapshot->memory) {
        if (memory->fileBacked)
            facts.append({QStringLiteral("Cached files"), formatByteCount(*memory->fileBacked, units)});
        if (memory->purgeable)
            facts.append({QStringLiteral("Can be freed"), formatByteCount(*memory->purgeable, units)});
        // Swap in use can be known without its total; the "of" part is then left out.
        if (memory->swap)
            facts.append({QStringLiteral("Swap"), formatByteCount(*memory->swap, units) +
                                                      (memory->swapTotal ? QStringLiteral(" of ") +
                                                                               formatByteCount(*memory->swapTotal, units)
                                                                         : QString())});
        facts.append({QStringLiteral("Installed"), formatByteCount(memory->physical, units)});
    }
    if (snapshot->system && snapshot->system->pressure) {
        static const QStringList names{QStringLiteral("Normal"), QStringLiteral("Elevated"), QStringLiteral("Critical")};
        // Indexed by the enum's number like the heat names in cpu, so a change to the enum has to
        // be matched here.
        facts.append({QStringLiteral("Pressure"), names.value(int(*snapshot->system->pressure))});
    }
    if (snapshot->system && snapshot->system->ownFootprint)
        facts.append({QStringLiteral("TALVORN uses"), formatByteCount(*snapshot->system->ownFootprint, units)});
    return facts;
}

QList<MetricFact> network(const Inputs& inputs) {
    QList<MetricFact> facts;
    if (!inputs.snapshot || !inputs.snapshot->interface)
        return facts;
    const platform::NetworkCounter& counter = *inputs.snapshot->interface;
    const ByteUnitBase units = unitBase(inputs.options);
    // Calling an empty std::function throws, so both callbacks are tested first. Without this one
    // the connection is shown as not wireless.
    const bool wireless = inputs.isWireless && inputs.isWireless(counter.name);
    // The escape is a non-breaking hyphen, which keeps the word on one line.
    facts.append({QStringLiteral("Connection"), counter.name + (wireless ? QStringLiteral(" · Wi\u2011Fi") : QString())});
    if (inputs.address) {
        if (const auto address = inputs.address(counter.name))
            facts.append({QStringLiteral("Address"), *address});
    }
    facts.append({QStringLiteral("Downloaded"), formatByteCount(counter.received, units)});
    facts.append({QStringLiteral("Uploaded"), formatByteCount(counter.sent, units)});
    // Both directions are needed for this fact; with only one counter it is left out.
    if (counter.packetsReceived && counter.packetsSent) {
        const QLocale locale;
        const auto compact = [&locale](quint64 n) {
            return locale.formattedDataSize(qint64(std::min<quint64>(n, quint64(std::numeric_limits<qint64>::max()))), 0,
                                            QLocale::DataSizeSIFormat)
                .remove(QLatin1Char('B'))
                .trimmed();
        };
        facts.append({QStringLiteral("Packets in · out"),
                      compact(*counter.packetsReceived) + QStringLiteral(" · ") + compact(*counter.packetsSent)});
    }
    quint64 errors = 0;
    for (const auto& part : {counter.receiveErrors, counter.sendErrors, counter.dropped}) {
        const quint64 add = part.value_or(0);
        // Adds without wrapping: if the sum would pass the largest quint64 it stays at that
        // maximum, so a huge count can't turn into a small one. A missing counter adds 0.
        errors = add > std::numeric_limits<quint64>::max() - errors ? std::numeric_limits<quint64>::max() : errors + add;
    }
    facts.append({QStringLiteral("Errors"), errors == 0 ? QStringLiteral("None") : QLocale().toString(errors)});
    return facts;
}

// Builds two groups: the health of the first NVMe drive, then the temperature of each drive that
// has a reading of its own. A drive can appear in both.
QList<MetricFact> disk(const Inputs& inputs) {
    QList<MetricFact> facts;
    if (!inputs.snapshot || !inputs.snapshot->hardware)
        return facts;
    const bool fahrenheit = inputs.options.effectiveHardware().fahrenheit;
    for (const platform::DriveHealthReading& drive : inputs.snapshot->hardware->drives) {
        if (!drive.nvme)
            continue;
        const platform::NVMeHealth& h = *drive.nvme;
        // The used endurance can pass 100 on a worn drive, so the remainder stops at 0: 3 used
        // gives 97 %, and 104 used gives 0 %.
        facts.append({QStringLiteral("SSD life left"), QStringLiteral("%1 %").arg(std::max(0, 100 - h.enduranceUsedPercent))});
        if (h.temperature)
            facts.append({QStringLiteral("SSD temperature"), platform::formatTemperature(*h.temperature, fahrenheit)});
        facts.append({QStringLiteral("Written so far"), h.bytesWritten});
        facts.append({QStringLiteral("Hours powered on"), h.powerOnHours});
        facts.append({QStringLiteral("Warnings"), h.warning == 0 ? QStringLiteral("None")
                                                                 : QString::number(platform::NVMeHealth::warnings(h.warning).size())});
        // Ends the loop after the first drive with NVMe data, as the labels above name no drive
        // and would repeat.
        break;
    }
    // The disks the kernel's drive monitor measures; one alone needs no name.
    QList<const platform::DriveHealthReading*> measured;
    // Collected first because the labels depend on how many there are. The pointers refer into the
    // snapshot and are used only within this call.
    for (const platform::DriveHealthReading& drive : inputs.snapshot->hardware->drives)
        if (drive.temperature)
            measured.append(&drive);
    for (const platform::DriveHealthReading* drive : measured)
        facts.append({measured.size() == 1 ? QStringLiteral("Disk temperature") : drive->bsdName + QStringLiteral(" temperature"),
                      platform::formatTemperature(*drive->temperature, fahrenheit)});
    return facts;
}

// Prefers the selected graphics reading and falls back on the general sensors for the temperature.
// Power comes from the sensors alone, so it can show even when no reading is selected.
QList<MetricFact> gpu(const Inputs& inputs) {
    QList<MetricFact> facts;
    if (!inputs.snapshot || !inputs.snapshot->hardware)
        return facts;
    const bool fahrenheit = inputs.options.effectiveHardware().fahrenheit;
    const QLocale locale;
    if (const auto reading = inputs.snapshot->hardware->selectedGPUReading()) {
        if (reading->renderer)
            facts.append({QStringLiteral("Drawing"), locale.toString(*reading->renderer, 'f', 0) + QStringLiteral(" %")});
        if (reading->tiler)
            facts.append({QStringLiteral("Geometry"), locale.toString(*reading->tiler, 'f', 0) + QStringLiteral(" %")});
        // The finite and size tests keep the conversion to qint64 defined; a value outside them
        // drops the fact.
        if (reading->coreMHz && std::isfinite(*reading->coreMHz) && std::abs(*reading->coreMHz) < 1e15)
            facts.append({QStringLiteral("Frequency"), QStringLiteral("%1 MHz").arg(qint64(std::round(*reading->coreMHz)))});
        if (reading->memoryUsed)
            facts.append({QStringLiteral("Memory in use"), formatByteCount(*reading->memoryUsed, unitBase(inputs.options))});
        if (reading->temperature)
            facts.append({QStringLiteral("Temperature"), platform::formatTemperature(*reading->temperature, fahrenheit)});
    }
    // Looks for the label among the facts already added, so this text has to stay the same as the
    // one used above. Otherwise the list could show two temperatures.
    const bool hasTemperature =
        std::any_of(facts.cbegin(), facts.cend(), [](const MetricFact& fact) { return fact.first == QStringLiteral("Temperature"); });
    if (!hasTemperature) {
        if (const auto text = summaryTemperatureText(sensorSummary(QStringLiteral("GPU"), readingsOf(inputs)), fahrenheit))
            facts.append({QStringLiteral("Temperature"), *text});
    }
    if (const auto watts = sensorWatts(QStringLiteral("GPU power"), readingsOf(inputs)))
        facts.append({QStringLiteral("Power"), formatWatts(*watts)});
    return facts;
}

} // namespace MetricFactLists

MetricFactsView::MetricFactsView(StatisticsController& statistics, Metric metric, QWidget* parent)
    : MetricInsight(statistics, parent), m_metric(metric) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; adding it to the layout makes this view its parent, which then
    // deletes it.
    m_grid = new MetricFacts;
    layout->addWidget(m_grid);
    // Comes after the grid is created, because refresh writes to m_grid.
    connectRefresh(Follows::snapshot);
}

void MetricFactsView::refresh() {
    MetricFactLists::Inputs inputs;
    const std::optional<StatisticsSnapshot>& snapshot = m_statistics.snapshot();
    // Points at the controller's own snapshot without copying it, or is null when there is none.
    // The inputs are local to this call, so the pointer isn't kept beyond it.
    inputs.snapshot = snapshot ? &*snapshot : nullptr;
    inputs.options = m_statistics.preferences().effectiveOptions();
    inputs.cores = MetricFactLists::coreLayout();
    inputs.isWireless = [](const QString& name) {
        // Linux gives a wireless interface a directory of this name under its sysfs entry, so its
        // existence answers the question without opening a socket.
        return QFile::exists(QStringLiteral("/sys/class/net/%1/wireless").arg(name));
    };
    inputs.address = &MetricFactLists::interfaceAddress;
    // Has a case for each Metric and no default, so a new metric needs its own case here or its
    // grid stays unfilled.
    switch (m_metric) {
    case Metric::cpu:
        m_grid->setFacts(MetricFactLists::cpu(inputs));
        break;
    case Metric::memory:
        m_grid->setFacts(MetricFactLists::memory(inputs));
        break;
    case Metric::network:
        m_grid->setFacts(MetricFactLists::network(inputs));
        break;
    case Metric::disk:
        m_grid->setFacts(MetricFactLists::disk(inputs));
        break;
    case Metric::gpu:
        m_grid->setFacts(MetricFactLists::gpu(inputs));
        break;
    }
}

} // namespace talvorn
