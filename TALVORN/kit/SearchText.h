#pragma once

#include <QString>

namespace talvorn {

// The form a search compares, as a person searching means it: decomposed, the combining accents
// dropped, the case folded. "Café" and "CAFE" both give "cafe"; spacing marks (Indic vowel signs)
// stay, since dropping them would make different words one.
QString searchFolded(const QString& text);

// As searchFolded, and compatibility forms count as the letters they stand for too: "ﬁ" is "fi",
// full-width "１" is "1", a superscript "²" is "2". For names a person types from memory, where the
// form a program chose to write them in should not hide them.
QString compatibilityFolded(const QString& text);

} // namespace talvorn
