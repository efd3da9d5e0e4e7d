#include "TALVORN/devices/input/MouseScrollController.h"
#include "TALVORN/devices/input/MouseScrollPreferences.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePointerDevices.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using State = MouseScrollController::State;

TEST(MouseScrollPreferencesTest, EachKeyDecodesOnItsOwnAndOtherVersionsOrSizesAreNotRead) {
    MouseScrollPreferences smoothOnly;
    smoothOnly.smooth = true;
    MouseScrollPreferences sidewaysUnknown;
    const struct {
        const char* name;
        QByteArray data;
        std::optional<MouseScrollPreferences> expected;
    } cases[] = {
        {"only smooth", R"({"smooth":true})", smoothOnly},
        {"a sideways key that names nothing", R"({"sideways":"hyper"})", sidewaysUnknown},
        {"mistyped keys", R"({"enabled":"yes","reverseVertical":1,"version":"1"})", MouseScrollPreferences{}},
        {"version 2", R"({"version":2,"enabled":true})", std::nullopt},
        {"an array", "[]", std::nullopt},
        {"past 4096 bytes", "{\"enabled\":true," + QByteArray(4100, ' ') + "}", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MouseScrollPreferences::fromJson(c.data), c.expected) << c.name;

    MouseScrollPreferences full;
    full.enabled = true;
    full.reverseHorizontal = false;
    full.sideways = SidewaysKey::control;
    EXPECT_EQ(full.toJson(), QByteArray(R"({"version":1,"enabled":true,"reverseVertical":true,"reverseHorizontal":false,"smooth":false,"sideways":"control"})"));
    EXPECT_EQ(MouseScrollPreferences::fromJson(full.toJson()), full);
}

struct ScrollFixture {
    ScrollFixture() {
        pointers.add({{3, QStringLiteral("Logitech USB Mouse"), false}, std::nullopt, std::nullopt, false, false, QList<quint8>{0}});
        pointers.add({{5, QStringLiteral("SynPS/2 Touchpad"), true}, std::nullopt, QList<quint8>{1, 0}, false, false, QList<quint8>{0}});
    }
    QList<quint8> natural(qint32 id) { return pointers.device(id)->naturalScrolling.value(); }

    platform::FakeDefaults defaults;
    platform::FakePointerDevices pointers;
};

TEST(MouseScrollControllerTest, TheWheelOfEveryMouseTurnsAroundAndComesBackWhileTouchpadsKeepTheirs) {
    ScrollFixture f;
    MouseScrollController controller({f.defaults, &f.pointers});
    EXPECT_EQ(controller.state(), State::off);
    EXPECT_TRUE(f.pointers.writes().isEmpty()) << "the default record changes nothing";

    controller.setEnabled(true);
    EXPECT_EQ(controller.state(), State::working);
    EXPECT_EQ(f.natural(3), QList<quint8>{1});
    EXPECT_EQ(f.natural(5), QList<quint8>{0}) << "the touchpad keeps its direction";
    EXPECT_EQ(MouseScrollPreferences::fromJson(*f.defaults.data(MouseScrollPreferences::defaultsKey))->enabled, true);

    // Both directions and nothing else switched off: the wheel is left as it was.
    MouseScrollPreferences none = controller.preferences();
    none.reverseVertical = none.reverseHorizontal = false;
    controller.update(none);
    EXPECT_EQ(controller.state(), State::off);
    EXPECT_EQ(f.natural(3), QList<quint8>{0});
    EXPECT_FALSE(f.defaults.value(MouseScrollController::originalKey));

    // A run that ended with the wheel turned: the next start with the setting off puts it back.
    controller.update(MouseScrollPreferences{.enabled = true});
    ASSERT_EQ(f.natural(3), QList<quint8>{1});
    platform::FakeDefaults next(f.defaults.persistentDomain());
    static_cast<void>(next.setValue(MouseScrollPreferences::defaultsKey, MouseScrollPreferences{}.toJson()));
    MouseScrollController restarted({next, &f.pointers});
    EXPECT_EQ(f.natural(3), QList<quint8>{0});

    // Quitting puts the wheel back; the next start turns it again.
    controller.apply();
    ASSERT_EQ(f.natural(3), QList<quint8>{1});
    controller.restoreAtQuit();
    EXPECT_EQ(f.natural(3), QList<quint8>{0});
    EXPECT_FALSE(f.defaults.value(MouseScrollController::originalKey));
}

TEST(MouseScrollControllerTest, WhatTheSessionCannotDoIsReportedAndTheRestStillActs) {
    ScrollFixture f;
    MouseScrollController controller({f.defaults, &f.pointers});
    const struct {
        const char* name;
        MouseScrollPreferences preferences;
        State state;
        bool reversed;
    } cases[] = {
        {"sideways with the wheel switch off", {.sideways = SidewaysKey::option}, State::needsAccess, false},
        {"gliding", {.enabled = true, .smooth = true}, State::needsAccess, true},
        {"one direction alone", {.enabled = true, .reverseHorizontal = false}, State::needsAccess, true},
        {"both directions", {.enabled = true}, State::working, true},
    };
    for (const auto& c : cases) {
        controller.update(c.preferences);
        EXPECT_EQ(controller.state(), c.state) << c.name;
        EXPECT_EQ(controller.problem().has_value(), c.state == State::needsAccess) << c.name;
        EXPECT_EQ(f.natural(3), QList<quint8>{quint8(c.reversed)}) << c.name;
    }

    // No mouse to turn: said so.
    platform::FakeDefaults other;
    platform::FakePointerDevices touchpadOnly;
    touchpadOnly.add({{5, QStringLiteral("SynPS/2 Touchpad"), true}, std::nullopt, std::nullopt, false, false, QList<quint8>{0}});
    MouseScrollController noMouse({other, &touchpadOnly});
    noMouse.setEnabled(true);
    EXPECT_EQ(noMouse.state(), State::needsAccess);
    EXPECT_EQ(noMouse.problem(), QStringLiteral("No mouse with a wheel is connected."));
}

} // namespace
} // namespace talvorn
