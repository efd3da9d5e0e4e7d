/*
 * Drives the whole onboarding view as a user would, with keys, dots, cards and switches, and reads
 * the outcome from the slides and from recording fakes. Each test builds a Tour, which wires the
 * fakes into OnboardingDependencies and shows the view in a window kept off the screen. A slide
 * lives only as long as its step, so tests go() to a step first and fetch the slide afterwards.
 * Changes of trust are noticed by polling and need a wait; other outside changes are read on
 * refresh() or when a module signal arrives.
 */
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/maintenance/onboarding/DoneSlide.h"
#include "TALVORN/maintenance/onboarding/EssentialsSlide.h"
#include "TALVORN/maintenance/onboarding/MoreSlide.h"
#include "TALVORN/maintenance/onboarding/OnboardingController.h"
#include "TALVORN/maintenance/onboarding/OnboardingLook.h"
#include "TALVORN/maintenance/onboarding/OnboardingView.h"
#include "TALVORN/maintenance/onboarding/PresetSlide.h"
#include "TALVORN/maintenance/onboarding/WelcomeSlide.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/maintenance/onboarding/OnboardingFixture.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <QAbstractButton>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using M = TalvornModule;
using testing::waitUntil;
using testing::writeShot;

// Holds everything a tour depends on, followed by the window. Members are destroyed in reverse
// order, so the window and its view go first, while the fakes their callbacks point to are still
// alive. The callbacks capture this, so a Tour has to stay where it was built.
struct Tour {
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    // Built from defaults, which therefore has to be declared before it.
    OnboardingController onboarding{defaults};
    RecordingModules modules;
    platform::FakeAccessibilityTrust trust{false};
    // No tray-hiding switch: no Linux tray lets TALVORN hide other programs' icons.
    RecordedSwitch notch, history, launcher, dictation, mouse, radial;
    // These three flags are read through callbacks at each call, so a test can change them while a
    // slide is open. Changing one sends no signal.
    bool launcherConflict = false;
    bool snapping = false;
    bool tray = true;
    QList<bool> permissions;
    // Kept apart from the notch switch above: this logs what a preset asks for, while notch.calls
    // logs the switch on the essentials slide.
    QList<bool> presetNotch;
    int mainWindowShown = 0;
    std::unique_ptr<QWidget> window;
    OnboardingView* view = nullptr;

    Tour() {
        OnboardingDependencies d{.onboarding = onboarding, .modules = modules};
        d.trust = &trust;
        d.setWindowPermission = [this](bool trusted) { permissions.append(trusted); };
        d.notch = notch.feature();
        d.setNotchEnabled = [this](bool on) { presetNotch.append(on); };
        d.clipboardHistory = history.feature();
        d.launcher = launcher.feature();
        d.launcherConflict = [this] { return launcherConflict; };
        d.dictation = dictation.feature();
        d.dictationKeyName = [] { return QStringLiteral("fn"); };
        d.mouse = mouse.feature();
        d.radial = radial.feature();
        d.radialHoldKeyName = [] { return std::optional<QString>(QStringLiteral("Left Ctrl")); };
        d.showMainWindow = [this] { ++mainWindowShown; };
        d.edgeSnapping = [this] { return snapping; };
        d.trayShown = [this] { return tray; };
        d.reduceMotion = [] { return true; };
        // A short interval, so that a change of trust is seen well within the waits of up to 3000
        // ms below.
        d.trustPoll = std::chrono::milliseconds(10);
        window = std::make_unique<QWidget>();
        // With this attribute show() makes the widget visible to Qt without putting a window on
        // the desktop, so the isVisible() checks work as usual.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        // The window is the view's parent and deletes it. The dependencies are moved in, so d has
        // to be complete by now.
        view = new OnboardingView(std::move(d), window.get());
        KitEnvironment::setAppearance(window.get(), platform::AppearanceState{});
        window->resize(OnboardingView::windowSize());
        window->show();
    }

    // Gives null if the current step shows another type of slide, so callers check the result
    // before they use it.
    template <typename Slide>
    Slide* slide() const {
        return qobject_cast<Slide*>(view->slide());
    }
    // Sent straight to the view, so the test does not depend on which widget has the focus.
    void press(Qt::Key key) { QTest::keyClick(view, key); }
    // Lets the slide rise in before a picture is taken.
    void settle() { QTest::qWait(260); }
};

// Under a desktop's text half as large again, every text of every slide is shown whole, inside the window.
TEST(OnboardingView, UnderLargerDesktopTextNoSlideCutsItsTexts) {
    const QFont original = QApplication::font();
    QFont larger = original;
    larger.setPointSizeF(15);
    QApplication::setFont(larger);
    // Restores the font even if an ASSERT leaves the test early. It is declared before the Tour,
    // so the tour is gone by the time the font changes back.
    const auto restore = qScopeGuard([&original] { QApplication::setFont(original); });
    Tour tour;
    // 1320 × 900 is 880 × 600 times 1.5, the same factor as from 10 to 15 points. The font has to
    // be set before the Tour is built for the window to take this size.
    EXPECT_EQ(tour.view->size(), QSize(1320, 900));
    for (const OnboardingStep step : allOnboardingSteps) {
        SCOPED_TRACE(int(step));
        tour.view->go(int(step));
        tour.settle();
        QWidget* slide = tour.view->slide();
        ASSERT_NE(slide, nullptr);
        // The space for a slide is the view without the bar that holds the Back button. The bar is
        // measured through the button's parent, which also works on the first step, where the
        // button is hidden.
        const QRect room = tour.view->rect().adjusted(0, 0, 0, -tour.view->backButton()->parentWidget()->height());
        for (KitText* text : slide->findChildren<KitText*>()) {
            if (!text->isVisibleTo(slide) || text->text().isEmpty())
                continue;
            SCOPED_TRACE(text->text().toStdString());
            EXPECT_FALSE(text->isTruncated());
            // A wrapped text can lose its last line without being marked as truncated, so its
            // height is also compared with what its present width needs.
            EXPECT_GE(text->height(), text->heightForWidth(text->width()));
            // A text's own position is relative to its parent, so it is mapped to the view before
            // it is compared with the room there.
            const QRect shown(text->mapTo(tour.view, QPoint()), text->size());
            EXPECT_TRUE(room.contains(shown)) << "shown at " << shown.y() << "+" << shown.height() << " of "
                                              << room.height();
        }
    }
    writeShot(*tour.view, QStringLiteral("onboarding-done-text1.5"));
}

TEST(OnboardingView, MarksTheTourSeenOnScreenAndMovesWithKeysDotsAndButtons) {
    Tour tour;
    // Building the Tour shows the view, and that alone has already stored the tour as seen.
    EXPECT_EQ(tour.onboarding.progress(), (OnboardingController::Progress{2, true, false}));
    EXPECT_TRUE(tour.view->skipButton()->isVisible());
    EXPECT_EQ(tour.view->skipButton()->text(), QStringLiteral("Skip Tour"));
    EXPECT_FALSE(tour.view->backButton()->isVisible());
    tour.settle();
    writeShot(*tour.view, QStringLiteral("onboarding-welcome"));

    tour.press(Qt::Key_Left);
    EXPECT_EQ(tour.view->step(), OnboardingStep::welcome) << "consumed at the first step";
    tour.press(Qt::Key_Right);
    EXPECT_EQ(tour.view->step(), OnboardingStep::preset);
    EXPECT_TRUE(tour.view->forward());
    // A dot may jump over steps. forward() tells the direction of the last move, so it is true
    // here and turns false when the preset dot leads back.
    tour.view->stepDot(OnboardingStep::more)->click();
    EXPECT_EQ(tour.view->step(), OnboardingStep::more);
    tour.view->stepDot(OnboardingStep::more)->click();
    EXPECT_TRUE(tour.view->forward()) << "the current step's dot changes nothing";
    tour.view->stepDot(OnboardingStep::preset)->click();
    EXPECT_FALSE(tour.view->forward());
    tour.view->backButton()->click();
    EXPECT_EQ(tour.view->step(), OnboardingStep::welcome);
    // Both numbers lie outside the steps, and the view ignores them instead of moving to the
    // nearest step.
    tour.view->go(7);
    tour.view->go(-1);
    EXPECT_EQ(tour.view->step(), OnboardingStep::welcome);
}

TEST(OnboardingView, EscapeSkipsTheTourAndClosesItsWindowButNotOnTheLastStep) {
    Tour tour;
    tour.press(Qt::Key_Escape);
    EXPECT_TRUE(tour.onboarding.finished());
    EXPECT_FALSE(tour.window->isVisible());
    // Skipping closes the tour without opening the main window; finishing on the last step, below,
    // opens it exactly once.
    EXPECT_EQ(tour.mainWindowShown, 0);

    // A second tour, because the first is finished and its window closed.
    Tour last;
    last.view->go(int(OnboardingStep::done));
    last.press(Qt::Key_Escape);
    EXPECT_FALSE(last.onboarding.finished());
    last.press(Qt::Key_Right);
    EXPECT_EQ(last.view->step(), OnboardingStep::done) << "consumed at the last step";
    EXPECT_FALSE(last.view->skipButton()->isVisible());
    ASSERT_TRUE(last.view->backButton()->isVisible()) << "the last slide can go back";
    last.view->backButton()->click();
    EXPECT_EQ(last.view->step(), OnboardingStep::more);
    last.view->go(int(OnboardingStep::done));
    // Return on the last step does all three things: it marks the tour finished, closes its window
    // and shows the main window.
    last.press(Qt::Key_Return);
    EXPECT_TRUE(last.onboarding.finished());
    EXPECT_FALSE(last.window->isVisible());
    EXPECT_EQ(last.mainWindowShown, 1);
}

TEST(OnboardingView, APresetSwitchesItsModulesAndShowsItsSummary) {
    Tour tour;
    tour.view->go(int(OnboardingStep::preset));
    auto* slide = tour.slide<PresetSlide>();
    ASSERT_TRUE(slide);
    EXPECT_FALSE(slide->summary()->isVisible());
    slide->card(OnboardingPreset::quiet)->click();
    EXPECT_TRUE(slide->card(OnboardingPreset::quiet)->isChecked());
    EXPECT_TRUE(slide->summary()->isVisible());
    EXPECT_EQ(slide->summaryHeading()->text(), QStringLiteral("Turned on: 3 tools. In the background:"));
    // Three tools but two lines: Awake is on as well, yet has nothing to say about the background.
    EXPECT_EQ(slide->summaryLines(), (QStringList{QStringLiteral("Battery level is checked every few minutes"),
                                                  QStringLiteral("Sound devices are followed as they connect")}));
    EXPECT_TRUE(tour.presetNotch.isEmpty());
    // Another card takes over the check mark, but what quiet turned on stays on. Essentials also
    // asks for the notch, which quiet left alone.
    slide->card(OnboardingPreset::essentials)->click();
    EXPECT_FALSE(slide->card(OnboardingPreset::quiet)->isChecked());
    EXPECT_EQ(tour.presetNotch, QList<bool>{true});
    EXPECT_TRUE(tour.modules.isOn(M::awake));
    tour.settle();
    writeShot(*tour.view, QStringLiteral("onboarding-preset"));

    // Leaving the step ends its slide, so the pointer from above is no longer used and the new
    // slide is fetched again.
    tour.view->go(int(OnboardingStep::welcome));
    tour.view->go(int(OnboardingStep::preset));
    EXPECT_FALSE(tour.slide<PresetSlide>()->chosen()) << "a slide starts over each time";

    // A desktop without a battery: no preset turns Battery on, and none counts it.
    Tour desktop;
    desktop.modules.setWorksHere(M::battery, false);
    desktop.view->go(int(OnboardingStep::preset));
    desktop.slide<PresetSlide>()->card(OnboardingPreset::everything)->click();
    EXPECT_FALSE(desktop.modules.isOn(M::battery));
    EXPECT_TRUE(desktop.modules.isOn(M::statistics));
    EXPECT_FALSE(desktop.slide<PresetSlide>()->summaryLines().contains(QStringLiteral("Battery level is checked every few minutes")));
    // Nothing the quiet set turns on here runs in the background: the heading says so rather than
    // leading in to an empty list.
    Tour quiet;
    quiet.modules.setWorksHere(M::battery, false);
    // Quiet has three modules. Without battery and sound devices only Awake remains, so the
    // heading counts one tool and uses the singular.
    quiet.modules.setWorksHere(M::audioDevices, false);
    quiet.view->go(int(OnboardingStep::preset));
    quiet.slide<PresetSlide>()->card(OnboardingPreset::quiet)->click();
    EXPECT_TRUE(quiet.slide<PresetSlide>()->summaryLines().isEmpty());
    EXPECT_EQ(quiet.slide<PresetSlide>()->summaryHeading()->text(),
              QStringLiteral("Turned on: 1 tool. It does not run in the background."));
    desktop.view->go(int(OnboardingStep::more));
    ASSERT_TRUE(desktop.slide<MoreSlide>());
    EXPECT_EQ(desktop.slide<MoreSlide>()->card(QStringLiteral("Battery")), nullptr)
        << "no Battery card where there is no battery";
    // card() would also give null on a slide without any cards, so this makes sure that others are
    // there.
    EXPECT_FALSE(desktop.slide<MoreSlide>()->cardTitles().isEmpty());
}

TEST(OnboardingView, WindowSnappingWithoutTrustAsksOnceAndFollowsTrustWhenItArrives) {
    Tour tour;
    tour.view->go(int(OnboardingStep::essentials));
    // The slide is destroyed when the step changes; a QPointer then becomes null, which the end of
    // this test relies on.
    QPointer<EssentialsSlide> slide = tour.slide<EssentialsSlide>();
    ASSERT_TRUE(slide);
    EXPECT_FALSE(slide->accessPrompt()->isVisible());
    EXPECT_EQ(slide->notchText()->text(), QStringLiteral("An island drawn at the top of the screen, with music, quick "
                                                         "controls, the Shelf and your clipboard."));
    tour.settle();
    writeShot(*tour.view, QStringLiteral("onboarding-essentials"));

    // One button turns on two modules, in this order, and asks for trust once for both.
    slide->windowsSwitch()->turnOnButton()->click();
    const QList<std::pair<TalvornModule, bool>> on{{M::windows, true}, {M::switcher, true}};
    EXPECT_EQ(tour.modules.switches, on);
    EXPECT_EQ(tour.trust.requestCount(), 1);
    EXPECT_TRUE(slide->windowsSwitch()->isOn());
    // The switch is on although windows can't be moved yet, so its text names the missing step and
    // the prompt appears beside it.
    EXPECT_EQ(slide->windowsSwitch()->onTextView()->text(), QStringLiteral("One more step: start a window manager."));
    EXPECT_TRUE(slide->accessPrompt()->isVisible());
    writeShot(*tour.view, QStringLiteral("onboarding-access"));

    // Nothing announces this change to the slide; its poll finds it, and only then do the prompt,
    // the text and the permission callback follow.
    tour.trust.setTrusted(true);
    ASSERT_TRUE(waitUntil([&] { return !slide->accessPrompt()->isVisible(); }, 3000));
    EXPECT_EQ(tour.permissions, QList<bool>{true});
    EXPECT_EQ(slide->windowsSwitch()->onTextView()->text(), QStringLiteral("Try Ctrl+Alt+Super+← on this window."));

    slide->clipboardSwitch()->turnOnButton()->click();
    slide->notchSwitch()->turnOnButton()->click();
    EXPECT_EQ(tour.history.calls, QList<bool>{true});
    EXPECT_EQ(tour.notch.calls, QList<bool>{true});
    // Turning off goes through the same feature switch, so the log gains a false after the earlier
    // true.
    slide->clipboardSwitch()->turnOffButton()->click();
    EXPECT_EQ(tour.history.calls, (QList<bool>{true, false}));
    EXPECT_FALSE(slide->clipboardSwitch()->isOn());

    tour.view->go(int(OnboardingStep::done));
    // The old slide need not be gone as soon as go() returns, so the test lets events run until
    // the pointer clears.
    EXPECT_TRUE(waitUntil([&] { return slide.isNull(); }, 2000)) << "the slide and its polling end with the step";
}

// With the window tools off, the card says what moving windows needs only on a desktop that lacks it
// (no X11 session or no window manager); where one runs, it offers the switch alone, named as the Windows
// page names it.
TEST(OnboardingView, TheWindowsCardSaysWhatMovingWindowsNeedsOnlyWhereItIsMissing) {
    const struct {
        bool trusted;
        QString note;
    } cases[] = {
        {true, QString()},
        {false, QStringLiteral("Moving windows needs an X11 session with a window manager.")},
    };
    for (const auto& row : cases) {
        Tour tour;
        // Set before the slide is opened, so it is built with this answer and no wait for the poll
        // is needed.
        tour.trust.setTrusted(row.trusted);
        tour.view->go(int(OnboardingStep::essentials));
        EssentialsSlide* slide = tour.slide<EssentialsSlide>();
        ASSERT_NE(slide, nullptr);
        ASSERT_FALSE(slide->windowsSwitch()->isOn());
        EXPECT_EQ(slide->windowsSwitch()->turnOnButton()->text(), QStringLiteral("Turn On Window Controls"));
        EXPECT_EQ(slide->windowsSwitch()->noteView()->text(), row.note) << row.trusted;
        // Visibility is asked relative to the slide, so the result depends on the note and its
        // parents within the slide alone.
        EXPECT_EQ(slide->windowsSwitch()->noteView()->isVisibleTo(slide), !row.note.isEmpty()) << row.trusted;
    }
}

TEST(OnboardingView, MoreCardsShowEachFeaturesLiveStateNotesAndAccessLinks) {
    Tour tour;
    tour.view->go(int(OnboardingStep::more));
    auto* slide = tour.slide<MoreSlide>();
    ASSERT_TRUE(slide);
    MiniFeatureCard* launcher = slide->card(QStringLiteral("Launcher"));
    MiniFeatureCard* mouse = slide->card(QStringLiteral("Mouse wheel"));
    ASSERT_TRUE(launcher && mouse);
    // The whole list is compared, so the order of the cards is fixed too.
    EXPECT_EQ(slide->cardTitles(), (QStringList{QStringLiteral("Launcher"), QStringLiteral("Dictation"), QStringLiteral("Battery"),
                                                QStringLiteral("System monitor"), QStringLiteral("Mouse wheel"),
                                                QStringLiteral("Radial menu")}))
        << "a feature that isn't handed over has no card";
    EXPECT_EQ(slide->card(QStringLiteral("Dictation"))->textView()->text(),
              QStringLiteral("Hold fn, speak, let go. The words appear where you type."));
    EXPECT_EQ(slide->card(QStringLiteral("Radial menu"))->textView()->text(),
              QStringLiteral("Hold Left Ctrl for a ring of your apps and actions at the pointer."));
    // Without a hold key the sentence leaves the key out instead of showing a gap.
    EXPECT_EQ(MoreSlide::radialText(std::nullopt), QStringLiteral("A ring of your apps and actions at the pointer."));

    // The conflict is set before the click, so the note has to appear as soon as the launcher is
    // turned on.
    tour.launcherConflict = true;
    launcher->toggle()->click();
    EXPECT_EQ(tour.launcher.calls, QList<bool>{true});
    EXPECT_EQ(launcher->noteView()->text(), QStringLiteral("Another app uses these keys. Choose others on the Launcher page."));
    EXPECT_FALSE(launcher->accessLink()->isVisible());

    mouse->toggle()->click();
    EXPECT_TRUE(mouse->accessLink()->isVisible()) << "on without trust";
    mouse->accessLink()->click();
    // One request in all for the toggle and the link together.
    EXPECT_EQ(tour.trust.requestCount(), 1);
    // The Battery card has no feature switch in the Tour; its toggle turns on the module itself.
    slide->card(QStringLiteral("Battery"))->toggle()->click();
    EXPECT_TRUE(tour.modules.isOn(M::battery));
    tour.settle();
    writeShot(*tour.view, QStringLiteral("onboarding-more"));
    tour.trust.setTrusted(true);
    EXPECT_TRUE(waitUntil([&] { return !mouse->accessLink()->isVisible(); }, 3000));
}

// Welcome and the last slide send the user to the tray's icon only where a tray shows it, else to the
// window's menu.
TEST(OnboardingView, TheTourSaysWhereQuickControlsOpenWithAndWithoutATray) {
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        Tour tour;
        // The view was built with tray true, so for the false case the slide has to read the flag
        // again, which refresh() makes it do.
        tour.tray = tray;
        tour.view->go(int(OnboardingStep::welcome));
        auto* slide = tour.slide<WelcomeSlide>();
        ASSERT_TRUE(slide);
        slide->refresh();
        // The card's accessible name carries its text, so one string is enough to see which of the
        // two places it names.
        const QString said = slide->quickControlsCard()->accessibleName();
        // Exactly one of the two places may be named, so each is expected present in one case and
        // absent in the other.
        EXPECT_EQ(said.contains(QStringLiteral("icon in the desktop's panel")), tray) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("File › Quick Controls")), !tray) << said.toStdString();
        EXPECT_EQ(slide->subtitle()->text().endsWith(QStringLiteral("one icon in the panel.")), tray);
        tour.view->go(int(OnboardingStep::done));
        auto* done = tour.slide<DoneSlide>();
        ASSERT_TRUE(done);
        QStringList shown;
        for (const KitText* text : done->quickControls()->findChildren<KitText*>())
            shown.append(text->text());
        EXPECT_EQ(shown.contains(QStringLiteral("File › Quick Controls")), !tray) << shown.join(u'|').toStdString();

        // A tray that appears or goes while the last slide is open: it says the other place at once.
        tour.tray = !tray;
        done->refresh();
        // Emptied first, or the texts read before the change would still be found.
        shown.clear();
        for (const KitText* text : done->quickControls()->findChildren<KitText*>())
            shown.append(text->text());
        EXPECT_EQ(shown.contains(QStringLiteral("File › Quick Controls")), tray) << shown.join(u'|').toStdString();
        EXPECT_EQ(shown.contains(QStringLiteral("Panel")), !tray) << shown.join(u'|').toStdString();
    }
}

TEST(OnboardingView, TheLastSlideListsWhatRunsNowInItsFixedOrder) {
    Tour tour;
    tour.view->go(int(OnboardingStep::done));
    auto* slide = tour.slide<DoneSlide>();
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->subtitle()->text(),
              QStringLiteral("Nothing new is running in the background. Every tool also works when you open it."));
    EXPECT_FALSE(slide->chips()->isVisible());

    // Set directly, which logs no call and sends no signal. The module changes after it do emit
    // moduleStatesChanged.
    tour.radial.on = true;
    tour.history.on = true;
    tour.modules.setModuleEnabled(M::statistics, true);
    tour.modules.setModuleEnabled(M::windows, true);
    tour.modules.setModuleEnabled(M::battery, true);
    // Edge snapping is its own preference; a desktop without a battery has no Battery at work.
    tour.modules.setWorksHere(M::battery, false);
    // The chips keep their own order: the radial menu was turned on first and still comes last.
    // Battery is switched on but has nothing to work with, so it is left out.
    EXPECT_EQ(slide->chipTitles(), (QStringList{QStringLiteral("Window shortcuts"), QStringLiteral("Clipboard history"),
                                                QStringLiteral("System monitor"), QStringLiteral("Radial menu")}));
    // Snapping renames the first chip and adds none. Battery comes back without being switched
    // again, because setWorksHere() never touched its switch.
    tour.snapping = true;
    tour.modules.setWorksHere(M::battery, true);
    EXPECT_EQ(slide->chipTitles(), (QStringList{QStringLiteral("Window snapping"), QStringLiteral("Clipboard history"),
                                                QStringLiteral("Battery"), QStringLiteral("System monitor"),
                                                QStringLiteral("Radial menu")}));
    tour.modules.setModuleEnabled(M::battery, false);
    EXPECT_EQ(slide->chipTitles(), (QStringList{QStringLiteral("Window snapping"), QStringLiteral("Clipboard history"),
                                                QStringLiteral("System monitor"), QStringLiteral("Radial menu")}));
    EXPECT_EQ(slide->subtitle()->text(), QStringLiteral("Turned on and ready:"));
    tour.settle();
    writeShot(*tour.view, QStringLiteral("onboarding-done"));
}

// Every chip that is listed is drawn whole inside the chip area, however many rows they take.
TEST(OnboardingView, TheLastSlideShowsEveryChipWholeWhenTheyWrap) {
    // Each row turns on a set of tools and says how many chips they make, to try different numbers
    // of rows.
    struct Row {
        const char* what;
        std::function<void(Tour&)> turnOn;
        int chips;
    };
    // Shared by the last two rows: these five alone, then with dictation, mouse and radial added
    // to make eight.
    const auto five = [](Tour& tour) {
        tour.notch.on = true;
        tour.history.on = true;
        tour.launcher.on = true;
        tour.modules.setModuleEnabled(M::windows, true);
        tour.modules.setModuleEnabled(M::statistics, true);
    };
    const Row rows[] = {
        {"four", [](Tour& tour) {
             tour.notch.on = true;
             tour.history.on = true;
             tour.modules.setModuleEnabled(M::windows, true);
             tour.modules.setModuleEnabled(M::statistics, true);
         }, 4},
        {"five", five, 5},
        {"eight", [five](Tour& tour) {
             five(tour);
             tour.dictation.on = true;
             tour.mouse.on = true;
             tour.radial.on = true;
         }, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Tour tour;
        // The tools are turned on before the last slide is opened, so it finds them all running.
        row.turnOn(tour);
        tour.view->go(int(OnboardingStep::done));
        auto* slide = tour.slide<DoneSlide>();
        ASSERT_TRUE(slide);
        slide->refresh();
        tour.settle();
        ASSERT_EQ(slide->chipTitles().size(), row.chips);
        // rect() and the geometry() of a direct child use the same coordinates, those of the chip
        // area, so they can be compared without mapping.
        const QRect area = slide->chips()->rect();
        int drawn = 0;
        // Direct children only: the widgets inside a chip are placed relative to that chip and
        // would give false results here.
        for (const QWidget* chip : slide->chips()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!chip->isVisibleTo(slide))
                continue;
            ++drawn;
            EXPECT_TRUE(area.contains(chip->geometry())) << "a chip is cut off: " << chip->geometry().y() << "+"
                                                         << chip->height() << " in an area " << area.height()
                                                         << " high";
        }
        // Hidden chips are skipped above, so without this count a chip that was listed but not
        // shown would go unnoticed.
        EXPECT_EQ(drawn, row.chips);
        writeShot(*tour.view, QStringLiteral("onboarding-done-%1").arg(QString::fromLatin1(row.what)));
    }
}

} // namespace
} // namespace talvorn
