/*
 * Runs Home's row of recent captures against real picture files in a temporary folder. A
 * CaptureLibrary lists the folder, HomeRecent shows its newest items as cards, and the copy and
 * reveal actions are callbacks supplied by each test. The first test answers copies itself and
 * follows the folder as files come and go; the second sends copies through the library to a fake
 * pasteboard so that real failures reach the card. Listing, thumbnails and copy results may arrive
 * later, so the tests wait for a state instead of reading it at once. The last test checks the
 * date wording alone.
 */
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/shell/home/HomeRecent.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/kit/AccessibleEvents.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The ASSERT returns from this helper only; a caller carries on after a failed save and fails
// later in its own waits.
void savePicture(const QString& path, const QColor& colour) {
    QImage picture(640, 400, QImage::Format_RGB32);
    picture.fill(colour);
    // The painter is a temporary that ends with this statement, so drawing is finished before the
    // picture is saved.
    QPainter(&picture).fillRect(40, 40, 200, 120, Qt::white);
    ASSERT_TRUE(picture.save(path));
}

// Follows one row through its life: empty, filled from the folder, a copy and a reveal, and the
// loss of a file.
TEST(HomeRecentTest, ShowsTheFourNewestAndFollowsTheFolder) {
    const QString folder = testing::temporaryFolder();
    CaptureLibrary library(folder);
    int copies = 0;
    QStringList revealed;
    HomeRecent recent(
        library,
        [&copies](const CaptureItem&, std::function<void(std::expected<void, QString>)> done) {
            // Counts the press and reports success at once, inside the click, which is why the
            // checks after the click need no wait.
            ++copies;
            done({});
        },
        [&revealed](const CaptureItem& item) { revealed.append(item.path); }, nullptr);
    recent.resize(900, 400);
    recent.show();
    // An empty library shows no header and no cards.
    EXPECT_TRUE(recent.cards().isEmpty());

    const QColor colours[] = {Qt::darkBlue, Qt::darkGreen, Qt::darkRed, Qt::darkCyan, Qt::darkMagenta};
    // Five pictures for four places: the row has to leave one out, and that one is the spare that
    // fills the gap after the removal at the end.
    for (int i = 0; i < 5; ++i)
        savePicture(QDir(folder).filePath(QStringLiteral("Screenshot %1.png").arg(i)), colours[i]);
    ASSERT_TRUE(testing::waitUntil([&] { return recent.cards().size() == HomeRecent::shown; }, 20000));
    // all_of is true for an empty row, so the count is awaited first. Thumbnails may come after
    // their cards and get a wait of their own.
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto cards = recent.cards();
        return std::all_of(cards.begin(), cards.end(), [](RecentCaptureCard* card) { return card->hasThumbnail(); });
    }, 20000));

    RecentCaptureCard* first = recent.cards().first();
    // The chips run an action and are never selected: buttons, not check boxes.
    for (DSChip* chip : {first->copyChip(), first->revealChip()}) {
        // For a capture saved as "Screenshot 4.png" the copy chip must be read as "Screenshot 4,
        // Copy": the file name without its last suffix, then the chip's text.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(chip);
        EXPECT_EQ(read->role(), QAccessible::Button) << chip->text().toStdString();
        EXPECT_FALSE(read->state().checkable) << chip->text().toStdString();
        // Four cards, each with the same two chips: each is heard with its capture's name.
        EXPECT_EQ(read->text(QAccessible::Name), QFileInfo(first->item().path).completeBaseName() + QStringLiteral(", ") + chip->text());
    }
    // Has to exist before the click, since it can only record events raised while it is listening.
    testing::AccessibleEvents heard;
    first->copyChip()->click();
    EXPECT_EQ(copies, 1);
    const QWidget* told = KitAnnouncement::announcer(recent.window());
    ASSERT_NE(told, nullptr) << "the copy is told to a screen reader";
    // The right text alone is not enough: the show event is what tells a screen reader that the
    // announcement appeared.
    EXPECT_TRUE(heard.has(QAccessible::ObjectShow, told));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(const_cast<QWidget*>(told))->text(QAccessible::Name), QStringLiteral("Copied"));
    EXPECT_EQ(first->copyChip()->text(), QStringLiteral("Copied"));
    EXPECT_EQ(first->copyChip()->symbol(), QStringLiteral("checkmark"));
    first->revealChip()->click();
    EXPECT_EQ(revealed, QStringList{first->item().path});
    // The chip's new title is laid out on the next turn of the event loop.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return first->copyChip()->width() >= first->copyChip()->sizeHint().width(); }));
    // The wait above lets the chip grow to fit "Copied", so the picture doesn't show the title cut
    // short.
    testing::writeShot(recent, QStringLiteral("home-recent-captures"));
    // "Copied" is temporary; the chip must return to "Copy" with no further action.
    ASSERT_TRUE(testing::waitUntil([&] { return first->copyChip()->text() == QStringLiteral("Copy"); }, 20000));

    // A capture removed behind the program's back leaves Home on its own.
    const QString gone = first->item().path;
    // The path was copied into `gone` beforehand because the card behind `first` is about to leave
    // the row; `first` is not used from here on.
    QFile::remove(gone);
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto cards = recent.cards();
        return std::none_of(cards.begin(), cards.end(), [&gone](RecentCaptureCard* card) { return card->item().path == gone; });
    }, 20000));
    // none_of also holds for an empty row, so the count is checked as well: five files less one
    // leaves exactly four to show.
    EXPECT_EQ(recent.cards().size(), HomeRecent::shown);
}

// Home copies through the library as the program does; a file deleted behind the program's back or
// cut off mid-write says why under the card's chips, and never "Copied".
TEST(HomeRecentTest, AFailedCopySaysWhyUnderTheCard) {
    const QString folder = testing::temporaryFolder();
    for (int i = 0; i < 2; ++i)
        savePicture(QDir(folder).filePath(QStringLiteral("Screenshot %1.png").arg(i)), Qt::darkBlue);
    CaptureLibrary library(folder);
    platform::FakePasteboard pasteboard;
    QObject context;
    HomeRecent recent(
        library,
        [&](const CaptureItem& item, std::function<void(std::expected<void, QString>)> done) {
            // `done` is captured by value because the result may come after this callback has
            // returned. Home's side takes a plain string as its error, so the library's error is
            // reduced to its message.
            CaptureLibrary::copyToPasteboard(item, pasteboard, &context, [done](std::expected<void, CaptureLibraryError> copied) {
                done(copied ? std::expected<void, QString>() : std::unexpected(copied.error().message));
            });
        },
        [](const CaptureItem&) {}, nullptr);
    recent.resize(900, 400);
    recent.show();
    ASSERT_TRUE(testing::waitUntil([&] { return recent.cards().size() == 2; }, 20000));
    // Copy is pressed before the listing catches up with the change on disk.
    library.stopWatching();

    // breakFile damages the file at the path it is given, and message is the exact text the card
    // must then show.
    struct Case {
        const char* name;
        std::function<void(const QString&)> breakFile;
        QString message;
    };
    const QList<Case> cases{
        {"truncated",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Half the bytes remain, say 500 of 1000, so the file is still found but can't be
             // read as a whole picture. That separates this case from the deleted one, which has
             // its own message.
             ASSERT_TRUE(file.resize(file.size() / 2));
         },
         CaptureLibrary::copyUnreadableMessage},
        {"deleted", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, CaptureLibrary::copyGoneMessage},
    };
    // Case i breaks the file of card i, so each starts on a card with no failure yet. There are
    // two pictures for two cases; another case needs another picture and a higher count in the
    // wait above.
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        RecentCaptureCard* card = recent.cards().at(i);
        c.breakFile(card->item().path);
        card->copyChip()->click();
        // The failure text starts empty and is the sign that the copy has ended, so the remaining
        // checks wait for it.
        ASSERT_TRUE(testing::waitUntil([&] { return !card->copyFailure().isEmpty(); })) << "the failed copy said nothing";
        EXPECT_EQ(card->copyFailure(), c.message);
        QWidget* told = KitAnnouncement::announcer(recent.window());
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(told)->text(QAccessible::Name), c.message)
            << "a screen reader hears why the copy failed";
        EXPECT_EQ(card->copyChip()->text(), QStringLiteral("Copy"));
        // One pasteboard serves both cases and must stay empty through both.
        EXPECT_FALSE(pasteboard.contents().has_value()) << "a failed copy touched the clipboard";
        if (i == 0) {
            QApplication::processEvents();
            testing::writeShot(recent, QStringLiteral("home-recent-copy-failed"));
        }
    }
}

// `now` is passed in, so the results don't depend on the clock. The offsets cover each wording: 20
// seconds is still "now", 60 is the singular minute, 10800 is 3 hours, one day has its own word,
// and 400 days, back to 15 April 2025, counts as one full year.
TEST(HomeRecentTest, RelativeDates) {
    const QDateTime now(QDate(2026, 5, 20), QTime(12, 0));
    EXPECT_EQ(RecentCaptureCard::relativeDate(now.addSecs(-20), now), QStringLiteral("now"));
    EXPECT_EQ(RecentCaptureCard::relativeDate(now.addSecs(-60), now), QStringLiteral("1 minute ago"));
    EXPECT_EQ(RecentCaptureCard::relativeDate(now.addSecs(-3 * 3600), now), QStringLiteral("3 hours ago"));
    EXPECT_EQ(RecentCaptureCard::relativeDate(now.addDays(-1), now), QStringLiteral("yesterday"));
    EXPECT_EQ(RecentCaptureCard::relativeDate(now.addDays(-3), now), QStringLiteral("3 days ago"));
    EXPECT_EQ(RecentCaptureCard::relativeDate(now.addDays(-400), now), QStringLiteral("1 year ago"));
}

} // namespace
} // namespace talvorn
