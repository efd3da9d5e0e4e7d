/*
 * Places child items of differing spans on a grid whose column count and row height are fixed.
 * Each item is stored beside its span in m_items, and pack() turns those spans into a column and
 * row per item. Size queries and setGeometry() each run pack() again on the stored spans, so the
 * reported height and the final placement agree. Changes to the list or to a span call
 * invalidate(), which tells Qt that earlier size answers are stale. Lengths stay in qreal until
 * the last step, where they are capped and rounded to whole pixels.
 */
#include "TALVORN/kit/DSTileGrid.h"

#include "TALVORN/kit/KitFont.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// NaN, infinite and negative lengths all become 0, so one bad value cannot spread through the sums
// below.
qreal nonNegative(qreal value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

} // namespace

DSTileGrid::DSTileGrid(int columns, qreal rowHeight, qreal spacing, QWidget* parent)
    : QLayout(parent)
    , m_columns(columns)
    , m_rowHeight(rowHeight)
    , m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

DSTileGrid::~DSTileGrid() {
    // takeAt() hands each item to the caller and returns null once the list is empty, which ends
    // the loop. Deleting a widget's item leaves the widget itself alone.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void DSTileGrid::addWidget(QWidget* widget, DSTileSpan span) {
    // The base call wraps the widget in an item and passes it to addItem(), which appends it with
    // a 1 × 1 span. The span is then replaced, after checking that the last entry really holds
    // this widget.
    QLayout::addWidget(widget);
    if (!m_items.isEmpty() && m_items.last().first->widget() == widget)
        m_items.last().second = span;
}

DSTileSpan DSTileGrid::span(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index].second : DSTileSpan{};
}

void DSTileGrid::setSpan(QWidget* widget, DSTileSpan span) {
    for (auto& entry : m_items) {
        if (entry.first->widget() == widget) {
            entry.second = span;
            invalidate();
            return;
        }
    }
}

DSTileSpan DSTileGrid::normalized(DSTileSpan span, int columns) {
    // With 3 columns, a span of 5 becomes 3 and a span of 0 becomes 1.
    const int columnSpan = columns < 2 ? 1 : std::min(columns, std::max(span.columns, 1));
    return {columnSpan, std::clamp(span.rows, 1, maximumRowSpan)};
}

// First fit, with every tile scanned from row 0 again. On 3 columns, spans of 2 × 1, 2 × 1 and 1 ×
// 1 land at column 0 row 0, column 0 row 1, and column 2 row 0, giving 2 rows.
DSTileGrid::Packing DSTileGrid::pack(const std::vector<DSTileSpan>& spans, int columns) {
    const int cols = columns < 2 ? 1 : columns;
    Packing packing;
    std::vector<std::vector<bool>> occupied; // [row][column]
    const auto isFree = [&](int row, int column) {
        // Rows not yet stored count as free; testing that first also keeps the index within the
        // vector.
        return row >= static_cast<int>(occupied.size()) || !occupied[row][column];
    };
    for (const DSTileSpan& raw : spans) {
        const DSTileSpan span = normalized(raw, columns);
        // A row below every occupied cell is always free, so the scan ends.
        for (int row = 0;; ++row) {
            std::optional<int> found;
            // The normalized span is never wider than cols, so each row has at least one column to
            // try.
            for (int column = 0; column <= cols - span.columns && !found; ++column) {
                bool free = true;
                for (int r = row; r < row + span.rows && free; ++r) {
                    for (int c = column; c < column + span.columns && free; ++c)
                        free = isFree(r, c);
                }
                if (free)
                    found = column;
            }
            if (!found)
                continue;
            // Rows are added once a place is found, and before the cells are marked, since marking
            // indexes them directly.
            if (static_cast<int>(occupied.size()) < row + span.rows)
                occupied.resize(row + span.rows, std::vector<bool>(cols, false));
            for (int r = row; r < row + span.rows; ++r) {
                for (int c = *found; c < *found + span.columns; ++c)
                    occupied[r][c] = true;
            }
            packing.placements.push_back({*found, row});
            packing.rowCount = std::max(packing.rowCount, row + span.rows);
            break;
        }
    }
    return packing;
}

std::vector<DSTileSpan> DSTileGrid::spans() const {
    std::vector<DSTileSpan> result;
    result.reserve(m_items.size());
    for (const auto& entry : m_items)
        result.push_back(entry.second);
    return result;
}

qreal DSTileGrid::scaledRowHeight() const {
    // The tiles hold text: under a desktop's larger text their rows grow with it.
    return nonNegative(m_rowHeight) * KitFont::textScale();
}

int DSTileGrid::usableColumns() const {
    return std::max(1, m_columns);
}

int DSTileGrid::contentHeight(int rowCount) const {
    if (rowCount == 0)
        return 0;
    // Three rows of 40 with a spacing of 8 need 3 * 40 + 2 * 8 = 136. The cap comes before the
    // conversion because a value out of int's range would be undefined.
    const qreal height = rowCount * scaledRowHeight() + (rowCount - 1) * nonNegative(m_spacing);
    return static_cast<int>(std::ceil(std::min<qreal>(height, QWIDGETSIZE_MAX)));
}

void DSTileGrid::addItem(QLayoutItem* item) {
    m_items.append({item, DSTileSpan{}});
    invalidate();
}

int DSTileGrid::count() const {
    return static_cast<int>(m_items.size());
}

QLayoutItem* DSTileGrid::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index].first : nullptr;
}

QLayoutItem* DSTileGrid::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index).first;
    invalidate();
    return item;
}

Qt::Orientations DSTileGrid::expandingDirections() const {
    return Qt::Horizontal;
}

QSize DSTileGrid::sizeHint() const {
    const int columns = usableColumns();
    const qreal width = columns * unspecifiedColumnWidth + (columns - 1) * nonNegative(m_spacing);
    const QMargins margins = contentsMargins();
    return {static_cast<int>(std::ceil(std::min<qreal>(width, QWIDGETSIZE_MAX))) + margins.left() +
                margins.right(),
            contentHeight(pack(spans(), m_columns).rowCount) + margins.top() + margins.bottom()};
}

QSize DSTileGrid::minimumSize() const {
    const QMargins margins = contentsMargins();
    // Columns may shrink to nothing, so the width is just the margins, while the rows keep their
    // full height.
    return {margins.left() + margins.right(),
            contentHeight(pack(spans(), m_columns).rowCount) + margins.top() + margins.bottom()};
}

void DSTileGrid::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect bounds = rect.marginsRemoved(contentsMargins());
    const int columns = usableColumns();
    const qreal gap = nonNegative(m_spacing);
    const qreal rowHeight = scaledRowHeight();
    // A width of 316 with 3 columns and a gap of 8 gives (316 - 16) / 3 = 100; when the gaps alone
    // exceed the width, columns get 0.
    const qreal columnWidth = std::max<qreal>(0, (bounds.width() - (columns - 1) * gap) / columns);
    const Packing packing = pack(spans(), m_columns);
    for (int i = 0; i < m_items.size(); ++i) {
        // Must be the same normalization pack() used, or the tile's size would not match the cells
        // reserved for it.
        const DSTileSpan span = normalized(m_items[i].second, m_columns);
        const Slot slot = packing.placements[static_cast<std::size_t>(i)];
        const qreal left = bounds.left() + slot.column * (columnWidth + gap);
        const qreal top = bounds.top() + slot.row * (rowHeight + gap);
        const qreal width = span.columns * columnWidth + (span.columns - 1) * gap;
        const qreal height = span.rows * rowHeight + (span.rows - 1) * gap;
        const int x = static_cast<int>(std::lround(left));
        const int y = static_cast<int>(std::lround(std::min<qreal>(top, QWIDGETSIZE_MAX)));
        // The width is the difference of two rounded edges, so rounding errors do not add up
        // across a row: 100 pixels in 3 columns without a gap give 33, 34 and 33.
        const QRect cell(x, y, static_cast<int>(std::lround(left + width)) - x,
                         static_cast<int>(std::lround(std::min<qreal>(height, QWIDGETSIZE_MAX))));
        // At the cell's top-leading corner, not centred in it, when the tile cannot fill it.
        m_items[i].first->setGeometry(
            QRect(cell.topLeft(), cell.size().boundedTo(m_items[i].first->maximumSize())));
    }
}

} // namespace talvorn
