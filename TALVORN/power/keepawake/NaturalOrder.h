#pragma once

#include <QString>

namespace talvorn::naturalorder {

// Compares names as a file manager orders them: case aside, and runs of digits by their value
// ("Editor 9" before "Editor 10"), whatever the collation the locale offers (the C locale's does not
// know numbers). Negative, zero or positive.
int compare(const QString& a, const QString& b);

} // namespace talvorn::naturalorder
