#pragma once

#include <QVariant>

namespace talvorn::platform {

// Whether two defaults values are the same as a reader sees them: the same kind all the way down, NaN
// equal to NaN and -0 apart from 0. QVariant's own == converts kinds (1, 1.0 and true compare equal)
// and calls NaN unequal to itself, which would hide exactly the faults a round trip must catch.
bool sameDefaultsValue(const QVariant& a, const QVariant& b);

} // namespace talvorn::platform
