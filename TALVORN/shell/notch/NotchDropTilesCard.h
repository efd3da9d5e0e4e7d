#pragma once

#include "TALVORN/island/controller/IslandValues.h"
#include "TALVORN/island/controller/NotchDropTiles.h"

#include <QWidget>

#include <QList>

namespace talvorn {

namespace platform {
struct Platform;
}

// What this machine has for the island's drop tiles: the island's Shelf and file tools are always
// there, Mail and KDE Connect only where the desktop has them. The settings sheet and the island read it.
NotchDropTileHost notchDropTileHostHere(const platform::Platform& platform);

class InterfaceSettings;
class NotchOrderList;
class KitText;
class NotchOrderRow;
struct InterfacePreferences;

// The When You Drop Files sheet: every drop tile, the chosen ones first in their order with arrows,
// each with a switch; at most five can be chosen, and, unlike the island's editor, none at all. Every
// change is saved at once as the whole chosen list, so the first one also makes the standard list
// explicit and drops names that name no tile. Keeps no state of its own.
class NotchDropTilesCard final : public QWidget {
public:
    static constexpr qsizetype mostTiles = 5;

    NotchDropTilesCard(InterfaceSettings& interface, NotchDropTileHost host, QWidget* parent = nullptr);

    // The chosen tiles followed by every other one in tile order, of those this machine can show.
    static QList<NotchDropTile> shownTiles(const InterfacePreferences& preferences, const NotchDropTileHost& host);

    const QList<NotchOrderRow*>& rows() const;
    KitText* footer() const { return m_footer; }

    void move(NotchDropTile tile, int offset);
    void setChosen(NotchDropTile tile, bool on);

private:
    void rebuild();
    void save(const QList<NotchDropTile>& chosen);

    InterfaceSettings& m_interface;
    NotchDropTileHost m_host;
    NotchOrderList* m_list;
    KitText* m_footer;
};

} // namespace talvorn
