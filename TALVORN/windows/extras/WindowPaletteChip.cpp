/*
 * Paints a small capsule button with a symbol and a text, and reports the pointer's arrival and
 * departure through hoverChanged. The chip does not tint itself on hover: its owner listens to the
 * signal and calls setHoverTinted(), which stores the state and asks for a repaint. Measuring and
 * painting share the same font, symbol side and paddings, so a change to one must be made in the
 * other.
 */
#include "TALVORN/windows/extras/WindowPaletteChip.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace talvorn {

namespace {

constexpr qreal horizontalPadding = 7;
constexpr qreal verticalPadding = 4;
constexpr qreal symbolSpacing = 4;

QFont chipFont() {
    return KitFont::make(11, QFont::Medium);
}

} // namespace

WindowPaletteChip::WindowPaletteChip(const QString& text, const QString& symbol,
                                     const QString& accessibleLabel, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol) {
    setText(text);
    setAccessibleName(accessibleLabel);
    setFocusPolicy(Qt::NoFocus);
    // Has to follow setText(), because sizeHint() measures the text. The size is fixed once, so a
    // later text change would not resize the chip.
    setFixedSize(sizeHint());
}

void WindowPaletteChip::setHoverTinted(bool tinted) {
    if (tinted == m_tinted)
        return;
    m_tinted = tinted;
    update();
}

QSize WindowPaletteChip::sizeHint() const {
    const QFontMetricsF metrics(chipFont());
    const qreal side = KitSymbols::sideForFont(11);
    // Besides the symbol and the text, the width holds 4 for the gap and 2 * 7 for the padding, 18
    // in all; rounding up keeps a fractional text width from being cut.
    const qreal width = side + symbolSpacing + metrics.horizontalAdvance(text()) + 2 * horizontalPadding;
    const qreal height = std::max(side, metrics.height()) + 2 * verticalPadding;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void WindowPaletteChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const QColor primary = KitSystemColors::label().resolve(appearance);
    QColor fill = m_tinted ? KitSystemColors::accent().resolve(appearance) : primary;
    // Scales the colour's own alpha instead of replacing it: an opaque accent ends at 0.22, an
    // opaque label colour at 0.07.
    fill.setAlphaF(fill.alphaF() * (m_tinted ? 0.22 : 0.07));
    painter.fillPath(KitShapes::capsule(QRectF(rect())), fill);
    const qreal side = KitSymbols::sideForFont(11);
    const QRectF content =
        QRectF(rect()).adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    KitSymbols::paint(painter, QRectF(content.left(), content.top(), side, content.height()), m_symbol, side,
                      primary);
    painter.setFont(chipFont());
    painter.setPen(primary);
    // The text starts after the symbol and the gap, at 7 + side + 4 from the chip's left edge.
    painter.drawText(content.adjusted(side + symbolSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

void WindowPaletteChip::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    Q_EMIT hoverChanged(true);
}

void WindowPaletteChip::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    Q_EMIT hoverChanged(false);
}

} // namespace talvorn
