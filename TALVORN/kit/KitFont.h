#pragma once

#include <QFont>

namespace talvorn {

// The kit's fonts: the system's sans serif in pixel sizes (a point of the design is one
// device-independent pixel), in the default or the rounded design.
class KitFont final {
public:
    enum class Design {
        standard,
        rounded,
    };

    KitFont() = delete;

    // Qt takes whole pixel sizes only: a fractional size (10.5) is drawn at the nearest whole one.
    static QFont make(qreal pixels, QFont::Weight weight, Design design = Design::standard);
    // The family used for the rounded design: a rounded face when one is installed, else the default.
    static QString roundedFamily();
    // The family the font database gives for `font`'s: desktop settings often name an alias ("Sans
    // Serif") that fontconfig resolves to an installed family. Asked once for each family, from any
    // thread.
    static QString resolvedFamily(const QFont& font);
    // Has the application's font, which the stock widgets (menus, buttons, labels) use, name the
    // installed family its alias stands for, as the kit's fonts do: each size and weight asked for
    // by an alias costs a match and an engine of its own before the real family's. The face drawn is
    // the same. Main thread, before the windows are built.
    static void nameApplicationFamily();
};

} // namespace talvorn
