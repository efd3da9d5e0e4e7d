#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QWidget>
#include <vector>

namespace talvorn {

// A series drawn as a thin line scaled to its own box, without axes or labels: the full width offered
// and 26 points of height. Decorative.
class DSSparkline final : public QWidget {
public:
    static constexpr int fixedHeight = 26;
    static constexpr qreal inset = 3;
    static constexpr qreal lineWidth = 1.8;

    DSSparkline(std::vector<double> values, const AdaptiveColor& color, QWidget* parent = nullptr);

    const std::vector<double>& values() const { return m_values; }
    void setValues(std::vector<double> values);

    // The points of the line in a box: value k at x = k × W / (n − 1), the smallest value 3 points above
    // the bottom and the largest 3 points below the top (a spread under 0.0001 counts as 0.0001). Values
    // that are not finite get no point (the line joins their neighbours) and take no part in the scale;
    // fewer than two finite values, or a box that is not finite, give no points.
    static QList<QPointF> points(const QSizeF& box, const std::vector<double>& values);
    QList<QPointF> points(const QSizeF& box) const { return points(box, m_values); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> m_values;
    AdaptiveColor m_color;
};

} // namespace talvorn
