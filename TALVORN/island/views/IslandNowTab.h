#pragma once

#include "TALVORN/island/views/IslandMediaCard.h"
#include "TALVORN/island/views/IslandQuickRow.h"
#include "TALVORN/island/views/IslandStatusCard.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

namespace talvorn {

// The open island's Now tab: what plays with its buttons beside the status card, and the quick row
// under them. It reads its sources when shown, on `refresh()` and once a second while on screen (the
// keep-awake time left moves on its own).
class IslandNowTab final : public QWidget {
public:
    struct Sources {
        std::function<IslandStatus()> status = {};
        std::function<bool()> textBusy = {};
        // What plays now; without a reader the tab shows no media card.
        std::function<std::optional<IslandNowPlaying>()> nowPlaying = {};
        // The tab came on screen or left it: statistics are sampled live while it shows.
        std::function<void(bool)> showing = {};
    };
    struct Actions {
        IslandStatusCard::Actions status;
        IslandQuickRow::Actions quick;
        std::function<void(IslandMediaCommand)> media = {};
    };

    IslandNowTab(Sources sources, Actions actions, QWidget* parent = nullptr);
    // A tab that goes while on screen stops the live sampling it asked for.
    ~IslandNowTab() override;
    void refresh();

    IslandMediaCard* mediaCard() const { return m_media; }
    IslandStatusCard& statusCard() const { return *m_status; }
    IslandQuickRow& quickRow() const { return *m_quick; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Sources m_sources;
    IslandMediaCard* m_media = nullptr;
    IslandStatusCard* m_status;
    IslandQuickRow* m_quick;
    QTimer m_tick;
    bool m_showing = false;
};

} // namespace talvorn
