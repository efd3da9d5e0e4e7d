#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QWidget>
#include <optional>

namespace talvorn {

class FittingText;
class KitText;

// A circular progress ring in a square of exactly 112 points: a track in the well colour, an arc in
// `tint` from 12 o'clock clockwise, and the value text (shrinking to half its size before it is cut)
// with an optional caption in the centre. Read as one element combining value and caption.
class V2Ring final : public QWidget {
public:
    static constexpr int side = 112;
    static constexpr qreal lineWidth = 10;
    static constexpr int textPadding = 12;
    // The length of the whole arc along the middle of its stroke, in points.
    static constexpr qreal arcLength = 3.14159265358979 * (side - lineWidth);

    V2Ring(std::optional<double> progress, const QString& value, const std::optional<QString>& caption,
           const AdaptiveColor& tint, QWidget* parent = nullptr);

    std::optional<double> progress() const { return m_progress; }
    // Shows a new reading in place, keeping the caption and tint.
    void setReading(std::optional<double> progress, const QString& value);
    // The fraction of the ring the arc covers: none without progress; else max(0.02, min(1, progress)),
    // and a progress that is not a number fills the ring.
    static std::optional<double> arcFraction(std::optional<double> progress);

    FittingText* valueView() const { return m_value; }
    // Null without a caption.
    KitText* captionView() const { return m_caption; }

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> m_progress;
    // The arc as drawn: it follows the progress to within half a device pixel of its end.
    std::optional<double> m_shownFraction;
    AdaptiveColor m_tint;
    FittingText* m_value;
    KitText* m_caption = nullptr;
};

} // namespace talvorn
