/*
 * Maps the battery pages to their texts and back, using one table of texts for both directions.
 */
#include "TALVORN/power/battery/BatteryPage.h"

namespace talvorn {

QList<BatteryPage> allBatteryPages() {
    return {BatteryPage::overview, BatteryPage::history, BatteryPage::alerts, BatteryPage::charging};
}

QString batteryPageRawValue(BatteryPage page) {
    switch (page) {
    case BatteryPage::overview:
        return QStringLiteral("Overview");
    case BatteryPage::history:
        return QStringLiteral("History");
    case BatteryPage::alerts:
        return QStringLiteral("Alerts");
    case BatteryPage::charging:
        return QStringLiteral("Charging");
    }
    return QString();
}

// Searches allBatteryPages, so a page left out of that list would not be found by its text.
// "History" gives a page, "history" gives none.
std::optional<BatteryPage> batteryPageFromRawValue(const QString& raw) {
    for (BatteryPage page : allBatteryPages())
        if (batteryPageRawValue(page) == raw)
            return page;
    return std::nullopt;
}

} // namespace talvorn
