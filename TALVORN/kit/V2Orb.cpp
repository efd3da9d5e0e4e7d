/*
 * Paints a fixed-size round badge from a symbol, a tint and one on/off flag. The flag picks both
 * colours, and paintEvent resolves them for the appearance it finds at that moment, so the widget
 * stores no resolved colour that could go stale.
 */
#include "TALVORN/kit/V2Orb.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QPainter>

namespace talvorn {

V2Orb::V2Orb(const QString& symbol, bool on, const AdaptiveColor& tint, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_on(on)
    , m_tint(tint) {
    // Mouse events pass through to whatever lies beneath, so a badge placed on a button or row
    // does not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
}

void V2Orb::setOn(bool on) {
    m_on = on;
    update();
}

QColor V2Orb::symbolColor(const platform::AppearanceState& appearance) const {
    return (m_on ? m_tint : KitSystemColors::secondaryLabel()).resolve(appearance);
}

QColor V2Orb::circleColor(const platform::AppearanceState& appearance) const {
    return (m_on ? m_tint.withOpacity(0.16) : V3Palette::track()).resolve(appearance);
}

void V2Orb::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circleColor(appearance));
    painter.drawEllipse(circle);
    KitSymbols::paint(painter, circle, m_symbol, KitSymbols::sideForFont(glyphPixels),
                      symbolColor(appearance));
}

} // namespace talvorn
