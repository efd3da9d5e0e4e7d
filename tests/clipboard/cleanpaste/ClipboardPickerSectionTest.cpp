/*
 * Tests the section that sets up the clipboard picker: its try-it button, shortcut recorder,
 * placement and paste choices, and the plain-paste recorder on the Clean Paste page. The tests
 * emit the widgets' signals as a user's action would and follow the change through the picker
 * controller into the stored preferences and the hot-key registration. They then check that the
 * widget shows the new state. A refused shortcut must leave all of these untouched.
 */
#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/clipboard/cleanpaste/CleanPastePageV2.h"
#include "TALVORN/clipboard/cleanpaste/ClipboardPickerSection.h"
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"
#include "platform/testing/FakeHotKeys.h"
#include "platform/testing/FakeKeySender.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>

namespace talvorn {
namespace {

using Modifiers = ShortcutModifiers;

// Takes the modifiers as a raw number, so tests can also pass bits that ShortcutModifiers does not
// name.
KeyboardShortcut combination(quint32 keyCode, const QString& label, quint64 modifiers) {
    return KeyboardShortcut{keyCode, label, ShortcutModifiers(modifiers)};
}

// Adds a picker controller with fake hot keys and key sender to the clipboard controller of the
// base fixture. Sections made in a test refer to the picker and to members here, so they must not
// outlive the fixture; as locals of the test body they don't.
class ClipboardPickerSectionTest : public testing::ClipboardControllerFixture {
protected:
    platform::FakeHotKeys hotKeys;
    platform::FakeKeySender keys;
    std::unique_ptr<ClipboardPickerController> picker;
    bool trusted = false;
    QList<bool> recordings;
    int configurationChanges = 0;

    void SetUp() override {
        // The base fixture's controller has to exist first, because the picker's dependencies take
        // a reference to it.
        makeController();
        picker = std::make_unique<ClipboardPickerController>(ClipboardPickerController::Dependencies{
            *controller, defaults, std::make_unique<GlobalShortcutRegistry>(hotKeys, GlobalShortcutRegistry::signatureFrom("TVCL")),
            keys, board, [] { return std::nullopt; }, [](quint32) {}, [](qint64) { return true; },
            [](const QString& text) { return text; }, {}, {}});
        picker->setEnabled(true);
        // Counts the picker's notices of a changed shortcut setup, so tests can tell a refused
        // change (no notice) from an accepted one.
        picker->onShortcutConfigurationChanged = [this] { ++configurationChanges; };
    }
    // Recording notices are collected in order, and the trusted flag is read through a lambda, so
    // a test can change it after the section is built.
    std::unique_ptr<ClipboardPickerSection> makeSection() {
        return std::make_unique<ClipboardPickerSection>(ClipboardPickerSection::Dependencies{
            *picker, *controller, [this](bool recording) { recordings.append(recording); }, [this] { return trusted; }});
    }
    // Reads the shortcut from the stored bytes rather than from the picker's memory. It gives
    // nothing both when no preferences were written and when they lack this action, so a test that
    // must tell these apart looks at the defaults itself.
    std::optional<KeyboardShortcut> stored(ClipboardShortcutAction action) const {
        const auto value = defaults.value(ClipboardPickerPreferences::defaultsKey);
        if (!value)
            return std::nullopt;
        const auto shortcuts = ClipboardPickerPreferences::fromJson(value->toByteArray()).shortcuts;
        return shortcuts.contains(action) ? std::optional(shortcuts.value(action)) : std::nullopt;
    }
    // An action without an entry in the picker's states counts as inactive.
    GlobalHotKeyRegistrationState state(ClipboardShortcutAction action) const {
        return picker->shortcutStates().value(ClipboardPickerPreferences::actionKey(action),
                                              GlobalHotKeyRegistrationState::inactive);
    }
};

TEST_F(ClipboardPickerSectionTest, TryItAndTheHistoryNoteFollowTheHistory) {
    auto section = makeSection();
    EXPECT_FALSE(section->tryItButton()->isEnabled());
    EXPECT_FALSE(section->historyOffRow()->isHidden());
    EXPECT_TRUE(section->messageText()->isHidden());

    // The section was built while the history was off. It must enable the button and hide the note
    // on its own, as the test does not call refresh().
    startWatching();
    EXPECT_TRUE(section->tryItButton()->isEnabled());
    EXPECT_TRUE(section->historyOffRow()->isHidden());
    section->tryItButton()->click();
    EXPECT_TRUE(picker->isShown());
    picker->close();

    section->resize(760, section->sizeHint().height());
    section->show();
    testing::writeShot(*section, QStringLiteral("clipboard-picker-section"));
}

TEST_F(ClipboardPickerSectionTest, RecordingThePickerShortcutChecksStoresAndRegisters) {
    auto section = makeSection();
    // Nothing has been stored yet, so this is the default shortcut, which each refused attempt has
    // to leave in place.
    const KeyboardShortcut before = picker->preferences().shortcuts.value(ClipboardShortcutAction::picker);

    // Refused combinations: Shift alone, a key code beyond the stored numbering, an empty label, an
    // unknown modifier bit. Nothing is stored or registered again.
    for (const KeyboardShortcut& refused :
         {combination(0, QStringLiteral("A"), Modifiers::shift), combination(128, QStringLiteral("A"), Modifiers::control),
          combination(0, QString(), Modifiers::control), combination(0, QStringLiteral("A"), Modifiers::control | 16)}) {
        // The recorder only asks for a change. After a refusal it must still show the old
        // shortcut, not the one it asked for.
        emit section->recorder()->changeRequested(refused);
        EXPECT_EQ(picker->preferences().shortcuts.value(ClipboardShortcutAction::picker), before);
        EXPECT_EQ(section->recorder()->shortcut(), std::optional(before));
    }
    EXPECT_EQ(configurationChanges, 0);
    // The defaults must stay unwritten, so a refusal may not even store the old shortcut again.
    EXPECT_FALSE(defaults.value(ClipboardPickerPreferences::defaultsKey));

    // Key code 0 is valid here: the same key and label were refused above with Shift alone, and
    // are accepted once Control is added.
    const KeyboardShortcut chosen = combination(0, QStringLiteral("A"), Modifiers::control | Modifiers::shift);
    emit section->recorder()->changeRequested(chosen);
    EXPECT_EQ(stored(ClipboardShortcutAction::picker), std::optional(chosen));
    EXPECT_EQ(configurationChanges, 1);
    EXPECT_EQ(state(ClipboardShortcutAction::picker), GlobalHotKeyRegistrationState::active);
    EXPECT_EQ(section->recorder()->shortcut(), std::optional(chosen));
    EXPECT_EQ(section->recorder()->registrationState(), GlobalHotKeyRegistrationState::active);

    // The same combination again still re-checks every owner.
    emit section->recorder()->changeRequested(chosen);
    EXPECT_EQ(configurationChanges, 2);

    // Clearing the shortcut is stored as preferences without this action. The value itself stays
    // in the defaults, which tells a cleared shortcut from one that was never set, and the key
    // grab is released.
    emit section->recorder()->changeRequested(std::nullopt);
    EXPECT_FALSE(stored(ClipboardShortcutAction::picker));
    EXPECT_TRUE(defaults.value(ClipboardPickerPreferences::defaultsKey));
    EXPECT_EQ(state(ClipboardShortcutAction::picker), GlobalHotKeyRegistrationState::inactive);
    EXPECT_FALSE(section->recorder()->shortcut());
    EXPECT_TRUE(hotKeys.grabbed().isEmpty());

    // The start and the end of a recording are passed on through the section's callback, in that
    // order.
    emit section->recorder()->recordingChanged(true);
    emit section->recorder()->recordingChanged(false);
    EXPECT_EQ(recordings, (QList<bool>{true, false}));
}

TEST_F(ClipboardPickerSectionTest, PlacementAndReturnPastesGoThroughThePicker) {
    auto section = makeSection();
    EXPECT_EQ(section->placementPicker()->currentText(), QStringLiteral("At the pointer"));
    EXPECT_EQ(section->placementPicker()->choices(),
              (QStringList{QStringLiteral("At the pointer"), QStringLiteral("In the middle of the screen")}));

    // Emits the signal that a user's choice would send, without moving the picker's index. The
    // index check below therefore shows that the section updated it from the stored preference.
    emit section->placementPicker()->activated(1);
    EXPECT_EQ(picker->preferences().placement, ClipboardPickerPlacement::center);
    EXPECT_EQ(ClipboardPickerPreferences::fromJson(defaults.value(ClipboardPickerPreferences::defaultsKey)->toByteArray()).placement,
              ClipboardPickerPlacement::center);
    EXPECT_EQ(section->placementPicker()->currentIndex(), 1);
    // Choosing the current placement again writes nothing, unlike a repeated shortcut, which still
    // sends a notice.
    const int writes = defaults.writeCount();
    emit section->placementPicker()->activated(1);
    EXPECT_EQ(defaults.writeCount(), writes);

    EXPECT_TRUE(section->pastesBox()->isChecked());
    // The box starts checked, so one click turns pasting off, both in the picker and in the stored
    // preferences.
    section->pastesBox()->click();
    EXPECT_FALSE(picker->preferences().pastes);
    EXPECT_FALSE(ClipboardPickerPreferences::fromJson(defaults.value(ClipboardPickerPreferences::defaultsKey)->toByteArray()).pastes);

    EXPECT_EQ(section->pastesBox()->toolTip(),
              QStringLiteral("Pasting for you needs an X11 session with XTest. Until then Return copies and you press Ctrl+V"));
    // Changing the flag sends no signal, so the section has to be refreshed before its tooltip can
    // change. While pasting isn't possible the tooltip explains that first; afterwards it
    // describes the box being off.
    trusted = true;
    section->refresh();
    EXPECT_EQ(section->pastesBox()->toolTip(), QStringLiteral("Off: Return only copies, and you paste with Ctrl+V"));
}

TEST_F(ClipboardPickerSectionTest, ThePagesPlainPasteRecorderSetsTheShortcutThatCleansAndPastes) {
    platform::FakeKeySender cleanKeys;
    // The page gets the same picker as the section tests, so a shortcut recorded on the page ends
    // up in the same preferences that stored() reads.
    CleanPasteController cleaner{CleanPasteController::Dependencies{defaults, board, cleanKeys, nullptr}};
    CleanPastePageV2 page(
        V3PageDestination{QStringLiteral("cleanPaste"), QStringLiteral("Clean Paste"), QStringLiteral("wand.and.sparkles"), std::nullopt},
        CleanPastePageV2::Dependencies{cleaner, defaults, nullptr, [](QWidget*) { return QString(); },
                                       [] { return QDateTime::currentDateTime(); }, picker.get(),
                                       [this](bool recording) { recordings.append(recording); }, [] { return true; }});
    ASSERT_TRUE(page.pickerSection());
    EXPECT_EQ(page.pickerSection()->section()->id(), QStringLiteral("pointer"));

    // The recorder is looked up after its section has been chosen, which opens the options sheet
    // it sits on.
    page.page().choose(V3SectionItem{QStringLiteral("options"), {}, {}, false});
    ShortcutRecorderButton* recorder = page.plainPasteRecorder();
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->actionTitle(), QStringLiteral("Paste as Plain Text"));
    // Plain paste has no shortcut by default, unlike the picker itself.
    EXPECT_FALSE(recorder->shortcut());
    EXPECT_EQ(recorder->registrationState(), GlobalHotKeyRegistrationState::inactive);

    // The page refuses Shift alone just as the picker section does; adding the command modifier to
    // the same key makes it acceptable.
    emit recorder->changeRequested(combination(9, QStringLiteral("V"), Modifiers::shift));
    EXPECT_FALSE(picker->preferences().shortcuts.contains(ClipboardShortcutAction::plainPaste));
    EXPECT_EQ(configurationChanges, 0);

    const KeyboardShortcut chosen = combination(9, QStringLiteral("V"), Modifiers::command | Modifiers::shift);
    emit recorder->changeRequested(chosen);
    EXPECT_EQ(stored(ClipboardShortcutAction::plainPaste), std::optional(chosen));
    EXPECT_EQ(state(ClipboardShortcutAction::plainPaste), GlobalHotKeyRegistrationState::active);
    EXPECT_EQ(recorder->registrationState(), GlobalHotKeyRegistrationState::active);
    EXPECT_EQ(configurationChanges, 1);
    ASSERT_TRUE(page.page().sheetFrame());
    page.page().sheetFrame()->show();
    // Climbs from the recorder to the option group around it, so the picture shows that group and
    // not the whole sheet. Without such a parent the loop ends on null and the assertion stops the
    // test.
    QWidget* group = recorder;
    while (group && !dynamic_cast<V3OptionGroup*>(group))
        group = group->parentWidget();
    ASSERT_TRUE(group);
    testing::writeShot(*group, QStringLiteral("clean-paste-clean-and-paste-shortcut"));

    emit recorder->recordingChanged(true);
    emit recorder->recordingChanged(false);
    EXPECT_EQ(recordings, (QList<bool>{true, false}));

    // Clearing must remove the stored shortcut, empty the recorder and end the registration.
    emit recorder->changeRequested(std::nullopt);
    EXPECT_FALSE(stored(ClipboardShortcutAction::plainPaste));
    EXPECT_FALSE(recorder->shortcut());
    EXPECT_EQ(state(ClipboardShortcutAction::plainPaste), GlobalHotKeyRegistrationState::inactive);
}

} // namespace
} // namespace talvorn
