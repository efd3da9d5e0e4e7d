/*
 * Shows the island's pages as rows in their current order and saves changes to that order and to
 * which pages are hidden. A row's signals call move or setShown, which start from the preferences
 * as they are at that moment and write through the settings. The settings' change signal then
 * builds a fresh set of rows, so the list follows changes made elsewhere as well.
 */
#include "TALVORN/shell/notch/NotchTabOrderCard.h"

#include "TALVORN/island/views/IslandLabels.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/notch/NotchOrderList.h"
#include "TALVORN/shell/notch/NotchOrderRow.h"
#include "TALVORN/shell/notch/NotchSettingsLook.h"

#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace talvorn {


NotchTabOrderCard::NotchTabOrderCard(InterfaceSettings& interface, QWidget* parent)
    : QWidget(parent)
    , m_interface(interface)
    , m_list(new NotchOrderList) {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_list);
    connect(&m_interface, &InterfaceSettings::preferencesChanged, this, &NotchTabOrderCard::rebuild);
    rebuild();
}

QString NotchTabOrderCard::optionNote() { return QStringLiteral("Turn it on under Extra pages"); }

void NotchTabOrderCard::move(IslandTab tab, int offset) {
    // Starts from the derived order rather than the saved names, so a move also works when no
    // order has been saved.
    QList<IslandTab> order = notchsettings::behavior(m_interface.preferences()).tabOrder;
    const qsizetype place = order.indexOf(tab);
    // A page not in the order has place -1. With five pages, place 0 and offset -1 give -1, and
    // place 4 and offset 1 give 5; both leave the order alone.
    if (place < 0 || place + offset < 0 || place + offset >= order.size())
        return;
    // Exchanges two places and leaves those between them: an offset of 2 does not shift the page
    // in the middle.
    std::swap(order[place], order[place + offset]);
    QStringList names;
    for (IslandTab each : order)
        names << islandTabName(each);
    (void)m_interface.update([&names](InterfacePreferences& p) { p.notchTabOrder = names; });
}

void NotchTabOrderCard::setShown(IslandTab tab, bool shown) {
    const QStringList saved = m_interface.preferences().notchHiddenTabs.value_or(QStringList());
    // The set drops duplicate names and makes hiding a hidden page, or showing a shown one,
    // harmless.
    QSet<QString> hidden(saved.begin(), saved.end());
    if (shown)
        hidden.remove(islandTabName(tab));
    else
        hidden.insert(islandTabName(tab));
    QStringList sorted(hidden.begin(), hidden.end());
    // A QSet has no fixed order, so sorting gives the same pages the same saved list each time.
    std::sort(sorted.begin(), sorted.end());
    // The row's switch has already flipped. When the update yields false or nothing, the rows are
    // drawn again here so that they show the saved state.
    if (!m_interface
             .update([&sorted](InterfacePreferences& p) {
                 // Showing the last hidden page stores no value rather than an empty list.
                 p.notchHiddenTabs = sorted.isEmpty() ? std::nullopt : std::optional(sorted);
             })
             .value_or(false))
        rebuild();
}

const QList<NotchOrderRow*>& NotchTabOrderCard::rows() const { return m_list->rows(); }

void NotchTabOrderCard::rebuild() {
    QList<NotchOrderRow*> rows;
    const IslandBehavior behavior = notchsettings::behavior(m_interface.preferences());
    const QList<IslandTab>& order = behavior.tabOrder;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const IslandTab tab = order[i];
        // Only these two pages depend on an option of their own; the row stays in the list with a
        // note while that option is off.
        const bool optionOff = (tab == IslandTab::calendar && !behavior.calendar) ||
                               (tab == IslandTab::mirror && !behavior.mirror);
        // The arrow conditions match the bounds in move(): with five pages, i = 0 fails i > 0 and
        // i = 4 fails i + 1 < 5.
        auto* row = new NotchOrderRow({islandTabSymbol(tab), islandTabTitle(tab), std::nullopt,
                                       optionOff ? std::optional(optionNote()) : std::nullopt,
                                       QStringLiteral("Move up"), QStringLiteral("Move down")},
                                      {true, i > 0, i + 1 < order.size(), !behavior.hiddenTabs.contains(tab),
                                       tab != IslandTab::now});
        // The page is captured, not its index, and move() looks up its place again.
        connect(row, &NotchOrderRow::moved, this, [this, tab](int offset) { move(tab, offset); });
        connect(row, &NotchOrderRow::switched, this, [this, tab](bool on) { setShown(tab, on); });
        rows.append(row);
    }
    m_list->setRows(rows);
}

} // namespace talvorn
