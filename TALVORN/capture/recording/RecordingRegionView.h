#pragma once

#include "TALVORN/capture/screenshots/ScreenshotEdit.h"
#include "TALVORN/output/ScreenshotImage.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvorn {

// Chooses the part of a display to record by dragging over a still preview of it. It works in the
// preview's pixels from its top-left corner, the units the page's fields show and the recording uses:
// the picture is fitted into the area and centred, and every movement of a drag writes the region
// between its start and the pointer, clamped to the picture and cut to whole pixels. A region that
// does not lie within the picture (typed in the fields) is kept but not drawn.
class RecordingRegionView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int pickerHeight = 260;

    struct Binding {
        std::function<ScreenshotRegion()> read;
        std::function<void(const ScreenshotRegion&)> write;
    };

    RecordingRegionView(const ScreenshotImage& image, Binding region, QWidget* parent = nullptr);

    // A new preview (its picture decoded again only when its data changed).
    void setImage(const ScreenshotImage& image);
    // Points per preview pixel for the current size; 0 while either is empty.
    double scale() const;
    // Where the picture is drawn, in the view's own coordinates.
    QRectF pictureArea() const;
    // A point of the picture area (origin at the picture's top-left corner) in preview pixels.
    QPoint pixelAt(QPointF point) const;
    // The region between two points of the picture area, as a drag writes it.
    ScreenshotRegion regionBetween(QPointF start, QPointF current) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ScreenshotImage m_image;
    QImage m_picture;
    Binding m_region;
    std::optional<QPointF> m_pressed;
    bool m_dragging = false;
};

} // namespace talvorn
