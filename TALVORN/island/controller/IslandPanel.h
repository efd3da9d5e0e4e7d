#pragma once

#include "TALVORN/island/controller/IslandSurface.h"

#include <QWidget>

class QVariantAnimation;
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {
class OverlayWindowing;
class WindowSystem;
} // namespace talvorn::platform

namespace talvorn {

class IslandView;

// The island's window: 760 × 440, borderless, above every other window on every desktop, never
// in the taskbar, shown without taking the focus. It is override-redirect, so no window manager moves,
// animates or focuses it; the pointer reaches it only inside the input region the controller gives,
// so clicks beside the shape go to the windows below. Without a compositing manager, which would show
// its transparent pixels, it is cut to the drawn outline instead.
//
// It decides nothing: Escape, a press in it and losing the focus go to the controller's callbacks.
class IslandPanel final : public QWidget, public IslandSurface {
    Q_OBJECT

public:
    struct Dependencies {
        platform::OverlayWindowing& overlay;
        // Who had the focus before a click-open, and giving it back; null: the focus is left where it goes.
        platform::WindowSystem* windowSystem = nullptr;
        // The primary screen's height, which the island's global space counts from.
        std::function<double()> primaryHeight;
        // Whether the desktop asks for reduced motion: the island then changes shape at once.
        std::function<bool()> reduceMotion = {};
    };

    // The spring each change of the island's shape follows: response and damping fraction.
    struct Spring {
        double response = 0;
        double damping = 0;
        friend bool operator==(const Spring&, const Spring&) = default;
    };
    static Spring springFor(IslandPhase from, IslandPhase to);

    explicit IslandPanel(Dependencies dependencies);
    ~IslandPanel() override;

    void place(const QRectF& frame) override;
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void setInputRegion(const QList<QRectF>& region) override;
    void setOutline(const IslandOutline& outline) override;
    void makeKey() override;
    void resignKey() override;
    bool isKey() const override { return m_key; }

    IslandView& view() const { return *m_view; }
    // The island's global rectangle in this window's own coordinates.
    QRectF local(const QRectF& global) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void applyShapes();
    // Draws the island part way, `progress` 0 at the shape shown before and 1 at the new one.
    void showShape(double progress);

    Dependencies m_deps;
    IslandView* m_view;
    QRectF m_frame;
    QList<QRectF> m_inputRegion;
    std::optional<IslandOutline> m_outline;
    // What the view draws now, in its coordinates, and where a running spring takes it from and to.
    QRectF m_shownIsland;
    std::optional<QRectF> m_shownBubble;
    double m_shownRadius = 9;
    QRectF m_fromIsland;
    QRectF m_toIsland;
    std::optional<QRectF> m_toBubble;
    double m_fromRadius = 9;
    double m_toRadius = 9;
    Spring m_spring;
    QVariantAnimation* m_animation = nullptr;
    std::optional<quint32> m_previousFocus;
    std::unique_ptr<class OverlayWatchHolder> m_compositingWatch;
    bool m_compositing = true;
    bool m_key = false;
};

} // namespace talvorn
