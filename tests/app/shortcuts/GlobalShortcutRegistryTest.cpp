/*
 * Checks a registry that turns a map from action names to keyboard shortcuts into grabs on a hot
 * key facility, here a fake that records what it was asked for and what is still held. The tests
 * apply maps and compare the returned state of each action with the fake's records. Presses and
 * releases are injected at the fake and come back through the registry's callbacks as action
 * names. Where a log collects them, its order counts, since it shows when a release is reported
 * relative to the grab being given up.
 */
#include "TALVORN/app/shortcuts/GlobalShortcutRegistry.h"

#include "platform/testing/FakeHotKeys.h"
#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

using platform::HotKeyCombination;
using State = GlobalHotKeyRegistrationState;

// Shortcuts built with these three low bits are accepted below, so a test that wants an invalid
// one has to change the modifiers, the key code or the label.
constexpr quint64 commandOptionControl = 7;

KeyboardShortcut shortcut(quint32 keyCode, const QString& label, quint64 modifiers = commandOptionControl) {
    return {keyCode, label, ShortcutModifiers(modifiers)};
}

// The label is dropped here, so shortcuts that differ only in label give the same combination: "C"
// and "c" on key code 8 both become {8, 7}.
HotKeyCombination combination(const KeyboardShortcut& value) {
    return {value.keyCode, static_cast<quint32>(value.modifiers.rawValue)};
}

class GlobalShortcutRegistryTest : public ::testing::Test {
protected:
    // Must stay declared before the registry, which takes it in its constructor and gives grabs
    // back to it on destruction.
    platform::FakeHotKeys hotKeys;
    GlobalShortcutRegistry registry{hotKeys, GlobalShortcutRegistry::signatureFrom("TVRG")};
    QStringList log;

    // Callbacks are set only on request, so a test can also see what the registry does when one is
    // absent.
    void recordPresses() {
        registry.setOnShortcut([this](const QString& action) { log << "press " + action; });
    }
    void recordReleases() {
        registry.setOnShortcutReleased([this](const QString& action) { log << "release " + action; });
    }
};

TEST_F(GlobalShortcutRegistryTest, SignatureIsTheFourCharactersFirstByteHighest) {
    // One byte per character: T is 0x54, A 0x41, L 0x4C and V 0x56, which read in order give
    // 0x54414C56.
    EXPECT_EQ(GlobalShortcutRegistry::signatureFrom("TALV"), 0x54414C56u);
    EXPECT_EQ(registry.signature(), 0x54565247u);
}

TEST_F(GlobalShortcutRegistryTest, GrabsValidShortcutsAndRefusesTheRestAsConflicts) {
    const KeyboardShortcut taken = shortcut(124, "→");
    hotKeys.markTaken(combination(taken));

    // Apart from "left", each entry has one reason to be refused. "upper" and "lower" collide with
    // each other on key code 8, and neither of them wins.
    const QMap<QString, KeyboardShortcut> assignments{
        {"left", shortcut(123, "←")},
        {"takenElsewhere", taken},
        {"shiftAlone", shortcut(6, "Z", ShortcutModifiers::shift)},
        {"keyCodeTooHigh", shortcut(128, "?")},
        {"labelTooLong", shortcut(7, QString(33, u'x'))},
        {"upper", shortcut(8, "C")},
        {"lower", shortcut(8, "c")},
    };
    const auto states = registry.applyAssignments(assignments);

    // There is no separate state for an invalid shortcut: a bad key code, a long label, a
    // duplicate and a key held elsewhere all read as conflict.
    EXPECT_EQ(states, (QMap<QString, State>{
                          {"left", State::active},
                          {"takenElsewhere", State::conflict},
                          {"shiftAlone", State::conflict},
                          {"keyCodeTooHigh", State::conflict},
                          {"labelTooLong", State::conflict},
                          {"upper", State::conflict},
                          {"lower", State::conflict},
                      }));
    EXPECT_EQ(registry.states(), states);
    // "takenElsewhere" was asked for and refused, so the list of requests below is one longer than
    // this one. QMap keeps its keys sorted, which puts "left" first there.
    EXPECT_EQ(hotKeys.grabbed(), QList<HotKeyCombination>{combination(shortcut(123, "←"))});
    // Invalid and duplicated shortcuts never reach the facility.
    EXPECT_EQ(hotKeys.requestedGrabs(),
              (QList<HotKeyCombination>{combination(shortcut(123, "←")), combination(taken)}));
}

TEST_F(GlobalShortcutRegistryTest, SameMapWhileAllActiveTouchesNothing) {
    const QMap<QString, KeyboardShortcut> assignments{{"left", shortcut(123, "←")},
                                                      {"right", shortcut(124, "→")}};
    const auto first = registry.applyAssignments(assignments);
    // Requests are counted as well as grabs, because giving up both keys and taking them again
    // would still leave two grabbed.
    ASSERT_EQ(hotKeys.requestedGrabs().size(), 2);

    EXPECT_EQ(registry.applyAssignments(assignments), first);
    EXPECT_EQ(hotKeys.requestedGrabs().size(), 2);
    EXPECT_EQ(hotKeys.grabbed().size(), 2);

    // A new label is a different map: everything is given up and taken again.
    auto relabelled = assignments;
    // The key code and modifiers stay the same, so even a change that the facility can't see leads
    // to new grabs.
    relabelled["left"] = shortcut(123, "Left");
    registry.applyAssignments(relabelled);
    // Two requests from the first map and two from this one: "right" is taken again too, although
    // its own shortcut didn't change.
    EXPECT_EQ(hotKeys.requestedGrabs().size(), 4);
    EXPECT_EQ(hotKeys.grabbed().size(), 2);
}

TEST_F(GlobalShortcutRegistryTest, ConflictIsRetriedWithTheSameMap) {
    const KeyboardShortcut right = shortcut(124, "→");
    hotKeys.markTaken(combination(right));
    const QMap<QString, KeyboardShortcut> assignments{{"left", shortcut(123, "←")}, {"right", right}};
    EXPECT_EQ(registry.applyAssignments(assignments).value("right"), State::conflict);

    // Freeing the key doesn't change the state by itself; the retry comes from applying the map
    // again.
    hotKeys.markFree(combination(right));
    EXPECT_EQ(registry.applyAssignments(assignments),
              (QMap<QString, State>{{"left", State::active}, {"right", State::active}}));
    // Two requests for each of the two passes. "left" was already active and is still requested
    // again along with the conflict.
    EXPECT_EQ(hotKeys.requestedGrabs().size(), 4);
}

TEST_F(GlobalShortcutRegistryTest, EmptyMapGivesUpEverything) {
    registry.applyAssignments({{"left", shortcut(123, "←")}});
    ASSERT_EQ(hotKeys.grabbed().size(), 1);

    EXPECT_TRUE(registry.applyAssignments({}).isEmpty());
    EXPECT_TRUE(hotKeys.grabbed().isEmpty());
    EXPECT_TRUE(registry.assignments().isEmpty());
}

TEST_F(GlobalShortcutRegistryTest, SessionWithoutHotKeysMakesEveryActionAConflictAndKeepsTheMap) {
    // Without support no grab is even attempted, yet the assignments stay readable, unlike after
    // an empty map.
    hotKeys.setSupported(false);
    const QMap<QString, KeyboardShortcut> assignments{{"left", shortcut(123, "←")},
                                                      {"right", shortcut(124, "→")}};

    EXPECT_EQ(registry.applyAssignments(assignments),
              (QMap<QString, State>{{"left", State::conflict}, {"right", State::conflict}}));
    EXPECT_EQ(registry.assignments(), assignments);
    EXPECT_TRUE(hotKeys.requestedGrabs().isEmpty());
}

TEST_F(GlobalShortcutRegistryTest, PressesReachTheOwnerWithTheAction) {
    recordPresses();
    // "a" sorts first and fails; "b" and "c" must still answer to their own keys.
    hotKeys.markTaken(combination(shortcut(0, "A")));
    registry.applyAssignments({{"b", shortcut(11, "B")}, {"a", shortcut(0, "A")}, {"c", shortcut(8, "C")}});

    // "c" is pressed before "b", against the order in which they were grabbed, so a mix-up between
    // the two would show in the log.
    EXPECT_TRUE(hotKeys.press(combination(shortcut(8, "C"))));
    EXPECT_TRUE(hotKeys.release(combination(shortcut(8, "C"))));
    EXPECT_TRUE(hotKeys.press(combination(shortcut(11, "B"))));
    EXPECT_TRUE(hotKeys.release(combination(shortcut(11, "B"))));
    EXPECT_TRUE(hotKeys.press(combination(shortcut(8, "C"))));
    // Without a release callback releases are swallowed.
    EXPECT_EQ(log, (QStringList{"press c", "press b", "press c"}));

    registry.unregisterAll();
    // The fake answers false for a combination that nobody has grabbed, and no callback runs, so
    // the log keeps its three lines.
    EXPECT_FALSE(hotKeys.press(combination(shortcut(11, "B"))));
    EXPECT_EQ(log.size(), 3);
}

TEST_F(GlobalShortcutRegistryTest, ReleasesPairWithPresses) {
    recordPresses();
    recordReleases();
    const KeyboardShortcut talk = shortcut(49, "Space");
    registry.applyAssignments({{"talk", talk}});

    hotKeys.press(combination(talk));
    hotKeys.release(combination(talk));
    EXPECT_EQ(log, (QStringList{"press talk", "release talk"}));
}

TEST_F(GlobalShortcutRegistryTest, GivingUpHeldKeysReportsTheirReleasesFirst) {
    recordPresses();
    const KeyboardShortcut talk = shortcut(49, "Space");
    const KeyboardShortcut mute = shortcut(46, "M");
    // This captures locals by reference while the registry outlives the test body, so the test has
    // to end with no key held.
    registry.setOnShortcutReleased([&](const QString& action) {
        // Still grabbed: the owner hears of the release before the key goes.
        log << "release " + action + (hotKeys.isGrabbed(combination(talk)) ? " grabbed" : " gone");
    });
    registry.applyAssignments({{"talk", talk}, {"mute", mute}, {"toggle", shortcut(8, "C")}});
    hotKeys.press(combination(talk));
    hotKeys.press(combination(mute));

    registry.unregisterAll();
    // "mute" is reported before "talk" although "talk" was pressed first, and "toggle" was never
    // pressed, so it is not reported. The callback looks at the grab of "talk" both times, so that
    // grab has to last through both reports.
    EXPECT_EQ(log, (QStringList{"press talk", "press mute", "release mute grabbed", "release talk grabbed"}));
    EXPECT_TRUE(hotKeys.grabbed().isEmpty());
    EXPECT_TRUE(registry.states().isEmpty());

    // Nothing is held any more: registering again and giving up reports nothing.
    log.clear();
    registry.applyAssignments({{"talk", talk}});
    registry.unregisterAll();
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(GlobalShortcutRegistryTest, GoingAwayReleasesTheGrabs) {
    // Declared outside the block because the registry's destructor still reports the held key into
    // this list.
    QStringList released;
    {
        GlobalShortcutRegistry owned(hotKeys, GlobalShortcutRegistry::signatureFrom("TVMI"));
        owned.setOnShortcutReleased([&](const QString& action) { released << action; });
        owned.applyAssignments({{"talk", shortcut(49, "Space")}});
        hotKeys.press(combination(shortcut(49, "Space")));
    }
    EXPECT_TRUE(hotKeys.grabbed().isEmpty());
    EXPECT_EQ(released, QStringList{"talk"});
}

} // namespace
} // namespace talvorn
