/*
 * Builds a switch row with an optional note and a warning, and keeps them in step with one saved
 * flag and one polled condition. A toggle goes into the interface settings, and the widgets are
 * then set from what the settings hold, not from the click. The settings' change signal and the
 * polled flag's signal lead to the same refresh, so a change made elsewhere shows here too. The
 * three factories differ in the field, the sentences and the polling interval.
 */
#include "TALVORN/shell/notch/NotchPermissionOption.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/notch/NotchPolledFlag.h"
#include "TALVORN/shell/notch/NotchSettingsLook.h"

#include <QVBoxLayout>

namespace talvorn {

using namespace std::chrono_literals;

NotchPermissionOption::NotchPermissionOption(InterfaceSettings& interface, Field field, Texts texts,
                                             std::chrono::milliseconds interval, std::function<bool()> met,
                                             QWidget* parent)
    : QWidget(parent)
    , m_interface(interface)
    , m_field(field) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    // isOn() reads m_interface and m_field, which the initializer list has already set; the row
    // starts with the saved state.
    m_row = V3OptionRow::withSwitch(texts.title, texts.hint, isOn());
    stack->addWidget(m_row);
    if (texts.note) {
        m_note = new KitText(*texts.note, KitFont::make(11, QFont::Normal), KitSystemColors::tertiaryLabel());
        stack->addWidget(m_note);
    }
    m_warning = notchsettings::warning(texts.warning);
    stack->addWidget(m_warning);
    // The flag is a child of this widget and goes with it, so the captured pointer stays valid for
    // its callback. Ticks skip the probe while the option is off, since no warning can show then.
    m_need = new NotchPolledFlag(this, interval, std::move(met), [this] { return isOn(); });

    connect(m_row, &V3OptionRow::toggled, this, [this](bool on) {
        (void)m_interface.setNotchOption(m_field, on);
        // The result of the write is dropped, so the row is set again here from the saved value,
        // whether or not a change signal came.
        refresh();
    });
    connect(&m_interface, &InterfaceSettings::preferencesChanged, this, &NotchPermissionOption::refresh);
    connect(m_need, &NotchPolledFlag::changed, this, &NotchPermissionOption::refresh);
    refresh();
}

NotchPermissionOption* NotchPermissionOption::indicatorKeys(InterfaceSettings& interface,
                                                            std::function<bool()> keysTaken) {
    return new NotchPermissionOption(
        interface, &InterfacePreferences::notchReplacesIndicator,
        {QStringLiteral("Instead of the desktop's indicator"),
         QStringLiteral("The volume and brightness keys show only the island. Alt+Shift takes small steps."),
         QStringLiteral("Headphone buttons and the desktop's own sound menu keep the desktop's indicator. With "
                        "automatic brightness on, the brightness keys stay with the desktop."),
         QStringLiteral("Another program is using the volume and brightness keys, so the desktop still shows its "
                        "indicator.")},
        2s, std::move(keysTaken));
}

NotchPermissionOption* NotchPermissionOption::notifications(InterfaceSettings& interface,
                                                            std::function<bool()> watched) {
    // The empty third text means no note: m_note stays null and refresh() passes over it.
    return new NotchPermissionOption(
        interface, &InterfacePreferences::notchNotifications,
        {QStringLiteral("Notifications from other apps"),
         QStringLiteral("Banners appear here briefly; click to open the app."), std::nullopt,
         QStringLiteral("The desktop's notifications can't be watched in this session, so none appear here.")},
        2s, std::move(watched));
}

NotchPermissionOption* NotchPermissionOption::focus(InterfaceSettings& interface, std::function<bool()> readable) {
    return new NotchPermissionOption(
        interface, &InterfacePreferences::notchFocus,
        {QStringLiteral("Do Not Disturb"), QStringLiteral("When Do Not Disturb turns on or off."), std::nullopt,
         QStringLiteral("This desktop doesn't tell other programs when Do Not Disturb is on.")},
        3s, std::move(readable));
}

// A field that was never set reads as off, the same as a stored false.
bool NotchPermissionOption::isOn() const { return (m_interface.preferences().*m_field).value_or(false); }

void NotchPermissionOption::refresh() {
    const bool on = isOn();
    m_row->setChecked(on);
    if (m_note)
        m_note->setVisible(on);
    // The order matters: while the option is off, value() is not called and the probe does not run
    // from here. Once it has been read, the answer is the cached one, so after turning on again
    // the warning may lag until the next tick. On with an unmet need gives true && !false, and the
    // warning shows.
    m_warning->setVisible(on && !m_need->value());
}

} // namespace talvorn
