#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;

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
// "Try It", how the ring is used, the rings and their slices, the ready-made sets, how the ring opens
// and its look and place, and the controller's last message.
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

    explicit RadialPage(RadialController& controller, QWidget* parent = nullptr);

    void setHooks(Hooks hooks);

    V2SwitchRow& enabledRow() const { return *m_enabled; }
    // "How it opens": the trigger, then the row of the chosen trigger.
    QComboBox& triggerPicker() const { return *m_trigger; }
    QComboBox& holdKeyPicker() const { return *m_holdKey; }
    QComboBox& mouseButtonPicker() const { return *m_mouseButton; }
    ShortcutRecorderButton& shortcutRecorder() const { return *m_shortcut; }
    // The rows "Key to hold", "Shortcut", "Mouse button"; only the chosen trigger's shows.
    V3OptionRow& holdKeyRow() const { return *m_holdKeyRow; }
    V3OptionRow& shortcutRow() const { return *m_shortcutRow; }
    V3OptionRow& mouseButtonRow() const { return *m_mouseButtonRow; }
    V3OptionGroup& howItOpens() const { return *m_howItOpens; }
    QString triggerNote() const;
    KitSegmentedControl& sizePicker() const { return *m_size; }
    // The ring's switch rows: "Names under icons", "Open at the pointer", "Light up in the accent
    // colour", "Faster animation".
    const QList<V3OptionRow*>& ringRows() const { return m_ringRows; }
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

    RadialController& m_controller;
    Hooks m_hooks;
    V2SwitchRow* m_enabled;
    QComboBox* m_trigger;
    QComboBox* m_holdKey;
    QComboBox* m_mouseButton;
    ShortcutRecorderButton* m_shortcut;
    V3OptionRow* m_holdKeyRow = nullptr;
    V3OptionRow* m_shortcutRow = nullptr;
    V3OptionRow* m_mouseButtonRow = nullptr;
    V3OptionGroup* m_howItOpens = nullptr;
    RadialRing* m_preview;
    QWidget* m_stepsHolder = nullptr;
    QWidget* m_steps = nullptr;
    QString m_stepsTrigger;
    RadialRingEditor* m_editor = nullptr;
    QList<V3Idea*> m_ideas;
    KitText* m_readyMadeText = nullptr;
    KitSegmentedControl* m_size;
    QList<V3OptionRow*> m_ringRows;
    KitText* m_message;
};

} // namespace talvorn
