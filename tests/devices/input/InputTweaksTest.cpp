#include "TALVORN/devices/input/InputTweaksController.h"
#include "TALVORN/devices/input/InputTweaksPreferences.h"
#include "TALVORN/devices/input/QuitGuard.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeyGuard.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>


namespace talvorn {
namespace {

using platform::GuardAnswer;
using platform::GuardedKeyEvent;
using Decision = QuitGuard::Decision;

std::optional<QByteArray> storedRecord(const platform::Defaults& defaults) {
    const auto value = defaults.value(InputTweaksPreferences::defaultsKey);
    return value ? std::optional<QByteArray>(value->toByteArray()) : std::nullopt;
}

struct GuardStep {
    bool repeat;
    double at;
    Decision expected;
};

struct GuardCase {
    const char* name;
    std::vector<GuardStep> steps;
};

TEST(QuitGuardTest, ASecondPressWithinTheWindowOrALongEnoughHoldActsAndEverythingElseIsHeldBack) {
    const GuardCase cases[] = {
        {"twice within 0.9 s", {{false, 10.0, Decision::showHint}, {false, 10.85, Decision::allow}}},
        {"twice a second apart", {{false, 10.0, Decision::showHint}, {false, 11.0, Decision::showHint}}},
        {"a third press after an allowed one starts over",
         {{false, 10.0, Decision::showHint}, {false, 10.2, Decision::allow}, {false, 10.4, Decision::showHint}}},
        {"a hold: early repeats swallowed, one at 0.55 s passes",
         {{false, 10.0, Decision::showHint}, {true, 10.5, Decision::swallow}, {true, 10.54, Decision::swallow},
          {true, 10.55, Decision::allow}}},
        {"a repeat whose press went unseen starts its own hold",
         {{true, 20.0, Decision::swallow}, {true, 20.6, Decision::allow}}},
    };
    for (const GuardCase& guardCase : cases) {
        QuitGuard guard;
        for (const GuardStep& step : guardCase.steps)
            EXPECT_EQ(guard.press(step.repeat, step.at), step.expected) << guardCase.name << " at " << step.at;
    }

    // The release ends a hold: a repeat after a new press measures from that press.
    QuitGuard guard;
    EXPECT_EQ(guard.press(false, 1.0), Decision::showHint);
    guard.release();
    EXPECT_EQ(guard.press(true, 3.0), Decision::swallow);
    EXPECT_EQ(guard.press(true, 3.3), Decision::swallow);
}

TEST(InputTweaksPreferencesTest, EachKeyDecodesOnItsOwnAndTheRecordRoundTripsInTheFixedOrder) {
    const auto onlyHyper = InputTweaksPreferences::fromJson(R"({"hyperKey":true})");
    ASSERT_TRUE(onlyHyper);
    InputTweaksPreferences expected;
    expected.hyperKey = true;
    EXPECT_EQ(*onlyHyper, expected);

    // Wrong types keep their defaults; the rest still decode.
    const auto mixed = InputTweaksPreferences::fromJson(
        R"({"quitGuard":"yes","closeGuard":true,"guardExceptions":["org.gnome.Terminal",3],"dockClick":"minimize","quitOnClose":["a"]})");
    ASSERT_TRUE(mixed);
    EXPECT_FALSE(mixed->quitGuard);
    EXPECT_TRUE(mixed->closeGuard);
    EXPECT_TRUE(mixed->guardExceptions.isEmpty());
    EXPECT_EQ(mixed->dockClick, DockClickAction::minimize);
    EXPECT_EQ(mixed->quitOnClose, QSet<QString>{QStringLiteral("a")});

    EXPECT_FALSE(InputTweaksPreferences::fromJson("[1,2]"));
    EXPECT_FALSE(InputTweaksPreferences::fromJson("not json"));

    InputTweaksPreferences full;
    full.quitGuard = true;
    full.guardExceptions = {QStringLiteral("b.desktop"), QStringLiteral("a.desktop")};
    full.dockClick = DockClickAction::hide;
    const QByteArray json = full.toJson();
    EXPECT_EQ(json, QByteArray(R"({"quitGuard":true,"closeGuard":false,"guardExceptions":["a.desktop","b.desktop"],)"
                               R"("finderKeys":false,"sideButtons":false,"hyperKey":false,"linearMouse":false,)"
                               R"("middleClick":false,"dockPreviews":false,"dockClick":"hide","quitOnClose":[]})"));
    EXPECT_EQ(InputTweaksPreferences::fromJson(json), full);
}

struct ControllerFixture {
    platform::FakeDefaults defaults;
    platform::FakeKeyGuard guard;
    std::optional<QString> front;

    InputTweaksController::Dependencies dependencies() {
        return {defaults, &guard, [this] { return front; },
                [](const QString& id) -> std::optional<QString> {
                    if (id == QStringLiteral("org.gnome.gedit"))
                        return QStringLiteral("Text Editor");
                    return std::nullopt;
                },
                false};
    }
};

GuardedKeyEvent quitPress(double at, bool repeat = false) {
    return {GuardedKeyEvent::Key::quit, true, repeat, at};
}

TEST(InputTweaksControllerTest, TheQuitGuardHoldsTheFirstPressBackAndNamesTheFrontApplication) {
    ControllerFixture fixture;
    fixture.front = QStringLiteral("org.gnome.gedit");
    InputTweaksController controller(fixture.dependencies());
    EXPECT_EQ(controller.state(), InputTweaksController::State::off);
    EXPECT_FALSE(fixture.guard.live());

    InputTweaksPreferences preferences = controller.preferences();
    preferences.quitGuard = true;
    controller.update(preferences);
    EXPECT_EQ(controller.state(), InputTweaksController::State::working);
    ASSERT_TRUE(fixture.guard.live());
    EXPECT_TRUE(fixture.guard.live()->keys.quit);
    EXPECT_FALSE(fixture.guard.live()->keys.close);
    EXPECT_EQ(InputTweaksPreferences::fromJson(*storedRecord(fixture.defaults)), preferences);

    EXPECT_EQ(fixture.guard.press(quitPress(5.0)), GuardAnswer::swallow);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !controller.lastHint().isEmpty(); }, 2000))
        << "waited 2000 ms for the hint posted from the guard's thread";
    EXPECT_EQ(controller.lastHint(), QStringLiteral("Press Ctrl+Q again to quit Text Editor"));
    EXPECT_EQ(fixture.guard.press(quitPress(5.5)), GuardAnswer::pass);

    // Unnamed front application; the close guard's own text.
    fixture.front.reset();
    controller.showHint(GuardedKeyEvent::Key::quit);
    EXPECT_EQ(controller.lastHint(), QStringLiteral("Press Ctrl+Q again to quit the app"));
    controller.showHint(GuardedKeyEvent::Key::close);
    EXPECT_EQ(controller.lastHint(), QStringLiteral("Press Ctrl+W again to close"));

    // An equal record stores nothing and applies nothing.
    static_cast<void>(fixture.defaults.remove(InputTweaksPreferences::defaultsKey));
    controller.update(preferences);
    EXPECT_FALSE(storedRecord(fixture.defaults));

    preferences.quitGuard = false;
    controller.update(preferences);
    EXPECT_EQ(controller.state(), InputTweaksController::State::off);
    EXPECT_FALSE(fixture.guard.live()) << "the keys are given back";
}

TEST(InputTweaksControllerTest, AnExceptedApplicationInFrontGetsEveryPressBecauseTheKeysAreLetGo) {
    ControllerFixture fixture;
    InputTweaksPreferences stored;
    stored.quitGuard = true;
    stored.closeGuard = true;
    stored.guardExceptions = {QStringLiteral("org.kde.konsole")};
    static_cast<void>(fixture.defaults.setValue(InputTweaksPreferences::defaultsKey, stored.toJson()));
    InputTweaksController controller(fixture.dependencies());
    ASSERT_TRUE(fixture.guard.live());
    EXPECT_FALSE(fixture.guard.live()->suspended);

    fixture.front = QStringLiteral("org.kde.konsole");
    controller.frontmostChanged();
    EXPECT_TRUE(fixture.guard.live()->suspended);
    EXPECT_EQ(fixture.guard.press(quitPress(1.0)), GuardAnswer::pass);
    fixture.front = QStringLiteral("org.gnome.gedit");
    controller.frontmostChanged();
    EXPECT_FALSE(fixture.guard.live()->suspended);
    EXPECT_EQ(fixture.guard.press(quitPress(2.0)), GuardAnswer::swallow);
}

TEST(InputTweaksControllerTest, AGuardThatCannotRunReportsWhyAndKeepsNoHandle) {
    ControllerFixture fixture;
    fixture.guard.refuse(QStringLiteral("TALVORN can't guard Ctrl+Q and Ctrl+W: the system refused it a thread."));
    InputTweaksController controller(fixture.dependencies());
    InputTweaksPreferences preferences;
    preferences.closeGuard = true;
    controller.update(preferences);
    EXPECT_EQ(controller.state(), InputTweaksController::State::needsAccess);
    ASSERT_TRUE(controller.problem());
    EXPECT_TRUE(controller.problem()->contains(QStringLiteral("refused it a thread")));
    EXPECT_FALSE(fixture.guard.live());

    // Once the guard can run, the next apply takes it up instead of trusting an earlier start.
    fixture.guard.refuse(std::nullopt);
    controller.apply();
    EXPECT_EQ(controller.state(), InputTweaksController::State::working);
    EXPECT_FALSE(controller.problem());
    EXPECT_TRUE(fixture.guard.live());

    // An unreadable stored record is left in place and the defaults apply.
    platform::FakeDefaults broken;
    static_cast<void>(broken.setValue(InputTweaksPreferences::defaultsKey, QByteArray("{broken")));
    ControllerFixture other;
    InputTweaksController fromBroken({broken, &other.guard, {}, {}, false});
    EXPECT_EQ(fromBroken.preferences(), InputTweaksPreferences{});
    EXPECT_EQ(storedRecord(broken), QByteArray("{broken"));
}

} // namespace
} // namespace talvorn
