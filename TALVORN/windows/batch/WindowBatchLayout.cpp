/*
 * Turns a window count and a display's visible frame into one frame per window. Each window first
 * becomes a piece in fractions of the visible frame, which NormalizedWindowRegion then converts
 * with the gap; a single refused piece drops the whole result, so a caller never gets a partial
 * list.
 */
#include "TALVORN/windows/batch/WindowBatchLayout.h"

#include "TALVORN/vocabulary/NormalizedWindowRegion.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

QString rawValue(WindowBatchLayout layout) {
    return layout == WindowBatchLayout::tile ? QStringLiteral("Tile") : QStringLiteral("Cascade");
}

std::optional<QList<QRectF>> batchFrames(WindowBatchLayout layout, int count, const DisplayGeometry& display,
                                         double gap) {
    const QRectF& visible = display.visibleFrame;
    const double width = visible.width();
    const double height = visible.height();
    // Written as !(width > 0) so that NaN is refused too; width <= 0 would let it through.
    if (count < 1 || count > 32 || !(width > 0) || !(height > 0) || !std::isfinite(gap) || gap < 0 || gap > 64)
        return std::nullopt;
    if (!std::isfinite(visible.x()) || !std::isfinite(visible.y()) || !std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;

    // Aims at roughly square cells: 5 windows on 1920 × 1080 give ceil(sqrt(8.89)) = 3 columns and
    // 2 rows, the last row holding 2 windows.
    const int columns = std::max(1, std::min(count, int(std::ceil(std::sqrt(width * count / height)))));
    const int rows = (count + columns - 1) / columns;
    QList<QRectF> frames;
    frames.reserve(count);
    for (int i = 0; i < count; ++i) {
        NormalizedWindowRegion piece;
        if (layout == WindowBatchLayout::tile) {
            const int row = i / columns;
            const int column = i % columns;
            // A last row with fewer windows spreads them over the full width.
            const int inRow = std::min(columns, count - columns * row);
            piece = {double(column) / inRow, double(row) / rows, 1.0 / inRow, 1.0 / rows};
        } else {
            // Offsets run from 0.05 to 0.25, so the last 0.7 piece ends at 0.95. A lone window is
            // handled apart because count - 1 would be zero.
            const double offset = count == 1 ? 0.05 : 0.05 + 0.2 * i / (count - 1);
            piece = {offset, offset, 0.7, 0.7};
        }
        const std::optional<QRectF> frame = piece.frame(visible, gap);
        if (!frame)
            return std::nullopt;
        frames.append(*frame);
    }
    return frames;
}

} // namespace talvorn
