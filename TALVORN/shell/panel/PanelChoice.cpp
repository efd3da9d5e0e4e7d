/*
 * Measures, paints and hit-tests a button with an optional symbol above a one-line title. The
 * title's size is worked out from the current width whenever it is asked for: titleWidth gives the
 * room, fittedTitleSize the largest size that fits, and shownTitle the text cut to it. Size hints
 * use the full title size instead, so what a layout is told does not depend on the width it has
 * given.
 */
#include "TALVORN/shell/panel/PanelChoice.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace talvorn {

namespace {

constexpr qreal symbolSize = 15;
constexpr qreal stackSpacing = 4;
constexpr qreal sidePadding = 8;
constexpr qreal smallestScale = 0.8;

} // namespace

// Symbol, selection and tint have no setters, so changing one means making a new button. An empty
// action is not connected, and a click then runs nothing.
PanelChoice::PanelChoice(const QString& title, const std::optional<QString>& symbol, bool selected,
                         const AdaptiveColor& tint, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_selected(selected)
    , m_tint(tint) {
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QFont PanelChoice::titleFont(qreal pixels) const {
    return KitFont::make(pixels, QFont::DemiBold, KitFont::Design::rounded);
}

// A width of 100 leaves 84 for the title; below 16 the result is held at 0 instead of going
// negative.
qreal PanelChoice::titleWidth() const {
    return std::max<qreal>(0, width() - 2 * sidePadding);
}

qreal PanelChoice::fittedTitleSize() const {
    // Qt draws whole pixel sizes only, so the steps are 13, 12, 11 and the floor of 80 % (10.4 → 10).
    for (qreal size = titleSize; size >= std::floor(titleSize * smallestScale); size -= 1) {
        if (QFontMetricsF(titleFont(size)).horizontalAdvance(text()) <= titleWidth())
            return size;
    }
    // Reached when the title is too wide even at 10; shownTitle then cuts it.
    return std::floor(titleSize * smallestScale);
}

QString PanelChoice::shownTitle() const {
    return QFontMetricsF(titleFont(fittedTitleSize())).elidedText(text(), Qt::ElideRight, titleWidth());
}

QSize PanelChoice::sizeHint() const {
    const QFontMetricsF metrics(titleFont(titleSize));
    qreal height = metrics.height();
    if (m_symbol)
        height += KitSymbols::sideForFont(symbolSize) + stackSpacing;
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * sidePadding));
    // A text height of 16 without a symbol makes 32 with the padding, which is raised to 52.
    return {width, std::max(minimumHeight, static_cast<int>(std::ceil(height + 2 * sidePadding)))};
}

// Only the padding is demanded in width, so a narrow panel cuts the title and is not forced wider.
QSize PanelChoice::minimumSizeHint() const {
    return {static_cast<int>(2 * sidePadding), sizeHint().height()};
}

// Tests the same rounded shape that is painted, so clicks in the cut-off corners do not count.
bool PanelChoice::hitButton(const QPoint& position) const {
    return KitShapes::continuousRoundedRect(QRectF(rect()), cornerRadius).contains(QPointF(position));
}

void PanelChoice::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The disabled look is the platform's dimming of the whole control; the choice adds none of its own.
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF area(rect());
    painter.fillPath(KitShapes::continuousRoundedRect(area, cornerRadius),
                     m_selected ? KitSystemColors::behindWhiteText(m_tint.resolve(appearance))
                                : V3Palette::hover().resolve(appearance));
    const QColor ink = m_selected ? QColor(Qt::white) : KitSystemColors::label().resolve(appearance);

    const QFont font = titleFont(fittedTitleSize());
    const QFontMetricsF metrics(font);
    const qreal symbolSide = m_symbol ? KitSymbols::sideForFont(symbolSize) : 0;
    const qreal stack = metrics.height() + (m_symbol ? symbolSide + stackSpacing : 0);
    // Centres symbol and title as one block: with a height of 60 and a stack of 40 it starts at
    // 10.
    qreal top = (area.height() - stack) / 2;
    if (m_symbol) {
        KitSymbols::paint(painter, QRectF(0, top, area.width(), symbolSide), *m_symbol, symbolSide, ink);
        top += symbolSide + stackSpacing;
    }
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(sidePadding, top, titleWidth(), metrics.height()), Qt::AlignCenter, shownTitle());
}

} // namespace talvorn
