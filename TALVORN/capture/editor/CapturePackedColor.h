#pragma once

#include <QColor>
#include <QtGlobal>

namespace talvorn {

// A look's colour as stored (0xRRGGBB) and as a colour well edits it. Always opaque.
struct CapturePackedColor {
    static QColor color(quint32 packed);
    // The colour in sRGB, each component rounded to the nearest of 0 to 255 (halves up); its opacity
    // is dropped. `current` stays when the colour cannot be read.
    static quint32 packed(const QColor& color, quint32 current);
};

} // namespace talvorn
