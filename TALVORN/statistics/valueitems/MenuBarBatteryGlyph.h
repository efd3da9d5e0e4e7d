#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <optional>

class QPainter;

namespace talvorn {

// The small battery the battery item draws: outline, terminal, a level that follows the charge, and a
// bolt or plug knocked out of the level. 26 × 12 points.
class MenuBarBatteryGlyph final {
public:
    enum class Badge { bolt, plug };

    static constexpr QSizeF size{26, 12};

    MenuBarBatteryGlyph(double level, std::optional<Badge> badge, QColor ink, QColor fill);

    // The level's width in points: the share of 20, to the nearest half point, 1.5 to 20.
    static double levelWidth(double level);
    static QPainterPath badgePath(Badge badge, QPointF centre);

    // Draws with the canvas's top left at `origin`.
    void paint(QPainter& painter, QPointF origin) const;

private:
    double m_level;
    std::optional<Badge> m_badge;
    QColor m_ink;
    QColor m_fill;
};

} // namespace talvorn
