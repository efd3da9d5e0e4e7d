#pragma once

#include <QString>

#include <limits>

namespace talvorn {

// The number of characters a person sees (grapheme clusters), which is how the records' length limits
// count (a shortcut's key label, a region's name): an accented letter or an emoji with modifiers is one
// character.
// Counting stops once past `limit`, so long texts cost no more than the limit needs.
int userPerceivedLength(const QString& text, int limit = std::numeric_limits<int>::max() - 1);

} // namespace talvorn
