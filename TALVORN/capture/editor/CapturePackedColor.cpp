/*
 * Converts between a packed 0xRRGGBB number and a QColor, one byte per channel.
 */
#include "TALVORN/capture/editor/CapturePackedColor.h"

#include <cmath>

namespace talvorn {

QColor CapturePackedColor::color(quint32 packed) {
    return QColor::fromRgb(static_cast<int>((packed >> 16) & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
                           static_cast<int>(packed & 0xFF));
}

quint32 CapturePackedColor::packed(const QColor& color, quint32 current) {
    if (!color.isValid())
        return current;
    const QColor rgb = color.toRgb();
    const auto channel = [](float value) {
        // A component of 0.5 gives 127.5, which lround takes to 128; the clamp keeps a channel
        // from spilling into the next byte.
        return static_cast<quint32>(std::lround(std::clamp(static_cast<double>(value), 0.0, 1.0) * 255.0));
    };
    return channel(rgb.redF()) << 16 | channel(rgb.greenF()) << 8 | channel(rgb.blueF());
}

} // namespace talvorn
