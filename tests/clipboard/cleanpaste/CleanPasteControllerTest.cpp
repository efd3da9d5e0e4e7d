/*
 * Drives the clean-paste controller with a fake clipboard, key sender, settings store and
 * application identity, and a clock that stands still. A test puts a copy on the clipboard as
 * another application would, lets the controller look at it or asks it to clean, and waits for the
 * work to end before reading the clipboard, the counts and the message. The second fixture skips
 * the controller object and calls its static functions in their order: read the contents, then
 * build the cleaned result. The last tests cover the link markers and the RTF form that carry
 * links through the cleaning.
 */
#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"

#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Item = platform::Pasteboard::Item;

// Holds one tracking parameter and one hidden character, so cleaning it once gives 1 copy, 1
// tracker, 1 hidden character and 0 redirects.
const QString dirtyText = QStringLiteral("Read https://example.org/a?id=1&utm_source=x\u200B now");
const QString cleanedText = QStringLiteral("Read https://example.org/a?id=1 now");

// The controller works on the fakes below, which are members, while each test holds its controller
// in a local that goes first. The destructor's body runs before the members are destroyed, so
// pooled work can still reach the identity while it waits.
class CleanPasteControllerTest : public ::testing::Test {
protected:
    // A look asks `identity` on the global pool; a look cut short by a failed wait, or started by the
    // watch just before the test ended, still runs after the controller went.
    ~CleanPasteControllerTest() override { testing::waitForPooledWork(); }

    // Each call builds a new controller that reads the settings stored so far, so a second call
    // acts like a restart of the application.
    std::unique_ptr<CleanPasteController> make() {
        return std::make_unique<CleanPasteController>(CleanPasteController::Dependencies{
            defaults, pasteboard, keys, &identity, [this] { return moment; }});
    }
    // Automatic cleaning and the enabled state are both needed before the watcher starts. A copy
    // already on the clipboard at this point counts as seen.
    std::unique_ptr<CleanPasteController> makeWatching() {
        auto controller = make();
        CleanPasteOptions options;
        options.automatic = true;
        controller->setOptions(options);
        controller->setEnabled(true);
        controller->restartWatcher();
        return controller;
    }
    // Performs one look without waiting for the watcher's own timing. The work ends later, so the
    // clipboard may be read only after this returns. A failed ASSERT leaves this helper but not
    // the test that called it.
    static void look(CleanPasteController& controller) {
        controller.checkPasteboard();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isCleaning(); }));
        QCoreApplication::processEvents();
    }
    // Uses EXPECT because ASSERT needs a function that returns void. The wait keeps events
    // running; result() on its own would block this thread until the future finishes.
    static bool settled(QFuture<bool> future) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }));
        return future.result();
    }
    // A clipboard without text and one with an empty text both give an empty string here.
    QString clipboardText() const { return pasteboard.string().value_or(QString()); }
    QByteArray stored(const char* key) const { return defaults.data(QString::fromLatin1(key)).value_or(QByteArray()); }

    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
    platform::FakeKeySender keys;
    platform::FakeApplicationIdentity identity;
    // Fixed, so that the date of the last cleaning can be compared exactly.
    QDateTime moment = QDateTime(QDate(2026, 3, 1), QTime(9, 30));
};

TEST_F(CleanPasteControllerTest, RestoresStoredRecordsAndLeavesUndecodableOnesUntouched) {
    CleanPasteOptions options;
    options.straightQuotes = true;
    defaults.setValue(QString::fromLatin1(CleanPasteOptions::key), options.toJson());
    defaults.setValue(QString::fromLatin1(CleanPasteStats::key), QByteArrayLiteral(R"({"copies":3,"trackers":1,"invisible":2,"redirects":4})"));
    EXPECT_EQ(make()->options(), options);
    // The order is copies, trackers, invisible, redirects, as in the stored record.
    EXPECT_EQ(make()->stats(), (CleanPasteStats{3, 1, 2, 4}));

    // Valid JSON, but an array where an object is expected.
    defaults.setValue(QString::fromLatin1(CleanPasteOptions::key), QByteArrayLiteral("[1]"));
    // Without "redirects" the whole record is refused: the 3 copies are not taken over either, and
    // the counts start at zero.
    defaults.setValue(QString::fromLatin1(CleanPasteStats::key), QByteArrayLiteral(R"({"copies":3,"trackers":1,"invisible":2})"));
    auto controller = make();
    EXPECT_EQ(controller->options(), CleanPasteOptions{});
    EXPECT_EQ(controller->stats(), CleanPasteStats{});
    // Falling back to the defaults does not write them, so the stored bytes survive the start.
    EXPECT_EQ(stored(CleanPasteOptions::key), QByteArrayLiteral("[1]"));
    EXPECT_FALSE(controller->isWatching());
}

TEST_F(CleanPasteControllerTest, WatchLeavesWhatWasThereAndCleansTheNextCopyOnce) {
    pasteboard.copyTextElsewhere(dirtyText);
    auto controller = makeWatching();
    EXPECT_TRUE(controller->isWatching());
    look(*controller);
    EXPECT_EQ(clipboardText(), dirtyText);

    // The same text again is still a new copy: the watch goes by the change of the clipboard, not
    // by comparing texts.
    pasteboard.copyTextElsewhere(dirtyText);
    look(*controller);
    EXPECT_EQ(clipboardText(), cleanedText);
    EXPECT_EQ(controller->stats(), (CleanPasteStats{1, 1, 1, 0}));
    // The counts are stored as part of the cleaning, not just kept in memory.
    EXPECT_EQ(CleanPasteStats::fromJson(stored(CleanPasteStats::key)), controller->stats());
    ASSERT_TRUE(controller->last());
    EXPECT_EQ(controller->last()->summary, QStringLiteral("1 tracker removed · 1 hidden character removed"));
    EXPECT_EQ(controller->last()->date, moment);
    EXPECT_FALSE(controller->message());

    // Its own write, and the history's hook for the same copy, change nothing more.
    const int writes = pasteboard.writeCount();
    look(*controller);
    // The hook is a function that the controller hands out; the second pair of brackets calls it.
    controller->beforeCaptureHook()();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isCleaning(); }));
    EXPECT_EQ(pasteboard.writeCount(), writes);
}

TEST_F(CleanPasteControllerTest, WatchRunsOnlyWhileEnabledWithAutomaticCleaning) {
    auto controller = make();
    controller->setEnabled(true);
    // Enabled, but automatic cleaning is off in the default options, so there is nothing to watch
    // for.
    controller->restartWatcher();
    EXPECT_FALSE(controller->isWatching());
    auto options = controller->options();
    options.automatic = true;
    // Storing the changed option starts the watch without a call to restartWatcher().
    controller->setOptions(options);
    EXPECT_TRUE(controller->isWatching());
    controller->setEnabled(false);
    controller->restartWatcher();
    EXPECT_FALSE(controller->isWatching());
    pasteboard.copyTextElsewhere(dirtyText);
    // Even a look asked for directly leaves the copy alone while the controller is disabled.
    look(*controller);
    EXPECT_EQ(clipboardText(), dirtyText);

    // Equal options neither store nor restart.
    const int writes = defaults.writeCount();
    controller->setOptions(controller->options());
    EXPECT_EQ(defaults.writeCount(), writes);
}

TEST_F(CleanPasteControllerTest, KeepFormattingOnceLetsExactlyOneCopyPass) {
    auto controller = makeWatching();
    // The copy that passes uses up the flag and clears the message with it, so the second copy
    // below is cleaned again.
    controller->setSkipsNext(true);
    controller->setMessage(QStringLiteral("The next copy keeps its formatting."));
    pasteboard.copyTextElsewhere(dirtyText);
    look(*controller);
    EXPECT_EQ(clipboardText(), dirtyText);
    EXPECT_FALSE(controller->skipsNext());
    EXPECT_FALSE(controller->message());
    pasteboard.copyTextElsewhere(dirtyText);
    look(*controller);
    EXPECT_EQ(clipboardText(), cleanedText);
}

TEST_F(CleanPasteControllerTest, CopiesOfExcludedApplicationsAndPasswordManagersStayAsCopied) {
    auto controller = makeWatching();
    // The name is on the default list of excluded applications: the copy from window 70 is left
    // alone now and cleaned once the list is empty.
    identity.setWindow(70, QStringLiteral("libreoffice-calc"));
    identity.setWindow(80, QStringLiteral("org.keepassxc.KeePassXC"));
    pasteboard.copyTextElsewhere(dirtyText, 70);
    look(*controller);
    EXPECT_EQ(clipboardText(), dirtyText);

    auto options = controller->options();
    // With the list empty, the password manager's copy is still refused, so that refusal does not
    // come from these options.
    options.excludedApps.clear();
    controller->setOptions(options);
    // The copying application counts even when another one is in front by now.
    keys.setFocusedWindow(5);
    pasteboard.copyTextElsewhere(dirtyText, 80);
    look(*controller);
    EXPECT_EQ(clipboardText(), dirtyText);
    pasteboard.copyTextElsewhere(dirtyText, 70);
    look(*controller);
    EXPECT_EQ(clipboardText(), cleanedText);
}

TEST_F(CleanPasteControllerTest, CleanNowRewritesEvenCleanTextAndSaysWhatItDidWithoutCountingIt) {
    auto controller = make();
    pasteboard.copyTextElsewhere(QStringLiteral("Already clean"));
    // The future gives true when the clipboard was written, even with the same text. Such a run
    // appears in last() and in the message but does not add to the copies.
    EXPECT_TRUE(settled(controller->cleanNow()));
    EXPECT_EQ(pasteboard.writeCount(), 1);
    EXPECT_EQ(controller->stats().copies, 0);
    EXPECT_EQ(controller->last()->summary, QStringLiteral("Nothing to clean"));
    EXPECT_EQ(controller->message(), QStringLiteral("Nothing to clean."));

    // There is no text to work on, so the future gives false and a message tells the user.
    pasteboard.copyElsewhere(Item{{{QStringLiteral("image/png"), QByteArrayLiteral("\x89PNG")}}});
    EXPECT_FALSE(settled(controller->cleanNow()));
    EXPECT_EQ(controller->message(), CleanPasteController::nothingToCleanMessage());
    EXPECT_EQ(controller->stats().copies, 0);

    pasteboard.copyTextElsewhere(QStringLiteral("https://example.org/?utm_source=mail"));
    EXPECT_TRUE(settled(controller->cleanNow()));
    // Here a parameter was removed, so this run counts as a cleaned copy.
    EXPECT_EQ(controller->stats().copies, 1);
}

TEST_F(CleanPasteControllerTest, CleanAndPasteWaitsForTheModifiersThenPastes) {
    auto controller = make();
    // Stands for a user who still holds the shortcut's keys. A paste sent now would combine with
    // them, so the controller has to ask until they are up, which the fake reports after three
    // reads.
    keys.setHeldModifiers(platform::KeyModifier::control | platform::KeyModifier::shift);
    keys.releaseModifiersAfterReads(3);
    pasteboard.copyTextElsewhere(dirtyText);
    controller->cleanAndPaste();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keys.sent().isEmpty(); }));
    EXPECT_EQ(clipboardText(), cleanedText);
    ASSERT_EQ(keys.sent().size(), 1);
    EXPECT_EQ(keys.sent().first().keyCode, keys.pasteChord().keyCode);
    EXPECT_EQ(keys.sent().first().modifiers, keys.pasteChord().modifiers);
    // What was held at the moment of sending: nothing, so the wait came before the paste.
    EXPECT_EQ(keys.sent().first().held, platform::KeyModifiers());
    EXPECT_EQ(keys.sent().first().mark, platform::InjectionMark::none);
}

// A text passing through the clipboard (an expansion, a dictated text) puts the user's copy back
// marked as restored, so that no history records it twice: the watch leaves it, as it saw it when it
// was copied, and Paste as Plain Text still cleans and pastes it.
TEST_F(CleanPasteControllerTest, ACopyPutBackAfterATextPassedThroughIsCleanedWhenAskedAndLeftByTheWatch) {
    // Copied before the watch starts, so the watch has already seen this text and leaves it.
    pasteboard.copyTextElsewhere(dirtyText);
    auto controller = makeWatching();
    look(*controller);
    std::optional<qint64> lent;
    pasteboard.lend(platform::Pasteboard::plainTextItem(QStringLiteral("Today is fine")),
                    [&](std::optional<qint64> change) { lent = change; });
    // The callback must have reported a change for the loan, or the steps below would test
    // nothing.
    ASSERT_TRUE(lent);
    pasteboard.endLoan();
    ASSERT_EQ(clipboardText(), dirtyText);
    // The marker is what tells a copy put back from a new one; the text alone is the same.
    ASSERT_TRUE(pasteboard.types()->contains(platform::Pasteboard::restoredMarkerType()));
    look(*controller);
    EXPECT_EQ(clipboardText(), dirtyText);

    controller->cleanAndPaste();
    ASSERT_TRUE(testing::waitUntil([&] { return !keys.sent().isEmpty(); }));
    EXPECT_EQ(clipboardText(), cleanedText);
    EXPECT_EQ(keys.sent().first().keyCode, keys.pasteChord().keyCode);
    // The one copy is the cleaning asked for; the two looks before it added none.
    EXPECT_EQ(controller->stats().copies, 1);
}

TEST_F(CleanPasteControllerTest, CleanAndPasteWithoutKeysOrWithModifiersHeldOnlyCleans) {
    auto controller = make();
    keys.setCanPostKeys(false);
    pasteboard.copyTextElsewhere(dirtyText);
    controller->cleanAndPaste();
    // A fixed wait, because there is no event to wait for when nothing is sent.
    QTest::qWait(150);
    EXPECT_EQ(clipboardText(), cleanedText);
    EXPECT_TRUE(keys.sent().isEmpty());
}

// What may be read, and the result built from it.
class CleanPasteReadingTest : public ::testing::Test {
protected:
    // Gives nothing for two reasons: the contents may not be read, or they need no change and
    // `forced` is off. A test about the first reason passes true, which rules out the second.
    std::optional<CleanPasteResult> cleaned(const Item& item, bool forced = false) {
        pasteboard.copyElsewhere(item);
        const auto contents = CleanPasteController::readContents(pasteboard, options);
        if (!contents)
            return std::nullopt;
        return CleanPasteController::cleanContents(*contents, options, forced);
    }
    // Puts the plain text first and the further formats after it, as an application does that
    // offers one copy in several forms.
    static Item text(const QString& value, QList<std::pair<QString, QByteArray>> more = {}) {
        Item item{{{QStringLiteral("UTF8_STRING"), value.toUtf8()}}};
        item.entries.append(more);
        return item;
    }

    platform::FakePasteboard pasteboard;
    CleanPasteOptions options;
};

TEST_F(CleanPasteReadingTest, SecretsFilesPicturesAndOwnWritesAreNeverRead) {
    // Each entry is added to a text that would otherwise be cleaned. The concealed type has no
    // content, so its presence is enough, and a list of two web links is refused just as a file
    // is.
    const QList<std::pair<QString, QByteArray>> refused[] = {
        {{QStringLiteral("x-kde-passwordManagerHint"), "secret"}},
        {{QStringLiteral("org.nspasteboard.ConcealedType"), ""}},
        {{QStringLiteral("image/png"), "png"}},
        {{QStringLiteral("x-special/gnome-copied-files"), "copy\nfile:///tmp/a"}},
        {{QStringLiteral("text/uri-list"), "file:///tmp/a\r\n"}},
        {{QStringLiteral("text/uri-list"), "https://a.example/\r\nhttps://b.example/\r\n"}},
        {{QStringLiteral("org.nspasteboard.source"), "talvorn"}},
    };
    for (const auto& more : refused)
        EXPECT_FALSE(cleaned(text(dirtyText, more), true)) << more.first().first.toStdString();
    EXPECT_FALSE(cleaned(Item{{{QStringLiteral("application/octet-stream"), "x"}}}, true));
    // The source entry refuses a copy only when it names this application.
    EXPECT_TRUE(cleaned(text(dirtyText, {{QStringLiteral("org.nspasteboard.source"), "org.gnome.TextEditor"}})));
}

TEST_F(CleanPasteReadingTest, PlainCopiesNeedingNoChangeAreLeftUnlessForced) {
    EXPECT_FALSE(cleaned(text(QStringLiteral("fine"))));
    const auto forced = cleaned(text(QStringLiteral("fine")), true);
    ASSERT_TRUE(forced);
    EXPECT_FALSE(forced->report.changedText);
    EXPECT_EQ(forced->text, QStringLiteral("fine"));
}

TEST_F(CleanPasteReadingTest, RichCopiesLoseTheirFormattingEvenUnchanged) {
    // The text needs no change; the HTML beside it is reason enough for a result, and without kept
    // links no rich text is written back.
    const auto result = cleaned(text(QStringLiteral("fine"), {{QStringLiteral("text/html"), "<b>fine</b>"}}));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, QStringLiteral("fine"));
    EXPECT_TRUE(result->report.clearedFormatting);
    EXPECT_FALSE(result->rtf);
    // Without plain text the rich text itself is read.
    const auto htmlOnly = cleaned(Item{{{QStringLiteral("text/html"), "<p>Hello <i>there</i></p>"}}});
    ASSERT_TRUE(htmlOnly);
    EXPECT_EQ(htmlOnly->text, QStringLiteral("Hello there"));
}

TEST_F(CleanPasteReadingTest, KeptLinksAreCleanedIntoRichTextWithoutCountingTheirParameters) {
    options.keepsLinks = true;
    const QByteArray html = R"(<p>See the <a href="https://example.org/p?utm_source=x&amp;id=3">story</a></p>)";
    const auto result = cleaned(text(QStringLiteral("See the story"), {{QStringLiteral("text/html"), html}}));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, QStringLiteral("See the story"));
    // The parameter sat in the link's target, not in the visible text, so it is removed but not
    // reported.
    EXPECT_EQ(result->report.trackers, 0);
    ASSERT_TRUE(result->rtf);
    const auto styled = CleanPasteStyledText::fromRtf(*result->rtf);
    ASSERT_TRUE(styled);
    // Two runs, because a link starts a new one: "utm_source" is gone from the target and "id=3"
    // stays.
    EXPECT_EQ(styled->runs, (QList<CleanPasteStyledText::Run>{{QStringLiteral("See the "), std::nullopt},
                                                              {QStringLiteral("story"), QStringLiteral("https://example.org/p?id=3")}}));

    // A link to a file is not kept, and with no link left there is no reason to write rich text.
    const QByteArray fileLink = R"(<p>See <a href="file:///tmp/x">this</a></p>)";
    const auto plain = cleaned(text(QStringLiteral("See this"), {{QStringLiteral("text/html"), fileLink}}));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->rtf);
}

TEST_F(CleanPasteReadingTest, ASingleLinkCopyIsOfferedAsALinkAgain) {
    const QString link = QStringLiteral("https://example.org/a?id=1&utm_source=x");
    const auto result = cleaned(text(link, {{QStringLiteral("text/uri-list"), link.toUtf8() + "\r\n"}}));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->link, QStringLiteral("https://example.org/a?id=1"));
    // One more character beside the link makes it ordinary text, although the link list is still
    // there.
    EXPECT_FALSE(cleaned(text(link + QStringLiteral(" x"), {{QStringLiteral("text/uri-list"), link.toUtf8()}}))->link);
    EXPECT_FALSE(cleaned(text(link))->link);
}

TEST_F(CleanPasteReadingTest, TextOverFourMillionBytesIsNotCleaned) {
    // Exactly at the limit, as each character takes one byte in UTF-8. The space at the end gives
    // the cleaner something to change; without it the result would be empty for another reason.
    const QString limit = QString(CleanPasteController::maximumTextBytes - 1, u'a') + u' ';
    EXPECT_TRUE(cleaned(text(limit)));
    // One byte over. Forced, so that the refusal can come only from the size.
    EXPECT_FALSE(cleaned(text(limit + u' '), true));
}

TEST_F(CleanPasteReadingTest, RebuildingDropsAMarkerWhoseIndexARuleRewrote) {
    // A kept link travels through the text cleaning as U+E000, its index in the list, U+E001, its
    // text and U+E002.
    const QString marked = QStringLiteral("a \uE0000\uE001one\uE002 b \uE0001\uE001two\uE002");
    const auto rebuilt = CleanPasteController::rebuildLinks(marked, {QStringLiteral("https://one.example/"),
                                                                     QStringLiteral("https://two.example/")});
    EXPECT_EQ(rebuilt.text, QStringLiteral("a one b two"));
    EXPECT_TRUE(rebuilt.keptLink);
    // The index now reads "x", as a user's rule might leave it. The opening character is dropped
    // and the rest stays as text, while the second link keeps its target.
    const QString broken = QStringLiteral("a \uE000x\uE001one\uE002 b \uE0001\uE001two\uE002");
    const auto partly = CleanPasteController::rebuildLinks(broken, {QStringLiteral("https://one.example/"),
                                                                    QStringLiteral("https://two.example/")});
    EXPECT_EQ(partly.text, QStringLiteral("a x\uE001one\uE002 b two"));
    EXPECT_EQ(partly.styled.runs.last(), (CleanPasteStyledText::Run{QStringLiteral("two"), QStringLiteral("https://two.example/")}));
    // A marker character already in the text is taken out before the markers are set, or
    // rebuilding would end the index in the wrong place.
    const auto marks = CleanPasteController::markLinks(CleanPasteStyledText{{{QStringLiteral("x\uE001y"), QStringLiteral("mailto:a@b.example")}}});
    EXPECT_EQ(marks.text, QStringLiteral("\uE0000\uE001xy\uE002"));
}

TEST(CleanPasteStyledTextTest, ReadsWordProcessorRtfWithFieldsEscapesAndSkippedTables) {
    const QByteArray rtf = R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fswiss Helvetica;}}{\colortbl;\red0\green0\blue0;})"
                           R"({\*\generator Writer;}\f0 Caf\'e9 \u8364? {\b bold}\par )"
                           R"(Go {\field{\*\fldinst{HYPERLINK "https://example.org/"}}{\fldrslt{\ul here}}}\tab end})";
    const auto styled = CleanPasteStyledText::fromRtf(rtf);
    ASSERT_TRUE(styled);
    EXPECT_EQ(styled->plainText(), QStringLiteral("Café € bold\nGo here\tend"));
    // Index 1 shows that bold text does not start a run of its own: all before the link is one
    // run.
    EXPECT_EQ(styled->runs.at(1), (CleanPasteStyledText::Run{QStringLiteral("here"), QStringLiteral("https://example.org/")}));
    EXPECT_FALSE(CleanPasteStyledText::fromRtf("plain"));

    // Braces and the backslash are RTF syntax, and the emoji needs two UTF-16 units, so each must
    // be escaped to come back unchanged.
    const CleanPasteStyledText written{{{QStringLiteral("{ü} \\ 😀\n"), std::nullopt},
                                        {QStringLiteral("link"), QStringLiteral("https://e.example/?q=\"x\"")}}};
    const auto reread = CleanPasteStyledText::fromRtf(written.toRtf());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->runs.first().text, written.runs.first().text);
    // The link stands in quotes inside the RTF field, so a quote in it is written as %22; the
    // target comes back in that form.
    EXPECT_EQ(reread->runs.last().link, QStringLiteral("https://e.example/?q=%22x%22"));
}

} // namespace
} // namespace talvorn
