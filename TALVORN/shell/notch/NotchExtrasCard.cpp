/*
 * Offers the island's calendar page, mirror page and shortcuts in one card and writes each choice
 * to the interface settings. The switches and the hint under the shortcuts are set by refresh(),
 * after a flip and on every published change. The shortcuts menu is filled each time it opens,
 * from the names read when the card was shown and the choice saved at that moment.
 */
#include "TALVORN/shell/notch/NotchExtrasCard.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"

#include <QMenu>
#include <QVBoxLayout>

namespace talvorn {

NotchExtrasCard::NotchExtrasCard(InterfaceSettings& interface, ShortcutNames shortcuts, QWidget* parent)
    : QWidget(parent)
    , m_interface(interface)
    , m_card(new V3Card(16))
    , m_source(std::move(shortcuts)) {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_card);
    m_card->contentLayout()->setSpacing(12);
    m_calendar = V3OptionRow::withSwitch(
        QStringLiteral("Calendar page"),
        QStringLiteral("Your next events today and tomorrow, with a Join button for video calls. Nothing is read "
                       "until you turn it on."),
        false);
    m_mirror = V3OptionRow::withSwitch(QStringLiteral("Mirror page"),
                                       QStringLiteral("The camera, flipped like a mirror, only while that page is open."),
                                       false);
    m_choose = new KitBorderedButton(QStringLiteral("Choose"));
    auto* menu = new QMenu(m_choose);
    // Filled just before it opens, so the ticks and the limit match the saved choice. Without
    // clear() the entries of the previous opening would stay and appear twice.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        fillMenu(*menu);
    });
    // Opens the menu at the button's lower left corner, in screen coordinates as popup() expects.
    connect(m_choose, &QAbstractButton::clicked, this,
            [this, menu] { menu->popup(m_choose->mapToGlobal(QPoint(0, m_choose->height()))); });
    m_shortcuts = new V3OptionRow(QStringLiteral("Shortcuts in the island"), noShortcutsHint(), m_choose);
    m_card->addContent(m_calendar);
    m_card->addContent(new KitDivider);
    m_card->addContent(m_mirror);
    auto* beforeShortcuts = new KitDivider;
    m_card->addContent(beforeShortcuts);
    m_card->addContent(m_shortcuts);
    // Where no tool lists the user's automations the row could only ever offer "No Shortcuts found".
    beforeShortcuts->setVisible(bool(m_source));
    m_shortcuts->setVisible(bool(m_source));

    connect(m_calendar, &V3OptionRow::toggled, this, [this](bool on) {
        (void)m_interface.setNotchCalendar(on);
        // The result of the write is dropped, so the switch is set from the saved record again;
        // after a failed write it goes back.
        refresh();
    });
    connect(m_mirror, &V3OptionRow::toggled, this, [this](bool on) {
        (void)m_interface.setNotchMirror(on);
        refresh();
    });
    connect(&m_interface, &InterfaceSettings::preferencesChanged, this, &NotchExtrasCard::refresh);
    refresh();
}

QString NotchExtrasCard::noShortcutsHint() {
    return QStringLiteral("Pick up to four of your Shortcuts to run from the island.");
}

void NotchExtrasCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Read on each show event and not in the constructor: the source isn't asked before the card
    // appears, and shortcuts added since are found the next time it is shown. Without a source the
    // list is empty.
    m_names = m_source ? m_source() : QStringList();
}

void NotchExtrasCard::fillMenu(QMenu& menu) {
    const QStringList chosen = m_interface.preferences().notchShortcuts.value_or(QStringList());
    if (m_names.isEmpty())
        menu.addAction(QStringLiteral("No Shortcuts found"))->setEnabled(false);
    for (const QString& name : m_names) {
        QAction* item = menu.addAction(name);
        item->setCheckable(true);
        item->setChecked(chosen.contains(name));
        // At the limit the names not chosen are disabled, while chosen ones stay enabled so that
        // one can be unticked to make room.
        item->setEnabled(chosen.contains(name) || chosen.size() < InterfacePreferences::mostNotchShortcuts);
        // No refresh() here: the hint text follows through preferencesChanged, and the ticks are
        // set anew at the next opening.
        connect(item, &QAction::triggered, this, [this, name] { (void)m_interface.toggleNotchShortcut(name); });
    }
    // Depends on the saved choice, not on the names found, so a chosen shortcut that no longer
    // exists can still be removed this way.
    if (!chosen.isEmpty()) {
        menu.addSeparator();
        connect(menu.addAction(QStringLiteral("Remove All")), &QAction::triggered, this,
                [this] { (void)m_interface.resetNotchShortcuts(); });
    }
}

void NotchExtrasCard::refresh() {
    // Both pages count as off until they are set, in line with the promise that nothing is read
    // before the user turns it on.
    const InterfacePreferences& preferences = m_interface.preferences();
    m_calendar->setChecked(preferences.notchCalendar.value_or(false));
    m_mirror->setChecked(preferences.notchMirror.value_or(false));
    const QStringList chosen = preferences.notchShortcuts.value_or(QStringList());
    // Two chosen shortcuts named Lights and Music read "Lights · Music"; with none chosen the
    // invitation to pick some comes back.
    m_shortcuts->hintText()->setText(chosen.isEmpty() ? noShortcutsHint() : chosen.join(QStringLiteral(" \u00B7 ")));
}

} // namespace talvorn
