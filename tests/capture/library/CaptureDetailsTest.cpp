/*
 * Checks how text and durations are read out of captures, how the details view of one capture
 * behaves, and how reminders come due. Folder puts real files in a temporary folder, and a
 * CaptureLibrary on that folder keeps the records that the checks look at. CaptureDetailsTest
 * gives a view that library with a fake pasteboard, fake notifications and callbacks that only
 * note what would be opened; the tests then drive the widgets and read the outcome from the
 * library. Delayed saves, copies and text reading end after the call that starts them, so those
 * steps wait in the event loop before checking.
 */
#include "TALVORN/capture/library/CaptureContentReaders.h"
#include "TALVORN/capture/library/CaptureDetailsView.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/library/CaptureReminders.h"
#include "TALVORN/kit/BlockingCall.h"
#include "TALVORN/kit/KitTextField.h"
#include "platform/testing/FakeNotifications.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace talvorn {
namespace {

QString fixture(const QString& name) {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/capture/library/fixtures/") + name;
}

// A temporary captures folder that tests fill with real files. It keeps only the path, so a
// library made on that path learns of the files from the disk.
struct Folder {
    QString path = testing::temporaryFolder();
    // Copies the given file in under the new name, or saves a blank white picture when none is
    // given. QImage::save picks the format by the suffix, so a name without a picture extension
    // fails the check.
    CaptureItem add(const QString& name, const QString& from = {}) {
        const QString target = QDir(path).filePath(name);
        if (!from.isEmpty()) {
            EXPECT_TRUE(QFile::copy(from, target));
        } else {
            QImage blank(64, 40, QImage::Format_RGB32);
            blank.fill(Qt::white);
            EXPECT_TRUE(blank.save(target));
        }
        // makeItem can come back empty, so callers must pass a name it takes as a capture, such as
        // one ending in .png.
        return *CaptureLibrary::makeItem(path, name);
    }
    qint64 indexStamp() const {
        return QFileInfo(QDir(path).filePath(CaptureLibrary::indexName)).lastModified().toMSecsSinceEpoch();
    }
};

TEST(CaptureContentReadersTest, ReadsTheTextOfAFixtureInLines) {
    auto text = CaptureContentReaders::readCaptureText(fixture(QStringLiteral("text-two-lines.png")));
    ASSERT_TRUE(text.has_value()) << text.error().message.toStdString();
    EXPECT_EQ(*text, QStringLiteral("Quarterly report draft\nShip it on Friday"));

    Folder folder;
    const CaptureItem blank = folder.add(QStringLiteral("Blank.png"));
    text = CaptureContentReaders::readCaptureText(blank.path);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->isEmpty());

    // The stop is requested before the call, so the reader starts with a token that is already
    // set. It must answer cancelled, not the empty text that the same blank picture gave above.
    std::stop_source stopped;
    stopped.request_stop();
    text = CaptureContentReaders::readCaptureText(blank.path, stopped.get_token());
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().kind, OCRError::Kind::cancelled);

    QString longText(30005, QLatin1Char('a'));
    longText[29999] = QChar(0xD83D); // a surrogate pair across the cut is dropped whole
    longText[30000] = QChar(0xDE42);
    // Keeping 30000 units would end on the high half at index 29999 and lose its partner at 30000,
    // so the result is one unit shorter than the limit.
    EXPECT_EQ(CaptureContentReaders::cut(longText, 30000).size(), 29999);
    EXPECT_EQ(CaptureContentReaders::cut(QStringLiteral("short"), 30000), QStringLiteral("short"));
}

TEST(CaptureContentReadersTest, BlockingCallTimesOutAndTheGateFillsUp) {
    BlockingCall::Gate gate(2);
    std::atomic<int> stops = 0;
    std::atomic<bool> release = false;
    // Cannot return before release is set, so the 30 ms limit below runs out however fast the
    // machine is. It takes no notice of the stop callback, which only counts.
    const auto slow = [&release] {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 7;
    };
    for (int i = 0; i < 2; ++i) {
        auto r = BlockingCall::run<int>(std::chrono::milliseconds(30), gate, [&stops] { ++stops; }, slow);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), BlockingCall::Failure::timedOut);
    }
    EXPECT_EQ(stops.load(), 2);
    // Both calls have returned to the caller, yet their work is still looping. A timed-out call
    // keeps its place in the gate until the work itself ends.
    EXPECT_EQ(gate.stuck(), 2);
    // This work would finish well within its 30 ms, so the failure can only come from the full
    // gate: busy, not timedOut.
    auto refused = BlockingCall::run<int>(std::chrono::milliseconds(30), gate, {}, [] { return 1; });
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), BlockingCall::Failure::busy);
    // Lets both loops end, which empties the gate for the next call. The wait matters for lifetime
    // too, as slow reads release by reference and must be done with it before the test returns.
    release = true;
    ASSERT_TRUE(testing::waitUntil([&gate] { return gate.stuck() == 0; }));
    auto quick = BlockingCall::run<int>(std::chrono::milliseconds(1000), gate, {}, [] { return 5; });
    ASSERT_TRUE(quick.has_value());
    EXPECT_EQ(*quick, 5);
    EXPECT_EQ(BlockingCall::visionGate().limit(), 2);
    EXPECT_EQ(OCRError::of(OCRError::Kind::timedOut).message,
              QStringLiteral("Reading the text took too long and was stopped. Try Fast quality or a smaller area."));
}

TEST(CaptureContentReadersTest, MovieDurationOnlyForReadableRecordings) {
    Folder folder;
    CaptureItem picture = folder.add(QStringLiteral("Shot.png"));
    EXPECT_FALSE(CaptureContentReaders::movieDuration(picture).has_value());
    QFile broken(QDir(folder.path).filePath(QStringLiteral("Broken.mp4")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The name is a video's but the content is 2048 equal bytes. makeItem still yields an item, so
    // it is the reading of the duration that has to fail.
    broken.write(QByteArray(2048, 'z'));
    broken.close();
    EXPECT_FALSE(CaptureContentReaders::movieDuration(*CaptureLibrary::makeItem(folder.path, QStringLiteral("Broken.mp4"))));
}

// Shared setup for the details view. folder must stay declared before library, whose initializer
// uses folder.path. deps() captures this in its callbacks, so a view made from it must not outlive
// the fixture.
class CaptureDetailsTest : public ::testing::Test {
protected:
    Folder folder;
    CaptureLibrary library{folder.path};
    platform::FakePasteboard pasteboard;
    platform::FakeNotifications notifications;
    QList<CaptureItem> opened;
    QList<QUrl> addresses;
    CaptureDetailsView::Dependencies deps() {
        return {library, &pasteboard, &notifications, [this](const CaptureItem& i) { opened.append(i); }, {},
                [this](const QUrl& u) { addresses.append(u); }};
    }
};

TEST_F(CaptureDetailsTest, NotesAndTagsAreSavedAQuarterSecondAndABitAfterTheLastKey) {
    const CaptureItem item = folder.add(QStringLiteral("Shot.png"));
    {
        CaptureDetailsView view(item, deps());
        view.show();
        // The wait has to outlast saveDelayMilliseconds, or a save started by merely opening the
        // view would go unseen.
        QTest::qWait(450);
        EXPECT_FALSE(QFile::exists(QDir(folder.path).filePath(CaptureLibrary::indexName)))
            << "opening and leaving without typing writes nothing";
    }
    CaptureDetailsView view(item, deps());
    view.show();
    QElapsedTimer clock;
    clock.start();
    // The pieces come 200 ms apart, less than the save delay, so each one restarts it. Moving the
    // cursor to the end first makes the pieces join up as "Fix the header".
    for (const char* piece : {"Fix", " the", " header"}) {
        view.notesEditor()->moveCursor(QTextCursor::End);
        view.notesEditor()->insertPlainText(QString::fromLatin1(piece));
        QTest::qWait(200);
        EXPECT_TRUE(library.metadata(item.path).notes.isEmpty()) << "saved before the pause";
    }
    QTest::keyClicks(view.tagsField(), QStringLiteral("Design, design, , UI"));
    ASSERT_TRUE(testing::waitUntil([&] { return !library.metadata(item.path).notes.isEmpty(); }, 2000));
    // The tags are typed about 600 ms in, and that typing must put off the notes too. Were the
    // notes on a delay of their own, they would be saved about 400 ms plus the delay after the
    // start, below this bound. The 50 ms allow for timer slack.
    EXPECT_GE(clock.elapsed(), 600 + CaptureDetailsView::saveDelayMilliseconds - 50);
    EXPECT_EQ(library.metadata(item.path).notes, QStringLiteral("Fix the header"));
    // The blank entry goes, and "design" counts as a repeat of "Design", whose spelling came first
    // and is kept.
    EXPECT_EQ(library.metadata(item.path).tags, (QStringList{QStringLiteral("Design"), QStringLiteral("UI")}));
    EXPECT_EQ(view.tagsField()->text(), QStringLiteral("Design, design, , UI")) << "the field keeps what was typed";

    // Leaving right after typing saves at once.
    view.notesEditor()->insertPlainText(QStringLiteral("!"));
    // No wait follows, so hide has to write the pending notes before it returns.
    view.hide();
    EXPECT_EQ(library.metadata(item.path).notes, QStringLiteral("Fix the header!"));
}

TEST_F(CaptureDetailsTest, CopyDecodesALargePictureOffTheMainThreadWhileTheViewKeepsAnswering) {
    // A large picture, stored uncompressed so that making it is quick and decoding it is not.
    QImage picture(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = 0xff000000u | static_cast<quint32>(x * 2654435761u ^ y * 40503u);
    }
    const QString path = QDir(folder.path).filePath(QStringLiteral("Screenshot Large.png"));
    // Quality 100 means no compression for PNG. At three bytes a pixel, 4000 × 3000 pixels make a
    // file of about 36 MB.
    QImageWriter writer(path, "png");
    writer.setQuality(100);
    ASSERT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
    CaptureDetailsView view(*CaptureLibrary::makeItem(folder.path, QStringLiteral("Screenshot Large.png")), deps());
    view.show();

    int turns = 0;
    QTimer ticking;
    // turns grows only while the main event loop runs, which makes it the measure of a view that
    // still answers. It is declared before the timer, so it outlives the connection that refers to
    // it.
    QObject::connect(&ticking, &QTimer::timeout, [&turns] { ++turns; });
    ticking.start(1);
    view.copyButton()->click();
    // The click returns before the picture is read: nothing is on the clipboard yet, and the view says so.
    EXPECT_FALSE(pasteboard.contents()) << "the picture was decoded on the main thread";
    EXPECT_EQ(view.feedback(), QStringLiteral("Copying…"));
    ASSERT_TRUE(testing::waitUntil([&] { return view.feedback() == QStringLiteral("Copied."); }, 20000))
        << "the copy never ended; the view says: " << view.feedback().toStdString();
    EXPECT_GT(turns, 0) << "the main loop stood still while the picture was decoded";
    ASSERT_TRUE(pasteboard.contents());
    const auto& entries = pasteboard.contents()->entries;
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].first, QStringLiteral("image/png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The clipboard gets the bytes of the file itself, not a new encoding of the decoded picture.
    EXPECT_EQ(entries[0].second, file.readAll());
}

TEST_F(CaptureDetailsTest, TextInItIsReadAndSearchFindsItOnlyOnceSaved) {
    const CaptureItem item = folder.add(QStringLiteral("Report.png"), fixture(QStringLiteral("text-two-lines.png")));
    CaptureDetailsView view(item, deps());
    view.resize(720, 900);
    view.show();
    ASSERT_NE(view.textCard(), nullptr);
    EXPECT_EQ(view.readButton()->text(), QStringLiteral("Read Text"));
    view.readText();
    // readText returns while the reading goes on, so the flag has to be up already. Its fall is
    // what the waits below look for.
    EXPECT_TRUE(view.reading());
    ASSERT_TRUE(testing::waitUntil([&] { return !view.reading(); }, 60000));
    EXPECT_EQ(view.feedback(), QStringLiteral("Search now finds this capture by its text."));
    EXPECT_EQ(library.metadata(item.path).recognizedText, QStringLiteral("Quarterly report draft\nShip it on Friday"));
    // Words are matched apart from each other: here they stand in the other order and in lower
    // case, and come from different lines of the text.
    EXPECT_TRUE(library.matches(item.path, QStringLiteral("friday quarterly")));
    EXPECT_EQ(view.readButton()->text(), QStringLiteral("Read Again"));
    testing::writeShot(view, QStringLiteral("capture-details"));

    // An index that cannot be written: the text is read but the message does not promise search.
    const QString other = folder.add(QStringLiteral("Other.png"), fixture(QStringLiteral("text-two-lines.png"))).path;
    QFile index(QDir(folder.path).filePath(CaptureLibrary::indexName));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    index.write("{ not json");
    index.close();
    // The file was changed from outside the library. Reading it again makes the library take in
    // the damage, which the check of indexReadable confirms before the view is tried.
    library.readIndex();
    ASSERT_FALSE(library.indexReadable());
    CaptureDetailsView unsaved(*CaptureLibrary::makeItem(folder.path, QFileInfo(other).fileName()), deps());
    unsaved.readText();
    ASSERT_TRUE(testing::waitUntil([&] { return !unsaved.reading(); }, 60000));
    EXPECT_NE(unsaved.feedback(), QStringLiteral("Search now finds this capture by its text."));
    EXPECT_FALSE(unsaved.feedback().isEmpty());
}

TEST_F(CaptureDetailsTest, SourceLinksCollectionsRemindersAndEdit) {
    // Only http and https addresses open. The label is a separate matter: it is the host when
    // there is one, even for the ftp row that does not open, and otherwise the text as it stands.
    const struct {
        const char* text;
        bool opens;
        const char* label;
    } rows[] = {
        {"https://example.com/page?x=1", true, "example.com"}, {"http://example.org", true, "example.org"},
        {"file:///etc/passwd", false, "file:///etc/passwd"},   {"javascript:alert(1)", false, "javascript:alert(1)"},
        {"ftp://example.com/a", false, "example.com"},         {"not a url", false, "not a url"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CaptureDetailsView::openableSource(QString::fromLatin1(row.text)).has_value(), row.opens) << row.text;
        EXPECT_EQ(CaptureDetailsView::sourceLabel(QString::fromLatin1(row.text)), QString::fromLatin1(row.label)) << row.text;
    }

    const CaptureItem item = folder.add(QStringLiteral("Site.png"));
    library.setMetadata(item.path, [](CaptureMetadata& m) { m.sourceURL = QStringLiteral("file:///etc/passwd"); });
    {
        CaptureDetailsView view(item, deps());
        ASSERT_NE(view.sourceLink(), nullptr);
        // The link is shown even for an address that does not open. The click must then do
        // nothing, so no address reaches the callback.
        view.sourceLink()->click();
        EXPECT_TRUE(addresses.isEmpty());
    }
    library.setMetadata(item.path, [](CaptureMetadata& m) { m.sourceURL = QStringLiteral("https://example.com/a"); });
    CaptureDetailsView view(item, deps());
    view.sourceLink()->click();
    ASSERT_EQ(addresses.size(), 1);
    EXPECT_EQ(addresses.first().host(), QStringLiteral("example.com"));

    view.createCollection(QStringLiteral("   "));
    EXPECT_TRUE(library.collections().isEmpty());
    // The name is trimmed to "Launch", and the new collection is given to this capture at once, in
    // the record and in the picker.
    view.createCollection(QStringLiteral("  Launch "));
    EXPECT_EQ(library.metadata(item.path).collection, QStringLiteral("Launch"));
    EXPECT_EQ(view.collectionPicker()->currentText(), QStringLiteral("Launch"));
    // A combo box emits activated for a user's choice, not when code sets the index, so the signal
    // is sent by hand. Entry 0 stands for no collection and clears the one in the record.
    view.collectionPicker()->activated(0);
    EXPECT_TRUE(library.metadata(item.path).collection.isEmpty());

    const QDateTime before = QDateTime::currentDateTimeUtc();
    view.reminderButtons()[1]->click();
    const auto due = library.metadata(item.path).reminder;
    ASSERT_TRUE(due.has_value());
    // The second button means one day, 86400 s. before is taken ahead of the click, so the
    // difference can run slightly over; 2 s cover that.
    EXPECT_NEAR(before.secsTo(*due), 86400, 2);
    ASSERT_TRUE(testing::waitUntil([&] { return view.feedback() == QStringLiteral("You'll get a reminder."); }));
    view.reminderDone()->click();
    EXPECT_FALSE(library.metadata(item.path).reminder.has_value());

    view.favoriteButton()->click();
    EXPECT_TRUE(library.metadata(item.path).favorite);
    EXPECT_EQ(view.favoriteButton()->accessibleName(), QStringLiteral("Remove from Favorites"));
    view.editButton()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().path, item.path);
}

TEST(CaptureRemindersTest, OneTimerFromTheIndexAndCatchUpAtStart) {
    Folder folder;
    CaptureLibrary library(folder.path);
    platform::FakeNotifications notifications;
    // The reminders read this variable through the callback passed below, so assigning to it moves
    // their clock without waiting.
    QDateTime now = QDateTime::currentDateTimeUtc();
    const CaptureItem early = folder.add(QStringLiteral("Early.png"));
    const CaptureItem late = folder.add(QStringLiteral("Late.png"));
    const CaptureItem missed = folder.add(QStringLiteral("Missed.png"));
    // Missed came due 3600 s ago, after the last run 7200 s ago, and so falls in the gap that
    // start() has to catch up on.
    const QDateTime lastRun = now.addSecs(-7200);
    library.setMetadata(missed.path, [&](CaptureMetadata& m) { m.reminder = now.addSecs(-3600); }); // came due while closed
    library.setMetadata(early.path, [&](CaptureMetadata& m) { m.reminder = now.addSecs(600); });
    library.setMetadata(late.path, [&](CaptureMetadata& m) { m.reminder = now.addSecs(7200); });
    std::optional<QDateTime> saved;
    CaptureReminders reminders(library, notifications, lastRun, [&saved](const QDateTime& d) { saved = d; },
                               [&now] { return now; });
    reminders.start();
    ASSERT_EQ(notifications.posted().size(), 1);
    EXPECT_EQ(notifications.posted()[0].body, QStringLiteral("Missed"));
    EXPECT_EQ(notifications.posted()[0].title, QStringLiteral("Revisit your capture"));
    EXPECT_EQ(notifications.posted()[0].identifier, CaptureReminders::identifier(missed.path));
    // The time of this check is handed back to be stored. It takes the part of lastRun at the next
    // start, so reminders shown now are not shown again.
    EXPECT_EQ(saved, now);
    EXPECT_EQ(reminders.nextDue(), now.addSecs(600));
    EXPECT_NEAR(reminders.armedMilliseconds(), 600000, 5);

    // A change of the index re-arms: a nearer reminder takes over the one timer.
    library.setMetadata(late.path, [&](CaptureMetadata& m) { m.reminder = now.addSecs(60); });
    // Late moves from 7200 s to 60 s and overtakes Early at 600 s. Nothing calls check() in
    // between, so the change of the record must itself lead to the new timer.
    EXPECT_EQ(reminders.nextDue(), now.addSecs(60));
    // The clock moves past both (a resume or a clock change): each shows once.
    now = now.addSecs(700);
    // At 700 s both Late (60 s) and Early (600 s) are past, which brings the one notification so
    // far to three. The second check at the same time finds nothing new.
    reminders.check();
    ASSERT_EQ(notifications.posted().size(), 3);
    reminders.check();
    EXPECT_EQ(notifications.posted().size(), 3);
    EXPECT_FALSE(reminders.nextDue().has_value());
    // With no reminder ahead no timer runs, which is reported as -1.
    EXPECT_EQ(reminders.armedMilliseconds(), -1);
    // A date already past when it is set asks for no notification, as scheduling one would refuse it.
    library.setMetadata(early.path, [&](CaptureMetadata& m) { m.reminder = now.addSecs(-5); });
    // Lets the event loop turn, so that a timer armed for the past date would fire and be counted.
    QTest::qWait(20);
    EXPECT_EQ(notifications.posted().size(), 3);
}

} // namespace
} // namespace talvorn
