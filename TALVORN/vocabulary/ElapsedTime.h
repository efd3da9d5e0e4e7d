#pragma once

#include <QString>

namespace talvorn {

// A running time as the island and the capture views write it: "m:ss" below an hour, "h:mm:ss" from
// an hour on, whole seconds with the fraction dropped. A negative or not-a-number value reads 0:00.
// Callers pass finite values below 2^63 seconds.
QString formatElapsedTime(double seconds);

} // namespace talvorn
