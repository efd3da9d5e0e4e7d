#pragma once

#include <QImage>

namespace talvorn::testing {

// A tall page whose every row differs from the rows near it, so that a stitched picture of it can be
// checked row by row.
inline QImage scrollPagePattern(int width = 560, int height = 3000) {
    QImage page(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        const int r = (y * 7) % 256, g = (y * 13 + 50) % 256, b = ((y / 256) * 40) % 256;
        for (int x = 0; x < width; ++x) {
            const int stripe = (x / 40) % 2 ? 0x30 : 0;
            row[x] = qRgb(r ^ stripe, g, b ^ stripe);
        }
    }
    return page;
}

} // namespace talvorn::testing
