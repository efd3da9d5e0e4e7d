/*
 * Runs text services by word, such as "uppercase", against fake platform objects and checks where
 * the result ends up: in the field it was read from, on the clipboard, in the controller's input,
 * or nowhere. A request starts with run, takes its text from the fake reader and ends with a
 * finished signal whose second argument tells success. Failures also leave an error on the
 * controller, which the tests compare with the expected message. The fixture shares one set of
 * defaults, clipboard, reader and controller between the services and the tests, and tests that
 * paste build a second service object with a window system and key sender. State is set on the
 * fakes before a run, since the run acts on what they hold then.
 */
#include "TALVORN/launcher/selectionbar/TextServiceKeys.h"

#include "TALVORN/launcher/textactions/TextActionServices.h"
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeSelectionReader.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The service object made here gets null for the window system, key sender and clipboard, so it
// can write into an accessible field but cannot paste. Members are destroyed in reverse order, so
// keys goes before the services, controller and defaults it was built from.
struct Keys {
    platform::FakeDefaults defaults;
    platform::FakePasteboard clipboard;
    std::shared_ptr<platform::FakeSelectionReader> reader = std::make_shared<platform::FakeSelectionReader>();
    TextActionsController controller{TextActionsController::Dependencies{defaults, [](const QUrl&) { return true; }}};
    TextActionServices services{controller, &clipboard};
    std::unique_ptr<TextServiceKeys> keys;

    Keys() {
        controller.setEnabled(true);
        keys = std::make_unique<TextServiceKeys>(
            TextServiceKeys::Dependencies{defaults, nullptr, reader, services, nullptr, nullptr, nullptr});
    }
    // Runs `word` and waits for its end; whether its text went where it belongs.
    std::optional<bool> run(const QString& word) {
        // The spy must exist before the run starts: a request that ends at once would otherwise
        // emit finished unseen, and the wait would run out.
        QSignalSpy finished(keys.get(), &TextServiceKeys::finished);
        keys->run(word);
        // No value means the request did not end within three seconds. That differs from false, a
        // request that ended in failure, so a test expecting false also fails on a hang.
        if (!testing::waitUntil([&] { return !finished.isEmpty(); }, 3000))
            return std::nullopt;
        return finished.first().at(1).toBool();
    }
};

// A selection with a place, which lets the result be written straight back. The range spans the
// whole text: "hello world" gives 0 to 11. 4242 stands in for the owning process.
platform::SelectedText editable(const QString& text) {
    return {text, std::nullopt, 4242, platform::SelectedText::Place{QStringLiteral(":1.7"), QStringLiteral("/obj/3"), 0, int(text.size()), true}};
}

TEST(TextServiceKeysTest, AnInPlaceServiceWritesItsResultBackIntoTheSameField) {
    Keys k;
    k.reader->setSelection(editable(QStringLiteral("hello world")));
    EXPECT_EQ(k.run(QStringLiteral("uppercase")), true);
    const auto replaced = k.reader->replaced();
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced.first().second, QStringLiteral("HELLO WORLD"));
    // The write must be aimed at the place the text was read from, here the range 0 to 11 of the
    // same object, and not at a range worked out from the result.
    EXPECT_EQ(replaced.first().first.place, editable(QStringLiteral("hello world")).place);
    // A key asked, not a gesture: any age of selection, the X selection allowed behind accessibility.
    EXPECT_EQ(k.reader->lastRequest().pressedAt, 0u);
    EXPECT_TRUE(k.reader->lastRequest().primaryFallback);
    EXPECT_FALSE(k.keys->isBusy());
}

TEST(TextServiceKeysTest, CopyEditAndFailuresTouchNothingInTheApplication) {
    {
        Keys k;
        k.reader->setSelection(editable(QStringLiteral("Plain")));
        EXPECT_EQ(k.run(QStringLiteral("copy")), true);
        EXPECT_EQ(k.clipboard.string(), QStringLiteral("Plain"));
        EXPECT_TRUE(k.reader->replaced().isEmpty());
        EXPECT_EQ(k.run(QStringLiteral("edit")), true);
        EXPECT_EQ(k.controller.input(), QStringLiteral("Plain"));
        EXPECT_TRUE(k.reader->replaced().isEmpty());
    }
    {
        // Nothing selected: the window says so, and nothing is written.
        Keys k;
        k.reader->setSelection(std::nullopt);
        EXPECT_EQ(k.run(QStringLiteral("lowercase")), false);
        EXPECT_EQ(k.controller.serviceError(), errorMessage(TextActionError::unavailable));
        EXPECT_TRUE(k.reader->replaced().isEmpty());
    }
    {
        // The field refused the change and there is no paste path: the text stays as it was.
        Keys k;
        k.reader->setSelection(editable(QStringLiteral("abc")));
        k.reader->setReplaces(false);
        EXPECT_EQ(k.run(QStringLiteral("uppercase")), false);
    }
    {
        // A locked screen reads nothing.
        Keys k;
        k.reader->setSelection(editable(QStringLiteral("abc")));
        k.reader->setLocked(true);
        EXPECT_EQ(k.run(QStringLiteral("uppercase")), false);
        // The count shows that no read took place at all, not merely that its text was dropped.
        EXPECT_EQ(k.reader->reads(), 0);
    }
}

TEST(TextServiceKeysTest, WhereAPasteWouldNotReplaceTheSelectionNothingIsTypedAndTheWindowSaysWhy) {
    // The X selection of a window whose paste does not take the selection's place.
    struct Case {
        const char* window;
        platform::KeySender::Chord chord;
        TextActionError error;
    };
    platform::KeySender::Chord terminal{118, platform::KeyModifier::shift, true};
    platform::KeySender::Chord tk{55, platform::KeyModifier::control};
    // Each of these two chords has one flag turned off, so the expected error can come only from
    // that flag: this one pastes but leaves the selection standing, the next has no paste at all.
    tk.replacesSelection = false;
    platform::KeySender::Chord xaw{55, platform::KeyModifier::control};
    xaw.pastes = false;
    for (const Case& c : {Case{"xterm", terminal, TextActionError::terminalSelection},
                          Case{"Tk", tk, TextActionError::pasteKeepsSelection},
                          Case{"xedit", xaw, TextActionError::noPasteKey}}) {
        Keys k;
        platform::FakeKeySender sender;
        platform::FakeWindowSystem windows;
        // The active window and the focused window are both 7, so the chord is the only thing that
        // stands in the way of a paste.
        windows.setActiveWindow(7);
        sender.setFocusedWindow(7);
        sender.setPasteChord(c.chord);
        // Replaces the fixture's service object with one that has a window system, a key sender
        // and a clipboard, so that the paste path is open.
        k.keys = std::make_unique<TextServiceKeys>(
            TextServiceKeys::Dependencies{k.defaults, nullptr, k.reader, k.services, &windows, &sender, &k.clipboard});
        k.clipboard.copyTextElsewhere(QStringLiteral("kept"));
        int windowsAsked = 0;
        k.controller.onRequestWindow = [&] { ++windowsAsked; };
        // The last value is the place. Without one there is no field to write into, which leaves
        // pasting as the way back.
        k.reader->setSelection(platform::SelectedText{QStringLiteral("bravo\nrm -rf ~"), std::nullopt, 4242, std::nullopt});
        EXPECT_EQ(k.run(QStringLiteral("uppercase")), false) << c.window;
        EXPECT_TRUE(sender.sent().isEmpty()) << c.window << ": keys were typed";
        EXPECT_EQ(k.clipboard.string(), QStringLiteral("BRAVO\nRM -RF ~")) << c.window << ": the result waits on the clipboard";
        EXPECT_EQ(k.controller.serviceError(), errorMessage(c.error)) << c.window;
        EXPECT_EQ(windowsAsked, 1) << c.window;
        // The services that write nothing back still work there.
        EXPECT_EQ(k.run(QStringLiteral("copy")), true) << c.window;
        EXPECT_EQ(k.clipboard.string(), QStringLiteral("bravo\nrm -rf ~")) << c.window;
        // The copy that succeeds must also clear the error left by the failed run before it.
        EXPECT_FALSE(k.controller.serviceError()) << c.window;
    }
}

TEST(TextServiceKeysTest, APastedResultCountsOnlyOnceTheWindowAskedForIt) {
    for (const bool fetched : {true, false}) {
        SCOPED_TRACE(fetched ? "the window fetches the result" : "the window never asks for it");
        Keys k;
        platform::FakeKeySender sender;
        platform::FakeWindowSystem windows;
        windows.setActiveWindow(7);
        sender.setFocusedWindow(7);
        k.keys = std::make_unique<TextServiceKeys>(
            TextServiceKeys::Dependencies{k.defaults, nullptr, k.reader, k.services, &windows, &sender, &k.clipboard});
        k.clipboard.copyTextElsewhere(QStringLiteral("kept"));
        // An X selection only: no accessible field to write into, so the result is pasted.
        k.reader->setSelection(platform::SelectedText{QStringLiteral("alpha"), std::nullopt, 4242, std::nullopt});
        // The fixture's run would block until the end of the request. Here the test has to step in
        // between the paste and the end, so it watches the signal itself.
        QSignalSpy finished(k.keys.get(), &TextServiceKeys::finished);
        k.keys->run(QStringLiteral("uppercase"));
        // A press of key code 55 is taken as the sign of the paste. Until it appears the result
        // may not be on offer yet, so fetching or expiring earlier would test nothing.
        const auto pasted = [&] {
            return std::ranges::any_of(sender.sent(), [](const platform::FakeKeySender::Sent& sent) {
                return sent.kind == platform::FakeKeySender::Sent::Kind::keyPress && sent.keyCode == 55u;
            });
        };
        ASSERT_TRUE(testing::waitUntil(pasted, 3000)) << "nothing was pasted";
        EXPECT_EQ(k.clipboard.lastLimit(), std::chrono::milliseconds(TextServiceKeys::fetchLimitMilliseconds));
        if (fetched)
            k.clipboard.fetchBy(7);
        else
            k.clipboard.expireWaiters();
        ASSERT_TRUE(testing::waitUntil([&] { return !finished.isEmpty(); }, 3000));
        EXPECT_EQ(finished.first().at(1).toBool(), fetched);
        if (fetched) {
            EXPECT_FALSE(k.controller.serviceError());
            // The earlier text may come back only after the fetch. Put back sooner, "kept" would
            // be pasted in place of "ALPHA"; without a fetch the result stays, so the user can
            // still paste it by hand.
            EXPECT_EQ(k.clipboard.string(), QStringLiteral("kept")) << "the user's clipboard came back";
        } else {
            EXPECT_EQ(k.controller.serviceError(), errorMessage(TextActionError::notConfirmed));
            EXPECT_EQ(k.clipboard.string(), QStringLiteral("ALPHA")) << "the result waits on the clipboard";
        }
    }
}

// A window that never asks for the pasted result, with no answer of the clipboard's ever coming: the
// request is ended at its limit, says so, and the next request runs.
TEST(TextServiceKeysTest, ARequestThatNeverEndsIsStoppedAtItsLimitAndTheNextRuns) {
    Keys k;
    platform::FakeKeySender sender;
    platform::FakeWindowSystem windows;
    windows.setActiveWindow(7);
    sender.setFocusedWindow(7);
    TextServiceKeys::Dependencies dependencies{k.defaults, nullptr, k.reader, k.services, &windows, &sender, &k.clipboard};
    // Far below the three seconds that run waits, so the request ends by its own limit and run
    // returns false rather than no value.
    dependencies.requestLimit = std::chrono::milliseconds(200);
    k.keys = std::make_unique<TextServiceKeys>(std::move(dependencies));
    k.reader->setSelection(platform::SelectedText{QStringLiteral("alpha"), std::nullopt, 4242, std::nullopt});
    EXPECT_EQ(k.run(QStringLiteral("uppercase")), false);
    EXPECT_FALSE(k.keys->isBusy());
    EXPECT_EQ(k.controller.serviceError(), errorMessage(TextActionError::timedOut));
    // The late answer of the ended request changes nothing; the next request runs and ends.
    k.clipboard.expireWaiters();
    // This selection has a place, so the second request goes through the field and does not depend
    // on the clipboard that held up the first.
    k.reader->setSelection(editable(QStringLiteral("beta")));
    EXPECT_EQ(k.run(QStringLiteral("uppercase")), true);
    EXPECT_EQ(k.reader->replaced().last().second, QStringLiteral("BETA"));
}

// A program that holds its selection back (stopped, or busy) has one: the user is told the service
// ran out of time, not to select text, and once the program answers again the next request runs.
TEST(TextServiceKeysTest, ASelectionHeldBackPastTheReadLimitIsToldAsTimeNotAsNoSelection) {
    Keys k;
    k.reader->setSelection(editable(QStringLiteral("alpha")));
    k.reader->setHang(true);
    // A shared pointer calls its deleter even when it holds null, so the reader is let go however
    // the test leaves, including through a failed assertion. It is declared after the fixture and
    // therefore runs while the reader still exists.
    const std::shared_ptr<void> release(nullptr, [&k](void*) { k.reader->setHang(false); });
    EXPECT_EQ(k.run(QStringLiteral("uppercase")), false);
    EXPECT_EQ(k.controller.serviceError(), errorMessage(TextActionError::timedOut));
    EXPECT_FALSE(k.keys->isBusy());
    k.reader->setHang(false);
    // The held read gives its place back as it returns, a moment after the program answers.
    ASSERT_TRUE(testing::waitUntil([&] { return k.run(QStringLiteral("uppercase")) == true; }, 3000))
        << "the request after the program answered again never ran";
    // The last entry is checked because the wait above may start several requests before one
    // succeeds.
    EXPECT_EQ(k.reader->replaced().last().second, QStringLiteral("ALPHA"));
}

TEST(TextServiceKeysTest, KeysAreTheUsersOwnAndStoredByWord) {
    Keys k;
    EXPECT_TRUE(k.keys->shortcutAssignments().isEmpty()) << "no service has a key at first";
    int passes = 0;
    k.keys->onAssignmentsChanged = [&passes] { ++passes; };
    // The same shortcut is given to a real service and to an unknown word, so the refusal of the
    // second rests on the word, not on the keys.
    const KeyboardShortcut shortcut{32, QStringLiteral("U"), ShortcutModifiers(ShortcutModifiers::control | ShortcutModifiers::option)};
    k.keys->setShortcut(QStringLiteral("uppercase"), shortcut);
    k.keys->setShortcut(QStringLiteral("sortLines"), shortcut);
    EXPECT_EQ(passes, 1) << "a word that is no service is refused";
    // A second object over the same defaults sees the shortcut only if it was stored, not just
    // kept in memory. The size of 1 shows that the refused word was not stored either.
    TextServiceKeys again(TextServiceKeys::Dependencies{k.defaults, nullptr, k.reader, k.services, nullptr, nullptr, nullptr});
    EXPECT_EQ(again.shortcutAssignments().value(QStringLiteral("uppercase")), shortcut);
    EXPECT_EQ(again.shortcutAssignments().size(), 1);
    // No value removes the assignment, and the removal is announced like a change: passes goes
    // from 1 to 2.
    k.keys->setShortcut(QStringLiteral("uppercase"), std::nullopt);
    EXPECT_TRUE(k.keys->shortcutAssignments().isEmpty());
    EXPECT_EQ(passes, 2);
}

} // namespace
} // namespace talvorn
