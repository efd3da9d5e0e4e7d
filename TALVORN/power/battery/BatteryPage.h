#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// The four pages of the battery dashboard, in the order they are offered. The raw values are the
// pages' titles and the names a router section uses.
enum class BatteryPage { overview, history, alerts, charging };

QList<BatteryPage> allBatteryPages();
QString batteryPageRawValue(BatteryPage page);
// Exactly the four raw values, case-sensitive; nothing else names a page.
std::optional<BatteryPage> batteryPageFromRawValue(const QString& raw);

} // namespace talvorn
