#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QList>
#include <QRectF>
#include <QWidget>

namespace talvorn {

// A thin bar divided into coloured segments whose widths are proportional to their values against a
// total, left to right, on the well colour; segments beyond the total are cut off at the right end. One
// element for assistive technologies, labelled with every part's share ("Apps 60 percent, System 25
// percent").
class V3StackedBar final : public QWidget {
public:
    struct Part {
        QString label;
        double value = 0;
        AdaptiveColor color;

        friend bool operator==(const Part&, const Part&) = default;
    };

    static constexpr int barHeight = 10;
    static constexpr qreal segmentSpacing = 2;
    static constexpr qreal segmentRadius = 3;
    static constexpr qreal trackRadius = 4;

    V3StackedBar(QList<Part> parts, double total, QWidget* parent = nullptr);

    const QList<Part>& parts() const { return m_parts; }
    double total() const { return m_total; }
    // Redraws only when a part or the total changed.
    void setParts(QList<Part> parts, double total);

    // The amount that the full width stands for: the total, or 1 when the total is below 1 or not a
    // number (an infinite total makes every share 0).
    static double effectiveTotal(double total);
    // max(0, barWidth × value / effective total − 2), never wider than the bar; 0 for a value that is not
    // finite.
    static qreal segmentWidth(qreal barWidth, double value, double total);
    // The segments' rectangles in a bar of that width, 2 points apart, from the left edge.
    static QList<QRectF> segmentRects(qreal barWidth, const QList<Part>& parts, double total);
    // "<label> <percent> percent" per part, joined by ", "; the percentage is rounded to a whole number,
    // halves away from zero. A part whose share is not a finite number reads "<label> percent unknown".
    static QString accessibilityLabel(const QList<Part>& parts, double total);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Part> m_parts;
    double m_total;
};

} // namespace talvorn
