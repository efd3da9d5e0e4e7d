#pragma once

#include <QAbstractButton>
#include <QRectF>

namespace talvorn {

// A 42 × 28 drawing of a screen with one layout's share filled in: the palette's grid cell. The whole
// rectangle reacts to the pointer and to clicks, not only the drawn shapes.
class MiniScreen final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int drawingWidth = 42;
    static constexpr int drawingHeight = 28;

    // `region` in unit coordinates of the screen, origin top-left, y down.
    explicit MiniScreen(const QRectF& region, QWidget* parent = nullptr);

    QRectF region() const { return m_region; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // The filled share within the drawing: 1.5 points from every edge of its part of the screen,
    // never smaller than 3 × 3.
    static QRectF filledRect(const QRectF& region);

    QSize sizeHint() const override { return {drawingWidth, drawingHeight}; }

Q_SIGNALS:
    void hoverChanged(bool inside);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF m_region;
    bool m_highlighted = false;
};

} // namespace talvorn
