/*
 * A wrapping layout whose geometry all comes from arrange(), a function of sizes, width and
 * spacing alone. The height for a width, the ideal size and the final placement share it, so the
 * height reported for a width matches the rows later laid out in it.
 */
#include "TALVORN/island/views/IslandFlow.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace talvorn {

IslandFlow::Arrangement IslandFlow::arrange(const QList<QSizeF>& sizes, std::optional<double> width, double spacing) {
    struct Row {
        QList<qsizetype> children;
        double width = 0;
        double height = 0;
    };
    QList<Row> rows;
    // First pass: fill the rows. In width 100 with spacing 5, children 40 and 50 wide take 95; one
    // of 30 would make 130, so it starts a new row.
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const QSizeF& size = sizes[i];
        if (rows.isEmpty() || (!rows.last().children.isEmpty() && width &&
                               rows.last().width + spacing + size.width() > *width))
            rows.push_back({});
        Row& row = rows.last();
        row.width += (row.children.isEmpty() ? 0 : spacing) + size.width();
        row.height = std::max(row.height, size.height());
        row.children.push_back(i);
    }
    Arrangement arrangement;
    arrangement.frames.resize(sizes.size());
    double top = 0;
    double widest = 0;
    // Second pass: centring needs a row's full height, known only once all its children are in.
    for (const Row& row : rows) {
        double left = 0;
        for (qsizetype child : row.children) {
            const QSizeF& size = sizes[child];
            arrangement.frames[child] = QRectF(QPointF(left, top + (row.height - size.height()) / 2), size);
            left += size.width() + spacing;
        }
        widest = std::max(widest, row.width);
        top += row.height + spacing;
    }
    // Each row added a spacing after it, and the last one must go: two rows of 22 with spacing 5
    // give 54 - 5 = 49. No rows give 0, not a negative height.
    const double height = rows.isEmpty() ? 0 : top - spacing;
    arrangement.size = QSizeF(width ? *width : widest, height);
    return arrangement;
}

IslandFlow::IslandFlow(double spacing, QWidget* parent)
    : QLayout(parent)
    , m_flowSpacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items but not their widgets, so only the items are deleted.
IslandFlow::~IslandFlow() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void IslandFlow::addItem(QLayoutItem* item) { m_items.push_back(item); }

// Null for an index out of range is what ends loops that call takeAt(0) until the layout is empty.
// The caller owns the item it gets.
QLayoutItem* IslandFlow::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QList<QSizeF> IslandFlow::sizes() const {
    QList<QSizeF> sizes;
    // An empty item, such as a hidden widget, still gets an entry, so frame i belongs to item i in
    // setGeometry.
    for (QLayoutItem* item : m_items)
        sizes.push_back(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return sizes;
}

int IslandFlow::heightForWidth(int width) const {
    return int(std::ceil(arrange(sizes(), double(width), m_flowSpacing).size.height()));
}

QSize IslandFlow::sizeHint() const { return arrange(sizes(), std::nullopt, m_flowSpacing).size.toSize(); }

// Wide enough for the widest child. The height is left at 0 because it depends on the width given.
QSize IslandFlow::minimumSize() const {
    double widest = 0;
    for (const QSizeF& size : sizes())
        widest = std::max(widest, size.width());
    return QSize(int(std::ceil(widest)), 0);
}

void IslandFlow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const Arrangement arrangement = arrange(sizes(), double(rect.width()), m_flowSpacing);
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(arrangement.frames[i].translated(rect.topLeft()).toRect());
}

} // namespace talvorn
