#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>

class QWidget;

namespace talvorn::platform {
struct AppearanceState;
}

namespace talvorn {

// What lifts a raised surface off the page: a soft shadow painted under it (by a sibling widget, so it
// may reach beyond the surface's own rectangle without changing the layout's spacing) and a hairline
// outline painted over its children. Neither takes part in hit testing. Both follow the surface's
// geometry, visibility and stacking, and its appearance; subclasses say how each appearance looks.
// The lift is a child of its surface and dies with it.
class SurfaceLift : public QObject {
public:
    struct Style {
        QColor outline; // transparent: no outline
        qreal outlineWidth = 0;
        QColor shadow; // transparent: no shadow
        qreal blur = 0;
        QPointF offset;
    };

    ~SurfaceLift() override;

    QWidget* surface() const { return m_surface; }
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    virtual Style style(const platform::AppearanceState& appearance) const = 0;
    // The style for the appearance the surface stands in now.
    Style currentStyle() const;

protected:
    SurfaceLift(QWidget* surface, qreal radius);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void adoptParent();
    void place();

    QWidget* m_surface;
    qreal m_radius;
    QPointer<QWidget> m_shadowLayer;
    QWidget* m_outlineLayer = nullptr;
};

} // namespace talvorn
