#pragma once

#include "TALVORN/capture/screenshots/ScreenshotEdit.h"
#include "TALVORN/output/ScreenshotImage.h"

#include <QImage>
#include <QUuid>
#include <QWidget>
#include <functional>

namespace talvorn {

// The current screenshot fitted into a panel 400 points high; one drag sets the selected region and
// the arrow's two ends in image pixels. Draws the region dashed and the arrow's line over the picture.
class ScreenshotSelectionView final : public QWidget {
    Q_OBJECT

public:
    explicit ScreenshotSelectionView(QWidget* parent = nullptr);

    void setImage(const ScreenshotImage& image);
    void setSelection(const ScreenshotRegion& region, const ScreenshotPoint& start, const ScreenshotPoint& end);
    void setDragEnabled(bool on) { m_enabled = on; }
    double scale() const;
    // A point of the picture area, in points, as image pixels: clamped to 0…width and 0…height.
    ScreenshotPoint toPixels(QPointF local) const;
    QRectF pictureRect() const;

Q_SIGNALS:
    void selectionDragged(const talvorn::ScreenshotRegion& region, const talvorn::ScreenshotPoint& start,
                          const talvorn::ScreenshotPoint& end);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QUuid m_imageID;
    qint64 m_width = 0;
    qint64 m_height = 0;
    QImage m_bitmap;
    ScreenshotRegion m_region;
    ScreenshotPoint m_start;
    ScreenshotPoint m_end;
    bool m_enabled = true;
    QPointF m_dragFrom;
};

} // namespace talvorn
