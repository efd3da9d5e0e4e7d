/*
 * Holds clipboard search to the behaviour of slower references. Folding is compared with the
 * store's own folding, and filtering with asking each entry whether it matches. The same records
 * then go through the result limit and through folding ahead of time, where a search must answer
 * correctly whether or not the preparation has ended. The last check is that an owner object keeps
 * getting the same search.
 */
#include "TALVORN/clipboard/page/ClipboardSearch.h"

#include "TALVORN/clipboard/store/ClipboardText.h"
#include "tests/clipboard/store/ClipboardFixtures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;

TEST(ClipboardSearchTest, foldsExactlyAsTheStoreDoes) {
    const QString texts[] = {
        QStringLiteral("Plain ASCII, MiXeD case 123!"),
        QStringLiteral("Crème Brûlée"),
        QStringLiteral("e\u0301 after ASCII, and a lone \u0301 mark"),
        QStringLiteral("Straße ﬁne ① ＡＢＣ"),
        QStringLiteral("Ελληνικά ΣΊΣΥΦΟΣ"),
        QStringLiteral("emoji 👩‍👩‍👧 and \t tabs\nlines"),
        QStringLiteral("Å\u030A double ring, ǅ titlecase"),
        QString(),
    };
    // One cache serves both rounds, so the second pass folds each text with whatever the first
    // left behind and must still give the same bytes.
    ClipboardSearch::RunCache cache;
    for (int round = 0; round < 2; ++round) {
        for (const QString& text : texts) {
            // The search folds to UTF-8 bytes and the store to a QString, so the store's result is
            // converted before comparing.
            EXPECT_EQ(ClipboardSearch::folded(text), ClipboardText::folded(text).toUtf8()) << text.toStdString();
            EXPECT_EQ(ClipboardSearch::folded(text, &cache), ClipboardText::folded(text).toUtf8()) << text.toStdString();
        }
    }
}

TEST(ClipboardSearchTest, findsWhatMatchesFindsAndForgetsGoneRecords) {
    ClipboardEntry fromApp = textEntry(QStringLiteral("Quarterly REPORT"), fixtureNow);
    fromApp.context = ClipboardContext{QStringLiteral("org.gnome.Evolution"), QStringLiteral("Évolution"), {}};
    const QList<ClipboardEntry> records{fromApp, textEntry(QStringLiteral("naïve café"), fixtureNow - 1),
                                        linkEntry(QStringLiteral("https://example.org/Budget"), fixtureNow - 2)};
    ClipboardSearch search;
    search.update(records);
    const QString queries[] = {QStringLiteral("report"), QStringLiteral("evolution quarterly"), QStringLiteral("NAIVE"),
                               QStringLiteral("cafe naive"), QStringLiteral("budget"), QStringLiteral("org.gnome"),
                               QStringLiteral("missing"), QStringLiteral(" "), QStringLiteral("\u0301")};
    // The expected ids come from matches() rather than from a written list, so the blank query and
    // the lone accent need no outcome stated here. Ids are collected in record order, which makes
    // a reordered result fail too.
    for (const QString& query : queries) {
        QList<QUuid> expected;
        for (const ClipboardEntry& entry : records)
            if (entry.matches(query))
                expected << entry.id;
        QList<QUuid> found;
        // The limit of 10 is above the three records, so it cannot hide a missing or extra match.
        for (const ClipboardEntry& entry : search.filter(records, query, 10).shown)
            found << entry.id;
        EXPECT_EQ(found, expected) << query.toStdString();
    }
    // An empty query lets all three records through: a limit of 2 leaves one over, while a limit
    // of 3 fits exactly and must not claim more.
    const auto cut = search.filter(records, QString(), 2);
    EXPECT_EQ(cut.shown.size(), 2);
    EXPECT_TRUE(cut.hasMore);
    EXPECT_FALSE(search.filter(records, QString(), 3).hasMore);

    // Folded ahead on the thread pool, or by the search itself when it comes first.
    ClipboardSearch ahead;
    ahead.prepare(records);
    // No events are handled between prepare() and this search, so it may not depend on the
    // prepared result having been delivered.
    EXPECT_EQ(ahead.filter(records, QStringLiteral("cafe"), 10).shown.size(), 1);
    // Dropping the first record is what makes "report" find nothing below.
    ahead.prepare(records.mid(1));
    const QDeadlineTimer deadline(5000);
    // Events are handled during the wait, and the deadline of 5000 ms turns a preparation that
    // never ends into a failed check instead of a hang.
    while (ahead.isPreparing() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(ahead.isPreparing());
    EXPECT_EQ(ahead.filter(records.mid(1), QStringLiteral("budget"), 10).shown.size(), 1);
    EXPECT_TRUE(ahead.filter(records.mid(1), QStringLiteral("report"), 10).shown.isEmpty());

    QObject owner;
    EXPECT_EQ(&ClipboardSearch::of(owner), &ClipboardSearch::of(owner));
}

} // namespace
} // namespace talvorn
