/*
 * Shows the SMART switch, the note about what a read does and one block per drive, all derived
 * afresh from the controller's preferences and latest snapshot. The view keeps no copy of either:
 * both of the controller's signals lead to refresh(), which builds the complete list of rows and
 * hands it to the rows widget in one go. Flipping the switch only changes the preference through
 * StatisticsChoices; the rows themselves are changed nowhere but in refresh(). Drive blocks depend
 * on two things, the preference being on and the snapshot carrying a hardware reading.
 */
#include "TALVORN/statistics/views/StatisticsDriveHealthView.h"

#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/views/StatisticsCard.h"
#include "TALVORN/statistics/views/StatisticsChoices.h"
#include "TALVORN/statistics/views/StatisticsFormat.h"
#include "TALVORN/statistics/views/StatisticsRows.h"

#include <QVBoxLayout>

namespace talvorn {

// Runs refresh() once at the end because the signals report only later changes; without it the
// card would stay empty until the next one. Passing this as the receiver lets Qt drop both
// connections when the view is destroyed.
StatisticsDriveHealthView::StatisticsDriveHealthView(StatisticsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_rows(new StatisticsRows(12)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(statisticsCard(QStringLiteral("Drive Health"), m_rows, QStringLiteral("statisticsDriveHealth")));
    connect(&m_controller, &StatisticsController::snapshotChanged, this, &StatisticsDriveHealthView::refresh);
    connect(&m_controller, &StatisticsController::preferencesChanged, this, &StatisticsDriveHealthView::refresh);
    refresh();
}

// The health log's counters can be wider than 64 bits, which is why they arrive as text.
// "18446744073709551616" (2 to the 64th) makes toULongLong fail, so its digits are shown as they
// are, followed by " bytes". The digit test is there because toULongLong also accepts spaces
// around the number and a leading plus sign, and such text is not to be reformatted.
QString StatisticsDriveHealthView::lifetimeBytes(const QString& text, const QString& units) {
    bool ok = false;
    const quint64 bytes = text.toULongLong(&ok, 10);
    const bool digits = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
    if (ok && digits)
        return StatisticsFormat::byteCount(bytes, units);
    return text + QStringLiteral(" bytes");
}

void StatisticsDriveHealthView::refresh() {
    const StatisticsOptions options = m_controller.preferences().effectiveOptions();
    const platform::HardwarePreferences hardware = options.effectiveHardware();
    StatisticsRows::Builder rows;
    // The handler runs long after refresh() has returned, so it captures only this and none of the
    // locals. It sets the one field and leaves the other hardware choices as they are.
    rows.toggle(QStringLiteral("smart"), QStringLiteral("Read drive health (SMART)"), hardware.smart, [this](bool on) {
        StatisticsChoices::changeHardware(m_controller, [on](platform::HardwarePreferences& choice) { choice.smart = on; });
    });
    rows.caption(QStringLiteral("caption"),
                 QStringLiteral("Reads device diagnostics every 5 minutes. A read can wake a sleeping drive. No "
                                "self-tests, drive settings or files are changed."));
    // With the preference off, the drives are left out even if the snapshot still holds some from
    // an earlier read.
    if (hardware.smart) {
        // The snapshot and its hardware part can each be missing. Both cases give an empty list
        // and so end in the "none" caption below, just like a reading without drives.
        const auto& snapshot = m_controller.snapshot();
        const QList<platform::DriveHealthReading> drives =
            snapshot && snapshot->hardware ? snapshot->hardware->drives : QList<platform::DriveHealthReading>();
        for (const platform::DriveHealthReading& drive : drives) {
            // Prefixing the drive's id keeps the keys of different drives apart, since each block
            // uses the same suffixes. For an id of "a" the headline's key is "a-name".
            const QString key = drive.id + QLatin1Char('-');
            const bool available = drive.state == platform::HardwareReadState::available;
            rows.headline(key + QStringLiteral("name"), drive.shownName());
            // The icon tells only whether the drive could be read. A drive that was read and
            // reports trouble still gets info.circle; the verdict is in the words of statusText().
            rows.notice(key + QStringLiteral("status"),
                        available ? QStringLiteral("info.circle") : QStringLiteral("questionmark.circle"),
                        drive.statusText());
            if (drive.nvme) {
                const platform::NVMeHealth& nvme = *drive.nvme;
                // Keeps an unknown value apart from zero: null reads "Unavailable", while 0 reads
                // "0%".
                const auto percent = [](std::optional<int> value) {
                    return value ? QString::number(*value) + QLatin1Char('%') : QStringLiteral("Unavailable");
                };
                rows.row(key + QStringLiteral("temperature"), QStringLiteral("Temperature"),
                         platform::formatTemperature(nvme.temperature, hardware.fahrenheit));
                // Not capped, so a value of 105 is shown as "105%"; the caption below explains why
                // that can happen.
                rows.row(key + QStringLiteral("endurance"), QStringLiteral("Endurance used \u00B7 estimate"),
                         QString::number(nvme.enduranceUsedPercent) + QLatin1Char('%'));
                // Everything added up to end(), the caption included, belongs to this group, so
                // each group() needs its end(). Temperature and endurance come before it and stay
                // outside.
                rows.group(key + QStringLiteral("details"), QStringLiteral("NVMe health details"));
                rows.row(key + QStringLiteral("spare"), QStringLiteral("Available spare"), percent(nvme.sparePercent));
                rows.row(key + QStringLiteral("threshold"), QStringLiteral("Spare threshold"), percent(nvme.spareThreshold));
                rows.row(key + QStringLiteral("read"), QStringLiteral("Lifetime data read \u00B7 approximate"),
                         lifetimeBytes(nvme.bytesRead, options.units));
                rows.row(key + QStringLiteral("written"), QStringLiteral("Lifetime data written \u00B7 approximate"),
                         lifetimeBytes(nvme.bytesWritten, options.units));
                rows.row(key + QStringLiteral("hours"), QStringLiteral("Power-on hours"), nvme.powerOnHours);
                rows.row(key + QStringLiteral("cycles"), QStringLiteral("Power cycles"), nvme.powerCycles);
                rows.row(key + QStringLiteral("unsafe"), QStringLiteral("Unsafe shutdowns"), nvme.unsafeShutdowns);
                rows.row(key + QStringLiteral("media"), QStringLiteral("Media / data-integrity errors"), nvme.mediaErrors);
                rows.row(key + QStringLiteral("log"), QStringLiteral("Error-log entries"), nvme.errorLogEntries);
                rows.caption(key + QStringLiteral("nvmeCaption"),
                             QStringLiteral("Endurance used is a vendor estimate and can exceed 100%; it is not a "
                                            "guarantee of remaining life. Lifetime data uses rounded 512,000-byte "
                                            "units and is separate from driver-session totals."));
                rows.end();
            } else if (drive.temperature) {
                rows.row(key + QStringLiteral("temperature"), QStringLiteral("Temperature"),
                         platform::formatTemperature(drive.temperature, hardware.fahrenheit));
            }
            // At most one of these captions is shown, and the order decides which. The missing
            // reader is tested before the unsupported state, so a drive to which both apply gets
            // the advice the user can act on.
            if (!drive.nvme && drive.ataThresholdExceeded) {
                rows.caption(key + QStringLiteral("ata"),
                             QStringLiteral("ATA SMART status. Vendor-specific temperature and wear attributes are not "
                                            "interpreted."));
            } else if (drive.healthReaderMissing) {
                rows.caption(key + QStringLiteral("readerMissing"),
                             QStringLiteral("Only root may ask an NVMe drive for its health, and nothing on this "
                                            "computer does it for TALVORN: TALVORN's helper is not running and "
                                            "udisks is older than 2.10. Turn the helper on (Enable Custom "
                                            "Limits\u2026 on the Battery page, or \u201cpkexec "
                                            "/usr/libexec/talvorn/quorvel-setup enable\u201d in a terminal), then "
                                            "choose Refresh."));
            } else if (drive.state == platform::HardwareReadState::unsupported) {
                rows.caption(key + QStringLiteral("unsupported"),
                             QStringLiteral("This device or connection does not expose a compatible SMART interface. "
                                            "Capacity and disk activity can still be available."));
            }
            // The time is given only for a successful read, as there are no measured values to
            // date otherwise.
            if (available)
                rows.caption(key + QStringLiteral("measured"), StatisticsFormat::measured(drive.capturedAt));
        }
        if (drives.isEmpty())
            rows.caption(QStringLiteral("none"),
                         QStringLiteral("No compatible physical disk inventory is available. Try Refresh."));
    }
    m_rows->show(rows.items);
}

} // namespace talvorn
