/*
 * Drives the onboarding tour off screen over a test model and compares what its slides say with
 * the state behind them. Each test builds a SceneTestModel, then a ShownTour over its model, moves
 * to a slide with at<>(), and reads that slide's text, chips or accessible name. State the tour
 * must find when it opens, such as a notch turned on or a hot key already taken, is set before the
 * ShownTour is built. Later changes go through the settings, the tray singleton or the fake keys,
 * and the same slide is then read again.
 */
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/maintenance/onboarding/DoneSlide.h"
#include "TALVORN/maintenance/onboarding/EssentialsSlide.h"
#include "TALVORN/maintenance/onboarding/MoreSlide.h"
#include "TALVORN/maintenance/onboarding/OnboardingLook.h"
#include "TALVORN/maintenance/onboarding/OnboardingPreset.h"
#include "TALVORN/maintenance/onboarding/OnboardingStep.h"
#include "TALVORN/maintenance/onboarding/OnboardingView.h"
#include "TALVORN/maintenance/onboarding/PresetSlide.h"
#include "TALVORN/maintenance/onboarding/WelcomeSlide.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/delegate/TrayPresence.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/statistics/menubar/MenuBarManager.h"
#include "platform/testing/FakeHotKeys.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/shell/entry/scenes/ShownTour.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <memory>

namespace talvorn {
namespace {

using testing::SceneTestModel;
using testing::ShownTour;


// The tour as the program builds it over the whole model: "Everything" is chosen, then every module it
// offers is read back from the model, and each thing the tour says is on is held against what is.
TEST(TourTruthTest, EverythingTurnsOnWhatTheTourNamesAndOffersOnlyWhatWorksHere) {
    SceneTestModel app(std::nullopt, {}, [](platform::Platform& platform) { testing::addStatisticsPower(platform); });
    AppModel& model = *app.model;
    ShownTour tour(model);
    // The view is null when the built widget is not an OnboardingView, and at() calls through it
    // unchecked, so this has to stop the test first.
    ASSERT_NE(tour.view, nullptr);

    // at() moves the tour before it casts, so a null here means the step shows some other type of
    // slide.
    auto* more = tour.at<MoreSlide>(OnboardingStep::more);
    ASSERT_NE(more, nullptr);
    // The left side guards the call: with no manager the result is false and unsupportedReason()
    // is not reached.
    const bool trayCanHide = model.menuBarManager() && !model.menuBarManager()->unsupportedReason();
    // Equality checks both directions: the card has to be there when the tray can hide icons and
    // missing when it can't.
    EXPECT_EQ(more->cardTitles().contains(QStringLiteral("Tidy the tray")), trayCanHide) << more->cardTitles().join(u',').toStdString();

    auto* preset = tour.at<PresetSlide>(OnboardingStep::preset);
    ASSERT_NE(preset, nullptr);
    // The click applies the preset to the model. The module states, the summary and the done slide
    // below are all read after it and depend on it.
    preset->card(OnboardingPreset::everything)->click();

    // Counts the modules that work here and are enabled. If the preset held ten modules and two
    // could not run, those two would leave through the continue, `on` would end at 8, and the
    // heading would have to begin "Turned on: 8 tools."
    int on = 0;
    for (TalvornModule module : onboardingPresetModules(OnboardingPreset::everything)) {
        const std::optional<ModuleState> state = model.moduleState(module);
        // An empty state means the model has no answer for a module the preset lists; the
        // dereferences below need a value.
        ASSERT_TRUE(state) << moduleCode(module).toStdString();
        if (!model.worksHere(module)) {
            EXPECT_FALSE(state->isEnabled) << moduleCode(module).toStdString() << " can't run here, and was turned on";
            continue;
        }
        EXPECT_TRUE(state->isEnabled) << moduleCode(module).toStdString() << " was offered and is off";
        on += state->isEnabled;
    }
    // Anchored at the start and closed by a literal full stop, so a heading with other words
    // around the number fails the match instead of yielding a stray digit. The plural is part of
    // the pattern too.
    const QRegularExpressionMatch count =
        QRegularExpression(QStringLiteral("^Turned on: (\\d+) tools\\.")).match(preset->summaryHeading()->text());
    ASSERT_TRUE(count.hasMatch()) << preset->summaryHeading()->text().toStdString();
    EXPECT_EQ(count.captured(1).toInt(), on);

    ClipboardController* clipboard = model.clipboard();
    ASSERT_NE(clipboard, nullptr);
    // Either sign counts as on: the controller is monitoring now, or the stored switch is true. A
    // switch that was never stored reads as false.
    const bool historyOn = clipboard->isMonitoring() ||
                           model.settingsStore().defaults()->boolean(ClipboardController::historyOnKey).value_or(false);
    EXPECT_EQ(preset->summaryLines().contains(QStringLiteral("Clipboard history reads each new copy (not what's already there)")),
              historyOn);
    // Without this the equality above would also pass with the history off and the line missing.
    EXPECT_TRUE(historyOn) << "the summary's first line is the history, and Everything includes the clipboard";

    auto* done = tour.at<DoneSlide>(OnboardingStep::done);
    ASSERT_NE(done, nullptr);
    // One direction only: the chip must not appear where the tray can't hide icons, but its
    // absence where it can is accepted.
    EXPECT_FALSE(done->chipTitles().contains(QStringLiteral("Tidy the tray")) && !trayCanHide);
    EXPECT_TRUE(done->chipTitles().contains(QStringLiteral("Clipboard history")));
    EXPECT_EQ(done->chipTitles().contains(QStringLiteral("Battery")), model.worksHere(TalvornModule::battery));
    EXPECT_EQ(done->chipTitles().contains(QStringLiteral("Window snapping")), model.isEdgeSnappingEnabled())
        << "snapping is named only while the Windows page's switch is on";
}

// The Windows card says Alt+Tab switches windows only where it can: a window manager that binds
// Alt+Tab itself (openbox does) holds the keys, and the card then says so and how to free them.
// The tour opens with the first window, before the status item knows whether a tray shows it: Welcome
// follows the answer when it comes, either way.
TEST(TourTruthTest, WelcomeSaysWhereTheQuickControlsAreOnceTheTrayIsKnown) {
    SceneTestModel app;
    ShownTour tour(*app.model);
    ASSERT_NE(tour.view, nullptr);
    auto* welcome = tour.at<WelcomeSlide>(OnboardingStep::welcome);
    ASSERT_NE(welcome, nullptr);
    // Reads the card anew on each call, so the expectations below see its current wording. The
    // tour stays on the welcome step, so the captured pointer is still the slide on show.
    const auto says = [welcome] { return welcome->quickControlsCard()->accessibleName(); };
    EXPECT_TRUE(says().contains(QStringLiteral("TALVORN's icon in the desktop's panel"))) << says().toStdString();

    // TrayPresence is shared by the whole process, so a value set here outlasts this test; the
    // last call puts it back to shown. The text is read straight after each call with no turn of
    // the event loop, so the card has to update within setShown().
    TrayPresence::instance().setShown(false);
    EXPECT_TRUE(says().contains(QStringLiteral("File › Quick Controls"))) << says().toStdString();
    EXPECT_TRUE(welcome->subtitle()->text().endsWith(QStringLiteral("One app, one window.")));
    TrayPresence::instance().setShown(true);
    EXPECT_TRUE(says().contains(QStringLiteral("TALVORN's icon in the desktop's panel"))) << says().toStdString();
}

// The island opens on a click unless the Island page's Opening says pointing: the tour's card says
// the one that opens it, and follows a change made there while the tour is open.
TEST(TourTruthTest, TheIslandCardSaysWhatOpensTheIslandAsItsPageIsSet) {
    SceneTestModel app;
    InterfaceSettings& interface = app.model->interfaceSettings();
    // Done before the tour is built, so the slide opens with its switch on; the text read below is
    // the switch's on text.
    ASSERT_TRUE(interface.turnOnNotch(false));
    ShownTour tour(*app.model);
    ASSERT_NE(tour.view, nullptr);
    auto* essentials = tour.at<EssentialsSlide>(OnboardingStep::essentials);
    ASSERT_NE(essentials, nullptr);
    const auto says = [essentials] { return essentials->notchSwitch()->onTextView()->text(); };
    ASSERT_TRUE(essentials->notchSwitch()->isOn());

    // The first presence returns as the third row, so the wording is checked going to pointing and
    // also coming back from it.
    const struct {
        NotchPresence presence;
        QString says;
    } cases[] = {
        {NotchPresence::whileActive, QStringLiteral("Click the top centre of your screen to try it.")},
        {NotchPresence::hover, QStringLiteral("Point at the top centre of your screen to try it.")},
        {NotchPresence::whileActive, QStringLiteral("Click the top centre of your screen to try it.")},
    };
    // Nothing refreshes or reopens the slide between rows: setNotchPresence() alone has to change
    // the text.
    for (const auto& row : cases) {
        ASSERT_TRUE(interface.setNotchPresence(row.presence));
        EXPECT_EQ(says(), row.says) << int(row.presence);
    }
}

// Plays two situations on one slide: another program holding the combination, then the combination
// free. In both, reading the state must leave no grab behind.
TEST(TourTruthTest, TheWindowsCardReadsWhoHoldsTheSwitchersKeys) {
    platform::FakeHotKeys* hotKeys = nullptr;
    SceneTestModel app(std::nullopt, {}, [&hotKeys](platform::Platform& platform) {
        auto keys = std::make_unique<platform::FakeHotKeys>();
        // The platform takes ownership on the next line, so the plain pointer is taken before the
        // move. It is good only as long as `app` keeps the platform and its keys.
        hotKeys = keys.get();
        platform.hotKeys = std::move(keys);
    });
    AppModel& model = *app.model;
    model.startSwitcher();
    ASSERT_NE(model.switcher(), nullptr);
    const platform::HotKeyCombination altTab{48, platform::HotKeyCombination::option};
    // Marked before the tour is built, so the slide's first text already has to report the key as
    // held.
    hotKeys->markTaken(altTab);
    ShownTour tour(model);
    ASSERT_NE(tour.view, nullptr);

    auto* essentials = tour.at<EssentialsSlide>(OnboardingStep::essentials);
    ASSERT_NE(essentials, nullptr);
    const QString taken = essentials->windowsText()->text();
    EXPECT_FALSE(taken.contains(QStringLiteral("Alt+Tab switches windows"))) << taken.toStdString();
    EXPECT_TRUE(taken.contains(QStringLiteral("Another program holds Alt+Tab here"))) << taken.toStdString();
    EXPECT_FALSE(hotKeys->isGrabbed(altTab)) << "reading who holds the keys keeps none of them";

    hotKeys->markFree(altTab);
    // Asks the slide to look at the keys again after the change. `taken` is a copy of the old
    // text, so the new wording is fetched into its own string.
    essentials->refresh();
    const QString free = essentials->windowsText()->text();
    EXPECT_TRUE(free.endsWith(QStringLiteral("Alt+Tab switches windows."))) << free.toStdString();
    // Wider than the check above: no combination at all may remain grabbed, not just this one.
    EXPECT_TRUE(hotKeys->grabbed().isEmpty()) << "the probe lets go of what it took";
}

} // namespace
} // namespace talvorn
