/*
 * Picks the accessories to warn about from each new list and remembers when each was last warned,
 * by upper-cased address.
 */
#include "TALVORN/power/battery/AccessoryLowBatteryWatch.h"

namespace talvorn {

QList<AccessoryBattery> AccessoryLowBatteryWatch::check(const QList<AccessoryBattery>& accessories, const QDateTime& now) {
    QList<AccessoryBattery> warnings;
    for (const AccessoryBattery& accessory : accessories) {
        const std::optional<int> level = accessory.lowestLevel();
        if (!level)
            continue;
        const QString key = accessory.address.toUpper();
        if (*level >= releaseLevel) {
            m_warned.remove(key);
            continue;
        }
        // From 16 to 30 the remembered time stays, so falling from 20 to 14 within six hours of a
        // warning stays silent.
        if (*level > warningLevel)
            continue;
        const auto warned = m_warned.constFind(key);
        if (warned != m_warned.cend() && warned->secsTo(now) < repeatSeconds)
            continue;
        m_warned.insert(key, now);
        warnings.append(accessory);
    }
    return warnings;
}

} // namespace talvorn
