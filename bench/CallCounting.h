#pragma once

#include <cstdint>

namespace talvorn::bench {

// Heap allocations and opened files of the whole bench program, counted by its own malloc, calloc,
// realloc, open, openat, opendir and socket in front of the C library's. Qt's containers and strings
// allocate with malloc and operator new ends in it, so both are counted. Opens the C library makes
// inside itself (fopen, getpwnam) are not; the statistics readers make none of those.
struct CallCounts {
    std::uint64_t allocations = 0;
    std::uint64_t allocatedBytes = 0;
    std::uint64_t opens = 0;

    CallCounts operator-(const CallCounts& earlier) const {
        return {allocations - earlier.allocations, allocatedBytes - earlier.allocatedBytes, opens - earlier.opens};
    }
};

// So far, on every thread.
CallCounts callCounts();

} // namespace talvorn::bench
