#pragma once

#include <QFont>

class QLabel;

namespace talvorn {

// A label that never reads its text as markup: what players and services send is outside input.
QLabel* mediaPlainLabel(const QFont& font, bool wraps = true, bool selectable = false);

} // namespace talvorn
