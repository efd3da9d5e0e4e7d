/*
 * Drives a CaptureLibraryView over real picture files in a temporary folder, then checks the
 * widgets, the library's records and the disk after each user action. The fixture supplies what
 * the view would otherwise ask of the desktop: a Trash that moves files into a second folder, a
 * fake pasteboard, and a preset answer to the rename question. Pictures are written before the
 * view is made, and the tests wait for the model to list them before choosing one. The first test
 * is one long session whose steps depend on the state left by those before; the second follows a
 * single large copy from click to pasteboard.
 */
#include "TALVORN/capture/library/CaptureLibraryView.h"

#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/kit/KitSearchField.h"
#include "platform/files/Trash.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A Trash that really takes the file away, into a folder of the test's.
class FolderTrash final : public platform::Trash {
public:
    QString folder = testing::temporaryFolder();
    std::expected<QString, platform::PlatformError> moveToTrash(const QString& path) override {
        const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
        // QFile::rename() never overwrites, so trashing a second file of the same name takes this
        // error path and leaves both files where they are.
        if (!QFile::rename(path, target))
            return std::unexpected(platform::PlatformError{QStringLiteral("The Trash is full.")});
        return target;
    }
};

class CaptureLibraryViewTest : public ::testing::Test {
protected:
    // Declared before the library, which is constructed from it; members initialise in declaration
    // order.
    QString folder = testing::temporaryFolder();
    CaptureLibrary library{folder};
    FolderTrash trash;
    platform::FakePasteboard pasteboard;
    // The rename callback reads this at each call, so a test sets it just before clicking Rename.
    // Until then it is empty and gives no name.
    std::optional<QString> nextName;

    // Saves a small picture whose modification time is the given date, so that the listing order
    // doesn't depend on how fast the files were written. A failed ASSERT here leaves only this
    // helper; the calling test runs on.
    void add(const QString& name, const QDateTime& date) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = QDir(folder).filePath(name);
        ASSERT_TRUE(picture.save(path));
        QFile file(path);
        // setFileTime() works only on an open file, and ReadWrite opens it without truncating the
        // picture just saved.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
    }
    // The view is handed pointers into the fixture and a callback that captures it, so it must not
    // outlive the test body that holds it.
    std::unique_ptr<CaptureLibraryView> makeView() {
        auto view = std::make_unique<CaptureLibraryView>(CaptureLibraryView::Dependencies{
            library, &trash, [this](const QString&) { return nextName; },
            CaptureDetailsView::Dependencies{library, &pasteboard, nullptr, {}, {}, {}}});
        view->resize(720, 900);
        view->show();
        return view;
    }
    // Base names in the model's current order, so comparing them checks both the filter and the
    // sorting.
    static QStringList names(const CaptureLibraryView& view) {
        QStringList listed;
        for (const CaptureItem& item : view.model()->listed())
            listed.append(QFileInfo(item.path).completeBaseName());
        return listed;
    }
};

TEST_F(CaptureLibraryViewTest, ListsSearchesRenamesFavoritesAndTrashesCaptures) {
    const QDateTime now = QDateTime::currentDateTime();
    add(QStringLiteral("Screenshot Invoice.png"), now.addSecs(-300));
    add(QStringLiteral("Screenshot Mockup.png"), now.addSecs(-200));
    add(QStringLiteral("Website Docs.png"), now.addSecs(-100));
    const auto view = makeView();
    ASSERT_TRUE(testing::waitUntil([&] { return view->model()->rowCount() == 3; })) << "the folder was never listed";
    // Newest first: the files are 100, 200 and 300 seconds old, the reverse of the order in which
    // they were added.
    EXPECT_EQ(names(*view), (QStringList{"Website Docs", "Screenshot Mockup", "Screenshot Invoice"}));
    EXPECT_FALSE(view->renameButton()->isEnabled()) << "nothing chosen yet";

    // Search by name, and by what the user noted.
    ASSERT_TRUE(library.setMetadata(QDir(folder).filePath("Screenshot Invoice.png"),
                                    [](CaptureMetadata& m) { m.notes = QStringLiteral("quarterly numbers"); }));
    QTest::keyClicks(view->searchField()->lineEdit(), QStringLiteral("quarterly"));
    EXPECT_EQ(names(*view), QStringList{"Screenshot Invoice"});
    // The model's query is cleared directly as well, so the next search starts from the full list
    // whether or not setText() reaches the model.
    view->searchField()->setText({});
    view->model()->setQuery({});
    QTest::keyClicks(view->searchField()->lineEdit(), QStringLiteral("screenshot"));
    EXPECT_EQ(names(*view), (QStringList{"Screenshot Mockup", "Screenshot Invoice"}));
    // Typed after what is already in the field, making "screenshot nothing", which no capture
    // matches.
    QTest::keyClicks(view->searchField()->lineEdit(), QStringLiteral(" nothing"));
    EXPECT_EQ(view->model()->rowCount(), 0);
    view->searchField()->setText({});
    view->model()->setQuery({});
    ASSERT_EQ(view->model()->rowCount(), 3);

    // Favourite: the row shows its star and the button says what a click does next.
    const QString mockup = QDir(folder).filePath("Screenshot Mockup.png");
    view->choose(mockup);
    ASSERT_TRUE(view->chosen());
    ASSERT_NE(view->details(), nullptr);
    EXPECT_EQ(view->details()->item().path, mockup);
    view->favoriteButton()->click();
    EXPECT_TRUE(library.metadata(mockup).favorite);
    EXPECT_EQ(view->favoriteButton()->text(), "Unfavorite");
    EXPECT_TRUE(view->model()->index(view->model()->row(mockup)).data().toString().startsWith("★ "));

    // Rename: the capture keeps its record and stays chosen under its new name; a taken name is refused
    // with the library's sentence.
    nextName = QStringLiteral("Website Docs");
    // "Website Docs.png" already exists in the folder, so this rename must leave the file alone
    // and show a message.
    view->renameButton()->click();
    EXPECT_FALSE(view->messageLabel()->isHidden());
    EXPECT_FALSE(view->messageLabel()->text().isEmpty());
    EXPECT_TRUE(QFile::exists(mockup));
    nextName = QStringLiteral("Landing Mockup");
    view->renameButton()->click();
    const QString renamed = QDir(folder).filePath("Landing Mockup.png");
    // row() is negative for a path that isn't listed, so this waits until the model has picked up
    // the renamed file.
    ASSERT_TRUE(testing::waitUntil([&] { return view->model()->row(renamed) >= 0; })) << "the new name was never listed";
    EXPECT_FALSE(QFile::exists(mockup));
    EXPECT_TRUE(library.metadata(renamed).favorite) << "the record went with the file";
    // Waited for separately from the listing; chosen() is tested first because it may be empty in
    // between.
    ASSERT_TRUE(testing::waitUntil([&] { return view->chosen() && view->chosen()->path == renamed; }));
    EXPECT_TRUE(view->messageLabel()->isHidden());

    // Trash: the file goes to the Trash, leaves the list and its record.
    view->trashButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return view->model()->rowCount() == 2; })) << "the trashed capture stayed";
    EXPECT_TRUE(QFile::exists(QDir(trash.folder).filePath("Landing Mockup.png")));
    // Records are keyed by file name, not by full path.
    EXPECT_FALSE(library.metadata().contains(QStringLiteral("Landing Mockup.png")));
    EXPECT_FALSE(view->chosen());
    EXPECT_EQ(view->details(), nullptr);
    EXPECT_FALSE(view->trashButton()->isEnabled());
    testing::writeShot(*view, QStringLiteral("capture-library-view"));
}

// Two signs show that the decoding happens elsewhere: the pasteboard is still empty when click()
// returns, and a timer on this thread keeps firing until the copy ends.
TEST_F(CaptureLibraryViewTest, CopyDecodesALargePictureOffTheMainThreadWhileTheViewKeepsAnswering) {
    // A large picture, stored uncompressed so that making it is quick and decoding it is not.
    QImage picture(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
        // Gives neighbouring pixels unrelated colours. The unsigned products wrap at 32 bits, and
        // the OR forces the top byte to ff: at x = 1, y = 0 the product is 0x9e3779b1 and the
        // pixel becomes 0xff3779b1.
        for (int x = 0; x < picture.width(); ++x)
            line[x] = 0xff000000u | static_cast<quint32>(x * 2654435761u ^ y * 40503u);
    }
    const QString path = QDir(folder).filePath(QStringLiteral("Screenshot Large.png"));
    QImageWriter writer(path, "png");
    writer.setQuality(100);
    ASSERT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
    const auto view = makeView();
    ASSERT_TRUE(testing::waitUntil([&] { return view->model()->rowCount() == 1; })) << "the folder was never listed";
    view->choose(path);
    ASSERT_NE(view->details(), nullptr);

    int turns = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&turns] { ++turns; });
    // Timeouts are delivered only while this thread's event loop runs, so turns stays 0 if the
    // copy blocks it.
    ticking.start(1);
    view->details()->copyButton()->click();
    // The click returns before the picture is read: nothing is on the clipboard yet, and the view says so.
    EXPECT_FALSE(pasteboard.contents()) << "the picture was decoded on the main thread";
    EXPECT_EQ(view->details()->feedback(), QStringLiteral("Copying…"));
    ASSERT_TRUE(testing::waitUntil([&] { return view->details()->feedback() == QStringLiteral("Copied."); }, 20000))
        << "the copy never ended; the view says: " << view->details()->feedback().toStdString();
    EXPECT_GT(turns, 0) << "the main loop stood still while the picture was decoded";
    ASSERT_TRUE(pasteboard.contents());
    const auto& entries = pasteboard.contents()->entries;
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].first, QStringLiteral("image/png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The PNG entry must hold the file's bytes exactly; a picture encoded afresh could look the
    // same and still differ here.
    EXPECT_EQ(entries[0].second, file.readAll());
}

} // namespace
} // namespace talvorn
