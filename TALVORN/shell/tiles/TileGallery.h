#pragma once

#include "TALVORN/shell/mainwindow/ControlTile.h"

#include <QList>
#include <QWidget>
#include <functional>

namespace talvorn {

class KitText;
class V3Idea;
struct AdaptiveColor;

// The tiles that can still be added to a board, as cards with an "Add" button on an equal-column grid
// (at most four columns), or the owner's sentence when none are left. Keeps no list: `add` receives
// the chosen tile.
class TileGallery final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 12;
    static constexpr int mostColumns = 4;
    static constexpr int emptyTextPixels = 12;

    TileGallery(const QList<ControlTile>& hidden, qreal minimum, const QString& emptyText,
                std::function<void(ControlTile)> add, QWidget* parent = nullptr);

    const QList<ControlTile>& hidden() const { return m_hidden; }
    // One card per offered tile, in the given order.
    const QList<V3Idea*>& cards() const { return m_cards; }
    // None while tiles are offered.
    KitText* emptyText() const { return m_empty; }

    // The colour of a tile's card: the category colour of its group.
    static const AdaptiveColor& tint(ControlTile tile);

private:
    QList<ControlTile> m_hidden;
    QList<V3Idea*> m_cards;
    KitText* m_empty = nullptr;
};

} // namespace talvorn
