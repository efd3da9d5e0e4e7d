/*
 * Checks how GlobalShortcutRegistry turns a map from action names to shortcuts into key grabs,
 * using a fake that records the grabs asked for and held. The owner installs a press handler,
 * applies a whole map and gets a state for each action; applying another map changes only the
 * grabs that differ. Presses and releases then come back through the owner's callbacks under the
 * action's name. Giving up keys that are still down reports their releases, so a callback can run
 * from unregisterAll() or from the registry's destructor, and what it uses must still be alive
 * then.
 */
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"

#include "platform/testing/FakeHotKeys.h"
#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

using platform::HotKeyCombination;
using State = GlobalHotKeyRegistrationState;

constexpr quint64 commandOptionControl = 7;

// A shortcut the registry accepts unless a test spoils one part of it: the default modifiers are a
// valid set.
KeyboardShortcut shortcut(quint32 keyCode, const QString& label, quint64 modifiers = commandOptionControl) {
    return {keyCode, label, ShortcutModifiers(modifiers)};
}

// What the facility sees of a shortcut: key code and modifiers, without the label. Two shortcuts
// that differ in label alone are therefore the same grab.
HotKeyCombination combination(const KeyboardShortcut& value) {
    return {value.keyCode, static_cast<quint32>(value.modifiers.rawValue)};
}

class GlobalShortcutRegistryTest : public ::testing::Test {
protected:
    // An owner holds keys only with a press handler; most cases are about what it then holds.
    GlobalShortcutRegistryTest() { recordPresses(); }

    platform::FakeHotKeys hotKeys;
    GlobalShortcutRegistry registry{hotKeys, GlobalShortcutRegistry::signatureFrom("TVRG")};
    QStringList log;

    // Setting a handler replaces the former one, so calling this twice still logs each press once.
    void recordPresses() {
        registry.setOnShortcut([this](const QString& action) { log << "press " + action; });
    }
    void recordReleases() {
        registry.setOnShortcutReleased([this](const QString& action) { log << "release " + action; });
    }
};

TEST_F(GlobalShortcutRegistryTest, SignatureIsTheFourCharactersFirstByteHighest) {
    // The letters are the bytes 54, 41, 4C and 56 in hex, and the first one ends up in the highest
    // byte. The fixture's "TVRG" gives 54, 56, 52 and 47 in the same way.
    EXPECT_EQ(GlobalShortcutRegistry::signatureFrom("TALV"), 0x54414C56u);
    EXPECT_EQ(registry.signature(), 0x54565247u);
}

TEST_F(GlobalShortcutRegistryTest, GrabsValidShortcutsAndRefusesTheRestAsConflicts) {
    const KeyboardShortcut taken = shortcut(124, "→");
    // Valid in itself, so it is asked for and refused by the facility; the other conflicts below
    // are found by the registry before it asks.
    hotKeys.markTaken(combination(taken));

    // Each bad entry breaks one rule: Shift as the sole modifier, key code 128, a label of 33
    // characters. "upper" and "lower" differ in their label alone and so want the same keys;
    // neither wins, and both become conflicts.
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
    EXPECT_EQ(hotKeys.grabbed(), QList<HotKeyCombination>{combination(shortcut(123, "←"))});
    // Invalid and duplicated shortcuts never reach the facility.
    EXPECT_EQ(hotKeys.requestedGrabs(),
              (QList<HotKeyCombination>{combination(shortcut(123, "←")), combination(taken)}));
}

TEST_F(GlobalShortcutRegistryTest, OnlyGrabsThatChangeAreGivenUpAndTakenAgain) {
    const KeyboardShortcut left = shortcut(123, "←");
    const KeyboardShortcut right = shortcut(124, "→");
    const KeyboardShortcut up = shortcut(126, "↑");
    registry.applyAssignments({{"left", left}, {"right", right}});
    ASSERT_EQ(hotKeys.requestedGrabs().size(), 2);

    // The steps build on each other: each map is applied over the grabs the step before it left,
    // so their order matters.
    const struct {
        const char* name;
        QMap<QString, KeyboardShortcut> map;
        QList<HotKeyCombination> newRequests;
        QList<HotKeyCombination> grabbed;
    } steps[] = {
        {"the same map", {{"left", left}, {"right", right}}, {}, {combination(left), combination(right)}},
        {"a new label alone",
         {{"left", shortcut(123, "Left")}, {"right", right}},
         {},
         {combination(left), combination(right)}},
        {"one action on new keys",
         {{"left", left}, {"right", up}},
         {combination(up)},
         {combination(left), combination(up)}},
        // The freed combination is given up before the other action asks for it.
        {"two actions swap keys",
         {{"left", up}, {"right", left}},
         {combination(up), combination(left)},
         {combination(up), combination(left)}},
        {"one action less", {{"right", left}}, {}, {combination(left)}},
    };
    for (const auto& step : steps) {
        // Requests pile up in the fake, so mid(before) leaves those made by this step alone.
        const qsizetype before = hotKeys.requestedGrabs().size();
        const auto states = registry.applyAssignments(step.map);
        EXPECT_EQ(hotKeys.requestedGrabs().mid(before), step.newRequests) << step.name;
        // The equal count and the check of each combination together compare the held grabs
        // without regard to their order.
        EXPECT_EQ(hotKeys.grabbed().size(), step.grabbed.size()) << step.name;
        for (const HotKeyCombination& held : step.grabbed)
            EXPECT_TRUE(hotKeys.isGrabbed(held)) << step.name;
        for (const State state : states)
            EXPECT_EQ(state, State::active) << step.name;
    }
    // A kept grab still reaches its action.
    log.clear();
    // After the last step the combination first held for "left" belongs to "right", so the press
    // must be reported under the new action.
    ASSERT_TRUE(hotKeys.press(combination(left)));
    EXPECT_EQ(log, QStringList{"press right"});
}

TEST_F(GlobalShortcutRegistryTest, ConflictIsRetriedWithTheSameMapWithoutTouchingTheHeldKeys) {
    const KeyboardShortcut right = shortcut(124, "→");
    hotKeys.markTaken(combination(right));
    const QMap<QString, KeyboardShortcut> assignments{{"left", shortcut(123, "←")}, {"right", right}};
    EXPECT_EQ(registry.applyAssignments(assignments).value("right"), State::conflict);

    hotKeys.markFree(combination(right));
    EXPECT_EQ(registry.applyAssignments(assignments),
              (QMap<QString, State>{{"left", State::active}, {"right", State::active}}));
    // The free combination is asked for once and the refused one twice: a second apply retries
    // conflicts and leaves held grabs alone.
    EXPECT_EQ(hotKeys.requestedGrabs(), (QList<HotKeyCombination>{combination(shortcut(123, "←")),
                                                                  combination(right), combination(right)}));
}

TEST_F(GlobalShortcutRegistryTest, KeysAreHeldOnlyWhileAPressHandlerIsInstalled) {
    // A registry of its own, without the press handler the fixture installs. It shares the fake,
    // where the fixture's registry holds nothing in this test.
    GlobalShortcutRegistry unhandled(hotKeys, GlobalShortcutRegistry::signatureFrom("TVRG"));
    const QMap<QString, KeyboardShortcut> assignments{
        {"left", shortcut(123, "←")}, {"twice", shortcut(8, "C")}, {"again", shortcut(8, "C")}};
    // Without a handler every action is inactive, even the two that want the same keys; that clash
    // becomes a conflict only once keys would be grabbed. The map is kept all the same.
    EXPECT_EQ(unhandled.applyAssignments(assignments),
              (QMap<QString, State>{
                  {"left", State::inactive}, {"twice", State::inactive}, {"again", State::inactive}}));
    EXPECT_TRUE(hotKeys.requestedGrabs().isEmpty());
    EXPECT_EQ(unhandled.assignments(), assignments);

    // A handler takes effect on the next apply; taking it away frees the keys at once.
    unhandled.setOnShortcut([](const QString&) {});
    EXPECT_TRUE(hotKeys.grabbed().isEmpty());
    EXPECT_EQ(unhandled.applyAssignments(assignments).value("left"), State::active);
    EXPECT_TRUE(hotKeys.isGrabbed(combination(shortcut(123, "←"))));

    // An empty function counts as no handler, and the states turn inactive without another apply.
    unhandled.setOnShortcut({});
    EXPECT_TRUE(hotKeys.grabbed().isEmpty());
    EXPECT_EQ(unhandled.states().value("left"), State::inactive);
}

TEST_F(GlobalShortcutRegistryTest, EmptyMapGivesUpEverything) {
    registry.applyAssignments({{"left", shortcut(123, "←")}});
    ASSERT_EQ(hotKeys.grabbed().size(), 1);

    // The map is the complete wish, not an addition to the former one, so an action left out loses
    // its keys.
    EXPECT_TRUE(registry.applyAssignments({}).isEmpty());
    EXPECT_TRUE(hotKeys.grabbed().isEmpty());
    EXPECT_TRUE(registry.assignments().isEmpty());
}

TEST_F(GlobalShortcutRegistryTest, SessionWithoutHotKeysMakesEveryActionAConflictAndKeepsTheMap) {
    hotKeys.setSupported(false);
    const QMap<QString, KeyboardShortcut> assignments{{"left", shortcut(123, "←")},
                                                      {"right", shortcut(124, "→")}};

    EXPECT_EQ(registry.applyAssignments(assignments),
              (QMap<QString, State>{{"left", State::conflict}, {"right", State::conflict}}));
    // assignments() tells what the owner asked for, not what is held, so it survives a session in
    // which nothing can be grabbed.
    EXPECT_EQ(registry.assignments(), assignments);
    EXPECT_TRUE(hotKeys.requestedGrabs().isEmpty());
}

TEST_F(GlobalShortcutRegistryTest, PressesReachTheOwnerWithTheAction) {
    recordPresses();
    // "a" sorts first and fails; "b" and "c" must still answer to their own keys.
    hotKeys.markTaken(combination(shortcut(0, "A")));
    // The map is walked in the order of its names, so the refused "a" comes first. If presses were
    // matched by position, "b" and "c" would each answer for the wrong key.
    registry.applyAssignments({{"b", shortcut(11, "B")}, {"a", shortcut(0, "A")}, {"c", shortcut(8, "C")}});

    EXPECT_TRUE(hotKeys.press(combination(shortcut(8, "C"))));
    // The fake delivers the release because the keys are grabbed; it just has nowhere to go.
    EXPECT_TRUE(hotKeys.release(combination(shortcut(8, "C"))));
    EXPECT_TRUE(hotKeys.press(combination(shortcut(11, "B"))));
    EXPECT_TRUE(hotKeys.release(combination(shortcut(11, "B"))));
    EXPECT_TRUE(hotKeys.press(combination(shortcut(8, "C"))));
    // Without a release callback releases are swallowed.
    EXPECT_EQ(log, (QStringList{"press c", "press b", "press c"}));

    registry.unregisterAll();
    // The fake refuses a press of a combination that nobody holds, so the log cannot grow.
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

TEST_F(GlobalShortcutRegistryTest, GivingUpHeldKeysDropsTheGrabsBeforeReportingTheReleases) {
    const KeyboardShortcut talk = shortcut(49, "Space");
    const KeyboardShortcut mute = shortcut(46, "M");
    // The callback looks at the fake while it runs, which shows whether the grabs are already gone
    // when the release is reported.
    registry.setOnShortcutReleased([&](const QString& action) {
        log << "release " + action +
                   (hotKeys.grabbed().isEmpty() ? " after the keys went" : " while grabbed");
    });
    registry.applyAssignments({{"talk", talk}, {"mute", mute}, {"toggle", shortcut(8, "C")}});
    hotKeys.press(combination(talk));
    hotKeys.press(combination(mute));

    registry.unregisterAll();
    // "toggle" was never pressed and so reports no release. "mute" comes before "talk", although
    // "talk" was pressed first.
    EXPECT_EQ(log, (QStringList{"press talk", "press mute", "release mute after the keys went",
                                "release talk after the keys went"}));
    EXPECT_TRUE(hotKeys.grabbed().isEmpty());
    EXPECT_TRUE(registry.states().isEmpty());

    // Nothing is held any more: registering again and giving up reports nothing.
    log.clear();
    // The same action again, this time without a press: a record of the former press left behind
    // would report a release here.
    registry.applyAssignments({{"talk", talk}});
    registry.unregisterAll();
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(GlobalShortcutRegistryTest, AnOwnerThatRegistersAgainFromItsReleaseCallbackKeepsItsNewKeys) {
    const KeyboardShortcut talk = shortcut(49, "Space");
    const KeyboardShortcut other = shortcut(46, "M");
    // The callback applies a new map while unregisterAll() is still running. The registry must
    // therefore have finished clearing its own state before it calls out, or it would wipe the new
    // grab afterwards.
    registry.setOnShortcutReleased([&](const QString& action) {
        log << "release " + action;
        registry.applyAssignments({{"talk", other}});
    });
    registry.applyAssignments({{"talk", talk}});
    hotKeys.press(combination(talk));

    registry.unregisterAll();
    // The old keys are gone and the ones taken inside the callback remain, active and answering to
    // the same action.
    EXPECT_EQ(hotKeys.grabbed(), QList<HotKeyCombination>{combination(other)});
    EXPECT_EQ(registry.states(), (QMap<QString, State>{{"talk", State::active}}));
    EXPECT_TRUE(hotKeys.press(combination(other)));
    EXPECT_EQ(log, (QStringList{"press talk", "release talk", "press talk"}));
    // The new keys are still down, and a registry that goes away reports such releases. By then
    // the locals this callback refers to and the log are gone, so it has to be removed first.
    registry.setOnShortcutReleased({});
}

TEST_F(GlobalShortcutRegistryTest, GoingAwayReleasesTheGrabs) {
    // Declared outside the block because the callback writes to it while the registry is being
    // destroyed.
    QStringList released;
    {
        GlobalShortcutRegistry owned(hotKeys, GlobalShortcutRegistry::signatureFrom("TVMI"));
        owned.setOnShortcut([](const QString&) {});
        owned.setOnShortcutReleased([&](const QString& action) { released << action; });
        owned.applyAssignments({{"talk", shortcut(49, "Space")}});
        // The key stays down, so destruction has to free the grab and also report the release the
        // owner is waiting for.
        hotKeys.press(combination(shortcut(49, "Space")));
    }
    EXPECT_TRUE(hotKeys.grabbed().isEmpty());
    EXPECT_EQ(released, QStringList{"talk"});
}

} // namespace
} // namespace talvorn
