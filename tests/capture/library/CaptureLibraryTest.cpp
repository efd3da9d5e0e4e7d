/*
 * Checks the capture library on real files: naming, listing, watching, the record index, copying,
 * renaming, duplicating, importing and the Trash. Most tests make a temporary folder, put a
 * CaptureLibrary on it, act, and then compare the files and records with what was there before.
 * Listing runs in the background, so tests that need its result wait for a signal or a condition.
 * To show that a record was really saved, a second library is opened on the same folder and reads
 * the index afresh. touch, bytesOf, reloadAndWait and captureWithCompanions set up and read back
 * the files these tests share.
 */
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/library/CaptureFolderFiles.h"
#include "TALVORN/output/ScreenshotError.h"
#include "platform/files/Trash.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

// The rows show the rules together: slash and colon turn into a dash, control characters into a
// space, and dots and spaces go from the front in any mix. What ends up empty is called "Capture".
// Backslashes, quotes and emoji stay.
TEST(CaptureLibraryTest, SanitizedNames) {
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("a/b:c"), QStringLiteral("a-b-c")},
        {QStringLiteral("  ..hidden  "), QStringLiteral("hidden")},
        {QStringLiteral("..."), QStringLiteral("Capture")},
        {QStringLiteral("    "), QStringLiteral("Capture")},
        {QStringLiteral(". x"), QStringLiteral("x")},
        {QStringLiteral("back\\slash \"quoted\" 🙂"), QStringLiteral("back\\slash \"quoted\" 🙂")},
        {QStringLiteral("ap!") + QChar(0) + QStringLiteral("0\tx\n"), QStringLiteral("ap! 0 x")},
        {QStringLiteral(". .x"), QStringLiteral("x")},
        {QStringLiteral("..") + QChar(0x0e) + QStringLiteral(" .d"), QStringLiteral("d")},
    };
    for (const auto& row : cases)
        EXPECT_EQ(CaptureLibrary::sanitizedCaptureFileName(row.input), row.expected) << row.input.toStdString();

    const QString longName = QString(159, QLatin1Char('a')) + QStringLiteral(" ") + QString(40, QLatin1Char('b'));
    // The name has 200 characters. Cutting it at 160 leaves the 159 letters and the space, and the
    // space is then trimmed from the end.
    EXPECT_EQ(CaptureLibrary::sanitizedCaptureFileName(longName), QString(159, QLatin1Char('a')));
    // Characters, not code units: 200 emoji keep 160 whole emoji.
    QString emoji;
    for (int i = 0; i < 200; ++i)
        emoji += QStringLiteral("🙂");
    // 160 emoji at two UTF-16 units each make 320.
    EXPECT_EQ(CaptureLibrary::sanitizedCaptureFileName(emoji).size(), 320);
}

TEST(CaptureLibraryTest, TimestampIsLocaleFree) {
    const QDateTime date(QDate(2026, 3, 5), QTime(14, 7, 9));
    // Under this locale, text made with the default locale can get Arabic digits, which would show
    // up in the file name.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QString text = CaptureLibrary::captureTimestamp(date);
    // The default locale belongs to the whole process, so it is put back at once and later tests
    // do not inherit it.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(text, QStringLiteral("2026-03-05 at 14.07.09"));
}

// Only the part after the last dot counts, in either case: "archive.tar.gz" is judged as gz, and
// "README" has nothing to judge.
TEST(CaptureLibraryTest, KindsByExtension) {
    EXPECT_EQ(CaptureItem::kindForFile(QStringLiteral("Shot.PNG")), CaptureItem::Kind::image);
    EXPECT_EQ(CaptureItem::kindForFile(QStringLiteral("clip.M4V")), CaptureItem::Kind::video);
    EXPECT_FALSE(CaptureItem::kindForFile(QStringLiteral("notes.txt")));
    EXPECT_FALSE(CaptureItem::kindForFile(QStringLiteral("archive.tar.gz")));
    EXPECT_FALSE(CaptureItem::kindForFile(QStringLiteral("README")));
}

TEST(CaptureLibraryTest, NewCapturesNeverReplaceAFile) {
    // Neither "nested" nor "Captures" exists yet, so the first save has to make both.
    const QString folder = QDir(testing::temporaryFolder()).filePath(QStringLiteral("nested/Captures"));
    CaptureLibrary library(folder);
    // One fixed time for the saves makes them want the same name, which forces the numbering.
    const QDateTime date(QDate(2026, 3, 5), QTime(14, 7, 9));
    const auto first = library.makeCaptureURL("one", QStringLiteral("Screenshot"), date);
    ASSERT_TRUE(testing::isOk(first));
    EXPECT_EQ(QFileInfo(first->path).fileName(), QStringLiteral("Screenshot 2026-03-05 at 14.07.09.png"));
    // The folder made for the captures is the user's alone from the start; the one above it is not
    // TALVORN's to narrow.
    struct stat made {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &made), 0);
    // The mask takes in the special bits as well, so the folder must have rights for its owner and
    // nothing else.
    EXPECT_EQ(made.st_mode & 07777, 0700u);
    // The plain name is taken, so the count starts at 2 for the second file; there is never a 1.
    const auto second = library.makeCaptureURL("two", QStringLiteral("Screenshot"), date);
    ASSERT_TRUE(testing::isOk(second));
    EXPECT_EQ(QFileInfo(second->path).fileName(), QStringLiteral("Screenshot 2026-03-05 at 14.07.09 2.png"));

    // A dangling link in the third name's place is not followed: the write takes the next name.
    QFile::link(QDir(folder).filePath(QStringLiteral("elsewhere.png")),
                QDir(folder).filePath(QStringLiteral("Screenshot 2026-03-05 at 14.07.09 3.png")));
    // An existence check that follows links would call the third name free, since the target is
    // missing. The name is still in use, so the save must go on to 4, and the check below shows
    // that nothing was written through the link.
    const auto fourth = library.makeCaptureURL("four", QStringLiteral("Screenshot"), date);
    ASSERT_TRUE(testing::isOk(fourth));
    EXPECT_EQ(QFileInfo(fourth->path).fileName(), QStringLiteral("Screenshot 2026-03-05 at 14.07.09 4.png"));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("elsewhere.png"))));

    // The first file must still hold its own bytes after later saves asked for the same name.
    QFile file(first->path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("one"));
    // The listing is made off the main thread and lands a moment later.
    EXPECT_TRUE(testing::waitUntil([&] { return library.items().size() == 3; }, 20000));
}

TEST(CaptureLibraryTest, AFileInTheFolderPlaceFailsWithASentence) {
    const QString blocker = QDir(testing::temporaryFolder()).filePath(QStringLiteral("Captures"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The path leads to an ordinary file, so no folder can be made there. Making the library must
    // still work; it is the save that fails, with a sentence fit to show.
    CaptureLibrary library(blocker);
    const auto saved = library.makeCaptureURL("x", QStringLiteral("Screenshot"), QDateTime::currentDateTime());
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message.startsWith(QStringLiteral("The captures folder can't be used")));
}

TEST(CaptureLibraryTest, CopyOffersOnlyAPictureThatDecodesAndSaysWhyOtherwise) {
    CaptureLibrary library(testing::temporaryFolder());
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 220));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const auto item = library.makeCaptureURL(png, QStringLiteral("Screenshot"), QDateTime::currentDateTime());
    ASSERT_TRUE(testing::isOk(item));
    platform::FakePasteboard pasteboard;
    // The copy answers through the event loop, with this object as the context of the callback. It
    // is declared ahead of the calls and lives through the waits.
    QObject context;
    // Two layers: the optional says whether an answer came at all, the expected inside says
    // whether the copy worked.
    std::optional<std::expected<void, CaptureLibraryError>> answer;
    CaptureLibrary::copyToPasteboard(*item, pasteboard, &context,
                                     [&answer](std::expected<void, CaptureLibraryError> copied) { answer = copied; });
    ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); })) << "the copy never answered";
    ASSERT_TRUE(testing::isOk(*answer));
    ASSERT_TRUE(pasteboard.contents());
    const auto& entries = pasteboard.contents()->entries;
    // The copy offers the picture itself for programs that paste images and the file's address for
    // those that paste files, in that order.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].first, QStringLiteral("image/png"));
    EXPECT_EQ(entries[0].second, png);
    EXPECT_EQ(entries[1].first, QStringLiteral("text/uri-list"));
    EXPECT_TRUE(entries[1].second.startsWith("file:///"));

    // A cut-off file and a deleted one put nothing on the clipboard, each with its reason.
    struct Case {
        const char* name;
        std::function<void(const QString& path)> damage;
        QString message;
    };
    const QList<Case> cases{
        {"truncated", [&](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // Half of the bytes still begin like a PNG, so looking at the header alone would let
             // this file pass. Only decoding it to the end shows the damage.
             file.write(png.left(png.size() / 2));
         }, CaptureLibrary::copyUnreadableMessage},
        {"signature only", [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write("\x89PNG\r\n\x1a\n");
         }, CaptureLibrary::copyUnreadableMessage},
        {"deleted", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, CaptureLibrary::copyGoneMessage},
    };
    for (const Case& c : cases) {
        // Each case damages a capture of its own, as the damage cannot be undone. The file is
        // spoiled after the save, so the item passed on still describes a good one.
        const auto copy = library.makeCaptureURL(png, QStringLiteral("Damaged"), QDateTime::currentDateTime());
        ASSERT_TRUE(testing::isOk(copy));
        c.damage(copy->path);
        // A new pasteboard for each case, so that contents() being unset proves this copy wrote
        // nothing.
        platform::FakePasteboard untouched;
        std::optional<std::expected<void, CaptureLibraryError>> copied;
        CaptureLibrary::copyToPasteboard(*copy, untouched, &context,
                                         [&copied](std::expected<void, CaptureLibraryError> c) { copied = c; });
        ASSERT_TRUE(testing::waitUntil([&] { return copied.has_value(); })) << c.name;
        ASSERT_FALSE(*copied) << c.name;
        EXPECT_EQ(copied->error().message, c.message) << c.name;
        EXPECT_FALSE(untouched.contents()) << c.name;
        // The direct call must give the same reason as the copy that answers later, so both paths
        // are held to one message.
        EXPECT_EQ(CaptureLibrary::pasteboardPicture(*copy).error().message, c.message) << c.name;
    }
}


// Makes a file, or empties an existing one, and writes the data. The default is a single byte, and
// the listing test relies on that when it expects a size of 1.
void touch(const QString& path, const QByteArray& data = "x") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A file that cannot be opened gives the same empty result as an empty file, so use it where the
// expected content is not empty.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits for the listing under way to land.
void reloadAndWait(CaptureLibrary& library) {
    // The spy is set up before the reload is asked for, so the signal cannot slip by unseen.
    QSignalSpy listed(&library, &CaptureLibrary::listed);
    library.reload();
    ASSERT_TRUE(testing::waitUntil([&] { return listed.count() > 0; }, 20000));
}

TEST(CaptureLibraryTest, ListingKeepsOnlyCaptureFiles) {
    const QString folder = testing::temporaryFolder();
    // The target of the link is an ordinary file with a picture's name, kept outside the folder.
    // When link.png is left out, it is for being a link and not for what it points to.
    const QString elsewhere = QDir(testing::temporaryFolder()).filePath(QStringLiteral("real.png"));
    touch(elsewhere);
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        std::optional<CaptureItem::Kind> kind;
    } cases[] = {
        {"good.jpg", [](const QString& p) { touch(p); }, CaptureItem::Kind::image},
        {"clip.MOV", [](const QString& p) { touch(p); }, CaptureItem::Kind::video},
        {"._resource.png", [](const QString& p) { touch(p); }, std::nullopt},
        {".hidden.png", [](const QString& p) { touch(p); }, std::nullopt},
        {"notes.txt", [](const QString& p) { touch(p); }, std::nullopt},
        {"draft.motion.json", [](const QString& p) { touch(p); }, std::nullopt},
        {"folder.png", [](const QString& p) { QDir().mkdir(p); }, std::nullopt},
        {"link.png", [&elsewhere](const QString& p) { QFile::link(elsewhere, p); }, std::nullopt},
        {"pipe.png", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, std::nullopt},
        {"bad-\xff-name.png",
         [](const QString&) {}, // made below by its bytes: QString cannot hold a name that is not UTF-8
         std::nullopt},
    };
    for (const auto& row : cases)
        row.make(QDir(folder).filePath(QString::fromUtf8(row.name)));
    // The name is put together as raw bytes and opened through the system call, since a QString
    // cannot carry the lone 0xff byte. The escape ends at the dash, which is no hex digit.
    const QByteArray raw = QFile::encodeName(folder) + "/bad-\xff-name.png";
    ::close(::open(raw.constData(), O_CREAT | O_WRONLY, 0644));

    const CaptureLibrary::Listing listing = CaptureLibrary::list(folder);
    EXPECT_FALSE(listing.issue);
    for (const auto& row : cases) {
        const QString path = QDir(folder).absoluteFilePath(QString::fromUtf8(row.name));
        const auto found = std::find_if(listing.items.begin(), listing.items.end(),
                                        [&path](const CaptureItem& item) { return item.path == path; });
        if (row.kind) {
            ASSERT_NE(found, listing.items.end()) << row.name;
            EXPECT_EQ(found->kind, *row.kind) << row.name;
            EXPECT_EQ(found->bytes, 1) << row.name;
            EXPECT_TRUE(found->modified) << row.name;
        } else {
            EXPECT_EQ(found, listing.items.end()) << row.name;
        }
    }
    // The row with the bad name is looked up under a converted spelling, which need not match how
    // a listing would spell it. The total of 2 is what rules that file out in any spelling.
    EXPECT_EQ(listing.items.size(), 2);
    ::unlink(raw.constData()); // Qt's removal of the temporary folder cannot name it
}

TEST(CaptureLibraryTest, ListingLooksAtFiveThousandEntries) {
    const QString folder = testing::temporaryFolder();
    // 5001 files are one more than the listing looks at. Which one is left out is not checked, as
    // a folder has no fixed order.
    for (int i = 0; i < 5001; ++i)
        ::close(::open(QFile::encodeName(QDir(folder).filePath(QStringLiteral("s%1.png").arg(i))).constData(),
                       O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    EXPECT_EQ(CaptureLibrary::list(folder).items.size(), 5000);
}

TEST(CaptureLibraryTest, ListingReportsAMissingOrUnreadableFolder) {
    const QString root = testing::temporaryFolder();
    // A path with nothing there and a path that is no folder get different sentences, so the user
    // can tell a lost folder from one that cannot be read.
    EXPECT_EQ(CaptureLibrary::list(QDir(root).filePath(QStringLiteral("gone"))).issue,
              QStringLiteral("The captures folder was moved or removed."));
    const QString file = QDir(root).filePath(QStringLiteral("file"));
    touch(file);
    EXPECT_EQ(CaptureLibrary::list(file).issue, QStringLiteral("The captures folder can't be read."));
}

TEST(CaptureLibraryTest, AnUnchangedFolderPublishesOnce) {
    const QString folder = testing::temporaryFolder();
    touch(QDir(folder).filePath(QStringLiteral("a.png")));
    CaptureLibrary library(folder);
    EXPECT_TRUE(library.items().isEmpty()); // nothing is listed until asked
    QSignalSpy changed(&library, &CaptureLibrary::itemsChanged);
    reloadAndWait(library);
    reloadAndWait(library);
    // Both reloads end with listed, but the second finds the same file unchanged and must not
    // announce new items.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(library.items().size(), 1);
}

TEST(CaptureLibraryTest, WatchingMergesABurstIntoOneListing) {
    // Neither part of "Made/Here" exists, so watchFolder has to make the folder before it can
    // watch it.
    const QString folder = QDir(testing::temporaryFolder()).filePath(QStringLiteral("Made/Here"));
    CaptureLibrary library(folder);
    QSignalSpy listed(&library, &CaptureLibrary::listed);
    library.watchFolder();
    ASSERT_TRUE(QFileInfo(folder).isDir());
    ASSERT_TRUE(library.isWatching());
    // Starting to watch makes a listing of its own. It must be over and cleared first, or it would
    // be counted with the burst.
    ASSERT_TRUE(testing::waitUntil([&] { return listed.count() == 1; }));
    listed.clear();
    // The loop never returns to the event loop, so the library hears of the files only after the
    // last one is made.
    for (int i = 0; i < 100; ++i)
        touch(QDir(folder).filePath(QStringLiteral("Shot %1.png").arg(i)));
    ASSERT_TRUE(testing::waitUntil([&] { return library.items().size() == 100; }, 20000));
    // The condition is never true, so this simply runs the event loop for three reload delays. A
    // second listing would arrive in that time and raise the count checked below.
    testing::waitUntil([] { return false; }, 3 * CaptureLibrary::reloadDelayMilliseconds);
    EXPECT_EQ(listed.count(), 1);

    // Losing the watched folder must both set the issue and empty the items, so that no capture is
    // shown whose file is gone.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(testing::waitUntil([&] { return library.issue().has_value(); }, 20000));
    EXPECT_EQ(library.issue(), QStringLiteral("The captures folder was moved or removed."));
    EXPECT_TRUE(library.items().isEmpty());
}

TEST(CaptureLibraryTest, WatchingAFileInTheFolderPlaceSaysWhy) {
    const QString blocker = QDir(testing::temporaryFolder()).filePath(QStringLiteral("Captures"));
    touch(blocker);
    CaptureLibrary library(blocker);
    library.watchFolder();
    EXPECT_FALSE(library.isWatching());
    // The end of the sentence is the system's own text for EEXIST, the error for making a folder
    // where a file already stands.
    EXPECT_EQ(library.issue(), QStringLiteral("The captures folder can't be used: File exists."));
}

TEST(CaptureLibraryTest, TheSameFolderSpelledOtherwiseChangesNothing) {
    const QString folder = testing::temporaryFolder();
    CaptureLibrary library(folder);
    QSignalSpy changed(&library, &CaptureLibrary::folderChanged);
    // The path cleans up to the same folder. "sub" does not exist, so the comparison has to work
    // on the text of the path and not ask the disk to resolve it.
    library.setFolder(folder + QStringLiteral("/./sub/../"));
    EXPECT_EQ(changed.count(), 0);
    library.setFolder(QDir(folder).filePath(QStringLiteral("other")));
    EXPECT_EQ(changed.count(), 1);
}

TEST(CaptureLibraryTest, RecordsAreSavedTrimmedAndOnlyWhenTheyChange) {
    const QString folder = testing::temporaryFolder();
    // This file is never made. Records go by the name of the capture, so they can be set, saved
    // and searched without it.
    const QString shot = QDir(folder).filePath(QStringLiteral("Screen shot.png"));
    const QString index = QDir(folder).filePath(CaptureLibrary::indexName);
    {
        CaptureLibrary library(folder);
        ASSERT_TRUE(library.setCollection(shot, QStringLiteral("  Trips  ")));
        EXPECT_EQ(library.metadata(shot).collection, QStringLiteral("Trips"));
        const QByteArray saved = bytesOf(index);
        QSignalSpy changed(&library, &CaptureLibrary::metadataChanged);
        // "Trips" equals the stored value once that has been trimmed, so there is nothing to
        // change: no signal, and the index keeps its bytes.
        ASSERT_TRUE(library.setCollection(shot, QStringLiteral("Trips")));
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(bytesOf(index), saved);

        library.createCollection(QStringLiteral("apple"));
        library.createCollection(QStringLiteral("   "));
        library.createCollection(QString(100, QLatin1Char('L')));
        // The blank name is dropped and the name of 100 letters is cut to 80. Capitals sort before
        // small letters, so "apple" comes last, and "Trips" is in the list because a record uses
        // it.
        EXPECT_EQ(library.collections(),
                  (QStringList{QString(80, QLatin1Char('L')), QStringLiteral("Trips"), QStringLiteral("apple")}));

        // Two toggles lead back to the start, which the library opened below confirms from the
        // disk.
        ASSERT_TRUE(library.toggleFavorite(shot));
        ASSERT_TRUE(library.toggleFavorite(shot));
        ASSERT_TRUE(library.setMetadata(shot, [](CaptureMetadata& m) { m.notes = QStringLiteral("café au lait"); }));
        EXPECT_FALSE(library.operationIssue());
    }
    CaptureLibrary again(folder);
    EXPECT_EQ(again.metadata(shot).notes, QStringLiteral("café au lait"));
    EXPECT_FALSE(again.metadata(shot).favorite);
    EXPECT_EQ(again.collections().size(), 3);
    // The search splits at runs of spaces and ignores case and accents. "shot" is found in the
    // file name and "CAFE" in the notes, so one search may draw on several parts of a record.
    EXPECT_TRUE(again.matches(shot, QStringLiteral("  shot    CAFE ")));
    EXPECT_TRUE(again.matches(shot, QStringLiteral("")));
    // Each word has to be found: "shot" alone would match, "zebra" makes the search fail.
    EXPECT_FALSE(again.matches(shot, QStringLiteral("shot zebra")));
    // A record stays when its file goes: a new file of that name shows the old notes.
    EXPECT_EQ(again.metadata(QDir(folder).filePath(QStringLiteral("Screen shot.png"))).collection, QStringLiteral("Trips"));
}

TEST(CaptureLibraryTest, AnUnreadableIndexIsKeptAndHangsNothing) {
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"later version", [](const QString& p) { touch(p, R"({"version":2,"records":{},"collections":[]})"); }},
        {"record without tags",
         [](const QString& p) {
             touch(p, R"({"version":1,"records":{"a.png":{"notes":"","collection":"","favorite":false,)"
                      R"("recognizedText":""}},"collections":[]})");
         }},
        {"not JSON", [](const QString& p) { touch(p, "{{{"); }},
        {"FIFO", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }},
        {"link to /dev/zero", [](const QString& p) { QFile::link(QStringLiteral("/dev/zero"), p); }},
        {"folder", [](const QString& p) { QDir().mkdir(p); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const QString folder = testing::temporaryFolder();
        const QString index = QDir(folder).filePath(CaptureLibrary::indexName);
        row.make(index);
        const QFileInfo before(index);
        // Only an ordinary file is read here. Reading the FIFO would wait for a writer, and
        // /dev/zero has no end, so the test itself would hang.
        const QByteArray bytes = before.isFile() && !before.isSymLink() ? bytesOf(index) : QByteArray();
        const QString shot = QDir(folder).filePath(QStringLiteral("a.png"));
        touch(shot);

        // Must return for each row, including the FIFO and the link to /dev/zero, so the index
        // cannot simply be opened and read to its end.
        CaptureLibrary library(folder);
        EXPECT_FALSE(library.indexReadable());
        EXPECT_EQ(library.operationIssue(), CaptureLibrary::unreadableIndexMessage);
        EXPECT_TRUE(library.metadata().isEmpty());
        // Without a readable index the change is refused outright and not held in memory, since
        // saving it would replace content that the library could not understand.
        EXPECT_FALSE(library.toggleFavorite(shot));
        EXPECT_TRUE(library.operationIssue()->startsWith(QStringLiteral("Couldn't save library information: ")));
        library.createCollection(QStringLiteral("New"));
        EXPECT_TRUE(library.operationIssue()->startsWith(QStringLiteral("Couldn't create the collection: ")));
        // The refused collection must not stay in memory either, or the library would show
        // something that is saved nowhere.
        EXPECT_TRUE(library.collections().isEmpty());

        const QFileInfo after(index);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.lastModified(), before.lastModified());
        // Only the three ordinary files have bytes to compare. For the FIFO, the link and the
        // folder the checks above have to do.
        if (!bytes.isEmpty()) {
            EXPECT_EQ(bytesOf(index), bytes);
        }
    }
}

TEST(CaptureLibraryTest, NewPicturesAppearOnlyWholeAndLeftoversAreSwept) {
    const QString folder = testing::temporaryFolder();
    const QString leftover = QDir(folder).filePath(QStringLiteral(".talvorn-partial-999999999-1.png"));
    // partialName gives a name such as this run would use for a file it is writing, which is how
    // the sweep tells it from the leftover.
    const QString ours = QDir(folder).filePath(QString::fromUtf8(CaptureFolderFiles::partialName(QStringLiteral(".png"))));
    touch(leftover);
    touch(ours);
    CaptureLibrary library(folder);
    const auto saved = library.makeCaptureURL("picture", QStringLiteral("Screenshot"), QDateTime::currentDateTime());
    ASSERT_TRUE(testing::isOk(saved));
    ASSERT_TRUE(testing::waitUntil([&] { return !QFile::exists(leftover); }, 20000));
    EXPECT_TRUE(QFile::exists(ours)); // a file this run is still writing stays
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // The list is exact, so the save may leave no partial file of its own and no index, as no
    // record was set. Names are sorted, and the hidden file with its leading dot comes first.
    EXPECT_EQ(names, (QStringList{QFileInfo(ours).fileName(), QFileInfo(saved->path).fileName()}));
    EXPECT_EQ(bytesOf(saved->path), QByteArray("picture"));
}

TEST(CaptureLibraryTest, LongNamesFitOneFileName) {
    QString emoji;
    // Each of these is a hand followed by a skin tone, four UTF-8 bytes apiece. They are shown as
    // one character of 8 bytes, so a cut between the two would change the picture.
    for (int i = 0; i < 160; ++i)
        emoji += QStringLiteral("👋🏽");
    const QString base = CaptureLibrary::fittedBaseName(CaptureLibrary::sanitizedCaptureFileName(emoji),
                                                        QStringLiteral(" 9999.png"));
    // The suffix " 9999.png" takes 9 bytes of the 255 a file name may have, which leaves 246 for
    // the base. At 8 bytes each, 30 whole characters fit, or 240 bytes.
    EXPECT_LE(base.toUtf8().size() + 9, 255);
    EXPECT_EQ(base.toUtf8().size() % 8, 0); // whole characters only
    const QString folder = testing::temporaryFolder();
    CaptureLibrary library(folder);
    EXPECT_TRUE(testing::isOk(library.makeCaptureURL("x", QString(), QDateTime::currentDateTime(), emoji)));
}


// A Trash that really moves files aside, and refuses the paths it is told to.
class FolderTrash final : public platform::Trash {
public:
    explicit FolderTrash(QString folder) : m_folder(std::move(folder)) {}
    std::expected<QString, platform::PlatformError> moveToTrash(const QString& path) override {
        // Goes by the file name without its folder, so a test can set refused before it knows the
        // full path.
        if (refused.contains(QFileInfo(path).fileName()))
            return std::unexpected(platform::PlatformError{QStringLiteral("Refused.")});
        // A running number as the target keeps two files of the same name from meeting in the
        // Trash folder.
        const QString target = QDir(m_folder).filePath(QString::number(++m_count));
        if (!QFile::rename(path, target))
            return std::unexpected(platform::PlatformError{QStringLiteral("Could not move.")});
        return target;
    }
    QStringList refused;

private:
    QString m_folder;
    int m_count = 0;
};

// What a test needs to know about a capture that has a project, a draft and a record: its folder,
// its path and its item. The path and item are those from before any rename, so they also serve to
// check the old place.
struct Companions {
    QString folder;
    QString shot;
    CaptureItem item;
};

// Saves a capture named "Shot" and gives it a project file, a draft file and a note. Each holds
// different content, so a later check can tell whether the right file ended up in the right place.
Companions captureWithCompanions(CaptureLibrary& library) {
    Companions made;
    made.folder = library.folder();
    auto saved = library.makeCaptureURL("picture", QStringLiteral("Screenshot"), QDateTime::currentDateTime(),
                                        QStringLiteral("Shot"));
    EXPECT_TRUE(testing::isOk(saved));
    made.item = *saved;
    made.shot = saved->path;
    // touch does not make folders, so the one for projects has to be there first. The draft lies
    // in the same folder and needs no step of its own.
    QDir().mkpath(QFileInfo(CaptureLibrary::projectPath(made.shot)).absolutePath());
    touch(CaptureLibrary::projectPath(made.shot), "project");
    touch(CaptureLibrary::draftPath(made.shot), "draft");
    EXPECT_TRUE(library.setMetadata(made.shot, [](CaptureMetadata& m) { m.notes = QStringLiteral("kept"); }));
    return made;
}

TEST(CaptureLibraryTest, CompanionsAreNamedByTheDigestOfTheName) {
    const QString project = CaptureLibrary::projectPath(QStringLiteral("/c/Shot.png"));
    EXPECT_TRUE(project.startsWith(QStringLiteral("/c/.talvorn-projects/")));
    EXPECT_TRUE(project.endsWith(QStringLiteral(".json")));
    // The digest takes 64 characters and ".json" 5. The length does not depend on the capture's
    // name, so even the longest name gives a companion name that fits.
    EXPECT_EQ(QFileInfo(project).fileName().size(), 64 + 5);
    EXPECT_EQ(CaptureLibrary::draftPath(QStringLiteral("/c/Shot.png")), project.chopped(5) + QStringLiteral(".motion.json"));
}

TEST(CaptureLibraryTest, RenameMovesTheCaptureWithItsCompanionsAndRecord) {
    CaptureLibrary library(testing::temporaryFolder());
    const Companions made = captureWithCompanions(library);
    const auto renamed = library.rename(made.item, QStringLiteral("Holiday"));
    ASSERT_TRUE(testing::isOk(renamed));
    EXPECT_EQ(QFileInfo(renamed->path).fileName(), QStringLiteral("Holiday.png"));
    // The companions' names are worked out from the capture's name. Had the files stayed behind,
    // the renamed capture would look for them under a new digest and find none.
    EXPECT_EQ(bytesOf(CaptureLibrary::projectPath(renamed->path)), QByteArray("project"));
    EXPECT_EQ(bytesOf(CaptureLibrary::draftPath(renamed->path)), QByteArray("draft"));
    EXPECT_FALSE(QFile::exists(made.shot));
    EXPECT_EQ(library.metadata(renamed->path).notes, QStringLiteral("kept"));
    // Records are kept under the file name, so the old key must go when the new one is added.
    EXPECT_FALSE(library.metadata().contains(QStringLiteral("Shot.png")));

    // The current name changes nothing; a taken name fails and moves nothing.
    EXPECT_EQ(library.rename(*renamed, QStringLiteral("Holiday"))->path, renamed->path);
    // The file in the way holds "x", which lets the last check see that it was not replaced.
    touch(QDir(made.folder).filePath(QStringLiteral("Taken.png")));
    const auto taken = library.rename(*renamed, QStringLiteral("Taken"));
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().message, QStringLiteral("The capture couldn't be renamed: File exists."));
    EXPECT_TRUE(QFile::exists(renamed->path));
    EXPECT_EQ(bytesOf(QDir(made.folder).filePath(QStringLiteral("Taken.png"))), QByteArray("x"));
}

TEST(CaptureLibraryTest, AFailedRenameStepIsUndoneInReverse) {
    // A rename makes three moves: the capture, its project and its draft. Each round lets another
    // one fail, from the first, with nothing to undo, to the last, with two moves to take back.
    for (int failing = 1; failing <= 3; ++failing) {
        SCOPED_TRACE(failing);
        CaptureLibrary library(testing::temporaryFolder());
        const Companions made = captureWithCompanions(library);
        const QString index = QDir(made.folder).filePath(CaptureLibrary::indexName);
        const QByteArray indexBefore = bytesOf(index);
        int step = 0;
        QStringList moves;
        library.setMoveForTesting([&](const QString& from, const QString& to) -> std::expected<void, int> {
            // The count runs on through the undo moves. They come after the failing step, so their
            // numbers are higher and they are let through.
            if (++step == failing)
                return std::unexpected(EIO);
            moves.append(QFileInfo(from).fileName() + QStringLiteral("→") + QFileInfo(to).fileName());
            return QFile::rename(from, to) ? std::expected<void, int>{} : std::unexpected(EIO);
        });
        const auto renamed = library.rename(made.item, QStringLiteral("Holiday"));
        ASSERT_FALSE(renamed);
        EXPECT_EQ(renamed.error().message, QStringLiteral("The capture couldn't be renamed: Input/output error."));
        EXPECT_EQ(bytesOf(made.shot), QByteArray("picture"));
        EXPECT_EQ(bytesOf(CaptureLibrary::projectPath(made.shot)), QByteArray("project"));
        EXPECT_EQ(bytesOf(CaptureLibrary::draftPath(made.shot)), QByteArray("draft"));
        EXPECT_FALSE(QFile::exists(QDir(made.folder).filePath(QStringLiteral("Holiday.png"))));
        // The index must be byte for byte what it was: a record under the new name would point to
        // a file that no longer exists.
        EXPECT_EQ(bytesOf(index), indexBefore);
        // Every move made is undone, the last one first.
        EXPECT_EQ(moves.size(), 2 * (failing - 1));
        // The first move is paired with the last entry, the second with the one before it. For
        // four entries that is 0 with 3 and 1 with 2, and in each pair the names must be swapped.
        for (int i = 0; i < failing - 1; ++i) {
            const QStringList forward = moves[i].split(QStringLiteral("→"));
            const QStringList back = moves[moves.size() - 1 - i].split(QStringLiteral("→"));
            EXPECT_EQ(forward[0], back[1]);
            EXPECT_EQ(forward[1], back[0]);
        }
    }
}

TEST(CaptureLibraryTest, DuplicateAndImportTakeFreeNamesAndRefuseWhatIsNoFile) {
    CaptureLibrary library(testing::temporaryFolder());
    const Companions made = captureWithCompanions(library);
    const auto copy = library.duplicate(made.item);
    ASSERT_TRUE(testing::isOk(copy));
    EXPECT_EQ(QFileInfo(copy->path).fileName(), QStringLiteral("Shot 2.png"));
    EXPECT_EQ(bytesOf(copy->path), QByteArray("picture"));
    // The project is copied under the digest of the new name, so editing the duplicate does not
    // touch the original's project.
    EXPECT_EQ(bytesOf(CaptureLibrary::projectPath(copy->path)), QByteArray("project"));
    EXPECT_EQ(library.metadata(copy->path).notes, QStringLiteral("kept"));

    const QString outside = testing::temporaryFolder();
    touch(QDir(outside).filePath(QStringLiteral("Photo.JPG")), "jpeg");
    const auto imported = library.importFiles(QDir(outside).filePath(QStringLiteral("Photo.JPG")));
    ASSERT_TRUE(testing::isOk(imported));
    // The name is free in the library, so it is kept as it is, with its capital extension.
    EXPECT_EQ(QFileInfo(imported->path).fileName(), QStringLiteral("Photo.JPG"));

    touch(QDir(outside).filePath(QStringLiteral("notes.txt")));
    QDir(outside).mkdir(QStringLiteral("folder.png"));
    // The link leads to the very photo that was imported above, so its refusal is about being a
    // link. The pipe has no writer, so opening it to read would block the import.
    QFile::link(QDir(outside).filePath(QStringLiteral("Photo.JPG")), QDir(outside).filePath(QStringLiteral("link.png")));
    ::mkfifo(QFile::encodeName(QDir(outside).filePath(QStringLiteral("pipe.png"))).constData(), 0600);
    for (const char* refused : {"notes.txt", "folder.png", "link.png", "pipe.png"}) {
        const auto result = library.importFiles(QDir(outside).filePath(QString::fromLatin1(refused)));
        ASSERT_FALSE(result) << refused;
        // The four are refused for different reasons but with one message, the one for a picture
        // that does not decode.
        EXPECT_EQ(result.error().message, ScreenshotError::make(ScreenshotError::Kind::decode).message) << refused;
    }
    // Nothing half-made is left behind.
    EXPECT_EQ(QDir(library.folder()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".talvorn-partial")),
              QStringList());
}

TEST(CaptureLibraryTest, TrashGoesOnPastAFailureAndKeepsThatRecord) {
    CaptureLibrary library(testing::temporaryFolder());
    QList<CaptureItem> items;
    for (const char* name : {"One", "Two", "Three"}) {
        auto saved = library.makeCaptureURL("x", QString(), QDateTime::currentDateTime(), QString::fromLatin1(name));
        ASSERT_TRUE(testing::isOk(saved));
        ASSERT_TRUE(library.markFavorite(saved->path));
        items.append(*saved);
    }
    // Only the first capture gets a project, enough to see that a companion leaves together with
    // its capture.
    QDir().mkpath(QFileInfo(CaptureLibrary::projectPath(items[0].path)).absolutePath());
    touch(CaptureLibrary::projectPath(items[0].path));
    FolderTrash trash(testing::temporaryFolder());
    // The refused one is in the middle, so the result shows both that earlier moves stand and that
    // later ones still take place.
    trash.refused = {QStringLiteral("Two.png")};
    // The count is of captures, not files: the project of "One" is moved as well but adds nothing.
    EXPECT_EQ(library.moveToTrash(items, trash), 2);
    EXPECT_EQ(library.operationIssue(), QStringLiteral("Couldn't move Two to the Trash: Refused."));
    EXPECT_FALSE(QFile::exists(items[0].path));
    EXPECT_FALSE(QFile::exists(CaptureLibrary::projectPath(items[0].path)));
    EXPECT_TRUE(QFile::exists(items[1].path));
    // The records of the two moved captures go, and the one whose file stayed is kept, so its
    // favorite mark is not lost.
    EXPECT_EQ(library.metadata().keys(), QStringList{QStringLiteral("Two.png")});
    // Read again from the disk, as the removal has to reach the index and not only the library in
    // memory.
    CaptureLibrary reread(library.folder());
    EXPECT_EQ(reread.metadata().keys(), QStringList{QStringLiteral("Two.png")});
}

} // namespace
} // namespace talvorn
