#pragma once

#include "TALVORN/power/battery/BatteryHistoryPoint.h"

#include <QList>

namespace talvorn::testing {

// The readings behind the golden export files: every field, none, and capacities out of bounds, with
// text cells that a spreadsheet would take for formulas.
inline QList<BatteryHistoryPoint> batteryExportGoldenPoints() {
    const QUuid segment(QStringLiteral("{6F1A2B3C-4D5E-4F60-8172-93A4B5C6D7E8}"));
    BatterySnapshot full;
    full.capturedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    full.percentage = 81;
    full.isCharging = false;
    full.isPresent = true;
    full.isExternalPower = false;
    full.sourceName = QStringLiteral("BAT0");
    full.minutesRemaining = 200;
    full.voltageMillivolts = 12000;
    full.currentMilliamps = -1500;
    full.temperatureCelsius = 31;
    full.health = QStringLiteral("=cmd|' /C calc'!A0 \"quoted\"");
    full.cycles = 123;
    full.designCapacity = 5000;
    full.fullChargeCapacity = 4382;
    full.remainingCapacity = 2760;
    full.adapterRatedWatts = 65;
    full.capacitySource = QStringLiteral("BAT0 · charge_full");
    full.hardwareUpdatedAt = full.capturedAt;
    full.hardwareIsCharging = false;
    full.adapterPhysicallyConnected = false;
    full.hardwareFullyCharged = false;
    BatterySnapshot bare;
    bare.capturedAt = full.capturedAt.addSecs(300);
    BatterySnapshot odd = bare;
    odd.capturedAt = bare.capturedAt.addSecs(300);
    odd.remainingCapacity = 5000;
    odd.fullChargeCapacity = 4000; // a ratio above 100 is left empty
    odd.health = QStringLiteral("-5");
    return {{full, segment}, {bare, segment}, {odd, segment}};
}

} // namespace talvorn::testing
