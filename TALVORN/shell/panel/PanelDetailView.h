#pragma once

#include "TALVORN/shell/mainwindow/ControlTile.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "TALVORN/vocabulary/TalvornModule.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace talvorn {

class AppModel;

// What the quick-controls panel shows for an opened tile: the tile's detail, built from the model's
// controllers. A tool adds its row to details() when its detail exists; a tile without a row shows
// nothing below the panel's detail header. Main thread only.
class PanelDetailView final : public QWidget {
public:
    // Opens a page of the main window, with a module selected when one is given.
    using OpenPage = std::function<void(TalvornDestination, std::optional<TalvornModule>)>;

    struct DetailRow {
        std::vector<ControlTile> tiles;
        std::function<QWidget*(AppModel& model, const OpenPage& openPage)> make;
    };
    static const std::vector<DetailRow>& details();
    static bool hasDetail(ControlTile tile);

    // `model` must outlive the view.
    PanelDetailView(AppModel& model, ControlTile tile, OpenPage openPage, QWidget* parent = nullptr);

    ControlTile tile() const { return m_tile; }
    // The detail shown; null for a tile without one.
    QWidget* detail() const { return m_detail; }

private:
    ControlTile m_tile;
    QWidget* m_detail = nullptr;
};

} // namespace talvorn
