#pragma once

#include <QObject>

class QWidget;

namespace talvorn {

// Rounded corners for a borderless top-level window (a panel, a palette) on a screen without a
// compositing manager. There a translucent window's see-through corners come out black, so the window
// is shaped instead: its mask (an X shape) is the rounded rectangle, kept in step with the window's size.
// With a compositor running nothing is done and the window's own translucency draws the corners.
// Main thread only; the shape lives as long as the window.
class KitWindowShape final : public QObject {
    Q_OBJECT

public:
    // Shapes `window` with corners of `radius` points when `compositorRunning` is false.
    static void apply(QWidget& window, qreal radius, bool compositorRunning);
    // The same, asking the X server whether a compositing manager runs.
    static void apply(QWidget& window, qreal radius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KitWindowShape(QWidget& window, qreal radius);
    void reshape();

    QWidget& m_window;
    qreal m_radius;
};

} // namespace talvorn
