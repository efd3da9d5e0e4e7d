#pragma once

#include "TALVORN/power/flow/PowerFlowLayout.h"

#include <QVariantAnimation>
#include <QWidget>

namespace talvorn {

// The power-flow diagram of one reading: column captions (optional), then a drawing area of a given
// height with ribbons, bars, the computer's pill, labels and a hover bubble; a one-line resting state
// when nothing flows. Its only state is what is hovered. The whole view is one accessible element
// labelled with the spoken summary. Main thread only.
class PowerFlowView final : public QWidget {
    Q_OBJECT

public:
    PowerFlowView(const PowerFlowReading& reading, qreal height, bool captions, QWidget* parent = nullptr);

    void setReading(const PowerFlowReading& reading);
    const PowerFlowReading& reading() const { return m_reading; }
    bool isResting() const { return m_sources.isEmpty() && m_destinations.isEmpty(); }
    const std::optional<QString>& hovered() const { return m_hovered; }
    // The layout of the drawing area at the view's current width.
    PowerFlowLayout layout() const;
    QRectF drawingArea() const;
    // Moves the pointer as the mouse would (drawing-area coordinates).
    void pointAt(const QPointF& point);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(const std::optional<QString>& hovered);
    qreal captionsHeight() const;

    PowerFlowReading m_reading;
    QList<PowerFlowNode> m_sources;
    QList<PowerFlowNode> m_destinations;
    PowerFlowNode m_mac;
    qreal m_height;
    bool m_captions;
    std::optional<QString> m_hovered;
    QPointF m_pointer;
    // 0 to 1 towards the hovered state; eases out over 0.12 s.
    QVariantAnimation m_emphasis;
};

} // namespace talvorn
