/*
 * Looks a tile up in one table of rows and, when a row lists it, builds that row's widget into a
 * layout without margins.
 */
#include "TALVORN/shell/panel/PanelDetailView.h"

#include "TALVORN/shell/tools/ToolRegistration.h"

#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

const std::vector<PanelDetailView::DetailRow>& PanelDetailView::details() {
    // Gathered on the first call only; later calls return the same rows.
    static const std::vector<DetailRow> rows = gatherToolRows(&ToolRegistration::panelDetails);
    return rows;
}

bool PanelDetailView::hasDetail(ControlTile tile) {
    return std::any_of(details().begin(), details().end(), [tile](const DetailRow& row) {
        return std::find(row.tiles.begin(), row.tiles.end(), tile) != row.tiles.end();
    });
}

PanelDetailView::PanelDetailView(AppModel& model, ControlTile tile, OpenPage openPage, QWidget* parent)
    : QWidget(parent)
    , m_tile(tile) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const DetailRow& row : details()) {
        if (std::find(row.tiles.begin(), row.tiles.end(), tile) == row.tiles.end())
            continue;
        m_detail = row.make(model, openPage);
        // A tool the platform does not offer (no power facilities) has nothing to show.
        if (m_detail)
            layout->addWidget(m_detail);
        // The first row listing the tile decides, even if its make() returned null, so hasDetail()
        // can be true while detail() is null.
        break;
    }
}

} // namespace talvorn
