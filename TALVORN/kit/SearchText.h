#pragma once

#include <QString>

namespace talvorn {

// The form a search compares, as a person searching means it: decomposed, the combining accents
// dropped, the case folded. "Café" and "CAFE" both give "cafe"; spacing marks (Indic vowel signs)
// stay, since dropping them would make different words one.
QString searchFolded(const QString& text);

} // namespace talvorn
