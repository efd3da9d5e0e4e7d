#pragma once

#include <QFont>

class QApplication;

namespace talvorn {

// The kit's fonts: the system's sans serif in pixel sizes (a point of the design is one
// device-independent pixel), in the default or the rounded design. The sizes follow the desktop's text
// size: a design size is multiplied by the text scale, which the application font gives.
class KitFont final {
public:
    enum class Design {
        standard,
        rounded,
    };

    KitFont() = delete;

    // The interface font size desktops ship (and the kit's body size, 13 px, stands for): at it or below
    // the design's sizes hold; a larger application font enlarges every kit text in proportion.
    static constexpr qreal standardPointSize = 10;

    // Qt takes whole pixel sizes only: a fractional size (10.5) is drawn at the nearest whole one.
    // `pixels` is the design's size; the font is that times the text scale.
    static QFont make(qreal pixels, QFont::Weight weight, Design design = Design::standard);
    // The same font, kept: for the palette's named fonts, asked for at every paint. It is made anew
    // when the text scale has changed; the reference stays valid. Any thread.
    static const QFont& cached(qreal pixels, QFont::Weight weight, Design design = Design::standard);
    // How much larger than the design the kit's text is drawn: the application font's size over the
    // standard size, never below 1.
    static qreal textScale();
    static qreal textScaleFor(const QFont& applicationFont);
    // A length that holds text (a tile's row, a panel's width), grown with the text scale so that what
    // it holds still fits under a desktop's larger text.
    static int textLength(qreal designPixels);
    // Has every kit font already set on a widget follow later changes of the application font (the
    // desktop's text size changed while running): each is set again at its design size times the new
    // scale. Fonts made at paint time follow by themselves. Main thread; installing twice is harmless.
    static void followApplicationFont(QApplication& application);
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
