#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace talvorn::platform {
struct AppearanceState;
}

namespace talvorn {

// The translucent background of floating controls, in a rounded rectangle of the caller's radius.
// With reduce transparency on: the window colour, opaque, with a 1-point separator border. Otherwise
// the regular material: the desktop offers no blur behind our windows, so the material is the surface
// colour at 85 % with a 0.5-point separator border at half opacity. It adds no padding, frame or shadow.
class DSGlass final {
public:
    struct Style {
        QColor fill;
        QColor border;
        qreal borderWidth = 0;
    };

    DSGlass() = delete;

    static Style styleFor(const platform::AppearanceState& appearance);
    static void paint(QPainter& painter, const QRectF& rect, qreal cornerRadius,
                      const platform::AppearanceState& appearance);
    // The glass of a hint that lies over another application's window: the fill with a faint white
    // 1-pixel rim in place of the separator border, so it stands out on any window below.
    static void paintHint(QPainter& painter, const QRectF& rect, qreal cornerRadius,
                          const platform::AppearanceState& appearance);
};

} // namespace talvorn
