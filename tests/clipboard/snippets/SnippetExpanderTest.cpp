/*
 * Drives the snippet expander with a fake listener, key sender and pasteboard and a fixed clock. A
 * typed abbreviation is matched, the keys after it are held, the text goes on the pasteboard,
 * deletions and a paste key are sent, and once the target window has fetched the text the user's
 * contents return and the held keys go on. The tests stop at different points of that path, mostly
 * by choosing when, or whether, to call `fetchBy`.
 */
#include "TALVORN/clipboard/snippets/SnippetExpander.h"

#include "TALVORN/kit/TypedReplacement.h"
#include "platform/testing/FakeKeyListener.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using platform::FakeKeySender;
using platform::InjectionMark;
using platform::KeyModifier;

// Starts each test with one snippet, ";sig", active and window 7 focused. Keys must come from
// window 7 too, or the expander takes the focus to have moved.
class SnippetExpanderTest : public ::testing::Test {
protected:
    SnippetExpanderTest() {
        expander.replacement().setTiming({std::chrono::milliseconds(1), std::chrono::milliseconds(1), 3, std::chrono::milliseconds(5000)});
        pasteboard.copyTextElsewhere(QStringLiteral("user's clipboard"));
        keys.setFocusedWindow(7);
        // The text has a placeholder, so a finished expansion also shows that it was filled from
        // the fixture's clock.
        expander.update({TextSnippet{QUuid::createUuid(), QStringLiteral("Sig"), {}, QStringLiteral("Best, {{year}}"), QStringLiteral(";sig")}},
                        {true, SnippetExpansionTrigger::immediately}, true);
    }
    // Lets the queued match and the paste delay run.
    void settle() { QTest::qWait(60); }

    // The three fakes come before the expander, which is given them in its initializer and must be
    // destroyed before them.
    platform::FakeKeyListener listener;
    FakeKeySender keys;
    platform::FakePasteboard pasteboard;
    // The clock stands at 2 January 2031 in UTC, so "{{year}}" gives 2031 whenever the test runs.
    SnippetExpander expander{{listener, keys, pasteboard, [] { return QDateTime(QDate(2031, 1, 2), QTime(3, 4)); },
                              [] { return QTimeZone::utc(); }}};
};

TEST_F(SnippetExpanderTest, ReplacesTheAbbreviationAndPutsTheClipboardBackOnceTheTargetFetched) {
    ASSERT_EQ(expander.status(), SnippetExpander::Status::running);
    listener.typeText(QStringLiteral("hi ;sig"), 7);
    // Waits as long as a loaded machine needs; the paste is the second key sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.sent().size() >= 2; }, 5000));
    ASSERT_EQ(keys.sent().size(), 2);
    EXPECT_EQ(keys.sent().at(0).kind, FakeKeySender::Sent::Kind::backspaces);
    // Four deletions for ";sig"; the "hi " typed before it is left alone.
    EXPECT_EQ(keys.sent().at(0).count, 4);
    EXPECT_EQ(keys.sent().at(0).mark, InjectionMark::typingShortcut);
    EXPECT_EQ(keys.sent().at(1).keyCode, 55u);
    EXPECT_EQ(keys.sent().at(1).modifiers, KeyModifier::control);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("Best, 2031"));
    // The text is on the pasteboard only for the paste, and these two types tell clipboard
    // managers to keep it out of their history.
    EXPECT_TRUE(pasteboard.types()->contains(QStringLiteral("org.nspasteboard.TransientType")));
    EXPECT_EQ(pasteboard.data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
    // The old contents wait until the target has read the text, however long that takes.
    QTest::qWait(30);
    // No window has fetched yet, so the expansion is still open although all its keys are sent.
    EXPECT_TRUE(expander.isExpanding());
    EXPECT_EQ(pasteboard.string(), QStringLiteral("Best, 2031"));
    pasteboard.fetchBy(7);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("user's clipboard"));
    EXPECT_FALSE(expander.isExpanding());
}

// What PRIMARY and the clipboard hold after an expansion in a terminal is a row of
// TypedReplacementCallersTest; here, the keys typed meanwhile.
TEST_F(SnippetExpanderTest, InATerminalKeysTypedMeanwhileAreHeldUntilTheTextIsFetched) {
    keys.setPasteChord({118, KeyModifier::shift, true});
    listener.typeText(QStringLiteral(";sig"), 7);
    // Nothing has turned the event loop since the typing, so the hold must be taken while the key
    // is being reported. Taken later, the next keys could slip in ahead of the text.
    EXPECT_TRUE(keys.isHolding()) << "the typing is held from the match on, before the main thread runs";
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.sent().size() >= 2; }, 5000));
    // One hold spans deletions and paste; letting go and taking it again would open a gap for
    // typed keys.
    EXPECT_EQ(keys.holds(), 1);
    EXPECT_TRUE(keys.isHolding()) << "held until the terminal has the text";
    pasteboard.fetchBy(7);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("user's clipboard"));
    EXPECT_FALSE(keys.isHolding());
}

// A second abbreviation typed while the first expands waits for it; the keys typed up to its end are
// let through first (the hold goes on for those after), then it expands in turn.
TEST_F(SnippetExpanderTest, AnAbbreviationTypedDuringAnExpansionExpandsAfterItWithTheKeysBetween) {
    listener.typeText(QStringLiteral("a ;sig ;sig"), 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.sent().size() >= 2; }, 5000)) << "the first expansion sent nothing";
    // Created after the first paste but before its fetch, so it counts both expansions, as the
    // last lines expect.
    QSignalSpy finished(&expander, &SnippetExpander::expansionFinished);
    EXPECT_EQ(keys.sent().size(), 2) << "the second expansion did not wait for the first";
    pasteboard.fetchBy(7);
    // Five keys: one space and the four of ";sig". They have to reach the application before the
    // second expansion's deletions, or those would remove other text.
    EXPECT_EQ(keys.partialReleases(), QList<int>{5}) << "the space and the second abbreviation go in first";
    EXPECT_TRUE(keys.isHolding());
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.sent().size() >= 4; }, 5000)) << "the second abbreviation was not expanded";
    // Index 2 is the first key of the second expansion, again four deletions.
    EXPECT_EQ(keys.sent().at(2).count, 4);
    pasteboard.fetchBy(7);
    EXPECT_EQ(finished.count(), 2);
    EXPECT_FALSE(keys.isHolding()) << "the keys after the last expansion were not let through";
    EXPECT_EQ(pasteboard.string(), QStringLiteral("user's clipboard"));
}

TEST_F(SnippetExpanderTest, SendsNothingWhenTheFocusMovedAfterTheAbbreviation) {
    listener.typeText(QStringLiteral(";sig"), 7);
    // The match is queued and the event loop has not run yet, so the focus moves between match and
    // expansion. The deletions would hit window 8, which never saw the abbreviation.
    keys.setFocusedWindow(8);
    settle();
    EXPECT_TRUE(keys.sent().isEmpty());
    EXPECT_EQ(pasteboard.string(), QStringLiteral("user's clipboard"));
    EXPECT_FALSE(keys.isHolding()) << "the keys held for it are typed after all";
}

TEST_F(SnippetExpanderTest, DropsAMatchWhileAReplacementRuns) {
    listener.typeText(QStringLiteral(";sig"), 7);
    settle();
    listener.typeText(QStringLiteral(" ;sig"), 7);
    EXPECT_TRUE(QTest::qWaitFor([&] { return keys.sent().size() >= 2; }, 5000));
    // Nothing fetched the first text, so its replacement is still open and the log holds just its
    // own two keys.
    EXPECT_EQ(keys.sent().size(), 2);
}

TEST_F(SnippetExpanderTest, WaitsForHeldModifiersAndGivesUpWhenTheyStayDown) {
    keys.setHeldModifiers(KeyModifier::control);
    // Control reads as held twice and then as up; the deletions must go out only after that.
    keys.releaseModifiersAfterReads(2);
    listener.typeText(QStringLiteral(";sig"), 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.sent().size() >= 2; }, 5000)) << keys.modifierReads();
    ASSERT_EQ(keys.sent().size(), 2) << keys.modifierReads();
    EXPECT_EQ(keys.sent().at(0).held, platform::KeyModifiers());
    // Closes the first expansion, so the second half is stopped by the held Alt and not by a
    // replacement still running.
    pasteboard.fetchBy(7);

    // Empties the log, so the check below sees only what the second abbreviation causes.
    keys.clearSent();
    keys.setHeldModifiers(KeyModifier::alt);
    listener.typeText(QStringLiteral(" ;sig"), 7);
    settle();
    EXPECT_TRUE(keys.sent().isEmpty());
    EXPECT_EQ(pasteboard.string(), QStringLiteral("user's clipboard"));
}

TEST_F(SnippetExpanderTest, ARefusedClipboardDeletesNothing) {
    pasteboard.refuseWrites(true);
    listener.typeText(QStringLiteral(";sig"), 7);
    settle();
    // The text is put on the pasteboard before anything is deleted; when that fails, the
    // abbreviation stays as typed instead of vanishing without a replacement.
    EXPECT_TRUE(keys.sent().isEmpty());
}

TEST_F(SnippetExpanderTest, LeavesANewerCopyAlone) {
    listener.typeText(QStringLiteral(";sig"), 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.sent().size() >= 2; }, 5000)) << "the expansion pasted";
    // A copy by another program replaces the expansion's text before the target fetched it.
    // Restoring the older contents now would destroy the newer copy, and the expansion has to end
    // without a fetch.
    pasteboard.copyTextElsewhere(QStringLiteral("copied meanwhile"));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("copied meanwhile"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !expander.isExpanding(); }, 5000));
}

TEST_F(SnippetExpanderTest, StatusFollowsSettingsPermissionsAndAbbreviations) {
    QSignalSpy changes(&expander, &SnippetExpander::statusChanged);
    const QList<TextSnippet> one{TextSnippet{QUuid::createUuid(), QStringLiteral("S"), {}, QStringLiteral("t"), QStringLiteral(";s")}};
    expander.update({}, {true, SnippetExpansionTrigger::immediately}, true);
    EXPECT_EQ(expander.status(), SnippetExpander::Status::noAbbreviations);
    // With no abbreviation to look for, the listener's handle is given up, so no keys are read.
    EXPECT_EQ(listener.liveHandles(), 0);
    expander.update({}, {true, SnippetExpansionTrigger::immediately}, true);
    // The first `update` changed the status and the second, being the same, did not signal again.
    EXPECT_EQ(changes.count(), 1);
    keys.setCanPostKeys(false);
    expander.update(one, {true, SnippetExpansionTrigger::immediately}, true);
    EXPECT_EQ(expander.status(), SnippetExpander::Status::needsAccessibility);
    // Keys still cannot be posted, yet the status changes: being unable to read keys is reported
    // ahead of being unable to send them. The `false` in the last update outranks both.
    listener.refuse(QStringLiteral("Typed keys cannot be read under Wayland."));
    expander.update(one, {true, SnippetExpansionTrigger::immediately}, true);
    EXPECT_EQ(expander.status(), SnippetExpander::Status::needsInputMonitoring);
    expander.update(one, {true, SnippetExpansionTrigger::immediately}, false);
    EXPECT_EQ(expander.status(), SnippetExpander::Status::off);
}

} // namespace
} // namespace talvorn
