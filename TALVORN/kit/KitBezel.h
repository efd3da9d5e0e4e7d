#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

class QPainter;
class QRectF;

namespace talvorn::platform {
struct AppearanceState;
}

namespace talvorn {

// The bordered shape that the kit's everyday controls stand in (bordered buttons, text fields,
// pickers, steppers, and Qt's own buttons under KitStyle): a rounded rectangle on the surface colour
// with a hairline border, darker while pressed, with the accent ring of keyboard focus.
class KitBezel final {
public:
    struct State {
        bool pressed = false;
        bool focused = false;
        bool enabled = true;
    };

    KitBezel() = delete;

    static const AdaptiveColor& fill();
    static const AdaptiveColor& pressedFill();
    static const AdaptiveColor& border();
    // The controls' disabled look: the whole control at this opacity.
    static constexpr qreal disabledOpacity = 0.45;

    // Draws the bezel filling `rect` (the focus ring stays inside it).
    static void paint(QPainter& painter, const QRectF& rect, qreal radius,
                      const platform::AppearanceState& appearance, State state);
    // The accent ring of keyboard focus along the inside of `rect`.
    static void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius,
                               const platform::AppearanceState& appearance);
};

} // namespace talvorn
