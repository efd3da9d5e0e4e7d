#pragma once

#include "TALVORN/kit/DSTileGrid.h"
#include "TALVORN/shell/tiles/ControlTileView.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace talvorn {

class AppModel;
class TileSymbolButton;

// A board of control tiles on four columns. It keeps no list of its own: the owner hands in its tiles
// and receives every rearrangement as a whole new list through `change`, then hands the stored list in
// again. While editing, the tiles take no clicks and each carries a remove button, a drag handle and
// two buttons that move it one place.
//
// Only tiles whose view exists are placed; the owner's list may hold others, and every edit keeps them
// where they were. Main thread only.
class TileBoard final : public QWidget {
    Q_OBJECT

public:
    using ChangeAction = std::function<void(const QList<ControlTile>& tiles)>;
    static constexpr int columns = 4;
    // How far a compact tile steps down while editing, to make room for the remove button and the drag
    // handle over its top (half the 20-point remove button): a board always shown editing adds it to its
    // rows, or its tiles lose that height.
    static constexpr int compactEditingReach = 10;

    TileBoard(AppModel& model, bool compact, qreal rowHeight, qreal spacing, ChangeAction change,
              ControlTileView::OpenAction open,
              std::span<const ControlTileView::Row> rows = ControlTileView::rows(),
              QWidget* parent = nullptr);
    ~TileBoard() override;

    const QList<ControlTile>& tiles() const { return m_tiles; }
    void setTiles(const QList<ControlTile>& tiles);
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);
    // The tiles placed, in list order.
    QList<ControlTile> shownTiles() const;
    std::optional<ControlTile> dropTarget() const { return m_dropTarget; }

    // The controls of a placed tile while editing; none otherwise.
    TileSymbolButton* removeButton(ControlTile tile) const;
    TileSymbolButton* earlierButton(ControlTile tile) const;
    TileSymbolButton* laterButton(ControlTile tile) const;
    QWidget* handle(ControlTile tile) const;
    ControlTileView* view(ControlTile tile) const;

    // A drop of `payload` (a tile's name) on the cell of `target`, as a drag ends there: false when
    // refused.
    bool drop(const QString& payload, ControlTile target);
    void dragEntered(ControlTile target);
    void dragLeft(ControlTile target);

    static DSTileSpan span(ControlTile tile, bool compact);
    // The list without every occurrence of `tile`.
    static QList<ControlTile> removing(const QList<ControlTile>& tiles, ControlTile tile);
    // `tile` moved past its neighbouring shown tile, earlier or later; unchanged at either end or when the
    // tile is not listed.
    static QList<ControlTile> moving(const QList<ControlTile>& tiles, ControlTile tile, bool earlier,
                                     const std::function<bool(ControlTile)>& shown);
    // `dropped` placed by `target`: after it when dragged forward, before it when dragged backward or
    // from outside the list.
    static QList<ControlTile> dropping(const QList<ControlTile>& tiles, ControlTile dropped,
                                       ControlTile target);

private:
    struct Cell;
    void rebuild();
    bool isShown(ControlTile tile) const;
    const Cell* cell(ControlTile tile) const;

    AppModel& m_model;
    bool m_compact;
    qreal m_rowHeight;
    qreal m_spacing;
    ChangeAction m_change;
    ControlTileView::OpenAction m_open;
    std::vector<ControlTileView::Row> m_rows;
    QList<ControlTile> m_tiles;
    bool m_editing = false;
    std::optional<ControlTile> m_dropTarget;
    DSTileGrid* m_grid;
    std::vector<Cell> m_cells;
};

} // namespace talvorn
