#include "platform/displays/DisplayServer.h"

namespace talvorn::platform {

std::optional<double> DisplayModeTiming::refreshRate() const {
    if (dotClock == 0 || hTotal <= 0 || vTotal <= 0)
        return std::nullopt;
    double rate = double(dotClock) / (double(hTotal) * double(vTotal));
    // An interlaced mode draws half the lines each field; a double-scanned one draws each line twice.
    if (interlaced)
        rate *= 2;
    if (doubleScan)
        rate /= 2;
    return rate;
}

} // namespace talvorn::platform
