#pragma once

#include "TALVORN/shell/mainwindow/ControlTile.h"
#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <span>

class QAbstractButton;

namespace talvorn {

class AppModel;

// The face of one control tile on a card: the tile's own view, built by its row over the controllers
// the model holds for it, with an open button in the top trailing corner that asks for the tile's page.
// A tile whose tool has not landed has no row and is never placed.
class ControlTileView final : public QWidget {
    Q_OBJECT

public:
    using OpenAction =
        std::function<void(TalvornDestination destination, std::optional<TalvornModule> module)>;

    // One row per tile that exists: `make` builds the tile's own view; `compact` is the board's small cell.
    struct Row {
        ControlTile tile;
        std::function<QWidget*(AppModel& model, bool compact)> make;
    };
    // Where a tile's open button leads.
    struct Page {
        TalvornDestination destination;
        std::optional<TalvornModule> module;
        friend bool operator==(const Page&, const Page&) = default;
    };

    static constexpr int padding = 10;
    // The height of one row of the panel's board (and of its preview on the Tray page): inside the
    // padding it holds a tile header with its subtitle (29), the gap under it (6) and a row of chips
    // (24). At 74 the header's two lines were squeezed into each other.
    static constexpr int compactRowHeight = 80;

    // The application's tiles. Each tool adds its tile's row when it lands.
    static std::span<const Row> rows();
    static const Row* findRow(std::span<const Row> rows, ControlTile tile);
    // The page a tile opens; none for the quick toggles, which have no page.
    static std::optional<Page> page(ControlTile tile);

    ControlTileView(AppModel& model, const Row& row, bool compact, OpenAction onOpen,
                    QWidget* parent = nullptr);

    ControlTile tile() const { return m_tile; }
    QWidget* face() const { return m_face; }
    // None for a tile without a page.
    QAbstractButton* openButton() const { return m_open; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ControlTile m_tile;
    QWidget* m_face;
    QAbstractButton* m_open = nullptr;
};

} // namespace talvorn
