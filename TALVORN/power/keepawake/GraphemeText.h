#pragma once

#include <QString>

namespace talvorn::graphemetext {

// The first `count` user-perceived characters of the text (a letter with its accents, an emoji with
// its modifiers), never cutting one apart.
QString first(const QString& text, int count);
// The number of user-perceived characters, counted up to one past `limit`.
int length(const QString& text, int limit);

} // namespace talvorn::graphemetext
