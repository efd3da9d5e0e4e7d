#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QWidget>

namespace talvorn {

// A rounded surface: its fill (the kit's surface colour unless told) in a rectangle with continuous
// corners. Subclasses lay their content out inside; lifts (V2Shadow) are attached by them.
class KitSurface : public QWidget {
public:
    explicit KitSurface(qreal radius, QWidget* parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    const AdaptiveColor& fill() const { return m_fill; }
    void setFill(const AdaptiveColor& fill);
    // Whether its fill is opaque, so that nothing under its solid interior shows.
    bool coversInterior() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    AdaptiveColor m_fill;
};

} // namespace talvorn
