#include "TALVORN/power/pages/KeepAwakeOptions.h"

#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/pages/LidAwakeStatus.h"

#include <QVBoxLayout>

namespace talvorn {

KeepAwakeOptions::KeepAwakeOptions(const PowerPageDependencies& dependencies, KeepAwakeController& awake, QWidget* parent)
    : QWidget(parent), m_dependencies(dependencies), m_awake(awake) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    connect(&m_awake, &KeepAwakeController::changed, this, &KeepAwakeOptions::rebuild);
    connect(&m_awake, &KeepAwakeController::shortcutStatesChanged, this, &KeepAwakeOptions::rebuild);
    rebuild();
}

void KeepAwakeOptions::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const KeepAwakePreferences& preferences = m_awake.preferences();
    using Flag = KeepAwakeController::PreferenceFlag;

    auto* safety = new V3OptionGroup(QStringLiteral("Safety"),
                                     QStringLiteral("Very high temperature, sleep and quitting always end sessions."));
    auto* battery = V3OptionRow::withSwitch(QStringLiteral("End when on battery"), std::nullopt, preferences.stopOnBattery);
    connect(battery, &V3OptionRow::toggled, this, [this](bool on) { m_awake.setPreferenceFlag(Flag::stopOnBattery, on); });
    safety->addContent(battery);
    safety->addContent(new KitDivider);
    auto* low = V3OptionRow::withSwitch(QStringLiteral("End at low battery"), std::nullopt, preferences.stopAtLowBattery);
    connect(low, &V3OptionRow::toggled, this, [this](bool on) { m_awake.setPreferenceFlag(Flag::stopAtLowBattery, on); });
    safety->addContent(low);
    safety->addContent(new KitDivider);
    auto* stepper = new KitStepper(5, 50, 5, preferences.lowBatteryPercentage);
    stepper->setSuffix(QStringLiteral("%"));
    connect(stepper, &KitStepper::valueChanged, this, [this](int value) { m_awake.setLowBatteryPercentage(value); });
    auto* means = new V3OptionRow(QStringLiteral("Low battery means"), std::nullopt, stepper);
    means->setObjectName(QStringLiteral("lowBatteryRow"));
    means->setEnabled(preferences.stopAtLowBattery);
    safety->addContent(means);
    column->addWidget(safety);

    auto* keys = new V3OptionGroup(QStringLiteral("Keyboard shortcuts"),
                                   QStringLiteral("Work anywhere, even when TALVORN isn't in front."));
    const struct {
        const char* title;
        KeepAwakeController::ShortcutSlot slot;
        QString id;
    } rows[] = {{"Start or stop a session", KeepAwakeController::ShortcutSlot::toggle, KeepAwakeController::toggleAction},
                {"End all sessions", KeepAwakeController::ShortcutSlot::endAll, KeepAwakeController::endAllAction}};
    for (const auto& [title, slot, id] : rows) {
        auto* recorder = new ShortcutRecorderButton(QString::fromLatin1(title));
        if (preferences.shortcuts)
            recorder->setShortcut(slot == KeepAwakeController::ShortcutSlot::toggle ? preferences.shortcuts->toggle
                                                                                    : preferences.shortcuts->endAll);
        recorder->setRegistrationState(m_awake.shortcutStates().value(id, GlobalHotKeyRegistrationState::inactive));
        const auto chosenSlot = slot;
        connect(recorder, &ShortcutRecorderButton::changeRequested, this,
                [this, chosenSlot](const std::optional<KeyboardShortcut>& shortcut) { m_awake.setShortcut(chosenSlot, shortcut); });
        connect(recorder, &ShortcutRecorderButton::recordingChanged, this,
                [this](bool recording) { if (m_dependencies.setShortcutRecording) m_dependencies.setShortcutRecording(recording); });
        if (slot == KeepAwakeController::ShortcutSlot::endAll)
            keys->addContent(new KitDivider);
        keys->addContent(new V3OptionRow(QString::fromLatin1(title), std::nullopt, recorder));
    }
    column->addWidget(keys);

    auto* lid = new V3OptionGroup(QStringLiteral("Closing the lid"),
                                  QStringLiteral("Your computer keeps running in a bag too; low battery and very high "
                                                 "temperature still end sessions."));
    const bool lidClosed = preferences.lidClosed.value_or(false);
    auto* closed = V3OptionRow::withSwitch(QStringLiteral("Stay awake with the lid closed"), std::nullopt, lidClosed);
    connect(closed, &V3OptionRow::toggled, this, [this](bool on) { m_awake.setLidClosed(on); });
    lid->addContent(closed);
    if (lidClosed && m_dependencies.lidAwake)
        lid->addContent(new LidAwakeStatus(*m_dependencies.lidAwake));
    column->addWidget(lid);
}

} // namespace talvorn
