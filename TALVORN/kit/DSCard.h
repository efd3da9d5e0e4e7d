#pragma once

#include "TALVORN/kit/KitSurface.h"
#include "TALVORN/kit/SurfaceLift.h"

#include <optional>

namespace talvorn {

// An opaque card around any content: the content inset by `padding` on every edge and given the full
// offered width, on the surface colour in a rectangle of radius 18 with a hairline border (heavier
// in a highlight colour when one is given) and, in the light appearance with standard contrast only, a
// soft shadow. The card never grows taller than its padded content.
class DSCard final : public KitSurface {
public:
    static constexpr qreal cornerRadius = 18;

    // Takes over `content`.
    DSCard(QWidget* content, qreal padding, std::optional<AdaptiveColor> highlight = std::nullopt,
           QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

    // With content whose height follows its width (wrapped text), the hint is the height at the
    // card's current width, so the "never taller than its content" bound never cuts a wrapped line.
    QSize sizeHint() const override;
    const std::optional<AdaptiveColor>& highlight() const { return m_highlight; }

    // Border and shadow for an appearance: a highlight draws its colour at 1.5 points whatever the
    // appearance; else the separator at 1.0 (1 point) with increased contrast, 0.55 in dark and 0.35 in
    // light (0.5 point). Shadow: black at 8 %, blur 12, 6 points down, in light with standard contrast.
    static SurfaceLift::Style styleFor(const platform::AppearanceState& appearance,
                                       const std::optional<AdaptiveColor>& highlight);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content;
    std::optional<AdaptiveColor> m_highlight;
};

} // namespace talvorn
