#pragma once

#include <QtGlobal>

namespace talvorn {

// Tick counters of one processor; differences are taken modulo 2^32.
struct CPUTicks {
    quint32 user = 0;
    quint32 system = 0;
    quint32 idle = 0;
    quint32 nice = 0;

    friend bool operator==(const CPUTicks&, const CPUTicks&) = default;
};

} // namespace talvorn
