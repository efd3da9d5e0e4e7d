/*
 * Builds one switch tile per kind of activity and passes each flip on to the interface settings.
 * Flips and published preference changes both end in refresh(), which sets all tiles from the
 * saved record through shows(), so a flip that was not saved goes back. refresh() also creates and
 * removes the calls note.
 */
#include "TALVORN/shell/notch/NotchActivitiesCard.h"

#include "TALVORN/island/views/IslandActivityTint.h"
#include "TALVORN/island/views/NotchLayoutDraft.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3SwitchTile.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/notch/NotchCallPermissionHint.h"
#include "TALVORN/shell/notch/NotchSettingsLook.h"

#include <QVBoxLayout>

namespace talvorn {

NotchActivitiesCard::NotchActivitiesCard(InterfaceSettings& interface, std::function<bool()> notificationsWatched,
                                         QWidget* parent)
    : QWidget(parent)
    , m_interface(interface)
    , m_notificationsWatched(std::move(notificationsWatched)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* grid = new QWidget;
    auto* cells = new EqualGrid(250, 12, 6, grid);
    // The tiles are appended in settingsOrder, and refresh() pairs tile i with entry i of that
    // order; skipping or reordering tiles here would give them another kind's state.
    for (IslandActivityKind kind : NotchLayoutDraft::settingsOrder) {
        auto* tile = new V3SwitchTile(islandActivityKindSymbol(kind), islandActivityKindTitle(kind), std::nullopt,
                                      islandActivityTint(kind), shows(interface.preferences(), kind));
        // tile() finds a tile by this name.
        tile->setObjectName(islandActivityKindName(kind));
        connect(tile, &V3SwitchTile::toggled, this, [this, kind](bool on) {
            (void)m_interface.setActivityShown(islandActivityKindName(kind), on);
            // Needed even though published changes refresh too: when the settings changed nothing,
            // the tile has to return to the saved state.
            refresh();
        });
        cells->addWidget(tile);
        m_tiles.append(tile);
    }
    column->addWidget(grid);
    m_hintSlot = new QWidget;
    auto* slot = new QVBoxLayout(m_hintSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_hintSlot);
    m_footnote = notchsettings::smallNote(
        QStringLiteral("Hiding an activity only keeps it out of the island. Two at once: click the small island to swap."));
    column->addWidget(m_footnote);
    connect(&m_interface, &InterfaceSettings::preferencesChanged, this, &NotchActivitiesCard::refresh);
    refresh();
}

// With nothing saved every kind is shown except calls, whose option counts as off until it is set.
// Calls need both: the option on and no entry in the hidden list.
bool NotchActivitiesCard::shows(const InterfacePreferences& preferences, IslandActivityKind kind) {
    const QStringList hidden = preferences.notchHiddenActivities.value_or(QStringList());
    if (hidden.contains(islandActivityKindName(kind)))
        return false;
    return kind != IslandActivityKind::call || preferences.notchCalls.value_or(false);
}

V3SwitchTile* NotchActivitiesCard::tile(IslandActivityKind kind) const {
    for (V3SwitchTile* tile : m_tiles) {
        if (tile->objectName() == islandActivityKindName(kind))
            return tile;
    }
    return nullptr;
}

void NotchActivitiesCard::refresh() {
    const InterfacePreferences& preferences = m_interface.preferences();
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setChecked(shows(preferences, NotchLayoutDraft::settingsOrder.at(std::size_t(i))));
    // The note polls only while it is there, so it comes and goes with the calls.
    const bool calls = shows(preferences, IslandActivityKind::call);
    if (calls && !m_hint) {
        // The function is copied, not moved, because the note may be built again after the calls
        // were switched off and on.
        m_hint = new NotchCallPermissionHint(m_notificationsWatched);
        m_hintSlot->layout()->addWidget(m_hint);
    } else if (!calls && m_hint) {
        // Hidden at once, since deletion waits for the event loop; the cleared pointer lets the
        // next refresh() build a new note.
        m_hint->hide();
        m_hint->deleteLater();
        m_hint = nullptr;
    }
    // A hidden slot also takes up no spacing in the column.
    m_hintSlot->setVisible(calls);
}

} // namespace talvorn
