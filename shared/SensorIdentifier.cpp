/*
 * Derives a sensor's short id by hashing its names, so equal names give equal ids and different
 * names can share one.
 */
#include "shared/SensorIdentifier.h"

namespace talvorn {

QString sensorIdentifier(QChar unitLetter, const QString& chipName, const QString& sensorLabel) {
    // FNV-1a: stable across builds and platforms, unlike qHash.
    quint32 hash = 2166136261u;
    for (const char byte : (chipName + QLatin1Char('/') + sensorLabel).toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 16777619u;
    }
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Leaves 0 to 46655, three base-36 digits; 1371 gives 1, 2 and 3, hence "T123" for the letter
    // T.
    hash %= 36u * 36u * 36u;
    QString id(unitLetter);
    id.append(QLatin1Char(digits[hash / (36 * 36)]));
    id.append(QLatin1Char(digits[(hash / 36) % 36]));
    id.append(QLatin1Char(digits[hash % 36]));
    return id;
}

} // namespace talvorn
