/*
 * Builds the option rows once and then keeps them in step with the controller. A user's change
 * goes from a control to a setter of m_awake; the controller's changed and shortcutStatesChanged
 * signals lead back to showPreferences, which writes the stored values into the same controls. The
 * controls therefore hold no settings of their own. The recorders are matched to their shortcuts
 * by position, an order that build and showPreferences must share.
 */
#include "TALVORN/power/pages/KeepAwakeOptions.h"

#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/pages/LidAwakeStatus.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

namespace talvorn {

// build has to come first, because showPreferences uses the controls without checking that they
// exist. m_dependencies is a copy, but m_awake is a reference: the controller must outlive this
// widget.
KeepAwakeOptions::KeepAwakeOptions(const PowerPageDependencies& dependencies, KeepAwakeController& awake, QWidget* parent)
    : QWidget(parent), m_dependencies(dependencies), m_awake(awake) {
    build();
    connect(&m_awake, &KeepAwakeController::changed, this, &KeepAwakeOptions::showPreferences);
    connect(&m_awake, &KeepAwakeController::shortcutStatesChanged, this, &KeepAwakeOptions::showPreferences);
    showPreferences();
}

void KeepAwakeOptions::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    const KeepAwakePreferences& preferences = m_awake.preferences();
    using Flag = KeepAwakeController::PreferenceFlag;

    auto* safety = new V3OptionGroup(QStringLiteral("Safety"),
                                     QStringLiteral("Very high temperature, sleep and quitting always end sessions."));
    m_onBattery = V3OptionRow::withSwitch(QStringLiteral("End when on battery"), std::nullopt, preferences.stopOnBattery);
    connect(m_onBattery, &V3OptionRow::toggled, this, [this](bool on) { m_awake.setPreferenceFlag(Flag::stopOnBattery, on); });
    safety->addContent(m_onBattery);
    safety->addContent(new KitDivider);
    m_lowBattery = V3OptionRow::withSwitch(QStringLiteral("End at low battery"), std::nullopt, preferences.stopAtLowBattery);
    connect(m_lowBattery, &V3OptionRow::toggled, this, [this](bool on) { m_awake.setPreferenceFlag(Flag::stopAtLowBattery, on); });
    safety->addContent(m_lowBattery);
    safety->addContent(new KitDivider);
    m_lowPercentage = new KitStepper(5, 50, 5, preferences.lowBatteryPercentage);
    m_lowPercentage->setSuffix(QStringLiteral("%"));
    connect(m_lowPercentage, &KitStepper::valueChanged, this, [this](int value) { m_awake.setLowBatteryPercentage(value); });
    m_lowMeans = new V3OptionRow(QStringLiteral("Low battery means"), std::nullopt, m_lowPercentage);
    m_lowMeans->setObjectName(QStringLiteral("lowBatteryRow"));
    safety->addContent(m_lowMeans);
    column->addWidget(safety);

    auto* keys = new V3OptionGroup(QStringLiteral("Keyboard shortcuts"),
                                   QStringLiteral("Work anywhere, even when TALVORN isn't in front."));
    // The order of this table becomes the order of m_recorders: toggle at 0, end-all at 1.
    // showPreferences relies on it.
    const struct {
        const char* title;
        KeepAwakeController::ShortcutSlot slot;
    } rows[] = {{"Start or stop a session", KeepAwakeController::ShortcutSlot::toggle},
                {"End all sessions", KeepAwakeController::ShortcutSlot::endAll}};
    for (const auto& [title, slot] : rows) {
        auto* recorder = new ShortcutRecorderButton(QString::fromLatin1(title));
        // The lambda needs its own copy, since the table is gone when build returns.
        const auto chosenSlot = slot;
        connect(recorder, &ShortcutRecorderButton::changeRequested, this,
                [this, chosenSlot](const std::optional<KeyboardShortcut>& shortcut) { m_awake.setShortcut(chosenSlot, shortcut); });
        connect(recorder, &ShortcutRecorderButton::recordingChanged, this,
                [this](bool recording) { if (m_dependencies.setShortcutRecording) m_dependencies.setShortcutRecording(recording); });
        if (slot == KeepAwakeController::ShortcutSlot::endAll)
            keys->addContent(new KitDivider);
        keys->addContent(new V3OptionRow(QString::fromLatin1(title), std::nullopt, recorder));
        m_recorders.append(recorder);
    }
    column->addWidget(keys);

    m_lid = new V3OptionGroup(QStringLiteral("Closing the lid"),
                              QStringLiteral("Your computer keeps running in a bag too; low battery and very high "
                                             "temperature still end sessions."));
    // A lid preference that was never set shows as off.
    m_lidClosed = V3OptionRow::withSwitch(QStringLiteral("Stay awake with the lid closed"), std::nullopt,
                                          preferences.lidClosed.value_or(false));
    connect(m_lidClosed, &V3OptionRow::toggled, this, [this](bool on) { m_awake.setLidClosed(on); });
    m_lid->addContent(m_lidClosed);
    // Without this dependency m_lidStatus stays null, which is why showPreferences tests it before
    // use.
    if (m_dependencies.lidAwake) {
        m_lidStatus = new LidAwakeStatus(*m_dependencies.lidAwake);
        m_lid->addContent(m_lidStatus);
    }
    column->addWidget(m_lid);
}

// Runs at the end of construction and after either controller signal, so it must give the same
// result however often it is called.
void KeepAwakeOptions::showPreferences() {
    const KeepAwakePreferences& preferences = m_awake.preferences();
    // A refused write leaves the preference as it was: every control shows the stored value again.
    m_onBattery->setChecked(preferences.stopOnBattery);
    m_lowBattery->setChecked(preferences.stopAtLowBattery);
    {
        // Without the blocker, setting the value here could emit valueChanged and send it straight
        // back to setLowBatteryPercentage. The braces end the block on signals right after the
        // call, so the user's own steps still get through.
        const QSignalBlocker quiet(m_lowPercentage);
        m_lowPercentage->setValue(preferences.lowBatteryPercentage);
    }
    // Only the row is disabled when the low battery limit is off; the stored percentage is kept
    // for when it is turned on again.
    m_lowMeans->setEnabled(preferences.stopAtLowBattery);
    // Same order as the table in build. A third shortcut would need a row there, an id here and a
    // change to the index test below, which gives any index but 0 the end-all shortcut.
    const QString ids[] = {KeepAwakeController::toggleAction, KeepAwakeController::endAllAction};
    for (qsizetype index = 0; index < m_recorders.size(); ++index) {
        ShortcutRecorderButton* recorder = m_recorders[index];
        std::optional<KeyboardShortcut> shortcut;
        if (preferences.shortcuts)
            shortcut = index == 0 ? preferences.shortcuts->toggle : preferences.shortcuts->endAll;
        recorder->setShortcut(shortcut);
        // An action the controller reports no state for counts as inactive.
        recorder->setRegistrationState(m_awake.shortcutStates().value(ids[index], GlobalHotKeyRegistrationState::inactive));
    }
    const bool lidClosed = preferences.lidClosed.value_or(false);
    m_lidClosed->setChecked(lidClosed);
    if (m_lidStatus)
        m_lidStatus->setVisible(lidClosed);
}

} // namespace talvorn
