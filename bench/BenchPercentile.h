#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace talvorn::bench {

// The value at `share` (0 to 1) of the sorted times, by nearest rank; `values` must not be empty.
inline double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, std::size_t(share * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace talvorn::bench
