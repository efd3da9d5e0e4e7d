#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <utility>
#include <QWidget>
#include <optional>

namespace talvorn {

// The island drawn bare: its shape, and the bubble beside it, filled black at the size of the phase.
// Rectangles are the view's own coordinates; the rest of the view stays transparent.
class IslandView final : public QWidget {
    Q_OBJECT

public:
    explicit IslandView(QWidget* parent = nullptr);

    void setShape(const QRectF& island, double bottomRadius, const std::optional<QRectF>& bubble);
    const QRectF& island() const { return m_island; }
    // The drop phase's tiles, each a label in its place; none outside the drop phase.
    void setTiles(const QList<std::pair<QString, QRectF>>& tiles);
    // Lines of text, each elided to its place.
    void setTexts(const QList<std::pair<QString, QRectF>>& texts);
    // The drawn area, for a window that must be cut to it when nothing can show transparent pixels.
    QRegion drawnRegion() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainterPath outline() const;

    QRectF m_island;
    double m_bottomRadius = 9;
    std::optional<QRectF> m_bubble;
    QList<std::pair<QString, QRectF>> m_tiles;
    QList<std::pair<QString, QRectF>> m_texts;
};

} // namespace talvorn
