/*
 * Arranges items in cells of equal size, choosing the number of columns from the available width.
 * cellsFor() is the shared measuring step: it asks columnCount() and columnWidth() for the
 * columns, then takes the tallest child at that width as the height of every cell.
 * heightForWidth(), sizeHint() and setGeometry() all go through it, so the height asked for
 * follows the same rules as the placement. Widths and spacings may be infinite or NaN, and the
 * helpers reduce them to usable values before integers are made.
 */
#include "TALVORN/kit/EqualGrid.h"

#include "TALVORN/kit/KitFont.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

qreal nonNegative(qreal value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

// NaN and negative sizes count as 0; an infinite one stays infinite.
qreal atLeastZero(qreal value) {
    return value > 0 ? value : 0;
}

// Positive infinity becomes the largest widget size; NaN and negative infinity become 0.
qreal boundedSize(qreal value) {
    return std::isfinite(value) ? std::clamp<qreal>(value, 0, QWIDGETSIZE_MAX)
                                : (value > 0 ? QWIDGETSIZE_MAX : 0);
}

// Places the child at the cell's top-leading corner; a child that cannot fill the cell keeps to that
// corner instead of being centred in it.
void placeTopLeading(QLayoutItem* item, const QRect& cell) {
    item->setGeometry(QRect(cell.topLeft(), cell.size().boundedTo(item->maximumSize())));
}

int childHeight(QLayoutItem* item, int width) {
    if (item->hasHeightForWidth())
        return item->heightForWidth(width);
    return item->sizeHint().height();
}

} // namespace

EqualGrid::EqualGrid(qreal minimum, qreal spacing, int maxColumns, QWidget* parent)
    : QLayout(parent)
    , m_minimum(minimum)
    , m_spacing(spacing)
    , m_maxColumns(maxColumns) {
    setContentsMargins(0, 0, 0, 0);
}

EqualGrid::~EqualGrid() {
    // Items taken out belong to the caller, so the destructor deletes each one until takeAt()
    // reports an empty list.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

qreal EqualGrid::scaledMinimum() const {
    // The cells hold text: under a desktop's larger text a column needs more room before it is made.
    return std::isfinite(m_minimum) && m_minimum > 0 ? m_minimum * KitFont::textScale() : m_minimum;
}

// Finds how many columns fit, then lowers that to the fewest that still give the same number of
// rows. Four items where 3 columns fit need 2 rows, so they are laid out as 2 by 2 rather than 3
// and 1.
int EqualGrid::columnCount(int itemCount, int maxColumns, qreal width, qreal minimum, qreal spacing) {
    if (itemCount < 1)
        return 1;
    const qreal step = atLeastZero(minimum) + atLeastZero(spacing);
    const qreal usable = atLeastZero(width);
    // Stays at one column per item when the width is unlimited or the step is 0, where the
    // division would be meaningless.
    qreal fit = itemCount;
    if (std::isinf(step))
        fit = 0; // no column is ever wide enough
    else if (std::isfinite(usable) && step > 0)
        fit = std::trunc((usable + atLeastZero(spacing)) / step);
    // Clamped before the conversion: an integer conversion of a value out of range is undefined.
    const int fitting = static_cast<int>(std::clamp<qreal>(fit, 0, itemCount));
    int columns = std::min({itemCount, fitting, std::max(1, maxColumns)});
    if (columns < 2)
        columns = 1;
    const int rows = (itemCount + columns - 1) / columns;
    return (itemCount + rows - 1) / rows;
}

qreal EqualGrid::columnWidth(qreal width, int columns, qreal spacing) {
    const int count = std::max(1, columns);
    // A single column skips the product, since 0 times an infinite spacing would be NaN.
    const qreal gaps = count > 1 ? (count - 1) * atLeastZero(spacing) : 0;
    return boundedSize((atLeastZero(width) - gaps) / count);
}

qreal EqualGrid::unspecifiedWidth(int itemCount, qreal minimum, qreal spacing) {
    const int columns = std::clamp(itemCount, 0, unspecifiedColumns);
    // Counts one spacing per column, so two items with a minimum of 100 and a spacing of 10 get
    // 220, wide enough for columnCount() to fit both.
    return columns == 0 ? 0 : boundedSize((atLeastZero(minimum) + atLeastZero(spacing)) * columns);
}

void EqualGrid::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

int EqualGrid::count() const {
    return static_cast<int>(m_items.size());
}

QLayoutItem* EqualGrid::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* EqualGrid::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations EqualGrid::expandingDirections() const {
    return Qt::Horizontal;
}

bool EqualGrid::hasHeightForWidth() const {
    return true;
}

EqualGrid::Cells EqualGrid::cellsFor(qreal width) const {
    Cells cells;
    const int items = count();
    cells.columns = columnCount(items, m_maxColumns, width, scaledMinimum(), m_spacing);
    cells.width = columnWidth(width, cells.columns, m_spacing);
    // Rounded down so that children are measured at a width no larger than their cell, where
    // wrapped text needs at least as much height.
    const int proposed = static_cast<int>(std::floor(std::min<qreal>(cells.width, QWIDGETSIZE_MAX)));
    for (QLayoutItem* item : m_items)
        cells.height = std::max(cells.height, childHeight(item, proposed));
    // Rounds up, so 5 items in 3 columns take 2 rows. The column count is at least 1 even without
    // items.
    cells.rows = items == 0 ? 0 : (items + cells.columns - 1) / cells.columns;
    return cells;
}

int EqualGrid::totalHeight(const Cells& cells) const {
    const qreal gaps = std::max(cells.rows - 1, 0) * nonNegative(m_spacing);
    // Multiplied as qreal, because many tall rows could overflow an int before the cap applies.
    return static_cast<int>(
        std::ceil(std::min<qreal>(cells.rows * qreal(cells.height) + gaps, QWIDGETSIZE_MAX)));
}

int EqualGrid::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    return totalHeight(cellsFor(inner)) + margins.top() + margins.bottom();
}

QSize EqualGrid::sizeHint() const {
    // The same width serves for the hint and for measuring the height, so the two belong together.
    const qreal width = unspecifiedWidth(count(), scaledMinimum(), m_spacing);
    const QMargins margins = contentsMargins();
    return {static_cast<int>(std::ceil(std::min<qreal>(width, QWIDGETSIZE_MAX))) + margins.left() +
                margins.right(),
            totalHeight(cellsFor(width)) + margins.top() + margins.bottom()};
}

QSize EqualGrid::minimumSize() const {
    const QMargins margins = contentsMargins();
    // The children's own minimum sizes are not counted here; the height they need is reported
    // through heightForWidth().
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

void EqualGrid::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect bounds = rect.marginsRemoved(contentsMargins());
    const Cells cells = cellsFor(bounds.width());
    const qreal gap = nonNegative(m_spacing);
    for (int i = 0; i < m_items.size(); ++i) {
        // Items fill row by row: with 3 columns, index 4 goes to row 1, column 1.
        const int row = i / cells.columns;
        const int column = i % cells.columns;
        const qreal left = bounds.left() + column * (cells.width + gap);
        const qreal top = bounds.top() + row * (cells.height + gap);
        const int x = static_cast<int>(std::lround(left));
        // Taken between rounded edges so that errors do not build up: 50 pixels in 4 columns
        // without spacing give widths of 13, 12, 13 and 12.
        const int width = static_cast<int>(std::lround(left + cells.width)) - x;
        placeTopLeading(m_items[i], QRect(x, static_cast<int>(std::lround(top)), width, cells.height));
    }
}

} // namespace talvorn
