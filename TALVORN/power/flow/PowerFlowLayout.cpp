/*
 * Turns two lists of watts and a drawing size into rectangles, ribbon edges and caption positions,
 * then answers which node lies under a point. The maker calls the proportional sharing twice per
 * side: through the row builder for the spaced bars, and directly for the gapless ribbon ends at
 * the pill. The ribbon outline serves both painting and hit testing, so what is drawn is what
 * reacts to the pointer. Coordinates start at the top left of the drawing area, and nothing here
 * holds state between calls.
 */
#include "TALVORN/power/flow/PowerFlowLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace talvorn {

// Shares the total, pins what came out too short, and shares the remainder again until nothing new
// is pinned. Values 90, 9 and 1 with total 100 and minimum 5 first give 90, 9 and 1. The last is
// pinned at 5, and the other two share 95 as about 86.4 and 8.6.
QList<qreal> PowerFlowLayout::shareLengths(const QList<qreal>& values, qreal total, qreal minimum) {
    const qsizetype count = values.size();
    if (count == 0)
        return {};
    if (total <= minimum * qreal(count))
        return QList<qreal>(count, total / qreal(count));
    QList<qreal> lengths(count, 0);
    QList<bool> pinned(count, false);
    // Each round either pins at least one more value or leaves the loop, so it ends after at most
    // one round more than there are values.
    for (;;) {
        QList<qsizetype> free;
        for (qsizetype index = 0; index < count; ++index) {
            if (!pinned[index])
                free.append(index);
        }
        if (free.isEmpty())
            break;
        const qreal room = total - qreal(count - free.size()) * minimum;
        qreal sum = 0;
        for (const qsizetype index : free) {
            if (values[index] > 0)
                sum += values[index];
        }
        // Negative values count as 0 here, as they do in the sum. When no free value is positive,
        // the room is split equally instead of dividing by zero.
        for (const qsizetype index : free)
            lengths[index] = sum > 0 ? std::max(values[index], qreal(0)) / sum * room : room / qreal(free.size());
        bool pinnedAny = false;
        for (const qsizetype index : free) {
            if (lengths[index] < minimum) {
                pinned[index] = true;
                lengths[index] = minimum;
                pinnedAny = true;
            }
        }
        if (!pinnedAny)
            break;
    }
    return lengths;
}

// A short bar sits centred in a taller row, and that extra row height has to come out of the bars'
// total. With values 98, 1 and 1, height 200, gap 6 and limit 36, the least row is 30 and the bars
// become 128, 2 and 2. Their rows of 128, 30 and 30 plus two gaps fill the 200 exactly.
QList<PowerFlowLayout::Row> PowerFlowLayout::columnRows(const QList<qreal>& values, qreal height, qreal gap,
                                                        qreal rowLimit) {
    const qsizetype count = values.size();
    if (count == 0)
        return {};
    const qreal least = std::min((height + gap) / qreal(count), rowLimit) - gap;
    const qreal room = height - qreal(count - 1) * gap;
    const qreal floor = 2 * qreal(count);
    QList<qreal> lengths = shareLengths(values, room, 2);
    // The slack depends on the lengths and the lengths on the slack, so the two are settled by
    // repetition. Each round subtracts from the full room, not from the last result, or the slack
    // would be taken off twice. The floor leaves 2 for each bar.
    for (int round = 0; round < 6; ++round) {
        qreal slack = 0;
        for (const qreal length : lengths)
            slack += std::max(least - length, qreal(0));
        lengths = shareLengths(values, std::max(floor, room - slack), 2);
    }
    QList<Row> rows;
    qreal y = 0;
    for (const qreal length : lengths) {
        const qreal slot = std::max(length, least);
        const qreal top = y + (slot - length) / 2;
        rows.append({top, top + length, top + length / 2});
        y += slot + gap;
    }
    // The last row added a gap that has nothing below it, so it is taken off before the leftover
    // height is halved.
    qreal shift = std::max(qreal(0), height - (y - gap)) / 2;
    if (std::isnan(shift))
        shift = 0;
    for (Row& row : rows) {
        row.top += shift;
        row.bottom += shift;
        row.middle += shift;
    }
    return rows;
}

PowerFlowLayout PowerFlowLayout::make(const QList<PowerFlowNode>& sources, const QList<PowerFlowNode>& destinations,
                                      qreal width, qreal height) {
    PowerFlowLayout layout;
    layout.narrow = width < narrowWidth;
    const qreal sourceLabel = layout.narrow ? 50 : 104;
    const qreal destinationLabel = layout.narrow ? 104 : 150;
    const qreal xs = sourceLabel + 8;
    // Bar 7, space 10 and label together end exactly at the right edge. At width 600 the source
    // bars start at 112, the destination bars at 433, and the pill's centre line is at 276.
    const qreal xd = width - destinationLabel - 17;
    const qreal macX = (xs + barWidth + xd) / 2 - 23;
    const qreal xm = macX + 23;
    layout.mac = QRectF(macX, 0, 46, height);
    layout.captions = {{QStringLiteral("Comes from"), (xs + barWidth) / 2},
                       {QStringLiteral("This computer"), xm},
                       {QStringLiteral("Goes to"), (xd + width) / 2}};
    const auto watts = [](const QList<PowerFlowNode>& nodes) {
        QList<qreal> values;
        for (const PowerFlowNode& node : nodes)
            values.append(node.watts);
        return values;
    };
    const QList<qreal> sourceWatts = watts(sources);
    const QList<qreal> destinationWatts = watts(destinations);
    const QList<Row> sourceRows = columnRows(sourceWatts, height, 6, layout.narrow ? 30 : 36);
    const QList<Row> destinationRows = columnRows(destinationWatts, height, 6, layout.narrow ? 17 : 21);
    // Each side is scaled to the full height by itself, so both stacks cover the whole pill even
    // when their watts differ.
    const QList<qreal> sourceThickness = shareLengths(sourceWatts, height, 3);
    const QList<qreal> destinationThickness = shareLengths(destinationWatts, height, 3);

    qreal y0 = 0;
    for (qsizetype index = 0; index < sources.size(); ++index) {
        const Row& row = sourceRows[index];
        const PowerFlowNode& node = sources[index];
        layout.bars.append({node, QRectF(xs, row.top, barWidth, row.bottom - row.top)});
        layout.labels.append({node, QRectF(0, row.middle - 20, sourceLabel, 40), true});
        // The ribbon runs to the pill's centre line, not its edge, so the pill must be painted
        // over it.
        layout.ribbons.append({node, {xs + barWidth, row.top, row.bottom}, {xm, y0, y0 + sourceThickness[index]},
                               node.color, PowerFlowNode::flowOrange()});
        y0 += sourceThickness[index];
    }
    y0 = 0;
    for (qsizetype index = 0; index < destinations.size(); ++index) {
        const Row& row = destinationRows[index];
        const PowerFlowNode& node = destinations[index];
        layout.bars.append({node, QRectF(xd, row.top, barWidth, row.bottom - row.top)});
        layout.labels.append({node, QRectF(xd + 17, row.middle - 10, destinationLabel, 20), false});
        layout.ribbons.append({node, {xm, y0, y0 + destinationThickness[index]}, {xd, row.top, row.bottom},
                               PowerFlowNode::flowOrange(), node.color});
        y0 += destinationThickness[index];
    }
    return layout;
}

QPainterPath PowerFlowLayout::ribbonPath(const Ribbon& ribbon) {
    // Both control points sit halfway across, which makes the curves leave and reach the edges
    // horizontally.
    const qreal xc = (ribbon.from.x + ribbon.to.x) / 2;
    QPainterPath path(QPointF(ribbon.from.x, ribbon.from.top));
    path.cubicTo(QPointF(xc, ribbon.from.top), QPointF(xc, ribbon.to.top), QPointF(ribbon.to.x, ribbon.to.top));
    path.lineTo(ribbon.to.x, ribbon.to.bottom);
    path.cubicTo(QPointF(xc, ribbon.to.bottom), QPointF(xc, ribbon.from.bottom),
                 QPointF(ribbon.from.x, ribbon.from.bottom));
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

// The point must be relative to the drawing area. The pill goes first because ribbons continue
// beneath it, and ribbons go last because their wide shapes would otherwise claim points meant for
// bars.
std::optional<QString> PowerFlowLayout::hitTest(const QPointF& point, const PowerFlowLayout& layout) {
    if (layout.mac.contains(point))
        return PowerFlowNode::macID;
    for (const NodeLabel& label : layout.labels) {
        if (label.rect.contains(point))
            return label.node.id;
    }
    for (const Bar& bar : layout.bars) {
        // Makes a bar 7 wide and 2 high a target of 19 by 6.
        if (bar.rect.adjusted(-6, -2, 6, 2).contains(point))
            return bar.node.id;
    }
    for (const Ribbon& ribbon : layout.ribbons) {
        if (ribbonPath(ribbon).contains(point))
            return ribbon.node.id;
    }
    return std::nullopt;
}

// In an area 200 high, a pointer at y 120 puts the centre at 68, and one at 90 puts it at 142. In
// an area too small for both margins the outer minimum wins, so the right or bottom margin is the
// one kept.
QPointF PowerFlowLayout::bubblePosition(const QSizeF& area, const QPointF& pointer) {
    const qreal y = pointer.y() > area.height() / 2 ? pointer.y() - 52 : pointer.y() + 52;
    return {std::min(area.width() - 100, std::max(qreal(100), pointer.x())),
            std::min(area.height() - 36, std::max(qreal(36), y))};
}

} // namespace talvorn
