#pragma once

#include "TALVORN/windows/snapping/EdgeSnapZone.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

namespace talvorn {

class KitText;

// A small drawing of a screen that teaches edge snapping: every zone is marked along its edges and
// corners; resting the pointer on one shows the frame a window would take there, steps through the
// zone's other sizes every 1.1 seconds, and names the zone and its sizes beside the drawing. It
// changes no window and no setting.
class SnapZoneMap final : public QWidget {
public:
    static constexpr qreal largestDrawingWidth = 300;
    static constexpr qreal aspectRatio = 1.6;
    static constexpr int stepInterval = 1100;

    SnapZoneMap(bool bottomThirds, QColor tint, QWidget* parent = nullptr);

    void setBottomThirds(bool bottomThirds);
    bool bottomThirds() const { return m_bottomThirds; }

    // The zones marked, in declaration order; the bottom thirds only when they are on.
    static QList<EdgeSnapZone> visibleZones(bool bottomThirds);
    // The rectangle of the drawing (W × H) that reacts to a zone.
    static QRectF hotArea(EdgeSnapZone zone, QSizeF drawing);
    static QString caption(EdgeSnapZone zone);
    // How the map and the snap preview name a size.
    static QString sizeName(WindowArrangement arrangement);
    // The frame snapping there gives a window on a screen that is the drawing less 4 points, without
    // gaps; none when the calculation gives none.
    static std::optional<QRectF> previewFrame(EdgeSnapZone zone, int step, QSizeF drawing);
    static QString instructions(bool bottomThirds);

    std::optional<EdgeSnapZone> hovered() const { return m_hovered; }
    int step() const { return m_step; }
    QRectF drawingRect() const;
    KitText* heading() const { return m_heading; }
    KitText* detail() const { return m_detail; }

    // The pointer entered or left a zone's hot area; leaving clears only the zone still hovered.
    void pointerEntered(EdgeSnapZone zone);
    void pointerLeft(EdgeSnapZone zone);
    // One more size of the hovered zone (what the stepping timer does).
    void advanceStep();

    QSize sizeHint() const override;
    // As tall as the drawing or the words beside it, whichever needs more: a narrower page or a larger
    // desktop text size wraps the words onto more lines than the drawing's height holds.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshTexts();
    void restartStepping();
    std::optional<EdgeSnapZone> zoneAt(QPointF point) const;

    bool m_bottomThirds;
    QColor m_tint;
    std::optional<EdgeSnapZone> m_hovered;
    int m_step = 0;
    QTimer m_stepping;
    QVariantAnimation m_previewMotion;
    std::optional<QRectF> m_shownPreview;
    QWidget* m_texts;
    KitText* m_heading;
    KitText* m_detail;
    KitText* m_hint;
};

} // namespace talvorn
