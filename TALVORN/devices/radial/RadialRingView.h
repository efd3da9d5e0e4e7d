#pragma once

#include "TALVORN/devices/radial/RadialItem.h"
#include "TALVORN/kit/KitDrawnItems.h"

#include <QIcon>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talvorn {

namespace platform {
class OverlayWindowing;
} // namespace platform

class RadialController;

// The ring's geometry: slices laid clockwise from the top around a hub of radius 38, with 2.4° gaps.
struct RadialRingGeometry {
    static constexpr double hubRadius = 38;
    static constexpr double centreRadius = 35;

    // Slice `index` of `count` between the hub and `outer`, centred on `centre`.
    static QPainterPath slice(int index, int count, double inner, double outer, QPointF centre);
    // The border just before slice `index`, from radius inner + 4 to outer − 8.
    static QPainterPath divider(int index, int count, double inner, double outer, QPointF centre);
    // Where the label of slice `index` sits, as an offset from the centre.
    static QPointF labelOffset(int index, int count, double radius);
    // The slice a click at `offset` from the centre lands in: only inside a slice's own shape, never in
    // its gaps, in the hub or in the disc's outer edge.
    static std::optional<int> sliceAt(int count, double radius, QPointF offset);
};

// A ring of slices drawn from values: the disc, each slice's fill, divider, icon and title, and the
// centre button (back in a smaller ring, the lit slice's title, or close). Clicks call `choose` with
// the slice and `middle` for the centre.
class RadialRing final : public QWidget, public KitDrawnItems {
    Q_OBJECT

public:
    struct Values {
        std::vector<RadialItem> items;
        std::optional<int> hovered;
        double radius = 140;
        bool showsLabels = true;
        bool accent = true;
        int depth = 0;
        std::optional<int> selected;
    };

    explicit RadialRing(QWidget* parent = nullptr);

    void setValues(Values values);
    const Values& values() const { return m_values; }
    // Scale and opacity of the appearing animation, 0.82 → 1 and 0 → 1.
    void setAppearance(double progress);

    std::function<void(int index)> choose;
    std::function<void()> middle;
    // The icon of the installed application a desktop entry (its path or file name) names; a null
    // icon when there is none. A slice whose only step opens an application shows it.
    std::function<QIcon(const QString& desktopEntry)> applicationIcon;

    // The application icon slice `item` shows instead of its symbol; a null icon when it shows its
    // symbol.
    QIcon iconOf(const RadialItem& item) const;

    // What a screen reader is given of the ring: each slice in ring order, then the centre button
    // ("Back" in a smaller ring, "Close" at the top), the lit slice selected.
    QList<Item> accessibleItems() const override;
    // Presses item `index` as a click there does.
    void activateAccessibleItem(int index) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Values m_values;
    double m_progress = 1;
};

// The ring's own window: override-redirect, never focused, so the application in front keeps the
// keyboard focus (the controller holds the keyboard for the ring's arrows, Return and Escape only while
// the ring is open); translucent under a compositing manager and shaped to the disc without one. Made
// at the first opening and kept.
class RadialPanel final : public QWidget {
    Q_OBJECT

public:
    RadialPanel(RadialController& controller, platform::OverlayWindowing* overlay);
    ~RadialPanel() override;

    // Shows the square of `half` × 2 centred on `centre` (root-window pixels) and plays the appearing.
    void present(QPointF centre, double half);
    RadialRing& ring() const { return *m_ring; }

private:
    void refresh();
    void applyShape();

    RadialController& m_controller;
    platform::OverlayWindowing* m_overlay;
    RadialRing* m_ring;
    QVariantAnimation m_appear;
    std::shared_ptr<void> m_compositingWatch;
    bool m_compositing = true;
};

} // namespace talvorn
