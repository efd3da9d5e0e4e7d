#include "TALVORN/app/panel/PanelDetailView.h"

#include "TALVORN/app/model/AppModel.h"
#include "TALVORN/app/panel/ClipboardDetail.h"
#include "TALVORN/app/panel/KeepAwakeDetail.h"
#include "platform/Platform.h"
#include "platform/power/ContinuousClock.h"
#include "platform/power/Power.h"
#include "TALVORN/app/panel/WindowsDetail.h"

#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

const std::vector<PanelDetailView::DetailRow>& PanelDetailView::details() {
    // Every tile's detail belongs to the tool behind it (sound, capture, shelf, battery
    // and statistics, displays, and the tile faces of the control board); each adds its row here with
    // its tool.
    static const std::vector<DetailRow> rows{
        {{ControlTile::windows}, [](AppModel& model, const OpenPage&) { return new WindowsDetail(model); }},
        {{ControlTile::keepAwake},
         [](AppModel& model, const OpenPage& openPage) -> QWidget* {
             KeepAwakeController* awake = model.keepAwakeController();
             if (!awake)
                 return nullptr;
             // The clock the sessions were timed by.
             const platform::ContinuousClock* clock = model.platform().power->clock.get();
             return new KeepAwakeDetail(*awake, [clock] { return clock->wallNow(); },
                                        [openPage] { openPage(TalvornDestination::keepAwake, std::nullopt); });
         }},
        {{ControlTile::clipboard},
         [](AppModel& model, const OpenPage&) -> QWidget* {
             ClipboardController* clipboard = model.clipboard();
             return clipboard ? new ClipboardDetail(*clipboard) : nullptr;
         }},
    };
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
        break;
    }
}

} // namespace talvorn
