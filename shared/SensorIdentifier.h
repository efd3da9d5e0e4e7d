#pragma once

#include <QString>

namespace talvorn {

// The four-character id under which a hardware temperature sensor travels in fan requests and replies
// (fan rules require exactly four printable ASCII characters): "T" followed by three base-36 characters
// of a hash of the chip's name and the sensor's label (or its channel, "temp3", without one). The same
// sensor gets the same id on every start, whatever number the kernel gives its hwmon folder.
QString sensorIdentifier(const QString& chipName, const QString& sensorLabel);

} // namespace talvorn
