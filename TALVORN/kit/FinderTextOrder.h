#pragma once

#include <QString>

namespace talvorn {

// The finder's text order: canonically equivalent texts are equal, others compare by Unicode scalar
// values; neither locale-aware nor case-insensitive.
int compareDuplicateText(const QString& a, const QString& b);
bool duplicateTextLess(const QString& a, const QString& b);

} // namespace talvorn
