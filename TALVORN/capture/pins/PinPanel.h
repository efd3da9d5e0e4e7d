#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace talvorn {

// One pinned capture: a frameless window above the others showing the picture, filled to its edges
// within rounded corners. While the pointer is over it, Copy, See through and Close show in its top
// right corner. Its owner closes it; the panel only asks. Main thread only.
class PinPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal minimumPanelWidth = 60;
    static constexpr qreal maximumPanelWidth = 4000;
    static constexpr int cornerRadius = 6;
    static inline const QString helpText =
        QStringLiteral("Drag to move · pinch or Alt+scroll to resize · double-click to close");

    PinPanel(QImage image, QString path, QWidget* parent = nullptr);

    // Escape, a double click and the Close button; nothing while unset.
    std::function<void()> onClose;
    // The Copy button.
    std::function<void()> onCopy;

    const QImage& image() const { return m_image; }
    const QString& path() const { return m_path; }
    // The see-through level: 1, 0.6 or 0.35.
    qreal opacity() const { return m_opacity; }
    bool isHovering() const { return m_hovering; }
    bool isMoving() const { return m_moving; }
    // Copy, See through, Close.
    const QList<QAbstractButton*>& buttons() const { return m_buttons; }

    // Scales the panel about its centre, keeping its aspect: the width within the minimum and 4,000.
    void resizeBy(qreal factor);
    // The next see-through level: 1 → 0.6 → 0.35 → 1.
    void stepSeeThrough();
    // The frame scaled by `factor` about its centre, for a panel whose narrowest width is `minimumWidth`.
    static QRectF scaledFrame(const QRectF& frame, qreal factor, qreal minimumWidth);
    // The see-through level after `opacity`.
    static qreal nextOpacity(qreal opacity);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    void placeButtons();

    QImage m_image;
    QString m_path;
    qreal m_opacity = 1.0;
    bool m_hovering = false;
    QPoint m_pressed;
    bool m_pressedWithControl = false;
    // Being dragged by the pointer, between the first move past the drag distance and the release.
    bool m_moving = false;
    QList<QAbstractButton*> m_buttons;
};

} // namespace talvorn
