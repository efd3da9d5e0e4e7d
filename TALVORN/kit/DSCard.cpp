/*
 * Lays one content widget out inside a rounded surface and describes the border and shadow drawn
 * for it. The constructor builds the layout and creates a lift, which asks the static styleFor for
 * its look with its own copy of the highlight. The height hint depends on the current width, so a
 * width change has to announce new geometry.
 */
#include "TALVORN/kit/DSCard.h"

#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

class DSCardLift final : public SurfaceLift {
public:
    DSCardLift(DSCard* card, std::optional<AdaptiveColor> highlight)
        : SurfaceLift(card, DSCard::cornerRadius)
        , m_highlight(std::move(highlight)) {}

    Style style(const platform::AppearanceState& appearance) const override {
        return DSCard::styleFor(appearance, m_highlight);
    }

private:
    std::optional<AdaptiveColor> m_highlight;
};

} // namespace

DSCard::DSCard(QWidget* content, qreal padding, std::optional<AdaptiveColor> highlight, QWidget* parent)
    : KitSurface(cornerRadius, parent)
    , m_content(content)
    , m_highlight(std::move(highlight)) {
    // A negative, zero or non-finite padding becomes no inset; others round to whole pixels, so
    // 12.5 gives 13.
    const int inset = std::isfinite(padding) && padding > 0 ? static_cast<int>(std::lround(padding)) : 0;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content, 0, Qt::AlignVCenter);
    // Maximum makes the size hint the upper bound for the height, which is why sizeHint must be
    // right for wrapped content.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // Reads the member because the parameter was moved from in the initialiser list.
    new DSCardLift(this, m_highlight);
}

QSize DSCard::sizeHint() const {
    QSize hint = KitSurface::sizeHint();
    if (hasHeightForWidth() && width() > 0)
        hint.setHeight(std::max(hint.height(), heightForWidth(width())));
    return hint;
}

void DSCard::resizeEvent(QResizeEvent* event) {
    KitSurface::resizeEvent(event);
    // Makes the parent layout ask for the hint again at the new width. Height-only changes are
    // ignored, so the height that follows from this call does not start another round.
    if (hasHeightForWidth() && event->size().width() != event->oldSize().width())
        updateGeometry();
}

SurfaceLift::Style DSCard::styleFor(const platform::AppearanceState& appearance,
                                    const std::optional<AdaptiveColor>& highlight) {
    const bool dark = appearance.colorScheme == platform::ColorScheme::dark;
    SurfaceLift::Style style;
    if (highlight) {
        style.outline = highlight->resolve(appearance);
        style.outlineWidth = 1.5;
    } else {
        const qreal opacity = appearance.increasedContrast ? 1.0 : dark ? 0.55 : 0.35;
        style.outline = V3Palette::separator().withOpacity(opacity).resolve(appearance);
        style.outlineWidth = appearance.increasedContrast ? 1.0 : 0.5;
    }
    style.blur = 12;
    style.offset = QPointF(0, 6);
    if (!dark && !appearance.increasedContrast) {
        style.shadow = QColor(0, 0, 0);
        style.shadow.setAlphaF(0.08f);
    } else {
        style.shadow = Qt::transparent;
    }
    return style;
}

} // namespace talvorn
