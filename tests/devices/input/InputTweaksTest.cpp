/*
 * Exercises the quit guard's timing, the JSON form of the preferences and the controller that
 * turns those preferences into system changes. The controller runs against fakes for settings,
 * keys, keyboard map, pointer devices and mouse buttons. A test stores a record or passes one to
 * update(), then reads the fakes to see what was taken, changed or given back. Changes to Caps
 * Lock and the pointer devices are noted in a journal kept in the same fake defaults, so a later
 * controller can undo what an earlier run left. The fakes and the journal have to outlive the
 * controller that points at them.
 */
#include "TALVORN/devices/input/HyperKeyChange.h"
#include "TALVORN/devices/input/InputTweaksController.h"
#include "TALVORN/devices/input/InputTweaksPreferences.h"
#include "TALVORN/devices/input/MouseAcceleration.h"
#include "TALVORN/devices/input/PointerSettingChange.h"
#include "TALVORN/devices/input/QuitGuard.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeHyperKey.h"
#include "platform/testing/FakeKeyGuard.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePointerDevices.h"
#include "platform/testing/FakeSideButtons.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "tests/support/JournalPasses.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>


namespace talvorn {
namespace {

using platform::GuardAnswer;
using platform::GuardedKeyEvent;
using Decision = QuitGuard::Decision;

// An absent record gives nullopt, while unreadable bytes come back as they are. Tests can so tell
// "nothing was stored" from "something broken was left in place".
std::optional<QByteArray> storedRecord(const platform::Defaults& defaults) {
    const auto value = defaults.value(InputTweaksPreferences::defaultsKey);
    return value ? std::optional<QByteArray>(value->toByteArray()) : std::nullopt;
}

// One key event fed to the guard. Times are in seconds on one clock and rise within a case, since
// the guard's answer depends on the distance between them.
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
    // Counted from the press at 1.0, the repeat at 3.0 would be 2 s into a hold and pass. Because
    // release() ended that hold, 3.0 begins a new one, and 3.3 is a mere 0.3 s into it, short of
    // 0.55 s.
    EXPECT_EQ(guard.press(false, 1.0), Decision::showHint);
    guard.release();
    EXPECT_EQ(guard.press(true, 3.0), Decision::swallow);
    EXPECT_EQ(guard.press(true, 3.3), Decision::swallow);
}

// A record may hold a few keys or badly typed ones, so decoding works key by key. What fails for
// one key must not cost the user the others.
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
    // The string "yes" is not taken as true; the field stays at its default of false.
    EXPECT_FALSE(mixed->quitGuard);
    EXPECT_TRUE(mixed->closeGuard);
    // One element that isn't a string (the 3) discards the whole list, including the valid
    // "org.gnome.Terminal" before it. A partly valid list is not kept in part.
    EXPECT_TRUE(mixed->guardExceptions.isEmpty());
    EXPECT_EQ(mixed->dockClick, DockClickAction::minimize);
    EXPECT_EQ(mixed->quitOnClose, QSet<QString>{QStringLiteral("a")});

    // Text that isn't a JSON object gives no preferences at all, unlike an object with wrong
    // fields, which still gives a result. Callers can tell the two apart and fall back on the
    // defaults themselves.
    EXPECT_FALSE(InputTweaksPreferences::fromJson("[1,2]"));
    EXPECT_FALSE(InputTweaksPreferences::fromJson("not json"));

    InputTweaksPreferences full;
    full.quitGuard = true;
    // Given as b then a, yet the JSON below lists a before b. Sorting makes equal preferences give
    // the same bytes, whatever order the exceptions were added in.
    full.guardExceptions = {QStringLiteral("b.desktop"), QStringLiteral("a.desktop")};
    full.dockClick = DockClickAction::hide;
    // The comparison is byte for byte, so it pins the order of the keys and also that fields still
    // at their defaults are written out. A new or moved field has to be added to the expected
    // text.
    const QByteArray json = full.toJson();
    EXPECT_EQ(json, QByteArray(R"({"quitGuard":true,"closeGuard":false,"guardExceptions":["a.desktop","b.desktop"],)"
                               R"("finderKeys":false,"sideButtons":false,"hyperKey":false,"linearMouse":false,)"
                               R"("middleClick":false,"dockPreviews":false,"dockClick":"hide","quitOnClose":[]})"));
    EXPECT_EQ(InputTweaksPreferences::fromJson(json), full);
}

// Everything a controller depends on, as fakes the test can steer and inspect. Declare the fixture
// before the controller: the controller is then destroyed first, while the pointers it was given
// are still valid.
struct ControllerFixture {
    platform::FakeDefaults defaults;
    platform::FakeKeyGuard guard;
    platform::FakeHyperKey hyper;
    platform::FakePointerDevices pointers;
    platform::FakeSideButtons buttons;
    platform::FakeKeySender keys;
    // Read afresh through the lambda in dependencies(), so a test can change the front application
    // under a live controller. Without a value no front application is known.
    std::optional<QString> front;

    // The members are filled by position, so the order here must follow the order of Dependencies.
    // The first lambda captures this, which ties the result to a fixture that stays at its
    // address.
    InputTweaksController::Dependencies dependencies() {
        InputTweaksController::Dependencies made{defaults, &guard, [this] { return front; },
                                                 [](const QString& id) -> std::optional<QString> {
                                                     // A single id has a display name. For any other the
                                                     // lookup gives nullopt, as for an application whose
                                                     // name can't be found.
                                                     if (id == QStringLiteral("org.gnome.gedit"))
                                                         return QStringLiteral("Text Editor");
                                                     return std::nullopt;
                                                 },
                                                 false, &hyper, &pointers, &buttons, &keys};
        made.peerChanges = &journal;
        return made;
    }
    // Asks the journal, not the keyboard: true means a change to Caps Lock is noted for putting
    // back. Whether the live key is the hyper key is a separate question, answered by
    // hyper.hyper(), and the tests check both.
    bool hyperApplied() const { return journal.entry(HyperKeyChange::kindName, HyperKeyChange::capsName).has_value(); }
    // The key as noted before the change. The journal keeps it as a JSON value, so it is written
    // out as a document again to go through the same fromJson() as a stored key definition.
    std::optional<platform::KeyDefinition> recordedOriginal() const {
        const auto noted = journal.entry(HyperKeyChange::kindName, HyperKeyChange::capsName);
        return noted ? platform::KeyDefinition::fromJson(QJsonDocument(noted->before.toObject()).toJson()) : std::nullopt;
    }
    // Declared after defaults because members are built in declaration order and the journal takes
    // the address of defaults. For the same reason it is destroyed before them.
    PeerChangeJournal journal{&defaults};
};

// Caps Lock as a desktop option can leave it: an Escape key.
platform::KeyDefinition capsAsEscape() {
    // Starts from the standard key and changes symbols, actions and modifiers alike. A put-back
    // that restores the symbol alone, or falls back on the standard key, then fails the
    // comparison.
    platform::KeyDefinition escape = platform::KeyDefinition::standardCapsLock();
    escape.symbols = {0xff1b};
    escape.actions.clear();
    escape.modifiers = 0;
    return escape;
}

// Takes the preferences by value and returns the changed copy, so the caller's own stay as they
// were and can be used again later in the test.
InputTweaksPreferences with(InputTweaksPreferences preferences, bool InputTweaksPreferences::*field, bool on) {
    preferences.*field = on;
    return preferences;
}

// A Ctrl+Q going down at the given second. Repeats have to be asked for, because the guard treats
// them as part of a hold and not as a second press.
GuardedKeyEvent quitPress(double at, bool repeat = false) {
    return {GuardedKeyEvent::Key::quit, true, repeat, at};
}

// Follows one setting through the controller: update() stores the record and takes the key, a
// press is answered at once, and the hint text arrives afterwards.
TEST(InputTweaksControllerTest, TheQuitGuardHoldsTheFirstPressBackAndNamesTheFrontApplication) {
    ControllerFixture fixture;
    fixture.front = QStringLiteral("org.gnome.gedit");
    InputTweaksController controller(fixture.dependencies());
    // The defaults hold no record here, so the controller starts with every tweak off and takes no
    // keys.
    EXPECT_EQ(controller.state(), InputTweaksController::State::off);
    EXPECT_FALSE(fixture.guard.live());

    InputTweaksPreferences preferences = controller.preferences();
    preferences.quitGuard = true;
    controller.update(preferences);
    EXPECT_EQ(controller.state(), InputTweaksController::State::working);
    ASSERT_TRUE(fixture.guard.live());
    // Just the key whose guard is switched on is taken; Ctrl+W stays with the applications.
    EXPECT_TRUE(fixture.guard.live()->keys.quit);
    EXPECT_FALSE(fixture.guard.live()->keys.close);
    EXPECT_EQ(InputTweaksPreferences::fromJson(*storedRecord(fixture.defaults)), preferences);

    // The answer comes back directly from press(), but the hint is posted to the controller's
    // thread. It appears once events are processed, hence the wait before reading it.
    EXPECT_EQ(fixture.guard.press(quitPress(5.0)), GuardAnswer::swallow);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !controller.lastHint().isEmpty(); }, 2000))
        << "waited 2000 ms for the hint posted from the guard's thread";
    EXPECT_EQ(controller.lastHint(), QStringLiteral("Press Ctrl+Q again to quit Text Editor"));
    // 5.5 is 0.5 s after the first press, inside the 0.9 s window, so this one is handed on.
    EXPECT_EQ(fixture.guard.press(quitPress(5.5)), GuardAnswer::pass);

    // Unnamed front application; the close guard's own text.
    fixture.front.reset();
    controller.showHint(GuardedKeyEvent::Key::quit);
    EXPECT_EQ(controller.lastHint(), QStringLiteral("Press Ctrl+Q again to quit the app"));
    controller.showHint(GuardedKeyEvent::Key::close);
    EXPECT_EQ(controller.lastHint(), QStringLiteral("Press Ctrl+W again to close"));

    // An equal record stores nothing and applies nothing.
    static_cast<void>(fixture.defaults.remove(InputTweaksPreferences::defaultsKey));
    // The record was removed behind the controller's back, so storing it again would show. It
    // stays absent because update() compares with the preferences it already holds. To run the
    // same preferences again, call apply().
    controller.update(preferences);
    EXPECT_FALSE(storedRecord(fixture.defaults));

    preferences.quitGuard = false;
    controller.update(preferences);
    EXPECT_EQ(controller.state(), InputTweaksController::State::off);
    EXPECT_FALSE(fixture.guard.live()) << "the keys are given back";
}

// While an excepted application is in front the guard is suspended, not ended. The handle stays
// live, so changing applications needs no new start of the guard.
TEST(InputTweaksControllerTest, AnExceptedApplicationInFrontGetsEveryPressBecauseTheKeysAreLetGo) {
    ControllerFixture fixture;
    InputTweaksPreferences stored;
    stored.quitGuard = true;
    stored.closeGuard = true;
    stored.guardExceptions = {QStringLiteral("org.kde.konsole")};
    static_cast<void>(fixture.defaults.setValue(InputTweaksPreferences::defaultsKey, stored.toJson()));
    // The constructor reads the stored record and applies it, so the guard is live without a call
    // to update().
    InputTweaksController controller(fixture.dependencies());
    ASSERT_TRUE(fixture.guard.live());
    EXPECT_FALSE(fixture.guard.live()->suspended);

    fixture.front = QStringLiteral("org.kde.konsole");
    // Changing front alone does nothing to the guard. The controller has to be told, and then
    // looks up the front application and compares it with the exceptions.
    controller.frontmostChanged();
    EXPECT_TRUE(fixture.guard.live()->suspended);
    EXPECT_EQ(fixture.guard.press(quitPress(1.0)), GuardAnswer::pass);
    fixture.front = QStringLiteral("org.gnome.gedit");
    controller.frontmostChanged();
    EXPECT_FALSE(fixture.guard.live()->suspended);
    // Guarded again, so a first press is held back. It comes 1 s after the one that passed,
    // outside the double-press window, so that earlier press can't make this one count as a
    // second.
    EXPECT_EQ(fixture.guard.press(quitPress(2.0)), GuardAnswer::swallow);
}

// A refused start must show as needsAccess with the guard's own message, and must leave no handle
// that a later apply could mistake for a running guard.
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
    // The preferences haven't changed, so update() would return early. apply() runs them again,
    // and success clears the earlier problem.
    controller.apply();
    EXPECT_EQ(controller.state(), InputTweaksController::State::working);
    EXPECT_FALSE(controller.problem());
    EXPECT_TRUE(fixture.guard.live());

    // An unreadable stored record is left in place and the defaults apply.
    platform::FakeDefaults broken;
    static_cast<void>(broken.setValue(InputTweaksPreferences::defaultsKey, QByteArray("{broken")));
    ControllerFixture other;
    // Reads from the broken defaults; the other fixture merely lends its guard. The front and name
    // lookups are empty functions, which is enough here because no guard is switched on and no
    // hint is shown.
    InputTweaksController fromBroken({broken, &other.guard, {}, {}, false});
    EXPECT_EQ(fromBroken.preferences(), InputTweaksPreferences{});
    // Starting must not write the defaults over a record it couldn't read, so the stored bytes are
    // the same afterwards.
    EXPECT_EQ(storedRecord(broken), QByteArray("{broken"));
}

// Walks the hyper key through a stale flag, a repeated apply, a reloaded map and switching off. At
// each stage the live key and the noted original are checked together, since putting back depends
// on both being right.
TEST(InputTweaksControllerTest, TheAppliedFlagIsTrustedOnlyWhenTheLiveKeymapHasTheHyperKey) {
    ControllerFixture fixture;
    // A run that ended without putting Caps Lock back, then a new session: the flag says applied, the
    // keyboard map has the desktop's Caps Lock (here an Escape key).
    static_cast<void>(fixture.defaults.setValue(HyperKeyChange::legacyAppliedKey, true));
    // The stale record names the standard Caps Lock while the live map holds an Escape key. The
    // two differ on purpose, so the check on the noted original shows which of them was used.
    static_cast<void>(fixture.defaults.setValue(HyperKeyChange::legacyOriginalKey,
                                                platform::KeyDefinition::standardCapsLock().toJson()));
    fixture.hyper.reload(capsAsEscape());
    InputTweaksPreferences stored;
    stored.hyperKey = true;
    static_cast<void>(fixture.defaults.setValue(InputTweaksPreferences::defaultsKey, stored.toJson()));

    // Construction applies the stored hyperKey setting, so the expectations below hold without a
    // call to update().
    InputTweaksController controller(fixture.dependencies());
    EXPECT_TRUE(fixture.hyper.hyper()) << "the flag alone is not trusted";
    EXPECT_EQ(fixture.hyper.makeHyperCalls, 1);
    EXPECT_FALSE(controller.hyperProblem());
    EXPECT_EQ(controller.state(), InputTweaksController::State::working);
    EXPECT_TRUE(fixture.hyperApplied());
    EXPECT_EQ(fixture.recordedOriginal(), capsAsEscape()) << "the key as it is now, not the stale record";

    // Applying again with the hyper key in force changes nothing.
    controller.apply();
    EXPECT_EQ(fixture.hyper.makeHyperCalls, 1);

    // The desktop loads its map again (setxkbmap, a layout switch): the keymap is back, and the journal
    // makes the hyper key again, noting the fresh map's key first.
    fixture.hyper.reload(platform::KeyDefinition::standardCapsLock());
    // The key is made again in answer to the map change and not within reload(), so the test waits
    // for it.
    EXPECT_TRUE(testing::waitUntil([&] { return fixture.hyper.hyper(); }, 5000)) << "the hyper key again";
    EXPECT_EQ(fixture.recordedOriginal(), platform::KeyDefinition::standardCapsLock());

    // Off: Caps Lock as the map had it, and nothing recorded any more.
    controller.update(with(controller.preferences(), &InputTweaksPreferences::hyperKey, false));
    // Switching off acts within update(), so there is nothing to wait for. The key put back is the
    // one from the latest map, not the Escape key noted first.
    EXPECT_FALSE(fixture.hyper.hyper());
    EXPECT_EQ(fixture.hyper.caps(), platform::KeyDefinition::standardCapsLock());
    EXPECT_FALSE(fixture.hyperApplied());
    EXPECT_FALSE(fixture.recordedOriginal());
    EXPECT_EQ(controller.state(), InputTweaksController::State::off);

    // Switched off, a reloaded map stays as the desktop made it.
    fixture.hyper.reload(capsAsEscape());
    EXPECT_FALSE(fixture.hyper.hyper());
}

// The two ways to fail have their own texts. Either way hyperProblem() carries the message, and
// state() stays working because the close guard runs.
TEST(InputTweaksControllerTest, AHyperKeyThatCannotBeHadSaysWhyAndTheOtherTweaksStillRun) {
    struct Case {
        const char* name;
        bool unreadable;
        bool refusing;
        const char* problem;
    };
    const Case cases[] = {
        {"map unreadable", true, false, "The keyboard map couldn't be read, so Caps Lock stays as it is."},
        {"change refused", false, true, "Caps Lock couldn't be remapped."},
    };
    for (const Case& c : cases) {
        ControllerFixture fixture;
        fixture.hyper.setUnreadable(c.unreadable);
        fixture.hyper.setRefusing(c.refusing);
        InputTweaksController controller(fixture.dependencies());
        InputTweaksPreferences preferences;
        preferences.hyperKey = true;
        preferences.closeGuard = true;
        controller.update(preferences);
        EXPECT_EQ(controller.hyperProblem(), QString::fromLatin1(c.problem)) << c.name;
        // A change that wasn't made must not be noted, or a later put-back would write a key
        // definition over a Caps Lock that was left alone.
        EXPECT_FALSE(fixture.hyperApplied()) << c.name;
        EXPECT_EQ(controller.state(), InputTweaksController::State::working) << c.name;
        EXPECT_TRUE(fixture.guard.live()) << c.name;
        // Switching it off keeps the last problem; the next working apply clears it.
        controller.update(with(preferences, &InputTweaksPreferences::hyperKey, false));
        EXPECT_EQ(controller.hyperProblem(), QString::fromLatin1(c.problem)) << c.name;
        fixture.hyper.setUnreadable(false);
        fixture.hyper.setRefusing(false);
        // These preferences differ from the current ones, where hyperKey is off, so update()
        // applies them instead of returning early.
        controller.update(preferences);
        EXPECT_FALSE(controller.hyperProblem()) << c.name;
        EXPECT_TRUE(fixture.hyper.hyper()) << c.name;
    }
}

// Three kinds of change are made together and one call to restoreAtQuit() has to undo them all,
// each to its own earlier value.
TEST(InputTweaksControllerTest, QuittingPutsBackCapsLockAccelerationAndTheClickMethod) {
    ControllerFixture fixture;
    // Device 7 has no click method, given as nullopt, so middleClick has nothing to change on it.
    // Device 9 has both settings and is touched by both tweaks.
    fixture.pointers.add({{7, QStringLiteral("Logitech USB Mouse"), false}, QList<quint8>{1, 0}, std::nullopt});
    fixture.pointers.add({{9, QStringLiteral("SynPS/2 Touchpad"), true}, QList<quint8>{1, 0}, QList<quint8>{1, 0}});
    // An Escape key instead of the standard Caps Lock, so that putting back a fixed default at the
    // quit would be noticed.
    fixture.hyper.reload(capsAsEscape());
    InputTweaksController controller(fixture.dependencies());
    InputTweaksPreferences preferences;
    preferences.hyperKey = true;
    preferences.linearMouse = true;
    preferences.middleClick = true;
    controller.update(preferences);
    EXPECT_TRUE(fixture.hyper.hyper());
    EXPECT_EQ(fixture.pointers.device(7)->accelerationProfile, (QList<quint8>{0, 1}));
    EXPECT_EQ(fixture.pointers.device(9)->accelerationProfile, (QList<quint8>{0, 1}));
    EXPECT_EQ(fixture.pointers.device(9)->clickMethod, (QList<quint8>{0, 1})) << "three fingers click middle";

    controller.restoreAtQuit();
    EXPECT_EQ(fixture.hyper.caps(), capsAsEscape());
    EXPECT_FALSE(fixture.hyperApplied());
    EXPECT_EQ(fixture.pointers.device(7)->accelerationProfile, (QList<quint8>{1, 0}));
    EXPECT_EQ(fixture.pointers.device(9)->accelerationProfile, (QList<quint8>{1, 0}));
    EXPECT_EQ(fixture.pointers.device(9)->clickMethod, (QList<quint8>{1, 0}));
    EXPECT_TRUE(fixture.journal.entries().isEmpty()) << "nothing left to put back";
}

// Starts from flags and originals under the legacy keys with no preferences stored, so the tweaks
// are off. The constructor has to find these leftovers and undo them.
TEST(InputTweaksControllerTest, WhatAnEarlierRunLeftInForceGoesBackWhenTheRecordNoLongerWantsIt) {
    ControllerFixture fixture;
    fixture.pointers.add({{7, QStringLiteral("Logitech USB Mouse"), false}, QList<quint8>{0, 1}, std::nullopt});
    // Puts the fake key in the state the flag claims. The flag alone doesn't count, as the test on
    // the live keymap shows.
    static_cast<void>(fixture.hyper.makeHyper());
    static_cast<void>(fixture.defaults.setValue(HyperKeyChange::legacyAppliedKey, true));
    static_cast<void>(fixture.defaults.setValue(HyperKeyChange::legacyOriginalKey, capsAsEscape().toJson()));
    static_cast<void>(fixture.defaults.setValue(PointerSettingChange::legacyAccelerationAppliedKey, true));
    // Originals are kept by device name, not by id, with the values as a list of integers. The
    // list {1, 0} has to come back as the device's profile {1, 0}.
    static_cast<void>(fixture.defaults.setValue(PointerSettingChange::legacyAccelerationOriginalKey,
                                                QVariantMap{{QStringLiteral("Logitech USB Mouse"), QVariantList{qint64(1), qint64(0)}}}));

    InputTweaksController controller(fixture.dependencies());
    EXPECT_EQ(fixture.hyper.caps(), capsAsEscape());
    EXPECT_FALSE(fixture.hyperApplied());
    EXPECT_EQ(fixture.pointers.device(7)->accelerationProfile, (QList<quint8>{1, 0}));

    // A record that can't be read puts back the standard Caps Lock rather than nothing.
    ControllerFixture broken;
    static_cast<void>(broken.hyper.makeHyper());
    static_cast<void>(broken.defaults.setValue(HyperKeyChange::legacyAppliedKey, true));
    // JSON cut off in the middle, so no original key can be read from it although the flag says
    // one was replaced.
    static_cast<void>(broken.defaults.setValue(HyperKeyChange::legacyOriginalKey, QByteArray("{\"key\":")));
    InputTweaksController fromBroken(broken.dependencies());
    EXPECT_EQ(broken.hyper.caps(), platform::KeyDefinition::standardCapsLock());
    EXPECT_FALSE(broken.hyperApplied());
}

// Caps Lock as hyper through the journal of changes made in peers, from one run to the next: what a
// killed run left (in the journal, or under an older build's keys) stays ours while the setting is on
// and goes back when it is off; a map loaded afresh is the keymap's return, which makes the hyper key
// again and takes that map's key as the one to go back to; the quit puts back the key noted, and one it
// can't read the map for waits for the next start.
TEST(HyperKeyJournalTest, WhatCapsLockWasComesBackAtTheQuitOrTheNextStartWhateverMapIsLoadedMeanwhile) {
    // Where the killed run noted its change, if there was one, and what happens between the next
    // start and its quit. Each case combines the two with the setting on or off.
    enum class Left { nothing, journal, olderBuild };
    enum class Then { nothing, reloadAsEscape, quitUnreadable };
    struct Case {
        const char* name;
        Left left;
        bool on;
        Then then;
        // Caps Lock's key after the quit, and whether the journal still holds it.
        platform::KeyDefinition afterQuit;
        bool keptForNextStart = false;
    };
    const platform::KeyDefinition standard = platform::KeyDefinition::standardCapsLock();
    // In the unreadable case the quit can't put Caps Lock back, so the hyper definition stays in
    // force and its entry is kept. In the others Caps Lock ends as the Escape key, with nothing
    // left in the journal.
    const Case cases[] = {
        {"left in the journal, on", Left::journal, true, Then::nothing, capsAsEscape()},
        {"left in the journal, off", Left::journal, false, Then::nothing, capsAsEscape()},
        {"left under the older keys, on", Left::olderBuild, true, Then::nothing, capsAsEscape()},
        {"left under the older keys, off", Left::olderBuild, false, Then::nothing, capsAsEscape()},
        {"a map with Caps as Escape loaded meanwhile", Left::nothing, true, Then::reloadAsEscape, capsAsEscape()},
        {"the map unreadable at the quit", Left::nothing, true, Then::quitUnreadable, platform::FakeHyperKey::hyperDefinition(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixture fixture;
        if (c.left != Left::nothing) {
            // The killed run made Caps Lock (an Escape key then) the hyper key and never put it back.
            fixture.hyper.reload(capsAsEscape());
            ASSERT_TRUE(fixture.hyper.makeHyper());
        }
        if (c.left == Left::journal) {
            // This journal lives for the block alone. Its entry outlasts it in the fake defaults,
            // which is how it reaches the next run.
            PeerChangeJournal killed(&fixture.defaults);
            ASSERT_OK(killed.record(HyperKeyChange::change(capsAsEscape())));
        } else if (c.left == Left::olderBuild) {
            ASSERT_TRUE(fixture.defaults.setValue(HyperKeyChange::legacyAppliedKey, true));
            ASSERT_TRUE(fixture.defaults.setValue(HyperKeyChange::legacyOriginalKey, capsAsEscape().toJson()));
        }
        InputTweaksPreferences stored;
        stored.hyperKey = c.on;
        ASSERT_TRUE(fixture.defaults.setValue(InputTweaksPreferences::defaultsKey, stored.toJson()));
        // A journal built after the leftovers were written stands for the new run's. It replaces
        // the fixture's own, which was built before them, and is declared ahead of the controller
        // so that it outlives it.
        auto journal = std::make_unique<PeerChangeJournal>(&fixture.defaults);
        InputTweaksController::Dependencies dependencies = fixture.dependencies();
        dependencies.peerChanges = journal.get();
        InputTweaksController controller(std::move(dependencies));
        // The controller is built first, so it is already there when the journal starts and deals
        // with what the killed run left.
        ASSERT_TRUE(testing::startJournal(*journal)) << "the journal's start";
        EXPECT_EQ(fixture.hyper.hyper(), c.on) << "ours while on, the key as it was while off";
        // With the setting off the start has already put the key back and emptied the journal, so
        // there is nothing for a quit to do and the case ends here.
        if (!c.on) {
            EXPECT_EQ(fixture.hyper.caps(), capsAsEscape());
            EXPECT_TRUE(journal->entries().isEmpty());
            continue;
        }
        if (c.then == Then::reloadAsEscape) {
            fixture.hyper.reload(capsAsEscape());
            ASSERT_TRUE(testing::waitUntil([&] { return fixture.hyper.hyper(); }, 5000)) << "the hyper key again";
            EXPECT_FALSE(controller.hyperProblem());
        }
        // Set just before the quit, because the start above needs a readable map to make the hyper
        // key. For the other cases this sets false and changes nothing.
        fixture.hyper.setUnreadable(c.then == Then::quitUnreadable);
        ASSERT_TRUE(testing::quitJournal(*journal)) << "the quit's put-back";
        EXPECT_EQ(fixture.hyper.caps(), c.afterQuit);
        EXPECT_EQ(!journal->entries().isEmpty(), c.keptForNextStart);
    }
}

// Covers the tweak from press to key sent, then giving the buttons back, then a refusal and the
// recovery from it.
TEST(InputTweaksControllerTest, TheSideButtonsPressAltArrowsAndAButtonThatCannotBeHadSaysWhy) {
    using Button = platform::SideButtons::Button;
    ControllerFixture fixture;
    InputTweaksController controller(fixture.dependencies());
    controller.update(with({}, &InputTweaksPreferences::sideButtons, true));
    EXPECT_EQ(controller.state(), InputTweaksController::State::working);
    ASSERT_TRUE(fixture.buttons.press(Button::back));
    ASSERT_TRUE(fixture.buttons.press(Button::forward));
    ASSERT_EQ(fixture.keys.sent().size(), 2);
    // On the usual Linux keycodes 113 is Left and 114 is Right, so back sends Alt+Left and forward
    // sends Alt+Right. The order of sent() follows the order of the presses.
    EXPECT_EQ(fixture.keys.sent()[0].keyCode, 113u);
    EXPECT_EQ(fixture.keys.sent()[1].keyCode, 114u);
    for (const auto& sent : fixture.keys.sent())
        EXPECT_EQ(sent.modifiers, platform::KeyModifiers(platform::KeyModifier::alt));

    // Default preferences have the tweaks off, which differs from the current record, so this is
    // applied and releases the buttons.
    controller.update({});
    EXPECT_FALSE(fixture.buttons.held()) << "off gives the buttons back";
    EXPECT_EQ(controller.state(), InputTweaksController::State::off);

    fixture.buttons.refuse(QStringLiteral("Another application holds the mouse's side buttons, so TALVORN can't make them go back and forward."));
    controller.update(with({}, &InputTweaksPreferences::sideButtons, true));
    EXPECT_EQ(controller.state(), InputTweaksController::State::needsAccess);
    EXPECT_TRUE(controller.problem()->contains(QStringLiteral("Another application holds")));
    fixture.buttons.refuse(std::nullopt);
    // As with the key guard, a refusal isn't final: the same preferences applied again take the
    // buttons once they are free.
    controller.apply();
    EXPECT_EQ(controller.state(), InputTweaksController::State::working);
    EXPECT_TRUE(fixture.buttons.held());
}

} // namespace
} // namespace talvorn
