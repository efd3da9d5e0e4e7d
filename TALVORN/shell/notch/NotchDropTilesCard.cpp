/*
 * Shows the drop tiles as rows and turns their arrows and switches into a new saved list. move()
 * and setChosen() start from the chosen tiles this machine can show, change that list and pass it
 * to save(), which adds the chosen ones the machine lacks and writes the names. The published
 * change, or save() itself when nothing changed, leads to rebuild(), which makes every row anew
 * from the saved record.
 */
#include "TALVORN/shell/notch/NotchDropTilesCard.h"

#include "TALVORN/island/controller/KdeConnectShare.h"
#include "TALVORN/island/controller/NotchDropTiles.h"
#include "TALVORN/island/views/IslandLabels.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/notch/NotchOrderList.h"
#include "TALVORN/shell/notch/NotchOrderRow.h"
#include "TALVORN/shell/notch/NotchSettingsLook.h"

#include "platform/Platform.h"

#include <QVBoxLayout>
#include <utility>

namespace talvorn {

NotchDropTileHost notchDropTileHostHere(const platform::Platform& platform) {
    // Mail counts as present when the platform has a composer. KDE Connect is looked up during
    // this call, and a card keeps the host value it was built with.
    return {true, true, platform.mailComposer != nullptr, KdeConnectShare().isInstalled()};
}

namespace {

// The chosen tiles this machine can show: one it can't takes no place among the five.
QList<NotchDropTile> chosenTiles(const InterfacePreferences& preferences, const NotchDropTileHost& host) {
    return availableNotchDropTiles(notchDropTiles(preferences.notchDropTiles), host);
}

// The limit comes first, then one line for each tile that something is missing for, so the user
// learns why it isn't in the list.
QString footerText(const NotchDropTileHost& host) {
    QString text = QStringLiteral("Up to %1. A tile that doesn't fit what you drag (Zip for a link) stays away.")
                       .arg(NotchDropTilesCard::mostTiles);
    for (NotchDropTile tile : allNotchDropTiles)
        if (const std::optional<QString> missing = notchDropTileMissing(tile, host))
            text += QStringLiteral("\n") + *missing;
    return text;
}

} // namespace

NotchDropTilesCard::NotchDropTilesCard(InterfaceSettings& interface, NotchDropTileHost host, QWidget* parent)
    : QWidget(parent)
    , m_interface(interface)
    , m_host(host)
    , m_list(new NotchOrderList) {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_list);
    m_footer = notchsettings::smallNote(footerText(m_host));
    m_list->setFooter(m_footer);
    connect(&m_interface, &InterfaceSettings::preferencesChanged, this, &NotchDropTilesCard::rebuild);
    rebuild();
}

// With tiles 1 to 4 available and 3 and 1 chosen, the result is 3, 1, 2, 4.
QList<NotchDropTile> NotchDropTilesCard::shownTiles(const InterfacePreferences& preferences, const NotchDropTileHost& host) {
    QList<NotchDropTile> shown = chosenTiles(preferences, host);
    for (NotchDropTile tile : availableNotchDropTiles(QList<NotchDropTile>(allNotchDropTiles.begin(), allNotchDropTiles.end()), host)) {
        if (!shown.contains(tile))
            shown.push_back(tile);
    }
    return shown;
}

void NotchDropTilesCard::move(NotchDropTile tile, int offset) {
    QList<NotchDropTile> chosen = chosenTiles(m_interface.preferences(), m_host);
    const qsizetype place = chosen.indexOf(tile);
    // indexOf() gives -1 for a tile that isn't chosen. With three chosen, moving the first by -1
    // leads to place -1 and the last by 1 to place 3; both are refused before the swap could reach
    // outside the list.
    if (place < 0 || place + offset < 0 || place + offset >= chosen.size())
        return;
    std::swap(chosen[place], chosen[place + offset]);
    save(chosen);
}

void NotchDropTilesCard::setChosen(NotchDropTile tile, bool on) {
    // Only switching on is refused for a tile the machine lacks.
    if (on && notchDropTileMissing(tile, m_host))
        return;
    // Only tiles this machine can show count towards the five. Switching on a sixth leaves the
    // list as it is but still goes to save(), so the rows are made again and the switch goes back.
    QList<NotchDropTile> chosen = chosenTiles(m_interface.preferences(), m_host);
    if (!on)
        chosen.removeAll(tile);
    else if (!chosen.contains(tile) && chosen.size() < mostTiles)
        chosen.push_back(tile);
    save(chosen);
}

// Writes the tiles in the order given, followed by the chosen ones this machine lacks. These are
// read from the saved record, because the callers' list has already left them out.
void NotchDropTilesCard::save(const QList<NotchDropTile>& chosen) {
    QStringList names;
    for (NotchDropTile tile : chosen)
        names << notchDropTileName(tile);
    // A chosen tile this machine lacks stays in the list, so it comes back once what it needs is installed.
    for (NotchDropTile tile : notchDropTiles(m_interface.preferences().notchDropTiles))
        if (notchDropTileMissing(tile, m_host))
            names << notchDropTileName(tile);
    // A write that changed nothing publishes nothing: the switches must show the saved list again.
    if (!m_interface.update([&names](InterfacePreferences& p) { p.notchDropTiles = names; }).value_or(false))
        rebuild();
}

const QList<NotchOrderRow*>& NotchDropTilesCard::rows() const { return m_list->rows(); }

void NotchDropTilesCard::rebuild() {
    QList<NotchOrderRow*> rows;
    const InterfacePreferences& preferences = m_interface.preferences();
    const QList<NotchDropTile> chosen = chosenTiles(preferences, m_host);
    const QList<NotchDropTile> shown = shownTiles(preferences, m_host);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const NotchDropTile tile = shown[i];
        // The place is -1 for a tile not chosen, which fails both arrow tests. With three chosen,
        // place 0 can only go right, 1 both ways and 2 only left. The last flag holds for an
        // unchosen tile only while fewer than five are chosen.
        const qsizetype place = chosen.indexOf(tile);
        auto* row = new NotchOrderRow(
            {notchDropTileSymbol(tile), notchDropTileTitle(tile), notchDropTileDetail(tile),
             std::nullopt, QStringLiteral("Move left"), QStringLiteral("Move right")},
            {place >= 0, place > 0, place >= 0 && place < chosen.size() - 1, place >= 0,
             place >= 0 || chosen.size() < mostTiles});
        // The tile is captured by value: the row's signals arrive long after this loop has ended.
        connect(row, &NotchOrderRow::moved, this, [this, tile](int offset) { move(tile, offset); });
        connect(row, &NotchOrderRow::switched, this, [this, tile](bool on) { setChosen(tile, on); });
        rows.append(row);
    }
    m_list->setRows(rows);
}

} // namespace talvorn
