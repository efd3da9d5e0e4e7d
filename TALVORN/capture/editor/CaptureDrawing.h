#pragma once

#include "TALVORN/capture/editor/CaptureEditorTool.h"
#include "TALVORN/capture/screenshots/ScreenshotEdit.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <optional>

namespace talvorn {

// Where the editor's picture lies on its canvas, and the mapping between canvas points and picture
// pixels (top-left origin, y down). Nothing is rounded here.
struct CanvasLayout {
    static constexpr double margin = 40;
    static constexpr double smallestArea = 20;

    double scale = 1;
    QRectF picture;
    QSizeF canvasSize;
    QSize imageSize;

    // Nothing without a picture, for an empty one, or for an area of 20 points or less either way.
    static std::optional<CanvasLayout> make(QSize image, QSizeF available, double zoom);
    // Held to the picture: 0 … width and 0 … height.
    QPointF toImage(QPointF point) const;
    QPointF toView(QPointF point) const;
    // Left and top edges inside, right and bottom outside.
    bool contains(QPointF point) const;
};

// How a finished gesture becomes an edit: the tools' pixel sizes, the crop shape rule, Shift's snapping
// and the thresholds under which a gesture makes nothing. Pure functions of their inputs.
struct CaptureDrawing {
    static constexpr double shortestLine = 6;
    static constexpr qint64 smallestRegion = 4;
    static constexpr qint64 smallestCrop = 8;
    static constexpr qsizetype strokePointLimit = 4000;
    static constexpr int lastStep = 99;
    static constexpr qsizetype textLimit = 1000;

    static qint64 lineWidth(const CaptureEditorStyle& style, double unit);
    static qint64 markerWidth(const CaptureEditorStyle& style, double unit);
    static qint64 magnifierRadius(const CaptureEditorStyle& style, double unit);
    static qint64 stepDiameter(const CaptureEditorStyle& style, double unit);
    static qint64 textSize(const CaptureEditorStyle& style, double unit);

    // The end of a crop drag held to the crop shape's ratio and to a picture of `image` pixels.
    static QPointF constrainedCropEnd(qint64 cropShape, QPointF start, QPointF end, std::optional<QSize> image);
    // The end of a line drag with Shift: the angle to the nearest 45 degrees, the length kept.
    static QPointF snapped(QPointF start, QPointF end);

    struct Outcome {
        std::optional<ScreenshotEdit> edit;
        // The text tool opens its entry here instead of making an edit.
        std::optional<QPointF> textPoint;
        int nextNumber = 1;
    };
    // The edit a gesture of `tool` from `start` to `end` (image pixels) makes, if any; `pen` holds the
    // stroke's points. `number` is the next step number.
    static Outcome commit(CaptureEditorTool tool, const CaptureEditorStyle& style, QPointF start, QPointF end,
                          const QList<QPointF>& pen, int number, QSize image);
    // The label or text edit typed at `point`; nothing for blank text.
    static std::optional<ScreenshotEdit> textEdit(const CaptureEditorStyle& style, QPointF point, const QString& typed,
                                                  QSize image);
};

} // namespace talvorn
