/*
 * Checks the catalogue of actions that a shortcut can be bound to: their titles, modules and
 * groups, their identity, and which keys each accepts. An action is a kind plus, for some kinds, a
 * payload such as a window arrangement or a region's id, and equality has to take both into
 * account. One helper builds key combinations and another lists the fixed actions for the
 * uniqueness test. The title and validation tests spell out the expected wording, so a changed
 * text fails here.
 */
#include "TALVORN/shell/shortcutspage/ShortcutActionID.h"

#include "tests/support/TestSupport.h"

#include <QSet>

namespace talvorn {
namespace {

using A = ShortcutActionID;

// Builds a shortcut from its key code, the label shown for it and raw modifier bits, so a test can
// also form combinations that validation must refuse.
KeyboardShortcut keys(quint32 keyCode, const QString& label, quint64 modifiers) {
    return {keyCode, label, ShortcutModifiers(modifiers)};
}

// Every action without a region, in catalogue order.
QList<ShortcutActionID> everyFixedAction() {
    // Seven actions are written out by hand and the others come from the lists of their enums, so
    // a new enum value joins by itself. Regions and text services are left out, because an id or a
    // name has to be supplied for them.
    QList<ShortcutActionID> actions;
    for (const WindowArrangement arrangement : allWindowArrangements())
        actions.append(A::window(arrangement));
    actions << A::awakeToggle() << A::awakeEndAll() << A::switcher() << A::currentApp();
    for (const MicrophoneAction action : allMicrophoneActions())
        actions.append(A::microphone(action));
    for (const CaptureShortcutAction action : allCaptureShortcutActions())
        actions.append(A::capture(action));
    for (const ClipboardShortcutAction action : allClipboardShortcutActions())
        actions.append(A::clipboard(action));
    actions << A::launcher() << A::launcherEmoji() << A::radial();
    return actions;
}

TEST(ShortcutActionIDTest, TitlesModulesAndGroupsFollowTheCatalogue) {
    struct Row {
        ShortcutActionID action;
        QString title;
        // Empty for the launcher, the emoji picker and the radial menu, which belong to no module
        // but still have a group.
        std::optional<TalvornModule> module;
        QString group;
    };
    const QUuid region = QUuid::createUuid();
    const QList<Row> rows{
        {A::window(WindowArrangement::leftHalf), arrangementTitle(WindowArrangement::leftHalf),
         TalvornModule::windows, "Window Management"},
        {A::region(region), "Region: Desk", TalvornModule::windows, "Window Management"},
        {A::awakeToggle(), "Toggle a Manual Session", TalvornModule::awake, "Keep Awake"},
        {A::awakeEndAll(), "End All Sessions", TalvornModule::awake, "Keep Awake"},
        {A::switcher(), "Switch Windows", TalvornModule::switcher, "Window Switcher"},
        {A::currentApp(), "Switch Current App Windows", TalvornModule::switcher, "Window Switcher"},
        {A::microphone(MicrophoneAction::toggle), "Toggle Input Mute", TalvornModule::audioDevices,
         "Audio Devices"},
        {A::microphone(MicrophoneAction::talk), "Hold to Talk", TalvornModule::audioDevices, "Audio Devices"},
        {A::microphone(MicrophoneAction::mute), "Hold to Mute", TalvornModule::audioDevices, "Audio Devices"},
        {A::capture(CaptureShortcutAction::bar), "Open the Capture Bar", TalvornModule::screenshots,
         "Screenshots"},
        {A::capture(CaptureShortcutAction::area), "Screenshot of an Area", TalvornModule::screenshots,
         "Screenshots"},
        {A::capture(CaptureShortcutAction::window), "Screenshot of a Window", TalvornModule::screenshots,
         "Screenshots"},
        {A::capture(CaptureShortcutAction::screen), "Screenshot of the Screen", TalvornModule::screenshots,
         "Screenshots"},
        {A::capture(CaptureShortcutAction::record), "Record the Screen", TalvornModule::screenshots,
         "Screenshots"},
        {A::capture(CaptureShortcutAction::text), "Copy Text from the Screen", TalvornModule::screenshots,
         "Screenshots"},
        {A::capture(CaptureShortcutAction::scrolling), "Scrolling Screenshot", TalvornModule::screenshots,
         "Screenshots"},
        {A::clipboard(ClipboardShortcutAction::picker), "Open Clipboard at Pointer", TalvornModule::clipboard,
         "Clipboard"},
        {A::clipboard(ClipboardShortcutAction::plainPaste), "Paste as Plain Text", TalvornModule::clipboard,
         "Clipboard"},
        {A::launcher(), "Open the Launcher", std::nullopt, "Launcher"},
        {A::launcherEmoji(), "Pick an Emoji", std::nullopt, "Launcher"},
        {A::radial(), "Open the Radial Menu", std::nullopt, "Radial Menu"},
        {A::textService(QStringLiteral("uppercase")), "Make Uppercase with TALVORN", TalvornModule::textActions,
         "Text Actions"},
        {A::textService(QStringLiteral("edit")), "Open in TALVORN Text Actions", TalvornModule::textActions,
         "Text Actions"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action.label().toStdString());
        // The name is passed to every action, but it appears only in the region's title, Region:
        // Desk. The others must ignore it.
        EXPECT_EQ(row.action.title(QStringLiteral("Desk")), row.title);
        EXPECT_EQ(row.action.module(), row.module);
        EXPECT_EQ(row.action.groupTitle(), row.group);
        // A module's group is titled as the module is everywhere else.
        if (row.module) {
            EXPECT_EQ(row.action.groupTitle(), moduleTitle(*row.module));
        }
    }
    // The order of the groups is fixed separately from the rows above: Text Actions comes before
    // Launcher here, although its rows stand last in the table.
    EXPECT_EQ(A::groupOrder(),
              (QStringList{"Window Management", "Keep Awake", "Window Switcher", "Audio Devices",
                           "Screenshots", "Clipboard", "Text Actions", "Launcher", "Radial Menu"}));
}

TEST(ShortcutActionIDTest, EveryActionHasItsOwnLabelAndEqualityTakesThePayload) {
    const QList<ShortcutActionID> actions = everyFixedAction();
    // The total is pinned on purpose: adding an arrangement or another enum value changes it, and
    // this number has to be updated with it.
    ASSERT_EQ(actions.size(), 99);
    // Two sets check two things. 99 labels mean that no two actions share a label, and 99 distinct
    // actions mean that equality and hashing keep them apart.
    QSet<QString> labels;
    QSet<ShortcutActionID> distinct;
    for (const ShortcutActionID& action : actions) {
        labels.insert(action.label());
        distinct.insert(action);
    }
    EXPECT_EQ(labels.size(), 99);
    EXPECT_EQ(distinct.size(), 99);

    const QUuid first = QUuid::createUuid();
    EXPECT_EQ(A::region(first), A::region(first));
    // The second id is freshly generated, so only the payload differs between the two regions.
    EXPECT_NE(A::region(first), A::region(QUuid::createUuid()));
    EXPECT_NE(A::window(WindowArrangement::leftHalf), A::window(WindowArrangement::rightHalf));
    EXPECT_EQ(A::region(first).regionID(), first);
    EXPECT_EQ(A::window(WindowArrangement::center).arrangement(), WindowArrangement::center);
    // Asking an action for a payload of another kind gives an empty optional.
    EXPECT_FALSE(A::switcher().arrangement());
}

TEST(ShortcutActionIDTest, ValidationRefusesWhatNoRegistryTakesAndTheSwitcherKeys) {
    const QString firstMessage = QStringLiteral("Use a key with Ctrl, Alt, or Super.");
    const QString switcherMessage =
        QStringLiteral("Keep Shift for switching backward, Return for confirmation, and Escape for "
                       "cancellation. Use a different key with Ctrl, Alt, or Super.");
    const ShortcutActionID window = A::window(WindowArrangement::leftHalf);
    constexpr quint64 command = ShortcutModifiers::command;
    constexpr quint64 control = ShortcutModifiers::control;
    constexpr quint64 shift = ShortcutModifiers::shift;

    // No shortcut at all is acceptable, and an empty result means that there is nothing to
    // complain about.
    EXPECT_EQ(window.validationMessage(std::nullopt), std::nullopt);
    EXPECT_EQ(A::switcher().validationMessage(std::nullopt), std::nullopt);
    // Three separate reasons lead to the same message: Shift as the only modifier, key code 128
    // even with Command, and a label of 33 characters.
    EXPECT_EQ(window.validationMessage(keys(0, "A", shift)), firstMessage);
    EXPECT_EQ(window.validationMessage(keys(128, "X", command)), firstMessage);
    EXPECT_EQ(window.validationMessage(keys(0, QString(33, QLatin1Char('A')), command)), firstMessage);
    // The general rule is checked first. Shift alone breaks the switcher's own rule as well, yet
    // the general message is the one returned.
    EXPECT_EQ(A::switcher().validationMessage(keys(0, "A", shift)), firstMessage);

    // Command satisfies the general rule, so this reaches the switcher's own rule, which refuses
    // the added Shift. The same keys are fine for a window arrangement on the next line.
    EXPECT_EQ(A::switcher().validationMessage(keys(7, "X", command | shift)), switcherMessage);
    EXPECT_EQ(window.validationMessage(keys(7, "X", command | shift)), std::nullopt);
    // Codes 36, 76 and 53 are refused for the switcher's actions even with Control held, while 48
    // with Option passes. The radial menu accepts 36, so the reservation does not extend to it.
    EXPECT_EQ(A::currentApp().validationMessage(keys(36, "↩", control)), switcherMessage);
    EXPECT_EQ(A::currentApp().validationMessage(keys(76, "⌤", control)), switcherMessage);
    EXPECT_EQ(A::switcher().validationMessage(keys(53, "⎋", control)), switcherMessage);
    EXPECT_EQ(A::switcher().validationMessage(keys(48, "⇥", ShortcutModifiers::option)), std::nullopt);
    EXPECT_EQ(A::radial().validationMessage(keys(36, "↩", control)), std::nullopt);
}

} // namespace
} // namespace talvorn
