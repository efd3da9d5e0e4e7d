/*
 * Wraps items into centred rows and builds the row of key caps. The breaking happens in rows()
 * alone: sizeThatFits() measures its result and place() turns it into frames, so a measured height
 * matches the later placement as long as both see the same items, width and spacing. The QLayout
 * overrides feed these functions from idealSizes(), which asks the items afresh on each call, and
 * setGeometry() is where the items are moved.
 */
#include "TALVORN/maintenance/onboarding/FlowLayout.h"

#include "TALVORN/maintenance/onboarding/OnboardingLook.h"

#include <QHBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

namespace talvorn {

// A spacing that is negative, infinite or not a number becomes 0, so the sums over widths and
// heights stay finite.
FlowLayout::FlowLayout(qreal spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(std::isfinite(spacing) && spacing > 0 ? spacing : 0) {
    // Measuring and placing take no account of margins, so they are cleared here; a margin set
    // later would have no effect on the rows.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and QLayout does not delete them itself. takeAt() answers null once
// the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QList<FlowLayout::Row> FlowLayout::rows(const QList<QSizeF>& sizes, qreal maxWidth, qreal spacing) {
    // There is at least one row, even without items, so the count of gaps in sizeThatFits() never
    // falls below 0.
    QList<Row> rows{Row{}};
    for (int index = 0; index < sizes.size(); ++index) {
        const qreal w = sizes[index].width();
        const qreal h = sizes[index].height();
        // With a width of 100 and a spacing of 8, widths 40 and 50 share a row (98), while a third
        // of 30 would make 136 and starts the next one.
        if (!rows.last().indices.isEmpty() && rows.last().width + spacing + w > maxWidth)
            rows.push_back(Row{});
        Row& row = rows.last();
        row.width += row.indices.isEmpty() ? w : spacing + w;
        row.height = std::max(row.height, h);
        row.indices.push_back(index);
    }
    return rows;
}

QSizeF FlowLayout::sizeThatFits(const QList<QSizeF>& sizes, std::optional<qreal> width, qreal spacing) {
    const QList<Row> built = rows(sizes, width.value_or(std::numeric_limits<qreal>::infinity()), spacing);
    qreal height = spacing * qreal(built.size() - 1);
    qreal widest = 0;
    for (const Row& row : built) {
        height += row.height;
        widest = std::max(widest, row.width);
    }
    return {width.value_or(widest), height};
}

QList<QRectF> FlowLayout::place(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing) {
    QList<QRectF> frames(sizes.size());
    qreal y = bounds.top();
    for (const Row& row : rows(sizes, bounds.width(), spacing)) {
        // A row wider than the bounds gets a start left of them and sticks out equally on both
        // sides.
        qreal x = bounds.center().x() - row.width / 2;
        for (const int index : row.indices) {
            frames[index] = QRectF(QPointF(x, y), sizes[index]);
            x += sizes[index].width() + spacing;
        }
        y += row.height + spacing;
    }
    return frames;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.push_back(item); }

int FlowLayout::count() const { return int(m_items.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

QList<QSizeF> FlowLayout::idealSizes(QList<QLayoutItem*>* visible) const {
    QList<QSizeF> sizes;
    for (QLayoutItem* item : m_items) {
        // Hidden widgets count as empty: they take neither room nor spacing. The list in `visible`
        // skips them too, so its indices match those of the sizes.
        if (item->isEmpty())
            continue;
        sizes.push_back(QSizeF(item->sizeHint()));
        if (visible)
            visible->push_back(item);
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const {
    // A box layout asks at its own width even when our widget is capped narrower and aligned in it:
    // the rows are those of the width we are given in the end, or a wrapped row falls outside.
    if (const QWidget* widget = parentWidget())
        width = std::min(width, widget->maximumWidth());
    return int(std::ceil(sizeThatFits(idealSizes(), qreal(width), m_spacing).height()));
}

QSize FlowLayout::sizeHint() const {
    const QSizeF open = sizeThatFits(idealSizes(), std::nullopt, m_spacing);
    return {int(std::ceil(open.width())), int(std::ceil(open.height()))};
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest item, which a row of its own always holds.
    qreal widest = 0;
    for (const QSizeF& size : idealSizes())
        widest = std::max(widest, size.width());
    // The height is left at 0 because it depends on the width, which heightForWidth() answers.
    return {int(std::ceil(widest)), 0};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    QList<QLayoutItem*> visible;
    const QList<QSizeF> sizes = idealSizes(&visible);
    const QList<QRectF> frames = place(sizes, QRectF(rect), m_spacing);
    for (int i = 0; i < visible.size(); ++i)
        visible[i]->setGeometry(frames[i].toRect());
}

TourKeys::TourKeys(const QStringList& keys, QWidget* parent)
    : QWidget(parent)
    , m_keys(keys) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    for (const QString& key : keys)
        row->addWidget(OnboardingLook::keyCap(key), 0, Qt::AlignVCenter);
    setAccessibleName(keys.join(QLatin1Char(' ')));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace talvorn
