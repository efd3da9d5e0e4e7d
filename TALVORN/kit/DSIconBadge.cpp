/*
 * Paints a symbol on a rounded square, with both colours picked by category and active state. The
 * constructor fixes the inputs and has the symbol prepared; paintEvent resolves the colours
 * against the current appearance each time, so no colour is stored. A size of 0 skips both the
 * preparation and the painting.
 */
#include "TALVORN/kit/DSIconBadge.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>
#include <cmath>

namespace talvorn {

DSIconBadge::DSIconBadge(const QString& symbol, std::optional<DSCategory> category, bool active, qreal size,
                         QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_category(category)
    , m_active(active)
    , m_size(std::isfinite(size) && size > 0 ? size : 0) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Uses the same symbol and side as the paint call in paintEvent; change the two together, or
    // what is prepared is not what gets drawn.
    if (m_size > 0)
        KitSymbols::prepare(m_symbol, KitSymbols::sideForFont(glyphPixels()));
}

QColor DSIconBadge::symbolColor(std::optional<DSCategory> category, bool active,
                                const platform::AppearanceState& appearance) {
    if (active)
        return V3Palette::white().resolve(appearance);
    return (category ? category->tint() : KitSystemColors::label()).resolve(appearance);
}

QColor DSIconBadge::fillColor(std::optional<DSCategory> category, bool active,
                              const platform::AppearanceState& appearance) {
    if (!active)
        return V3Palette::track().resolve(appearance);
    return (category ? category->solid() : V3Palette::accent()).resolve(appearance);
}

QSize DSIconBadge::sizeHint() const {
    // Rounded up so that a fractional badge is not cut off: a size of 28.5 asks for 29 pixels.
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void DSIconBadge::paintEvent(QPaintEvent*) {
    if (m_size <= 0)
        return;
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in whatever rectangle the widget has: a badge of 28.5 in a 29-pixel widget starts at
    // 14.5 − 14.25 = 0.25.
    const QRectF square(QRectF(rect()).center() - QPointF(m_size / 2, m_size / 2), QSizeF(m_size, m_size));
    painter.fillPath(KitShapes::continuousRoundedRect(square, cornerRadius(m_size)),
                     fillColor(m_category, m_active, appearance));
    KitSymbols::paint(painter, square, m_symbol, KitSymbols::sideForFont(glyphPixels()),
                      symbolColor(m_category, m_active, appearance));
}

} // namespace talvorn
