/*
 * Shows the battery history settings and passes changes to the controller. A control's signal
 * sends a changed record to the controller, and the controller's preferencesChanged signal leads
 * back to showPreferences, which sets both controls from the controller's current record. The view
 * keeps no copy of the settings. It holds the controller by reference, so the controller must
 * outlive it.
 */
#include "TALVORN/power/battery/BatterySettingsView.h"

#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/power/battery/BatteryController.h"

#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

BatterySettingsView::BatterySettingsView(BatteryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    auto* history = new V3OptionGroup(QStringLiteral("History"),
                                      QStringLiteral("Recording starts once you pick a folder in History."));
    m_record = V3OptionRow::withSwitch(QStringLiteral("Record battery history"), std::nullopt,
                                       controller.preferences().recordsHistory);
    connect(m_record, &V3OptionRow::toggled, this, [this](bool on) {
        // The copy is taken when the switch is used, not when the view is built, so changes made
        // to the other fields in the meantime are kept.
        BatteryPreferences changed = m_controller.preferences();
        changed.recordsHistory = on;
        m_controller.setPreferences(changed);
    });
    history->addContent(m_record);
    history->addContent(new KitDivider);
    // These labels must stay in the order of retentionChoices, because the picker's index is used
    // directly as a position in that array.
    m_retention = new KitPicker({QStringLiteral("1 day"), QStringLiteral("7 days"), QStringLiteral("30 days")});
    m_retention->setAccessibleName(QStringLiteral("Keep history for"));
    connect(m_retention, &KitPicker::activated, this, [this](int index) {
        BatteryPreferences changed = m_controller.preferences();
        // The clamp keeps at() within the three choices: index 2 gives 30 days, and an index of -1
        // would give 1 day.
        changed.retentionDays = BatteryPreferences::retentionChoices.at(size_t(std::clamp(index, 0, 2)));
        m_controller.setPreferences(changed);
    });
    history->addContent(new V3OptionRow(QStringLiteral("Keep for"), std::nullopt, m_retention));
    column->addWidget(history);

    column->addWidget(new KitText(QStringLiteral("Readings update every 15 seconds and when power changes, and pause "
                                                 "while the computer sleeps."),
                                  KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    column->addStretch(1);
    connect(&controller, &BatteryController::preferencesChanged, this, &BatterySettingsView::showPreferences);
    // The picker has been given no selection up to here, so this first call makes it show the
    // stored retention.
    showPreferences();
}

void BatterySettingsView::showPreferences() {
    const BatteryPreferences& preferences = m_controller.preferences();
    m_record->setChecked(preferences.recordsHistory);
    const auto& choices = BatteryPreferences::retentionChoices;
    const auto found = std::find(choices.begin(), choices.end(), preferences.retentionDays);
    // A retention that is not offered shows as index 1, the 7 days that normalized also falls back
    // to. For 30 days the iterator distance gives index 2.
    m_retention->setCurrentIndex(found == choices.end() ? 1 : int(found - choices.begin()));
}

} // namespace talvorn
