#pragma once

#include <QDateTime>

namespace quorvel {

// The helper's three clocks. `continuous` keeps counting while the machine sleeps (leases, deadlines,
// write spacing) and is not a number when it cannot be read; `uptime` stops during sleep; `now` is the
// wall clock, used only to judge how fresh a battery reading is.
class HelperClock {
public:
    virtual ~HelperClock() = default;
    virtual double continuous() = 0;
    virtual double uptime() = 0;
    virtual QDateTime now() = 0;
};

} // namespace quorvel
