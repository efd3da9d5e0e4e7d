/*
 * Turns one reading of the system into a list of described items and hands it to StatisticsRows,
 * which draws it. Each call of setValue() describes the whole card again, so nothing here updates
 * a single row. The open state of the two groups makes a round trip: it is read from m_open or the
 * settings when the groups are described, and the callbacks given to them write it back when the
 * user opens or closes one.
 */
#include "TALVORN/statistics/views/StatisticsSystemView.h"

#include "TALVORN/statistics/views/StatisticsCard.h"
#include "TALVORN/statistics/views/StatisticsFormat.h"
#include "TALVORN/statistics/views/StatisticsRows.h"
#include "platform/defaults/Defaults.h"

#include <QLocale>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// A missing level reads "Unavailable", so the row stays in place whether or not the machine
// reports one.
QString thermalText(const std::optional<platform::ThermalLevel>& level) {
    if (!level)
        return QStringLiteral("Unavailable");
    switch (*level) {
    case platform::ThermalLevel::nominal:
        return QStringLiteral("Nominal");
    case platform::ThermalLevel::fair:
        return QStringLiteral("Fair");
    case platform::ThermalLevel::serious:
        return QStringLiteral("Serious");
    case platform::ThermalLevel::critical:
        return QStringLiteral("Critical");
    }
    // Reached only by a value outside the enumerators above. With no default case, a compiler can
    // warn when a new level is left out of the switch.
    return QStringLiteral("Unavailable");
}

} // namespace

// `defaults` may be null and is not owned, so it must outlive the view. m_rows is created first
// because the card is built around it.
StatisticsSystemView::StatisticsSystemView(platform::Defaults* defaults, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_rows(new StatisticsRows(12)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(statisticsCard(QStringLiteral("System & Hardware"), m_rows, QStringLiteral("statisticsSystem")));
}

// The keys given to the items must be unique and stay the same between readings, because
// StatisticsRows compares kinds and keys to decide whether it can update in place.
void StatisticsSystemView::setValue(const std::optional<SystemStatistics>& value, const QString& units) {
    StatisticsRows::Builder rows;
    // Without a reading the card holds this one caption. That is another shape than the full list,
    // so the column is built anew both when readings stop and when they return.
    if (!value) {
        rows.caption(QStringLiteral("unavailable"), QStringLiteral("System information is unavailable. Try Refresh."));
        m_rows->show(rows.items);
        return;
    }
    // Looks in m_open first and asks the settings only for a key not yet seen. A group with no
    // stored state, or a view without settings, starts closed, and that answer is remembered too.
    const auto stored = [this](const QString& key) {
        if (const auto known = m_open.constFind(key); known != m_open.cend())
            return *known;
        const bool open = m_defaults ? m_defaults->boolean(key).value_or(false) : false;
        m_open.insert(key, open);
        return open;
    };
    // The returned callback outlives this call, so it copies the key and captures nothing else but
    // the view.
    const auto store = [this](const QString& key) {
        return [this, key](bool open) {
            // Updated before the settings, and also without them, so the next reading describes
            // the group as the user left it.
            m_open.insert(key, open);
            if (m_defaults)
                (void)m_defaults->setValue(key, open);
        };
    };
    // Captures `units` by reference, which is fine because it is used only during this call;
    // unlike the callbacks above, it is never stored.
    const auto bytes = [&units](std::optional<quint64> count) { return StatisticsFormat::byteCount(count, units); };
    rows.row(QStringLiteral("thermal"), QStringLiteral("Thermal state"), thermalText(value->thermal));
    rows.row(QStringLiteral("lowPower"), QStringLiteral("Power saver"),
             value->lowPowerMode ? QStringLiteral("On") : QStringLiteral("Off"));
    rows.row(QStringLiteral("uptime"), QStringLiteral("Uptime"), StatisticsFormat::duration(value->uptime, true));
    rows.caption(QStringLiteral("thermalCaption"),
                 QStringLiteral("Thermal state describes system heat pressure, not a temperature reading."));

    const platform::SystemInformation& information = value->information;
    // The items from here to the matching end() belong to the group.
    rows.group(QStringLiteral("hardware"), QStringLiteral("Hardware and metric support"), {}, stored(hardwareKey),
               store(hardwareKey));
    rows.row(QStringLiteral("model"), QStringLiteral("Model"), information.model.value_or(QStringLiteral("Unavailable")));
    rows.row(QStringLiteral("processor"), QStringLiteral("Processor"),
             information.processor.value_or(QStringLiteral("Unavailable")));
    rows.row(QStringLiteral("os"), QStringLiteral("Operating system"), information.operatingSystem);
    rows.row(QStringLiteral("logical"), QStringLiteral("Logical processors"), QString::number(information.logicalCores));
    // An unknown count leaves the row out instead of showing "Unavailable", so the list changes
    // shape when the count appears or disappears.
    if (information.physicalCores)
        rows.row(QStringLiteral("physical"), QStringLiteral("Physical cores"), QString::number(*information.physicalCores));
    // The id keeps the keys of several GPUs apart: id 0 gives "gpu-0-name", "gpu-0-memory",
    // "gpu-0-workingSet" and "gpu-0-kind". Two GPUs must not share an id.
    for (const platform::GPUInformation& gpu : information.gpus) {
        const QString key = QStringLiteral("gpu-") + QString::number(gpu.id);
        rows.headline(key + QStringLiteral("-name"), gpu.name);
        rows.text(key + QStringLiteral("-memory"), gpu.unified ? QStringLiteral("Unified CPU / GPU memory")
                                                               : QStringLiteral("Dedicated GPU memory architecture"));
        rows.row(key + QStringLiteral("-workingSet"), QStringLiteral("Dedicated memory"), bytes(gpu.recommendedWorkingSet));
        rows.text(key + QStringLiteral("-kind"),
                  (gpu.lowPower ? QStringLiteral("Low-power GPU") : QStringLiteral("High-performance GPU")) +
                      (gpu.removable ? QStringLiteral(" \u00B7 Removable") : QString()));
    }
    if (information.gpus.isEmpty())
        rows.text(QStringLiteral("noGPU"), QStringLiteral("No GPU information is available."));
    rows.caption(QStringLiteral("hardwareCaption"),
                 QStringLiteral("Dedicated memory is what the driver reports for the card, not current usage. Live "
                                "GPU, sensor and drive readings appear in their own sections when exposed by your "
                                "hardware."));
    // Closes the hardware group; without it the next group would become part of this one.
    rows.end();

    rows.group(QStringLiteral("ownUsage"), QStringLiteral("TALVORN resource usage"), {}, stored(ownUsageKey),
               store(ownUsageKey));
    // ownCPU is a ratio in which 1 is one fully used logical processor, so 0.5 reads as 50 percent
    // and a load spread over two processors can exceed 100.
    rows.row(QStringLiteral("ownCPU"), QStringLiteral("CPU \u00B7 one logical processor = 100%"),
             value->ownCPU ? StatisticsFormat::fixed(*value->ownCPU * 100, 1) + QLatin1Char('%')
                           : QStringLiteral("Unavailable"));
    rows.row(QStringLiteral("ownFootprint"), QStringLiteral("Memory footprint"), bytes(value->ownFootprint));
    rows.row(QStringLiteral("ownRead"), QStringLiteral("Disk read \u00B7 this run"), bytes(value->ownDiskRead));
    rows.row(QStringLiteral("ownWritten"), QStringLiteral("Disk written \u00B7 this run"), bytes(value->ownDiskWritten));
    rows.row(QStringLiteral("duration"), QStringLiteral("Last collection duration"),
             StatisticsFormat::fixed(value->sampleMilliseconds, 1) + QStringLiteral(" ms"));
    rows.caption(QStringLiteral("ownCaption"),
                 QStringLiteral("CPU, memory and disk totals include all TALVORN modules and windows. Disk totals "
                                "restart with TALVORN; they are not physical-drive traffic. Collection duration is "
                                "elapsed time, not CPU or energy usage."));
    rows.end();
    // Shown only once both groups are closed, so the list is complete and balanced.
    m_rows->show(rows.items);
}

} // namespace talvorn
