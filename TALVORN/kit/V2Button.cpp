/*
 * Paints a capsule button itself from a title, an optional symbol, a role and a tint. Measuring
 * and painting use the same font, symbol side and spacing, so the width given to layouts is the
 * width the drawing needs; a change to one has to be made in the other. The role selects the
 * colours, which stay adaptive until paintEvent resolves them for the widget's current appearance.
 */
#include "TALVORN/kit/V2Button.h"

#include "TALVORN/kit/KitButtonTitle.h"
#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V2PressStyle.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace talvorn {

// An empty symbol name is stored as no symbol, so later tests of m_symbol also tell that there is
// a name to draw.
V2Button::V2Button(const QString& title, const std::optional<QString>& symbol, Role role,
                   const AdaptiveColor& tint, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol && !symbol->isEmpty() ? symbol : std::nullopt)
    , m_role(role)
    , m_tint(tint) {
    setButtonTitle(*this, title);
    setFont(labelFont());
    // Focus arrives by Tab but not by a click, so pressing the button with the mouse leaves the
    // focus where it was.
    setFocusPolicy(Qt::TabFocus);
    KitFocusRing::setCornerRadius(*this, KitFocusRing::capsuleRadius);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    V2PressStyle::apply(this);
}

void V2Button::setText(const QString& text) {
    setButtonTitle(*this, text);
}

const QFont& V2Button::labelFont() {
    return KitFont::cached(15, QFont::DemiBold, KitFont::Design::rounded);
}

AdaptiveColor V2Button::fill(Role role) {
    switch (role) {
    case Role::normal:
        return V3Palette::track();
    case Role::primary:
        return KitSystemColors::accentFill();
    case Role::destructive:
        return V3Palette::red().withOpacity(0.15);
    }
    // Reached only by a value outside the enumeration; it gives every path a result.
    return V3Palette::track();
}

// Each of the four appearance variants is adjusted separately, because a tint may be dark enough
// behind white text in one appearance and too light in another. The accent skips this and takes
// its ready-made fill.
AdaptiveColor V2Button::fill(Role role, const AdaptiveColor& tint) {
    if (role != Role::primary || tint == KitSystemColors::accent())
        return fill(role);
    const auto behind = [](const QColor& color) { return KitSystemColors::behindWhiteText(color); };
    return {behind(tint.light), behind(tint.dark), behind(tint.lightHighContrast), behind(tint.darkHighContrast)};
}

AdaptiveColor V2Button::content(Role role) {
    switch (role) {
    case Role::normal:
        return KitSystemColors::label();
    case Role::primary:
        return V3Palette::white();
    case Role::destructive:
        return V3Palette::red();
    }
    return KitSystemColors::label();
}

// Zero without a symbol, so the height comparison in sizeHint needs no case of its own.
qreal V2Button::symbolSide() const {
    return m_symbol ? KitSymbols::sideForFont(labelFont().pixelSize()) : 0;
}

// Rounds up so that a fractional text width never loses its last pixel. With a title 61.3 wide and
// a symbol side of 18, the content is 61.3 + 18 + 6 = 85.3, which becomes 86, and the padding
// makes it 126.
QSize V2Button::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    qreal width = metrics.horizontalAdvance(text());
    if (m_symbol)
        width += symbolSide() + symbolSpacing;
    const qreal height = std::max<qreal>(minimumHeight, std::max(metrics.height(), symbolSide()));
    return {static_cast<int>(std::ceil(width)) + 2 * horizontalPadding, static_cast<int>(std::ceil(height))};
}

// Clicks in the corners outside the capsule do not count. The half-pixel shift tests the centre of
// the pixel: in a 100 by 44 button, pixel (0, 0) lies about 30 from the centre of the end arc,
// whose radius is 22, and misses.
bool V2Button::hitButton(const QPoint& position) const {
    return KitShapes::capsule(QRectF(rect())).contains(QPointF(position) + QPointF(0.5, 0.5));
}

void V2Button::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    painter.fillPath(KitShapes::capsule(area), fill(m_role, m_tint).resolve(appearance));

    const QColor color = content(m_role).resolve(appearance);
    const QFontMetricsF metrics(labelFont());
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal side = symbolSide();
    const qreal contentWidth = textWidth + (m_symbol ? side + symbolSpacing : 0);
    qreal x = (area.width() - contentWidth) / 2;
    if (m_symbol) {
        KitSymbols::paint(painter, QRectF(x, 0, side, area.height()), *m_symbol, side, color);
        x += side + symbolSpacing;
    }
    painter.setFont(labelFont());
    painter.setPen(color);
    // This drawText overload takes the baseline, not the top of the text, hence the added ascent:
    // in a height of 44, a font 18 high with ascent 14 gets its baseline at 13 + 14 = 27.
    painter.drawText(QPointF(x, (area.height() - metrics.height()) / 2 + metrics.ascent()), text());
}

} // namespace talvorn
