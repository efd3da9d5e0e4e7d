#pragma once

#include "shared/BatterySnapshot.h"

#include <QFuture>

namespace talvorn {

// The battery controller's own reader: one read off the main thread, never failing.
class BatterySampling {
public:
    virtual ~BatterySampling() = default;

    virtual QFuture<BatterySnapshot> snapshot() = 0;
};

} // namespace talvorn
