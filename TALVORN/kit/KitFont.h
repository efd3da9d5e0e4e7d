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
};

} // namespace talvorn
