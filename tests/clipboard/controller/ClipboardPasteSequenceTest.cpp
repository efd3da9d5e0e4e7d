/*
 * Checks the paste sequence, which puts one text at a time on the clipboard and moves on after the
 * application in front has fetched it, and then the controller operations around it. The first
 * tests drive a sequence of their own on the fixture's board, where a fetch is simulated and
 * followed by a wait longer than the sequence's delay. The later ones go through the controller:
 * copies are captured by ticks, and edits carry the library revision they were based on, so an
 * outdated one is refused. Refusals are read from the returned value together with the
 * controller's message.
 */
#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"
#include "TALVORN/clipboard/store/ClipboardImportItem.h"

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Outcome = ClipboardPasteSequence::Outcome;

class ClipboardPasteSequenceTest : public ClipboardControllerFixture {
protected:
    // Separate from the sequence the controller owns, though both write to the same board. The
    // short delay keeps the tests quick.
    ClipboardPasteSequence sequence{board, std::chrono::milliseconds(30)};

    QString onBoard() const { return board.string().value_or(QString()); }
    // Simulates one paste and waits more than 80 ms, well past the 30 ms delay, so the next text
    // or the end of the sequence is in place on return.
    void fetchAndSettle() {
        board.fetchByFront();
        QElapsedTimer timer;
        timer.start();
        waitUntil([&] { return timer.elapsed() > 80; });
    }
};

TEST_F(ClipboardPasteSequenceTest, acceptsTwoToFiftyNonEmptyTextsOfAtMost64KiB) {
    EXPECT_FALSE(ClipboardPasteSequence::accepts({QStringLiteral("one")}));
    EXPECT_TRUE(ClipboardPasteSequence::accepts({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(ClipboardPasteSequence::accepts(QStringList(50, QStringLiteral("x"))));
    EXPECT_FALSE(ClipboardPasteSequence::accepts(QStringList(51, QStringLiteral("x"))));
    EXPECT_FALSE(ClipboardPasteSequence::accepts({QStringLiteral("a"), QString()}));
    // 65,536 is 64 × 1024, the largest size accepted; one more character is refused. The letter
    // takes one byte in UTF-8, so characters and bytes agree here.
    EXPECT_TRUE(ClipboardPasteSequence::accepts({QStringLiteral("a"), QString(65'536, QLatin1Char('b'))}));
    EXPECT_FALSE(ClipboardPasteSequence::accepts({QStringLiteral("a"), QString(65'537, QLatin1Char('b'))}));
    // `start` applies the same limits and reports a refused list as an error.
    EXPECT_EQ(sequence.start({QStringLiteral("one")}).error().kind, ClipboardError::Kind::textOnly);
}

TEST_F(ClipboardPasteSequenceTest, previewIsTheFirstNonEmptyLineCutAt60Characters) {
    EXPECT_EQ(ClipboardPasteSequence::preview(QStringLiteral("\n\nsecond line\nthird")), QStringLiteral("second line"));
    EXPECT_EQ(ClipboardPasteSequence::preview(QString(60, QLatin1Char('a'))), QString(60, QLatin1Char('a')));
    // The ellipsis counts towards the limit: 61 characters become 59 plus "…", which makes 60.
    EXPECT_EQ(ClipboardPasteSequence::preview(QString(61, QLatin1Char('a'))), QString(59, QLatin1Char('a')) + QStringLiteral("…"));
}

TEST_F(ClipboardPasteSequenceTest, eachFetchByTheApplicationInFrontMovesToTheNextTextInOrder) {
    ASSERT_TRUE(sequence.start({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    EXPECT_EQ(onBoard(), QStringLiteral("first"));
    // Items are counted from 1, so this reads as the first of three, with the preview of the
    // current text.
    EXPECT_EQ(sequence.position(), (ClipboardPasteSequence::Position{1, 3, QStringLiteral("first")}));
    // The texts are transient: history does not keep them.
    EXPECT_TRUE(board.types()->contains(ClipboardPasteSequence::transientType));
    fetchAndSettle();
    EXPECT_EQ(onBoard(), QStringLiteral("second"));
    fetchAndSettle();
    EXPECT_EQ(onBoard(), QStringLiteral("third"));
    // Fetching the last text ends the sequence but leaves that text on the board, so it can be
    // pasted again by hand.
    fetchAndSettle();
    EXPECT_FALSE(sequence.isRunning());
    EXPECT_EQ(sequence.outcome(), Outcome::finished);
    EXPECT_EQ(onBoard(), QStringLiteral("third"));
}

TEST_F(ClipboardPasteSequenceTest, previousNextStopAndAnotherCopyEndTheSequenceAsTheySay) {
    ASSERT_TRUE(sequence.start({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // At the first item there is nothing before it, so the position stays at 1.
    sequence.previous();
    EXPECT_EQ(sequence.position()->item, 1);
    // From item 1 the steps go to 2, to 3 and back to 2, which is "b".
    sequence.next();
    sequence.next();
    sequence.previous();
    EXPECT_EQ(onBoard(), QStringLiteral("b"));
    sequence.stop();
    EXPECT_EQ(sequence.outcome(), Outcome::stopped);
    EXPECT_EQ(onBoard(), QStringLiteral("b"));

    // A stopped sequence can be started again on the same object.
    ASSERT_TRUE(sequence.start({QStringLiteral("a"), QStringLiteral("b")}));
    // A copy from elsewhere wins: the sequence gives up and leaves the new text alone.
    copyText(QStringLiteral("elsewhere"));
    EXPECT_FALSE(sequence.isRunning());
    EXPECT_EQ(sequence.outcome(), Outcome::replaced);
    EXPECT_EQ(onBoard(), QStringLiteral("elsewhere"));
}

TEST_F(ClipboardPasteSequenceTest, theControllerStartsASequenceOfChosenRecordsAndDoesNotRecordIt) {
    startWatching();
    for (const QString& text : {QStringLiteral("x"), QStringLiteral("https://example.org/y")}) {
        // Moves the fixture's clock so the two copies have different times.
        now += 1;
        copyText(text);
        tick();
    }
    QList<QUuid> ids;
    for (const ClipboardEntry& entry : controller->library().entries)
        ids.append(entry.id);
    EXPECT_FALSE(controller->startPasteSequence({ids.first()}, controller->revision()));
    EXPECT_EQ(message(), QStringLiteral("A Paste Sequence needs 2 to 50 text or web link items of at most 64 KiB each."));
    // Two ids pass the count, but the same record twice does not make two records, and it is
    // refused as a changed selection.
    EXPECT_FALSE(controller->startPasteSequence({ids.first(), ids.first()}, controller->revision()));
    EXPECT_EQ(message(), ClipboardError::of(ClipboardError::Kind::changed).message);
    // The ids are good here; the unknown revision alone is enough for a refusal.
    EXPECT_FALSE(controller->startPasteSequence(ids, QUuid::createUuid()));

    ASSERT_TRUE(controller->startPasteSequence(ids, controller->revision()));
    EXPECT_EQ(onBoard(), QStringLiteral("x"));
    // The first text is on the board during this tick. It is marked transient, so the library
    // stays at two records.
    tick();
    EXPECT_EQ(controller->library().entries.size(), 2);
    // Switching history off while the text is still ours leaves it there.
    controller->setEnabled(false);
    EXPECT_EQ(controller->pasteSequence().outcome(), Outcome::stopped);
    EXPECT_EQ(onBoard(), QStringLiteral("x"));
}

TEST_F(ClipboardPasteSequenceTest, editsCheckTheRevisionAndTheLimits) {
    startWatching();
    copyText(QStringLiteral("keep me"));
    tick();
    const QUuid id = controller->library().entries.first().id;
    const QUuid favorites = controller->library().collections.first().id;
    // Kept on purpose from before the save, to be used once it is outdated.
    const QUuid revision = controller->revision();
    wait(controller->saveToFavorites({id}, favorites, revision));
    EXPECT_TRUE(controller->library().entries.first().isFavorite());
    EXPECT_EQ(message(), QStringLiteral("Selected items saved in Favorites."));
    // The token of before the save is outdated now.
    EXPECT_FALSE(controller->clearHistory(revision));
    EXPECT_EQ(message(), ClipboardError::of(ClipboardError::Kind::changed).message);
    // With the current revision the clear goes through, yet one entry remains because favorites
    // are spared.
    wait(controller->clearHistory(controller->revision()));
    EXPECT_EQ(controller->library().entries.size(), 1);
    // A copy of a favorite's content saves nothing.
    copyText(QStringLiteral("keep me"));
    tick();
    EXPECT_EQ(message(), QStringLiteral("Already in your favorites."));
    // Collection names are unique without regard to case; the last collection stays.
    EXPECT_FALSE(controller->addFavoriteCollection(QStringLiteral("FAVORITES")));
    EXPECT_FALSE(controller->removeCollection(favorites, controller->revision()));
    // Adds C1 to C15 beside the collection that was there from the start: 15 + 1 = 16, the limit.
    // The next one is refused as full.
    for (int i = 1; i < 16; ++i)
        wait(controller->addFavoriteCollection(QStringLiteral("C%1").arg(i)));
    EXPECT_EQ(controller->library().collections.size(), 16);
    EXPECT_FALSE(controller->addFavoriteCollection(QStringLiteral("C16")));
    EXPECT_EQ(message(), ClipboardError::of(ClipboardError::Kind::full).message);
}

TEST_F(ClipboardPasteSequenceTest, importTakesNewAcceptableCopiesNewestFirstAndReports) {
    startWatching();
    copyText(QStringLiteral("already"));
    tick();
    // `age` is in seconds before the fixture's current time.
    const auto item = [&](const char* text, double age, std::optional<QString> bundle = std::nullopt) {
        return ClipboardImportItem{ClipboardRawPayload::text(QByteArray(text)), now - age, bundle, std::nullopt};
    };
    // Two of the five qualify. The first matches "already" once the surrounding whitespace is
    // ignored, the fourth comes from a password manager, and the last is a full day (86,400 s)
    // old.
    const QList<ClipboardImportItem> items{
        item("  already\n", 10), item("new one", 20), item("new two", 30),
        item("from a password manager", 40, QStringLiteral("org.keepassxc.KeePassXC")),
        item("too old", 24 * 3600)};
    std::optional<qint64> added;
    wait(controller->importHistory(ClipboardImportSource::clipy, items, [&](qint64 count) { added = count; }));
    EXPECT_EQ(added, 2);
    EXPECT_EQ(message(), QStringLiteral("Imported 2 copies from Clipy. Turn on “Keep after restart” in Options to keep them "
                                        "after TALVORN quits."));
    // The same items again: both new ones are in the library now. `added` still held 2, so the 0
    // shows that the callback runs even when nothing is imported.
    wait(controller->importHistory(ClipboardImportSource::clipy, items, [&](qint64 count) { added = count; }));
    EXPECT_EQ(added, 0);
    EXPECT_TRUE(message().startsWith(QStringLiteral("Nothing new to import from Clipy")));
}

} // namespace
} // namespace talvorn
