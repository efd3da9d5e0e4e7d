#pragma once

#include "TALVORN/capture/editor/ScreenshotFrame.h"
#include "TALVORN/output/ScreenshotError.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>
#include <expected>
#include <functional>

namespace talvorn {

// One preset background: a gradient from the first colour at the top-left to the second at the
// bottom-right.
struct LookPaletteRow {
    const char* name;
    quint32 first;
    quint32 second;
};

// Draws a capture within its look. Stateless and free of the main thread: every call makes and drops
// its own bitmaps. Bitmaps are premultiplied RGBA8888 in sRGB, top-left origin.
namespace look {

inline constexpr qint64 edgeLimit = 24000;
inline constexpr qint64 pixelLimit = 24000000;
// Every speck pattern starts from this seed, so the grain is the same on every render.
inline constexpr quint64 grainSeed = 4271;

// Row 0 ("None") draws nothing.
const std::array<LookPaletteRow, 11>& lookPalette();

// A transparent canvas; `limit` past 24,000 pixels an edge or 24,000,000 in all.
std::expected<QImage, ScreenshotError> makeLookCanvas(qint64 width, qint64 height);
// Decodes stored picture bytes at most `maxPixelSize` on the longer edge, turned upright. The size is
// read from the header first: `limit` past the canvas limits, `decode` when it is no picture.
std::expected<QImage, ScreenshotError> decodeLookPicture(const QByteArray& data, int maxPixelSize);
// A Gaussian blur of standard deviation `sigma` pixels over the picture extended by its edge pixels.
QImage gaussianBlur(const QImage& picture, double sigma);

std::expected<void, ScreenshotError> drawLookBackground(QImage& canvas, const ScreenshotFrame& frame);
void drawSceneShadow(QImage& canvas, const ScreenshotFrame& frame);
std::expected<QImage, ScreenshotError> makeWindowedPicture(const QImage& picture, const ScreenshotFrame& frame);
std::expected<QImage, ScreenshotError> tiltPicture(const QImage& picture, const ScreenshotFrame& frame);
std::expected<void, ScreenshotError> drawWatermark(QImage& canvas, const ScreenshotFrame& frame);

} // namespace look

// The picture within its look. `selection` for an invalid look, `limit` past the bitmap limits,
// `decode` for a stored picture that cannot be read. `cancelled` is asked before drawing and before
// the result is made.
std::expected<QImage, ScreenshotError> renderLook(const QImage& picture, const ScreenshotFrame& frame,
                                                  const std::function<bool()>& cancelled = {});

} // namespace talvorn
