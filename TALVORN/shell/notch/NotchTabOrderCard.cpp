#include "TALVORN/shell/notch/NotchTabOrderCard.h"

#include "TALVORN/island/views/IslandLabels.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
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
    , m_card(new V3Card(16)) {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_card);
    m_list = new QWidget;
    auto* stack = new QVBoxLayout(m_list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    m_card->addContent(m_list);
    connect(&m_interface, &InterfaceSettings::preferencesChanged, this, &NotchTabOrderCard::rebuild);
    rebuild();
}

QString NotchTabOrderCard::optionNote() { return QStringLiteral("Turn it on under Extra pages"); }

void NotchTabOrderCard::move(IslandTab tab, int offset) {
    QList<IslandTab> order = notchsettings::behavior(m_interface.preferences()).tabOrder;
    const qsizetype place = order.indexOf(tab);
    if (place < 0 || place + offset < 0 || place + offset >= order.size())
        return;
    std::swap(order[place], order[place + offset]);
    QStringList names;
    for (IslandTab each : order)
        names << islandTabName(each);
    (void)m_interface.update([&names](InterfacePreferences& p) { p.notchTabOrder = names; });
}

void NotchTabOrderCard::setShown(IslandTab tab, bool shown) {
    const QStringList saved = m_interface.preferences().notchHiddenTabs.value_or(QStringList());
    QSet<QString> hidden(saved.begin(), saved.end());
    if (shown)
        hidden.remove(islandTabName(tab));
    else
        hidden.insert(islandTabName(tab));
    QStringList sorted(hidden.begin(), hidden.end());
    std::sort(sorted.begin(), sorted.end());
    if (!m_interface
             .update([&sorted](InterfacePreferences& p) {
                 p.notchHiddenTabs = sorted.isEmpty() ? std::nullopt : std::optional(sorted);
             })
             .value_or(false))
        rebuild();
}

void NotchTabOrderCard::rebuild() {
    notchsettings::clear(m_list->layout());
    m_rows.clear();
    const IslandBehavior behavior = notchsettings::behavior(m_interface.preferences());
    const QList<IslandTab>& order = behavior.tabOrder;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const IslandTab tab = order[i];
        const bool optionOff = (tab == IslandTab::calendar && !behavior.calendar) ||
                               (tab == IslandTab::mirror && !behavior.mirror);
        auto* row = new NotchOrderRow({islandTabSymbol(tab), islandTabTitle(tab), std::nullopt,
                                       optionOff ? std::optional(optionNote()) : std::nullopt,
                                       QStringLiteral("Move up"), QStringLiteral("Move down")},
                                      {true, i > 0, i + 1 < order.size(), !behavior.hiddenTabs.contains(tab),
                                       tab != IslandTab::now});
        connect(row, &NotchOrderRow::moved, this, [this, tab](int offset) { move(tab, offset); });
        connect(row, &NotchOrderRow::switched, this, [this, tab](bool on) { setShown(tab, on); });
        m_list->layout()->addWidget(row);
        m_rows.append(row);
        if (i + 1 < order.size())
            m_list->layout()->addWidget(new KitDivider);
    }
}

} // namespace talvorn
