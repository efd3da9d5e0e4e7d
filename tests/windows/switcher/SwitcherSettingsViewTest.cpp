/*
 * Operates the switcher settings page the way a user would and follows each change into the
 * controller, the stored defaults and back into the view. Controls are found by their label and
 * driven by emitting their signals, while the fixture's host and previews supply conflicts, the
 * module switch and screen access. The page to show is read from the defaults when a view is
 * built, so a test that needs another page stores it first or calls setPage(). A label can be
 * found only while its page is showing.
 */
#include "TALVORN/windows/switcher/SwitcherSettingsView.h"

#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "tests/support/TestSupport.h"
#include "tests/windows/switcher/SwitcherTestFixture.h"

#include <QPushButton>

namespace talvorn {
namespace {

// The platform's hot key bits are handed to ShortcutModifiers unchanged, so these tests rely on
// both using the same values.
constexpr quint32 option = platform::HotKeyCombination::option;
constexpr quint32 shift = platform::HotKeyCombination::shift;

// The two footers differ in what releasing the modifiers does: here it switches, in the other the
// switcher stays open. They are compared as whole strings, so any change of wording has to be made
// here as well.
const QString releaseFooter = QStringLiteral(
    "Hold the shortcut modifiers and press the key again to move forward. Add Shift to move backward. Release "
    "the modifiers to switch, press Return to select, or Escape to cancel.");
const QString explicitFooter = QStringLiteral(
    "Hold the shortcut modifiers and press the key again to move forward. Add Shift to move backward. Releasing "
    "the modifiers keeps the switcher open. Press Return or click a window to select, or Escape to cancel.");

class SwitcherSettingsViewTest : public ::testing::Test, public testing::SwitcherFixture {
protected:
    // The cast gives null both for an unknown label and for a control of another type, so either
    // mistake is reported with the label.
    template <typename T> T* control(const SwitcherSettingsView& view, const QString& label) {
        auto* widget = qobject_cast<T*>(view.control(label));
        EXPECT_NE(widget, nullptr) << label.toStdString();
        return widget;
    }
};

TEST_F(SwitcherSettingsViewTest, ThePageIsKeptUnderItsRawValueAndAnUnknownTextShowsTheKeyboard) {
    // Lower-case "windows" counts as unknown: the stored text must match the page's raw value
    // exactly, capitals included, or the keyboard page is shown.
    const struct {
        std::optional<QString> stored;
        SwitcherSettingsPage shown;
    } cases[] = {
        {std::nullopt, SwitcherSettingsPage::keyboard},
        {QStringLiteral("windows"), SwitcherSettingsPage::keyboard},
        {QStringLiteral("Windows"), SwitcherSettingsPage::windows},
        {QStringLiteral("Applications"), SwitcherSettingsPage::applications},
    };
    auto controller = make();
    for (const auto& c : cases) {
        // Removing the key keeps the empty case free of whatever was stored before it. Either way
        // the defaults have to be set before the view is built below.
        if (c.stored)
            defaults->setValue(SwitcherSettingsView::pageKey, *c.stored);
        else
            defaults->remove(SwitcherSettingsView::pageKey);
        SwitcherSettingsView view(*controller);
        EXPECT_EQ(view.page(), c.shown) << c.stored.value_or(QStringLiteral("(none)")).toStdString();
        // The picker's index is the enumerator's number, so the order of the pages and the order
        // of the entries must stay the same.
        EXPECT_EQ(view.picker()->currentIndex(), int(c.shown));
    }

    {
        // The block destroys this view before the next one is built, so the page found afterwards
        // can only have come from the defaults.
        SwitcherSettingsView view(*controller);
        view.picker()->setCurrentIndex(1);
        EXPECT_EQ(view.page(), SwitcherSettingsPage::appearance);
        EXPECT_NE(view.control(QStringLiteral("Show window previews")), nullptr);
        EXPECT_EQ(view.control(QStringLiteral("Switch Windows")), nullptr) << "the keyboard form went as a whole";
    }
    EXPECT_EQ(defaults->string(SwitcherSettingsView::pageKey), QStringLiteral("Appearance"));
    SwitcherSettingsView relaunched(*controller);
    EXPECT_EQ(relaunched.page(), SwitcherSettingsPage::appearance);
}

TEST_F(SwitcherSettingsViewTest, EveryPageDrawsItsControls) {
    previews.setCanCapture(false);
    host.conflicts = {QStringLiteral("currentApp")};
    auto controller = make();
    SwitcherSettingsView view(*controller);
    view.resize(640, 760);
    view.show();
    // Walks the full list of pages, so a page added there gets its own shot without a change here.
    for (const SwitcherSettingsPage page : allSwitcherSettingsPages()) {
        view.setPage(page);
        settle();
        testing::writeShot(view, QStringLiteral("switcher-settings-") + toString(page).toLower());
    }
}

TEST_F(SwitcherSettingsViewTest, TheBannerShowsForEitherConflictAndReviewLeadsToTheKeyboard) {
    auto controller = make();
    SwitcherSettingsView view(*controller);
    EXPECT_FALSE(view.showsBanner());

    for (const QString& key : {QStringLiteral("primary"), QStringLiteral("currentApp")}) {
        // Stores a Current Application shortcut first, so that the currentApp round has a shortcut
        // to be in conflict over.
        controller->updateOptions([](SwitcherOptions& options) {
            options.currentAppShortcut = KeyboardShortcut{50, QStringLiteral("`"), ShortcutModifiers(option)};
        });
        // Changing the host is not enough by itself; the view learns of the conflict when the
        // shortcuts are checked. Emitting clicked() runs the connected code directly, whereas
        // click() does nothing on a disabled button.
        host.conflicts = {key};
        emit view.checkShortcutsButton()->clicked();
        EXPECT_TRUE(view.showsBanner()) << key.toStdString();
        EXPECT_TRUE(view.reviewShortcutsButton()->isHidden()) << "never on the keyboard page";

        view.setPage(SwitcherSettingsPage::windows);
        // The view is never shown in this test, so isVisible() would be false for every widget.
        // isHidden() tells whether the button itself was hidden.
        EXPECT_FALSE(view.reviewShortcutsButton()->isHidden());
        emit view.reviewShortcutsButton()->clicked();
        EXPECT_EQ(view.page(), SwitcherSettingsPage::keyboard);
    }

    host.conflicts.clear();
    emit view.checkShortcutsButton()->clicked();
    EXPECT_FALSE(view.showsBanner()) << "checking again clears a conflict that has gone";
}

TEST_F(SwitcherSettingsViewTest, WhileTheSwitcherIsOffTheHintShowsAndEveryOtherControlStillWrites) {
    // Set before the controller and the view are made, so both start with the module off.
    host.enabled = false;
    auto controller = make();
    SwitcherSettingsView view(*controller);
    const QString hint =
        QStringLiteral("Enable Window Switcher to use the global shortcut. It needs an X11 session with an EWMH window manager.");
    EXPECT_TRUE(view.formTexts().contains(hint));
    EXPECT_FALSE(control<QPushButton>(view, QStringLiteral("Show Window Switcher"))->isEnabled());

    auto* recorder = control<ShortcutRecorderButton>(view, QStringLiteral("Current Application"));
    const KeyboardShortcut grave{50, QStringLiteral("`"), ShortcutModifiers(option)};
    // Only the Show button depends on the module being on. A shortcut recorded meanwhile is
    // accepted and stored.
    emit recorder->changeRequested(grave);
    EXPECT_EQ(controller->preferences().options().currentAppShortcut, grave);

    // The same view is checked again without being rebuilt, so the hint and the button have to
    // follow the controller.
    host.setSwitcherModuleEnabled(true);
    controller->applyShortcuts(true);
    EXPECT_FALSE(view.formTexts().contains(hint));
    EXPECT_TRUE(control<QPushButton>(view, QStringLiteral("Show Window Switcher"))->isEnabled());
}

TEST_F(SwitcherSettingsViewTest, ReturnOrClickReplacesTheFirstFooterAtOnce) {
    auto controller = make();
    SwitcherSettingsView view(*controller);
    // value(0) gives an empty string when there are no texts, so a missing footer fails the
    // comparison instead of stopping the run.
    EXPECT_EQ(view.formTexts().value(0), releaseFooter);
    emit control<KitPicker>(view, QStringLiteral("Confirm selection"))->activated(1);
    EXPECT_EQ(controller->preferences().options().confirmation, SwitcherConfirmation::explicit_);
    EXPECT_EQ(view.formTexts().value(0), explicitFooter);
    // The second text is unaffected: the footer was replaced in its place and not added beside the
    // old one.
    EXPECT_EQ(view.formTexts().value(1), QStringLiteral("If you use another window switcher, give each one a different shortcut."));
}

TEST_F(SwitcherSettingsViewTest, TheFirstOptionChangedStoresEveryOtherOptionAtItsDefault) {
    auto controller = make();
    // No options record exists until an option is changed. The first change writes a complete one,
    // which is why includeFullScreen below can be read from it although nobody touched it.
    ASSERT_FALSE(controller->preferences().advanced);
    defaults->setValue(SwitcherSettingsView::pageKey, QStringLiteral("Windows"));
    SwitcherSettingsView view(*controller);
    emit control<V3OptionRow>(view, QStringLiteral("Include dialogs"))->toggled(false);
    ASSERT_TRUE(controller->preferences().advanced);
    EXPECT_FALSE(controller->preferences().advanced->includeDialogs);
    EXPECT_TRUE(controller->preferences().advanced->includeFullScreen);
    // The control is looked up anew for each check, so the test does not rely on a row surviving
    // the change before it.
    EXPECT_TRUE(control<V3OptionRow>(view, QStringLiteral("Include full-screen windows"))->isChecked());

    emit control<KitPicker>(view, QStringLiteral("Order"))->activated(2);
    EXPECT_EQ(controller->preferences().options().order, SwitcherOrder::stacking);
    // This switch sits beside the other rows but is stored in the preferences themselves, not in
    // the options record.
    emit control<V3OptionRow>(view, QStringLiteral("Include minimized windows"))->toggled(false);
    EXPECT_FALSE(controller->preferences().includeMinimized);
    EXPECT_FALSE(control<V3OptionRow>(view, QStringLiteral("Include minimized windows"))->isChecked());
}

TEST_F(SwitcherSettingsViewTest, RefusedShortcutsKeepTheStoredOnesAndTheMessageSaysWhy) {
    auto controller = make();
    SwitcherSettingsView view(*controller);
    // A copy, not a reference, so it keeps the old values and can show that a refused change left
    // everything as it was.
    const auto before = controller->preferences();

    // Refused because Shift is among the modifiers. From this recorder the refusal carries the
    // general settings message.
    emit control<ShortcutRecorderButton>(view, QStringLiteral("Current Application"))
        ->changeRequested(KeyboardShortcut{50, QStringLiteral("`"), ShortcutModifiers(option | shift)});
    EXPECT_EQ(controller->preferences(), before);
    EXPECT_EQ(view.shownMessage(), WindowSwitcherController::invalidSettingsMessage);

    // Key 36 is refused even with Option. The main shortcut's recorder reports the shortcut rule
    // instead, and its message replaces the earlier one.
    emit control<ShortcutRecorderButton>(view, QStringLiteral("Switch Windows"))
        ->changeRequested(KeyboardShortcut{36, QStringLiteral("↩"), ShortcutModifiers(option)});
    EXPECT_EQ(controller->preferences(), before);
    EXPECT_EQ(view.shownMessage(), WindowSwitcherController::shortcutRuleMessage);

    // The message shows on every page, and the next accepted change clears it.
    view.setPage(SwitcherSettingsPage::appearance);
    EXPECT_EQ(view.shownMessage(), WindowSwitcherController::shortcutRuleMessage);
    emit control<KitPicker>(view, QStringLiteral("Appearance"))->activated(1);
    EXPECT_EQ(controller->preferences().options().presentation, SwitcherPresentation::icons);
    EXPECT_EQ(view.shownMessage(), std::nullopt);
}

TEST_F(SwitcherSettingsViewTest, TheScreenAccessRowFollowsCheckAgain) {
    // Access is denied before the controller is made, so the page opens with the Allow button
    // showing.
    previews.setCanCapture(false);
    auto controller = make();
    defaults->setValue(SwitcherSettingsView::pageKey, QStringLiteral("Appearance"));
    SwitcherSettingsView view(*controller);
    view.show();
    // Both pointers are used again after Check Again, so the row has to be updated in place.
    // Rebuilding the page would leave them pointing at deleted widgets.
    auto* allow = control<QPushButton>(view, QStringLiteral("Allow…"));
    auto* status = control<KitText>(view, QStringLiteral("screenAccess"));
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(allow->isHidden());
    EXPECT_EQ(status->text(), QStringLiteral("Screen Recording is not allowed"));

    // Granting access changes nothing on the page until Check Again asks for it. The controller,
    // the button and the text then have to agree.
    previews.setCanCapture(true);
    emit control<QPushButton>(view, QStringLiteral("Check Again"))->clicked();
    EXPECT_TRUE(controller->hasScreenAccess());
    EXPECT_TRUE(allow->isHidden());
    EXPECT_EQ(status->text(), QStringLiteral("Screen Recording is allowed"));
}

} // namespace
} // namespace talvorn
