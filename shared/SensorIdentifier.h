#pragma once

#include <QChar>
#include <QString>

namespace talvorn {

// The four-character id under which a hardware sensor travels in fan requests and replies and is kept in
// the user's settings (they require exactly four printable ASCII characters): the unit's letter ("T"
// temperature, "P" power, "V" voltage, "I" current) followed by three base-36 characters of a hash of the
// chip's name and the sensor's label (or its channel, "temp3", without one). The same sensor gets the
// same id on every start, whatever number the kernel gives its hwmon folder; the application and Quorvel
// both name temperatures with it, so a curve rule finds its sensor in the helper's replies.
QString sensorIdentifier(QChar unitLetter, const QString& chipName, const QString& sensorLabel);
inline QString sensorIdentifier(const QString& chipName, const QString& sensorLabel) {
    return sensorIdentifier(QLatin1Char('T'), chipName, sensorLabel);
}

} // namespace talvorn
