#pragma once

#include "TALVORN/power/flow/PowerFlowNode.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace talvorn {

// Where the power-flow diagram puts everything in a drawing area of a given size (points, origin top
// left, y down): source bars and labels on the left, the computer's pill in the middle, destination
// bars and labels on the right, and a ribbon per node as thick as its share of the watts. Pure.
struct PowerFlowLayout {
    struct Row {
        qreal top = 0;
        qreal bottom = 0;
        qreal middle = 0;
        friend bool operator==(const Row&, const Row&) = default;
    };
    // The vertical edge of a ribbon at one end.
    struct Edge {
        qreal x = 0;
        qreal top = 0;
        qreal bottom = 0;
    };
    struct Bar {
        PowerFlowNode node;
        QRectF rect;
    };
    struct NodeLabel {
        PowerFlowNode node;
        QRectF rect;
        // A source's label, left of its bar.
        bool leading = false;
    };
    struct Ribbon {
        PowerFlowNode node;
        Edge from;
        Edge to;
        AdaptiveColor fromColor;
        AdaptiveColor toColor;
    };
    struct Caption {
        QString text;
        qreal x = 0;
    };

    static constexpr qreal narrowWidth = 380;
    static constexpr qreal barWidth = 7;

    // Sources first, then destinations.
    QList<Bar> bars;
    QList<NodeLabel> labels;
    QList<Ribbon> ribbons;
    QRectF mac;
    bool narrow = false;
    QList<Caption> captions;

    // Lengths in proportion to the values that add up to `total`, none below `minimum` (the values
    // that would fall below it are pinned at it and the rest shared again); equal lengths when the
    // total cannot give every value its minimum.
    static QList<qreal> shareLengths(const QList<qreal>& values, qreal total, qreal minimum);
    // One row per value down a column of `height`, `gap` apart: each bar as tall as its share but at
    // least 2, each row at least the least row height (the row limit less the gap, or less when the
    // rows would not fit), the whole column centred.
    static QList<Row> columnRows(const QList<qreal>& values, qreal height, qreal gap, qreal rowLimit);
    static PowerFlowLayout make(const QList<PowerFlowNode>& sources, const QList<PowerFlowNode>& destinations,
                                qreal width, qreal height);
    // The node under `point`: the computer's pill, then labels, then bars (a little grown), then
    // ribbons (non-zero winding); none over empty space.
    static std::optional<QString> hitTest(const QPointF& point, const PowerFlowLayout& layout);
    // The centre of the hover bubble for the pointer: 52 points above it in the lower half, below it
    // in the upper half, kept 100 points from the sides and 36 from the top and bottom.
    static QPointF bubblePosition(const QSizeF& area, const QPointF& pointer);
    // The outline of a ribbon: two cubic curves between its edges.
    static QPainterPath ribbonPath(const Ribbon& ribbon);
};

} // namespace talvorn
