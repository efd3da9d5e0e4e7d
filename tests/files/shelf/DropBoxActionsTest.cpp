#include "TALVORN/files/archives/ArchiveEngine.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/shelf/DropBoxController.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace talvorn {
namespace {

// GoogleTest builds a new fixture for each test, so the directory, the stored defaults and the
// cut-out count start afresh. The controllers are locals of the test bodies and are destroyed
// before the fakes they were given.
class DropBoxActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folder = QDir(root.path()).filePath(QStringLiteral("Drop Box"));
    }
    // Screens, input and panel are left unset, because adding items and running actions work here
    // without a window or a pointer.
    std::unique_ptr<DropBoxController> make() {
        DropBoxController::Dependencies deps{defaults, clock};
        deps.temporaryFolder = folder;
        deps.makeArchiveEngine = [] { return std::make_unique<ArchiveEngine>(std::make_shared<FileOpsLinux>()); };
        // The lambda counts into the fixture through this, so a controller must not outlive the
        // fixture. Refused pictures are counted too, which makes cutOuts the number of requests
        // and not of successes.
        deps.cutOut = [this](const QString& picture) {
            QPromise<std::expected<QByteArray, QString>> promise;
            promise.start();
            if (QFileInfo(picture).fileName().startsWith(QLatin1String("bad")))
                promise.addResult(std::unexpected(QStringLiteral("No subject found.")));
            else
                promise.addResult(QByteArray("\x89PNG cut of ") + QFile::encodeName(picture));
            // The future is already finished when it is returned, so a test needs no thread or
            // timer for the cut-out itself, just the event loop that delivers the answer to the
            // box.
            promise.finish();
            ++cutOuts;
            return promise.future();
        };
        return std::make_unique<DropBoxController>(std::move(deps));
    }
    // Parent folders are made on the way, so names like "a/Photo.jpeg" work directly. The QFile
    // closes at the end of the scope, which flushes the bytes before the path is handed to the
    // box.
    QString file(const QString& name, const QByteArray& bytes = "data") {
        const QString path = QDir(root.path()).filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // isZipping also reports background removal under way, so one wait serves both actions. It has
    // to follow the start of the action: before that the box is idle and the wait ends at once.
    bool settled(DropBoxController& box) {
        return testing::waitUntil([&] { return !box.isZipping(); }, 15000);
    }

    QTemporaryDir root;
    QString folder;
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    int cutOuts = 0;
};

// Without a runtime folder the box's folder is in a cache whose TALVORN folder may not be there yet.
TEST_F(DropBoxActionsTest, TheBoxMakesItsFolderWhereItsParentIsMissing) {
    folder = QDir(root.path()).filePath(QStringLiteral("cache/TALVORN/Drop Box"));
    auto box = make();
    box->add({QUrl::fromLocalFile(file(QStringLiteral("a/Photo.jpeg"))), QUrl::fromLocalFile(file(QStringLiteral("a/Two.png")))});
    box->makeZIP();
    ASSERT_TRUE(settled(*box));
    // These two assertions end the test on failure, since first() on an empty list or
    // dereferencing an absent URL would be undefined. If the ZIP fails, the box's own message is
    // printed.
    ASSERT_FALSE(box->items().isEmpty());
    ASSERT_TRUE(box->items().first().url) << box->message().value_or(QString()).toStdString();
    EXPECT_TRUE(box->items().first().url->toLocalFile().startsWith(folder + QLatin1Char('/')));
}

TEST_F(DropBoxActionsTest, AZipOfTheFilesTakesTheirPlaceAtTheTopInAnOwnerOnlyFolder) {
    auto box = make();
    const QStringList photos{file(QStringLiteral("a/Photo.jpeg")), file(QStringLiteral("a/Two.png")),
                             file(QStringLiteral("b/Three.txt")), file(QStringLiteral("b/Four.txt"))};
    // The text is added ahead of the files and yet ends second, which shows that the ZIP goes to
    // the top and not to where the first file stood.
    QList<ShelfIncoming> incoming{QStringLiteral("a text stays")};
    for (const QString& p : photos)
        incoming.append(QUrl::fromLocalFile(p));
    box->add(incoming);
    box->makeZIP();
    EXPECT_TRUE(box->isZipping());
    EXPECT_EQ(box->message(), QStringLiteral("Making a ZIP…"));
    box->removeBackground();
    EXPECT_EQ(cutOuts, 0) << "no cut-out starts while a ZIP is made";
    ASSERT_TRUE(settled(*box));
    // Five items went in, one text and four files. The ZIP replaces the four files, which leaves
    // two.
    ASSERT_EQ(box->items().size(), 2) << box->message().value_or(QString()).toStdString();
    ASSERT_TRUE(box->items().first().url);
    const QString zip = box->items().first().url->toLocalFile();
    EXPECT_EQ(QFileInfo(zip).fileName(), QStringLiteral("Photo and 3 more.zip"));
    EXPECT_EQ(box->message(), QStringLiteral("Photo and 3 more.zip. Drag it out or save it."));
    EXPECT_EQ(box->items().at(1).text, QStringLiteral("a text stays"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions to
    // compare.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const QString& p : photos)
        EXPECT_TRUE(QFileInfo::exists(p)) << "a source was touched";

    // A single path gives its base name alone, without the "and N more" that four files get.
    EXPECT_EQ(DropBoxController::zipBaseName({QStringLiteral("/x/Report.pdf")}), QStringLiteral("Report"));
}

TEST_F(DropBoxActionsTest, AFolderPlantedByAnotherUserOrALinkIsRefused) {
    const QString elsewhere = QDir(root.path()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The link stands at the box's path before the controller first uses it, so making the
    // directory there can't succeed and the box has to judge what it finds.
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    auto box = make();
    box->add({QUrl::fromLocalFile(file(QStringLiteral("Report.pdf")))});
    box->makeZIP();
    ASSERT_TRUE(settled(*box));
    EXPECT_EQ(box->message(), QStringLiteral("The ZIP couldn't be made: The drop box's folder isn't yours."));
    EXPECT_EQ(box->items().size(), 1);
    // An empty target shows that nothing was written through the link before the refusal.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(DropBoxActionsTest, CuttingOutTakesTheFirstTwentyPicturesAndNamesEachResultApart) {
    auto box = make();
    QList<ShelfIncoming> incoming;
    // Two pictures of one name in different folders must not overwrite each other's cut-out.
    incoming.append(QUrl::fromLocalFile(file(QStringLiteral("one/Beach.jpeg"))));
    incoming.append(QUrl::fromLocalFile(file(QStringLiteral("two/Beach.png"))));
    incoming.append(QUrl::fromLocalFile(file(QStringLiteral("bad.png"))));
    incoming.append(QUrl::fromLocalFile(file(QStringLiteral("notes.txt"))));
    // With these 22 there are 26 items, of which 25 are pictures, as notes.txt is not one. The
    // first twenty pictures are the two Beach files, bad.png and p0 to p16, so p17 to p21 lie past
    // the limit.
    for (int i = 0; i < 22; ++i)
        incoming.append(QUrl::fromLocalFile(file(QStringLiteral("many/p%1.png").arg(i))));
    box->add(incoming);
    EXPECT_EQ(box->imagePaths().size(), 25);
    box->removeBackground();
    ASSERT_TRUE(settled(*box));
    // The failed bad.png uses up one of the twenty places: twenty requests give 19 results, and
    // p17 is not taken in its stead.
    EXPECT_EQ(cutOuts, 20);
    EXPECT_EQ(box->message(), QStringLiteral("19 cut out. The originals are unchanged."));
    const QString first = box->items().at(0).url->toLocalFile();
    const QString second = box->items().at(1).url->toLocalFile();
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Beach cut out.png"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("Beach cut out 2.png"));
    QFile a(first);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll().endsWith("one/Beach.jpeg"));
    EXPECT_TRUE(box->items().at(2).url->toLocalFile().endsWith(QLatin1String("bad.png"))) << "a failed picture stays";
    EXPECT_TRUE(box->items().last().url->toLocalFile().endsWith(QLatin1String("p21.png"))) << "past 20, left alone";

    // Every picture failing shows the last failure. The fake answers each cut-out before the box is
    // handed the answer, and the box still shows its work under way until the event loop turns.
    auto other = make();
    other->add({QUrl::fromLocalFile(file(QStringLiteral("bad1.png"))), QUrl::fromLocalFile(file(QStringLiteral("bad2.jpg")))});
    other->removeBackground();
    EXPECT_TRUE(other->isZipping());
    EXPECT_EQ(other->message(), QStringLiteral("Removing the background…"));
    ASSERT_TRUE(settled(*other));
    EXPECT_EQ(other->message(), QStringLiteral("No subject found."));
}

} // namespace
} // namespace talvorn
