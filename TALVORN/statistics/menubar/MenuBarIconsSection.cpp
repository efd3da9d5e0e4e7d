/*
 * Builds the settings card for hiding tray icons and keeps its controls in step with the manager's
 * preferences. A change by the user goes to the manager, and its preferencesChanged signal brings
 * the stored values back through refresh, which blocks the controls' signals so that showing a
 * value never writes it again. The option rows are kept in the order they were added, and refresh
 * finds each one by that position. Where hiding is unsupported no options are built, and refresh
 * then leaves at once.
 */
#include "TALVORN/statistics/menubar/MenuBarIconsSection.h"

#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3Steps.h"
#include "TALVORN/statistics/menubar/MenuBarManager.h"

#include <QVBoxLayout>

namespace talvorn {

namespace {

// One on/off option. The member pointer names the preference, so the same code can build, read and
// write each of them.
struct SwitchRow {
    const char* title;
    const char* hint;
    bool MenuBarManagerPreferences::*field;
};

// The first entry goes above the delay row and the others below it. refresh fills the rows by
// position, so a new or moved entry needs the same change in its values array.
const SwitchRow switchRows[] = {
    {"Hide again by themselves", nullptr, &MenuBarManagerPreferences::hideAgain},
    {"Show when pointing at the arrow", "No click needed", &MenuBarManagerPreferences::showOnHover},
    {"An always-hidden group", "A second line further left; only Alt-click or right-click shows what's past it",
     &MenuBarManagerPreferences::alwaysHidden},
    {"Show the lines", "Where the groups start, so dragging icons across is easy", &MenuBarManagerPreferences::showsDividers},
};

} // namespace

// The picker's titles are made from this list in order, so an index in the picker is also an index
// here.
const QList<qint64>& MenuBarIconsSection::delayChoices() {
    static const QList<qint64> choices{5, 10, 15, 30, 60};
    return choices;
}

MenuBarIconsSection::MenuBarIconsSection(MenuBarManager& manager, QWidget* parent)
    : QWidget(parent), m_manager(&manager) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* master = new KitSwitch;
    master->setAccessibleName(QStringLiteral("Hide tray icons"));
    master->setToolTip(QStringLiteral("Hide tray icons"));
    m_master = master;
    if (const std::optional<QString> reason = manager.unsupportedReason()) {
        // The desktop's tray places and hides icons itself: only that is said, and nothing is offered
        // that would do nothing. The stored choices stay as they are for a desktop that allows it.
        m_notice = new DSStatusStrip(DSStatusStrip::Tone::info, *reason);
        m_notice->setObjectName(QStringLiteral("iconsUnsupported"));
        column->addWidget(m_notice);
        master->setChecked(false);
        master->setEnabled(false);
    } else {
        // Rows are built before the outer refresh, which needs m_options, m_rows and m_delay to be
        // set.
        buildOptions(column);
        // Checked before the connection is made, so showing the stored state does not call
        // setEnabled on the manager.
        master->setChecked(manager.preferences().enabled);
        connect(master, &QAbstractButton::toggled, this, [this](bool on) {
            if (m_manager)
                m_manager->setEnabled(on);
        });
        connect(&manager, &MenuBarManager::preferencesChanged, this, &MenuBarIconsSection::refresh);
    }
    m_section = new V3Section(QStringLiteral("icons"), QStringLiteral("Tray icons"), content, master);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_section);
    // Fills the option rows with the stored values; with the notice shown it does nothing, because
    // m_options is still null.
    refresh();
}

void MenuBarIconsSection::buildOptions(QVBoxLayout* column) {
    auto* description = new KitText(
        QStringLiteral("Keep the tray tidy: icons you move left of TALVORN's line hide behind an arrow. Click the "
                       "arrow to see them; they hide again by themselves."),
        KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    column->addWidget(description);
    column->addWidget(V3Steps::make(
        {{QStringLiteral("switch.2"), QStringLiteral("Turn it on"),
          QStringLiteral("An arrow ‹ and a thin line appear in the tray.")},
         {QStringLiteral("hand.draw"), QStringLiteral("Move icons"),
          QStringLiteral("Drag icons you rarely need to the left of the line.")},
         {QStringLiteral("chevron.left"), QStringLiteral("Click the arrow"),
          QStringLiteral("They show; later they hide again. Alt-click shows the always-hidden ones too.")}},
        KitSystemColors::accent()));

    m_options = new V3OptionGroup(QStringLiteral("Options"),
                                  QStringLiteral("Nothing in other apps is read or changed; the line just grows wide "
                                                 "enough to push the hidden icons off the screen."));
    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(12);
    // A divider goes before each row except the first, which the empty list reveals. Appending
    // also gives the row the index that refresh uses.
    const auto addRow = [this, rowColumn](V3OptionRow* row) {
        if (!m_rows.isEmpty())
            rowColumn->addWidget(new KitDivider);
        rowColumn->addWidget(row);
        m_rows.append(row);
    };
    const auto switchRow = [this, &addRow](const SwitchRow& details) {
        auto* row = V3OptionRow::withSwitch(QString::fromUtf8(details.title),
                                            details.hint ? std::optional<QString>(QString::fromUtf8(details.hint)) : std::nullopt,
                                            m_manager->preferences().*details.field);
        // The title doubles as the key that row() searches for, so rewording it changes what
        // callers must pass.
        row->setObjectName(QString::fromUtf8(details.title));
        // The member pointer is copied into the handler, which changes that one preference and
        // leaves the others as they are. The manager is a guarded pointer, so a toggle after it is
        // gone does nothing.
        connect(row, &V3OptionRow::toggled, this, [this, field = details.field](bool on) {
            if (m_manager)
                m_manager->update([field, on](MenuBarManagerPreferences& preferences) { preferences.*field = on; });
        });
        addRow(row);
    };
    // Hide again comes first so that its delay can sit directly below it, at index 1.
    switchRow(switchRows[0]);
    QStringList delayTitles;
    for (const qint64 seconds : delayChoices())
        delayTitles.append(QStringLiteral("%1 seconds").arg(seconds));
    m_delay = new KitPicker(delayTitles);
    m_delay->setAccessibleName(QStringLiteral("After"));
    connect(m_delay, &KitPicker::activated, this, [this](int index) {
        // Index 2 gives 15 seconds, for example; an index outside the list gives 10.
        const qint64 seconds = delayChoices().value(index, 10);
        if (m_manager)
            m_manager->update([seconds](MenuBarManagerPreferences& preferences) { preferences.hideAfterSeconds = seconds; });
    });
    auto* after = new V3OptionRow(QStringLiteral("After"), std::nullopt, m_delay);
    after->setObjectName(QStringLiteral("After"));
    addRow(after);
    // The remaining three switches take rows 2 to 4.
    for (std::size_t index = 1; index < std::size(switchRows); ++index)
        switchRow(switchRows[index]);
    m_options->addContent(rows);
    column->addWidget(m_options);

}

// Matches the exact title and answers null when there is none, as for each title where hiding is
// unsupported.
V3OptionRow* MenuBarIconsSection::row(const QString& title) const {
    for (V3OptionRow* row : m_rows) {
        if (row->objectName() == title)
            return row;
    }
    return nullptr;
}

// Copies the manager's preferences into the controls. It runs once at construction and again after
// each preferencesChanged.
void MenuBarIconsSection::refresh() {
    if (!m_manager || !m_options)
        return;
    const MenuBarManagerPreferences& preferences = m_manager->preferences();
    // Without the blocker, setChecked would emit toggled and send the value straight back to the
    // manager.
    const QSignalBlocker blocker(m_master);
    m_master->setChecked(preferences.enabled);
    m_options->setEnabled(preferences.enabled);
    // The five rows in their order: hide again, after, hover, always hidden, lines.
    const bool values[] = {preferences.hideAgain, false, preferences.showOnHover, preferences.alwaysHidden,
                           preferences.showsDividers};
    // Row 1 holds the delay picker rather than a switch, so it is skipped and its entry in values
    // is only a filler that keeps the later indexes aligned.
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        if (index != 1) {
            const QSignalBlocker rowBlocker(m_rows[index]);
            m_rows[index]->setChecked(values[index]);
        }
    }
    // The delay matters only while icons hide by themselves. With the master off the whole group
    // is disabled, and this row stays disabled with it whatever is set here.
    m_rows[1]->setEnabled(preferences.hideAgain);
    // A stored delay that is not a choice stays in force; the picker shows none of the five then.
    m_delay->setCurrentIndex(int(delayChoices().indexOf(preferences.hideAfterSeconds)));
}

} // namespace talvorn
