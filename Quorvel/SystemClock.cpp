/*
 * Reads the kernel clocks as fractional seconds and gives NaN when a read fails.
 */
#include "Quorvel/SystemClock.h"

#include <cmath>
#include <ctime>

namespace quorvel {

namespace {

double seconds(clockid_t clock) {
    timespec value{};
    if (::clock_gettime(clock, &value) != 0)
        return std::nan("");
    return double(value.tv_sec) + double(value.tv_nsec) / 1.0e9;
}

} // namespace

// This clock goes on counting during suspend; the monotonic one below stands still.
double SystemClock::continuous() { return seconds(CLOCK_BOOTTIME); }
double SystemClock::uptime() { return seconds(CLOCK_MONOTONIC); }
QDateTime SystemClock::now() { return QDateTime::currentDateTimeUtc(); }

} // namespace quorvel
