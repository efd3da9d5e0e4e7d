/*
 * Tests the reversal of a mouse's wheel over fake defaults and fake pointer devices: the JSON
 * record that stores the choice, the controller that writes a device's natural scrolling flag, and
 * the journal that remembers what the flag was before. Devices and stored settings are put in
 * place first, because a controller can act on them while it is being constructed. Preferences are
 * then changed and the flags read back from the fake. The last test plays several runs over one
 * defaults store, and covers pointer acceleration alongside the wheel because both settings go
 * through the same journal.
 */
#include "TALVORN/devices/input/InputTweaksController.h"
#include "TALVORN/devices/input/MouseScrollController.h"
#include "TALVORN/devices/input/PointerSettingChange.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "TALVORN/devices/input/MouseScrollPreferences.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePointerDevices.h"
#include "tests/support/JournalPasses.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using State = MouseScrollController::State;

// Two kinds of bad input are told apart. A wrong value under one key costs only that key, which
// falls back to its default, while nullopt means the record as a whole was refused. A version
// given as the string "1" falls in the first group and the number 2 in the second.
TEST(MouseScrollPreferencesTest, EachKeyDecodesOnItsOwnAndOtherVersionsOrSizesAreNotRead) {
    MouseScrollPreferences smoothOnly;
    smoothOnly.smooth = true;
    // Left at its defaults on purpose: an unknown key name such as "hyper" must decode like a
    // missing one, with the record still returned.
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
    // Compared byte for byte, so key names, their order and the version are all part of the stored
    // format. reverseVertical was not set above and still comes out true, which pins its default.
    EXPECT_EQ(full.toJson(), QByteArray(R"({"version":1,"enabled":true,"reverseVertical":true,"reverseHorizontal":false,"smooth":false,"sideways":"control"})"));
    EXPECT_EQ(MouseScrollPreferences::fromJson(full.toJson()), full);
}

// One mouse under id 3 and one touchpad under id 5, both with natural scrolling at 0, so a flag of
// 1 on the mouse can only come from a controller. Tests declare the fixture before the controller
// so that it is destroyed after it.
struct ScrollFixture {
    ScrollFixture() {
        pointers.add({{3, QStringLiteral("Logitech USB Mouse"), false}, std::nullopt, std::nullopt, false, false, QList<quint8>{0}});
        pointers.add({{5, QStringLiteral("SynPS/2 Touchpad"), true}, std::nullopt, QList<quint8>{1, 0}, false, false, QList<quint8>{0}});
    }
    // Only for an id that was added with a natural scrolling flag: value() throws on an empty
    // optional.
    QList<quint8> natural(qint32 id) { return pointers.device(id)->naturalScrolling.value(); }

    platform::FakeDefaults defaults;
    platform::FakePointerDevices pointers;
};

// One controller is taken through switching on, switching both directions off, a simulated restart
// and a quit. The steps build on each other, since each starts from the flag and the journal the
// step before left.
TEST(MouseScrollControllerTest, TheWheelOfEveryMouseTurnsAroundAndComesBackWhileTouchpadsKeepTheirs) {
    ScrollFixture f;
    MouseScrollController controller({f.defaults, &f.pointers});
    EXPECT_EQ(controller.state(), State::off);
    EXPECT_TRUE(f.pointers.writes().isEmpty()) << "the default record changes nothing";

    controller.setEnabled(true);
    EXPECT_EQ(controller.state(), State::working);
    EXPECT_EQ(f.natural(3), QList<quint8>{1});
    EXPECT_EQ(f.natural(5), QList<quint8>{0}) << "the touchpad keeps its direction";
    // Switching on must also be stored, or the next start would not know about it. The record is
    // read back from the defaults rather than from the controller.
    EXPECT_EQ(MouseScrollPreferences::fromJson(*f.defaults.data(MouseScrollPreferences::defaultsKey))->enabled, true);

    // Both directions and nothing else switched off: the wheel is left as it was.
    MouseScrollPreferences none = controller.preferences();
    none.reverseVertical = none.reverseHorizontal = false;
    controller.update(none);
    EXPECT_EQ(controller.state(), State::off);
    EXPECT_EQ(f.natural(3), QList<quint8>{0});
    EXPECT_FALSE(f.defaults.value(PeerChangeJournal::key)) << "nothing left to put back";

    // A run that ended with the wheel turned: the next start with the setting off puts it back.
    controller.update(MouseScrollPreferences{.enabled = true});
    ASSERT_EQ(f.natural(3), QList<quint8>{1});
    // The second store starts from everything the first one had persisted, including the note of
    // the wheel's old direction, as a new process would find it.
    platform::FakeDefaults next(f.defaults.persistentDomain());
    // This has to come before the controller is constructed: the check right after the
    // construction expects the wheel to be back at 0 without any further call.
    static_cast<void>(next.setValue(MouseScrollPreferences::defaultsKey, MouseScrollPreferences{}.toJson()));
    MouseScrollController restarted({next, &f.pointers});
    EXPECT_EQ(f.natural(3), QList<quint8>{0});

    // Quitting puts the wheel back; the next start turns it again.
    controller.apply();
    // The first controller still has its enabled preferences, so apply() turns the wheel that the
    // restarted one had put back to 0. Without a flag of 1 here the check after restoreAtQuit()
    // would prove nothing, hence the ASSERT.
    ASSERT_EQ(f.natural(3), QList<quint8>{1});
    controller.restoreAtQuit();
    EXPECT_EQ(f.natural(3), QList<quint8>{0});
    EXPECT_FALSE(f.defaults.value(PeerChangeJournal::key)) << "nothing left to put back";
}

// The state and the flag are checked separately, because needsAccess does not mean that nothing
// was done. With gliding asked for as well, the state reports a problem while the wheel is turned
// all the same.
TEST(MouseScrollControllerTest, WhatTheSessionCannotDoIsReportedAndTheRestStillActs) {
    ScrollFixture f;
    MouseScrollController controller({f.defaults, &f.pointers});
    const struct {
        const char* name;
        MouseScrollPreferences preferences;
        State state;
        // Expected natural scrolling of the mouse, compared as a number: true is 1, false is 0.
        bool reversed;
    } cases[] = {
        {"sideways with the wheel switch off", {.sideways = SidewaysKey::option}, State::needsAccess, false},
        {"gliding", {.enabled = true, .smooth = true}, State::needsAccess, true},
        {"one direction alone", {.enabled = true, .reverseHorizontal = false}, State::needsAccess, true},
        {"both directions", {.enabled = true}, State::working, true},
    };
    // The same controller takes every row, so a row starts from the flag the row before left: the
    // first leaves 0, the second turns it to 1, and the last two must keep it there.
    for (const auto& c : cases) {
        controller.update(c.preferences);
        EXPECT_EQ(controller.state(), c.state) << c.name;
        // A problem text is present exactly when the state is needsAccess, so neither may change
        // without the other.
        EXPECT_EQ(controller.problem().has_value(), c.state == State::needsAccess) << c.name;
        EXPECT_EQ(f.natural(3), QList<quint8>{quint8(c.reversed)}) << c.name;
    }

    // No mouse to turn: said so.
    platform::FakeDefaults other;
    platform::FakePointerDevices touchpadOnly;
    // The touchpad does have a natural scrolling flag, so it is its being a touchpad that rules it
    // out, not a lack of the property.
    touchpadOnly.add({{5, QStringLiteral("SynPS/2 Touchpad"), true}, std::nullopt, std::nullopt, false, false, QList<quint8>{0}});
    MouseScrollController noMouse({other, &touchpadOnly});
    noMouse.setEnabled(true);
    EXPECT_EQ(noMouse.state(), State::needsAccess);
    EXPECT_EQ(noMouse.problem(), QStringLiteral("No mouse with a wheel is connected."));
}

// A mouse's wheel turned around and the pointers' acceleration made flat, from one run to the next
// through the journal of changes made in peers: what a killed run left (in the journal, or under an
// older build's key) stays ours while the setting is on and goes back at the next start while it is
// off; a value the user chose since is theirs; an unplugged device keeps its note through the quit
// and takes its value back at the start after it is plugged again. One row per setting and way.
TEST(PointerSettingJournalTest, EachDeviceGetsItsValueBackByNameAtTheQuitOrTheNextStart) {
    using Setting = PointerSettingChange::Setting;
    // Where the killed run noted the value from before its change: as an entry in the journal, or
    // in a dictionary under a key of the setting's own.
    enum class Left { journal, olderBuild };
    // What happens to the device besides the runs: a value set by the user between the kill and
    // the next start, or an unplugging just before the quit.
    enum class Then { nothing, userChoseOwn, unpluggedAtQuit };
    // `on` is the stored setting at the start after the kill. It decides whether our value stays
    // on the device or the earlier one goes back.
    struct Case {
        const char* name;
        Setting setting;
        Left left;
        bool on;
        Then then = Then::nothing;
    };
    const Case cases[] = {
        {"wheel, left in the journal, on", Setting::naturalScrolling, Left::journal, true},
        {"wheel, older build, off", Setting::naturalScrolling, Left::olderBuild, false},
        {"wheel, the user's own direction since", Setting::naturalScrolling, Left::journal, false, Then::userChoseOwn},
        {"wheel, unplugged at the quit", Setting::naturalScrolling, Left::journal, true, Then::unpluggedAtQuit},
        {"acceleration, left in the journal, off", Setting::acceleration, Left::journal, false},
        {"acceleration, older build, on", Setting::acceleration, Left::olderBuild, true},
        {"acceleration, the user's own profile since", Setting::acceleration, Left::olderBuild, false, Then::userChoseOwn},
        {"acceleration, unplugged at the quit", Setting::acceleration, Left::olderBuild, true, Then::unpluggedAtQuit},
    };
    const QString mouse = QStringLiteral("Logitech USB Mouse");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Picks the property under test. Everything below that depends on the setting branches on
        // this one flag.
        const bool wheel = c.setting == Setting::naturalScrolling;
        const QList<quint8> before = wheel ? QList<quint8>{0} : QList<quint8>{1, 0};
        const QList<quint8> ours = wheel ? QList<quint8>{1} : QList<quint8>{0, 1};
        // The value the user picks must differ from ours. For the 0/1 wheel flag that leaves only
        // 0, the same as before; acceleration has {0, 0}, which differs from both {1, 0} and {0,
        // 1}, so a value left alone can be told from one put back.
        const QList<quint8> own = wheel ? QList<quint8>{0} : QList<quint8>{0, 0};
        platform::FakePointerDevices pointers;
        // The killed run left the mouse with our value (under a new id after a replug).
        pointers.add({{8, mouse, false}, wheel ? std::nullopt : std::optional(ours), std::nullopt, false, false,
                      wheel ? std::optional(ours) : std::nullopt});
        // Reads the property under test whatever the setting, so the checks below are written once
        // for both.
        const auto value = [&](qint32 id) {
            const auto* device = pointers.device(id);
            return wheel ? device->naturalScrolling.value() : device->accelerationProfile.value();
        };
        platform::FakeDefaults defaults;
        if (c.left == Left::journal) {
            // This journal goes out of scope without a quit, which is what a kill looks like: the
            // note stays in the defaults and the device keeps our value.
            PeerChangeJournal killed(&defaults);
            // The note names the device and not its id, so it can still be matched to the mouse
            // that now has id 8.
            ASSERT_OK(killed.record(PointerSettingChange::change(c.setting, mouse, before, ours)));
        } else {
            // An older build's dictionary: device name → its flags before, as integers.
            QVariantList flags;
            for (quint8 flag : before)
                flags.append(qint64(flag));
            ASSERT_TRUE(defaults.setValue(wheel ? PointerSettingChange::legacyNaturalOriginalKey
                                                : PointerSettingChange::legacyAccelerationOriginalKey,
                                          QVariantMap{{mouse, flags}}));
        }
        // Set straight on the device before any controller exists, so at the start it is simply a
        // value that is neither noted nor ours.
        if (c.then == Then::userChoseOwn) {
            if (wheel)
                pointers.device(8)->naturalScrolling = own;
            else
                pointers.device(8)->accelerationProfile = own;
        }
        MouseScrollPreferences scrolling;
        // Only the setting under test may be on. In a wheel row scrolling takes c.on and
        // linearMouse stays false; in an acceleration row it is the other way round.
        scrolling.enabled = wheel && c.on;
        ASSERT_TRUE(defaults.setValue(MouseScrollPreferences::defaultsKey, scrolling.toJson()));
        InputTweaksPreferences tweaks;
        tweaks.linearMouse = !wheel && c.on;
        ASSERT_TRUE(defaults.setValue(InputTweaksPreferences::defaultsKey, tweaks.toJson()));

        // Both controllers are given this one journal, as wheel and acceleration notes live in it
        // side by side, and both exist before it is started.
        PeerChangeJournal journal(&defaults);
        MouseScrollController scroll({defaults, &pointers, nullptr, &journal});
        InputTweaksController input({.defaults = defaults, .frontApplication = {}, .applicationName = {},
                                     .showHintPanel = false, .pointerDevices = &pointers, .peerChanges = &journal});
        ASSERT_TRUE(testing::startJournal(journal)) << "the journal's start";
        // The user's value wins over everything, then the setting decides. For "wheel, older
        // build, off" the flag goes from 1 to 0; for "acceleration, older build, on" it stays {0,
        // 1}.
        EXPECT_EQ(value(8), c.then == Then::userChoseOwn ? own : c.on ? ours : before);
        // With the setting off the note is used up at the start, also where the user's own value
        // was kept, so there is no quit to play.
        if (!c.on) {
            EXPECT_TRUE(journal.entries().isEmpty());
            continue;
        }
        // Has to happen before the quit, so that the put-back finds no device to write to.
        if (c.then == Then::unpluggedAtQuit)
            pointers.unplug(8);
        ASSERT_TRUE(testing::quitJournal(journal)) << "the quit's put-back";
        if (c.then != Then::unpluggedAtQuit) {
            EXPECT_EQ(value(8), before);
            EXPECT_TRUE(journal.entries().isEmpty());
            continue;
        }
        ASSERT_EQ(journal.entries().size(), 1) << "kept for the device's return";
        // Plugged again under another id; the next start, with the setting off, puts its value back.
        pointers.add({{12, mouse, false}, wheel ? std::nullopt : std::optional(ours), std::nullopt, false, false,
                      wheel ? std::optional(ours) : std::nullopt});
        // Both are switched off, whichever is under test, so that nothing at the next start wants
        // our value on the device.
        scrolling.enabled = false;
        tweaks.linearMouse = false;
        ASSERT_TRUE(defaults.setValue(MouseScrollPreferences::defaultsKey, scrolling.toJson()));
        ASSERT_TRUE(defaults.setValue(InputTweaksPreferences::defaultsKey, tweaks.toJson()));
        // A new journal over the same defaults has only the stored entry to go by, as after a real
        // restart.
        PeerChangeJournal next(&defaults);
        MouseScrollController nextScroll({defaults, &pointers, nullptr, &next});
        InputTweaksController nextInput({.defaults = defaults, .frontApplication = {}, .applicationName = {},
                                         .showHintPanel = false, .pointerDevices = &pointers, .peerChanges = &next});
        // Id 12 is new to every run, so the value can only have come back by the device's name.
        // The check follows the construction of the controllers directly.
        EXPECT_EQ(value(12), before);
        EXPECT_TRUE(next.entries().isEmpty());
    }
}

} // namespace
} // namespace talvorn
