#pragma once

#include <QImage>
#include <QSizeF>
#include <functional>
#include <optional>

class QPainter;
class QWidget;

namespace talvorn {

// Turns a drawing into a plain bitmap for surfaces that cannot host widgets: the tray glyphs. The bitmap
// has the primary screen's pixel density (2 without a screen) and says so in its device pixel ratio,
// so its size in points is the drawing's. Nothing is cached. Main thread only.
class StaticImage final {
public:
    using Draw = std::function<void(QPainter& painter)>;

    // Draws `draw` (in points, from the top left) into an sRGB premultiplied bitmap of
    // ceil(width x scale) by ceil(height x scale) pixels; none for an empty or unrepresentable size.
    static std::optional<QImage> render(const QSizeF& size, const Draw& draw);
    static std::optional<QImage> render(const QSizeF& size, const Draw& draw, qreal scale);
    // The widget at its size hint.
    static std::optional<QImage> render(QWidget& view);

    // The primary screen's pixel density, or 2 without a screen.
    static qreal screenScale();
};

} // namespace talvorn
