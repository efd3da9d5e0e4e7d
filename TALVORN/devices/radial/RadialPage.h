#pragma once

#include "TALVORN/kit/V3Page.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

class KitSegmentedControl;
class KitText;
class RadialController;
class RadialRing;
class RadialRingEditor;
class ShortcutRecorderButton;
class V2SwitchRow;
class V3Idea;
class V3OptionGroup;
class V3OptionRow;

// The Radial Menu page: the switch that turns the ring on with a preview of the ring being edited and
// "Try It", how the ring is used, the rings and their slices and the ready-made sets; how the ring opens
// and its look and place are in its Options sheet.
class RadialPage final : public QWidget {
    Q_OBJECT

public:
    // What the page needs of the rest of the application; each may be left empty.
    struct Hooks {
        // Tells the application a recorder started or stopped, so global shortcuts step aside.
        std::function<void(bool recording)> setShortcutRecording;
        // The case name of the dictation key ("rightOption" …) while dictation is on; none when off.
        std::function<std::optional<QString>()> dictationKey;
    };

    RadialPage(RadialController& controller, platform::Defaults& defaults,
               V3PageDestination destination = {QStringLiteral("radial"), QStringLiteral("Radial Menu"),
                                                QStringLiteral("circle.circle"), std::nullopt},
               QWidget* parent = nullptr);

    V3Page& page() const { return *m_page; }
    // Opens the Options sheet; the controls below exist while it shows.
    void showOptions();
    void setHooks(Hooks hooks);

    V2SwitchRow& enabledRow() const { return *m_enabled; }
    // The Options sheet's "How it opens": the trigger, then the row of the chosen trigger.
    QComboBox& triggerPicker() const;
    QComboBox& holdKeyPicker() const;
    QComboBox& mouseButtonPicker() const;
    ShortcutRecorderButton& shortcutRecorder() const;
    // The rows "Key to hold", "Shortcut", "Mouse button"; only the chosen trigger's shows.
    V3OptionRow& holdKeyRow() const;
    V3OptionRow& shortcutRow() const;
    V3OptionRow& mouseButtonRow() const;
    V3OptionGroup& howItOpens() const;
    QString triggerNote() const;
    // The Options sheet's ring size and switch rows: "Names under icons", "Open at the pointer", "Light up in the accent
    // colour", "Faster animation".
    KitSegmentedControl& sizePicker() const;
    QList<V3OptionRow*> ringRows() const;
    // The "How it works" steps.
    QWidget* howItWorksCard() const { return m_steps; }
    RadialRingEditor& ringEditor() const { return *m_editor; }
    // The four ready-made sets, and the sentence that names the ring "Use" fills.
    const QList<V3Idea*>& readyMadeCards() const { return m_ideas; }
    KitText& readyMadeText() const { return *m_readyMadeText; }
    // The preview of the level being edited, or of its ring's top level when that is empty.
    void tryRing();

    // The name of a stored mouse button (2 to 6).
    static QString mouseButtonName(int button);

private:
    void refresh();
    void refreshOptions();
    QWidget* buildOptions();

    RadialController& m_controller;
    Hooks m_hooks;
    V3Page* m_page = nullptr;
    V2SwitchRow* m_enabled;
    RadialRing* m_preview;
    QWidget* m_stepsHolder = nullptr;
    QWidget* m_steps = nullptr;
    QString m_stepsTrigger;
    RadialRingEditor* m_editor = nullptr;
    QList<V3Idea*> m_ideas;
    KitText* m_readyMadeText = nullptr;
    // The Options sheet's controls, alive while it shows.
    QPointer<QComboBox> m_trigger;
    QPointer<QComboBox> m_holdKey;
    QPointer<QComboBox> m_mouseButton;
    QPointer<ShortcutRecorderButton> m_shortcut;
    QPointer<V3OptionRow> m_holdKeyRow;
    QPointer<V3OptionRow> m_shortcutRow;
    QPointer<V3OptionRow> m_mouseButtonRow;
    QPointer<V3OptionGroup> m_howItOpens;
    QPointer<KitSegmentedControl> m_size;
    QList<QPointer<V3OptionRow>> m_ringRows;
    KitText* m_message;
};

} // namespace talvorn
