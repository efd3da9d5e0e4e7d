#pragma once

#include <QString>

namespace talvorn {

// Texts that go into a menu item, an action or a stock button are read by Qt for mnemonics: a lone "&"
// is swallowed and underlines the next letter ("Profiles & Details…" shows as "Profiles _Details…").
// Every such text, and above all a name the user typed, goes through here so that it shows as written.
class KitActionText final {
public:
    KitActionText() = delete;

    // `text` with every "&" doubled, so Qt shows it literally.
    static QString literal(const QString& text);
};

} // namespace talvorn
