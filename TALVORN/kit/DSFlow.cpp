/*
 * Places items left to right at their hinted size and starts a new row when the next one does not
 * fit. The static arrange() does all the row breaking; the size hints and setGeometry() feed it
 * the same list from idealSizes(), so measured and placed rows agree for a given width. Empty
 * items are left out of both. Lengths are cleaned on the way in and turned into whole pixels on
 * the way out.
 */
#include "TALVORN/kit/DSFlow.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

namespace talvorn {

namespace {

qreal saneLength(qreal value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

// Keeps "not given" apart from zero: without a row spacing, arrange() falls back to the item
// spacing, while a negative one becomes 0.
std::optional<qreal> saneOptional(std::optional<qreal> value) {
    if (!value)
        return std::nullopt;
    return saneLength(*value);
}

// Rounds up so that content is not cut: 12.2 becomes 13. Positive infinity becomes the largest
// widget size, while NaN and negative infinity become 0.
int toPixels(qreal value) {
    constexpr qreal limit = QWIDGETSIZE_MAX;
    if (!std::isfinite(value))
        return value > 0 ? QWIDGETSIZE_MAX : 0;
    return static_cast<int>(std::ceil(std::clamp<qreal>(value, 0, limit)));
}

} // namespace

DSFlow::DSFlow(qreal spacing, std::optional<qreal> rowSpacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(saneLength(spacing))
    , m_rowSpacing(saneOptional(rowSpacing)) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items. Taking the first one until none is left empties the list without
// stale pointers.
DSFlow::~DSFlow() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

// Returns one frame per size, in the same order. Three items of 40 × 20 with spacing 10 and a
// limit of 100 start at x 0 and 50; the third would end at 140, so it moves to x 0, y 30, and the
// height is 50.
DSFlow::Arrangement DSFlow::arrange(const QList<QSizeF>& sizes, qreal maxWidth, qreal spacing,
                                    std::optional<qreal> rowSpacing) {
    const qreal gap = saneLength(spacing);
    const qreal rowGap = saneOptional(rowSpacing).value_or(gap);
    // An unknown width means no limit, so everything stays in one row. A plain NaN would do the
    // same only by the way comparisons fail.
    const qreal limit = std::isnan(maxWidth) ? std::numeric_limits<qreal>::infinity() : maxWidth;
    Arrangement result;
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    for (const QSizeF& size : sizes) {
        const qreal w = saneLength(size.width());
        const qreal h = saneLength(size.height());
        // The test for x > 0 lets an item wider than the limit stay at the start of its row and
        // overflow, instead of leaving an empty row above it.
        if (x > 0 && x + w > limit) {
            y += rowHeight + rowGap;
            x = 0;
            rowHeight = 0;
        }
        result.frames << QRectF(x, y, w, h);
        x += w + gap;
        rowHeight = std::max(rowHeight, h);
    }
    result.height = sizes.isEmpty() ? 0 : y + rowHeight;
    return result;
}

QSizeF DSFlow::sizeFor(const QList<QSizeF>& sizes, std::optional<qreal> proposedWidth, qreal spacing,
                       std::optional<qreal> rowSpacing) {
    qreal width = 0;
    if (proposedWidth && std::isfinite(*proposedWidth)) {
        width = std::max<qreal>(0, *proposedWidth);
    } else {
        const qreal gap = saneLength(spacing);
        for (const QSizeF& size : sizes)
            width += saneLength(size.width()) + gap;
    }
    return {width, arrange(sizes, width, spacing, rowSpacing).height};
}

void DSFlow::setCentresRows(bool centres) {
    if (m_centresRows == centres)
        return;
    m_centresRows = centres;
    invalidate();
}

void DSFlow::addItem(QLayoutItem* item) {
    m_items << item;
    invalidate();
}

int DSFlow::count() const {
    return static_cast<int>(m_items.size());
}

QLayoutItem* DSFlow::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

// Hands the item over to the caller, who must delete it. An index out of range gives null, which
// is what ends the destructor's loop.
QLayoutItem* DSFlow::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations DSFlow::expandingDirections() const {
    return Qt::Horizontal;
}

// When `visible` is given, it receives the measured items in step with the sizes, so one index
// serves both lists and the frames made from them.
QList<QSizeF> DSFlow::idealSizes(QList<QLayoutItem*>* visible) const {
    QList<QSizeF> sizes;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        sizes << QSizeF(item->sizeHint());
        if (visible)
            *visible << item;
    }
    return sizes;
}

int DSFlow::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const qreal inner = width - margins.left() - margins.right();
    return toPixels(arrange(idealSizes(), inner, m_spacing, m_rowSpacing).height) + margins.top() +
           margins.bottom();
}

QSize DSFlow::sizeHint() const {
    const QSizeF size = sizeFor(idealSizes(), std::nullopt, m_spacing, m_rowSpacing);
    const QMargins margins = contentsMargins();
    return QSize(toPixels(size.width()), toPixels(size.height())).grownBy(margins);
}

QSize DSFlow::minimumSize() const {
    // Each item keeps its ideal width, so the flow is never narrower than its widest item.
    qreal widest = 0;
    for (const QSizeF& size : idealSizes())
        widest = std::max(widest, saneLength(size.width()));
    const int width = toPixels(widest);
    const QMargins margins = contentsMargins();
    // heightForWidth() expects and returns values with margins, so they are added to the width and
    // taken off the height before grownBy() puts them on once.
    return QSize(width,
                 heightForWidth(width + margins.left() + margins.right()) - margins.top() - margins.bottom())
        .grownBy(margins);
}

void DSFlow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    QList<QLayoutItem*> visible;
    const QList<QSizeF> sizes = idealSizes(&visible);
    const Arrangement arrangement = arrange(sizes, inner.width(), m_spacing, m_rowSpacing);
    // How far each item stands below its row's top: the rows follow one another, each item's frame
    // sharing its row's top.
    QList<qreal> drops(visible.size(), 0);
    if (m_centresRows) {
        qsizetype start = 0;
        // Runs one past the last item so that the final row is closed as well. Frames in a row
        // carry the same copied y, which makes the exact comparison reliable.
        for (qsizetype i = 1; i <= visible.size(); ++i) {
            if (i < visible.size() && arrangement.frames[i].y() == arrangement.frames[start].y())
                continue;
            qreal tallest = 0;
            for (qsizetype j = start; j < i; ++j)
                tallest = std::max(tallest, arrangement.frames[j].height());
            for (qsizetype j = start; j < i; ++j)
                drops[j] = std::floor((tallest - arrangement.frames[j].height()) / 2);
            start = i;
        }
    }
    for (qsizetype i = 0; i < visible.size(); ++i) {
        const QRectF frame = arrangement.frames[i];
        visible[i]->setGeometry(
            QRect(QPoint(inner.x() + toPixels(frame.x()), inner.y() + toPixels(frame.y() + drops[i])),
                  QSize(toPixels(frame.width()), toPixels(frame.height()))));
    }
}

} // namespace talvorn
