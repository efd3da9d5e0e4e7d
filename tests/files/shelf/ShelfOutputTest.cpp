/*
 * Checks that a tool's finished output can be added to the shelf as a file reference. A source
 * watches the tool and issues a receipt for its current output, and the shelf issues one for its
 * own state; addOutput needs both to be still current. A transfer can be refused at once through
 * the return value or fail later through the callback, and the tests tell the two apart. Files are
 * real, so replaced files and links behave as on disk.
 */
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelf/ShelfFileAccess.h"
#include "TALVORN/files/shelf/ShelfOutputSource.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A tool that announces changes and offers one output.
class FakeTool final : public QObject {
    Q_OBJECT
public:
    std::optional<ArchiveOutput> output;
    // Emits the signal without touching the output, so a test can make a receipt stale while the
    // file stays the same.
    void announce() { emit changed(); }
signals:
    void changed();
};

class ShelfOutputTest : public ::testing::Test {
protected:
    // Writes a real file, offers it as the tool's output and switches the shelf on. The order
    // matters: the source is given the tool's address, and the output must exist before a receipt
    // is taken.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        path = QDir(root.path()).filePath(QStringLiteral("Edited Photo.png"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png");
        f.close();
        tool.output = ArchiveOutput{QUrl::fromLocalFile(path), false, 1, 3, 3, QDateTime::currentDateTimeUtc()};
        // The output is read through a function when needed, so a test can replace tool.output
        // without building a new source.
        source = ShelfOutputSource::make(ShelfFileTool::images, &tool, &FakeTool::changed,
                                         [this]() -> std::optional<ArchiveOutput> { return tool.output; });
        shelf = std::make_unique<ShelfController>(ShelfController::Dependencies{defaults, std::make_shared<ShelfFileAccess>()});
        shelf->setEnabled(true);
    }
    // Starts a transfer and waits up to ten seconds for its outcome. The return value says only
    // whether it started; the outcome lands in result. Clearing result first keeps an earlier
    // transfer's outcome from being taken for this one, and after a refusal at the start there is
    // nothing to wait for.
    std::expected<QUuid, QString> run(const ShelfOutputReceipt& receipt, const ShelfOutputDestinationReceipt& destination,
                                      const std::optional<QUuid>& collection, std::function<void()> enable = {}) {
        result.reset();
        auto started = shelf->addOutput(receipt, source, destination, collection, std::move(enable),
                                        [this](const std::expected<QUuid, QString>& r) { result = r; });
        if (started) {
            EXPECT_TRUE(testing::waitUntil([&] { return result.has_value(); }, 10000)) << "the transfer never ended";
        }
        return started;
    }

    // Members are destroyed in reverse order, so the shelf goes before the defaults it was built
    // with, and the fixture's hold on the source is dropped before the tool it watches.
    QTemporaryDir root;
    QString path;
    FakeTool tool;
    std::shared_ptr<ShelfOutputSource> source;
    platform::FakeDefaults defaults;
    std::unique_ptr<ShelfController> shelf;
    std::optional<std::expected<QUuid, QString>> result;
};

TEST_F(ShelfOutputTest, TheOutputIsAddedAsOneReferenceAtTheEndOfTheChosenCollection) {
    const QUuid inbox = shelf->collections().first().id;
    const auto receipt = source->receipt();
    ASSERT_TRUE(receipt.has_value());
    const auto destination = shelf->outputDestinationReceipt();
    ASSERT_TRUE(destination.has_value());
    const auto started = run(*receipt, *destination, inbox);
    ASSERT_TRUE(started.has_value()) << started.error().toStdString();
    // The message reads the error only when a result exists and holds no value, since error() on a
    // success is not allowed.
    ASSERT_TRUE(result && result->has_value()) << (result && !result->has_value() ? result->error().toStdString() : "");
    const ShelfItem& item = shelf->collections().first().items.last();
    EXPECT_EQ(item.title, QStringLiteral("Edited Photo.png"));
    ASSERT_TRUE(std::holds_alternative<ShelfFileReference>(item.payload));
    EXPECT_EQ(std::get<ShelfFileReference>(item.payload).lastKnownPath, path);
    EXPECT_EQ(shelf->message(),
              QStringLiteral("Added Edited Photo.png to Inbox. The original stays in its current location."));
    EXPECT_FALSE(shelf->isBusy());
    EXPECT_EQ(shelf->requestedCollectionID(), inbox);
}

TEST_F(ShelfOutputTest, AnyChangeOfTheToolOrTheShelfSinceTheReviewRefusesIt) {
    const QUuid inbox = shelf->collections().first().id;
    auto receipt = source->receipt();
    auto destination = shelf->outputDestinationReceipt();
    ASSERT_TRUE(receipt && destination);
    const qsizetype before = shelf->collections().first().items.size();

    // Without a chosen collection the transfer is refused before it starts, though both receipts
    // are current.
    EXPECT_EQ(run(*receipt, *destination, std::nullopt).error(), ShelfOutputError::noCollection().message);
    tool.announce(); // even a progress change
    EXPECT_EQ(run(*receipt, *destination, inbox).error(), ShelfOutputError::sourceChanged().message);

    // A fresh source receipt leaves the destination as the only stale one: adding the note changes
    // the shelf after its receipt was taken.
    receipt = source->receipt();
    ASSERT_TRUE(shelf->addItem(ShelfItem{QUuid::createUuid(), QStringLiteral("note"), QStringLiteral("a note"), 1, std::nullopt}, inbox));
    EXPECT_EQ(run(*receipt, *destination, inbox).error(), ShelfOutputError::destinationChanged().message);

    // The output replaced at its path between the review and the transfer: nothing is added.
    destination = shelf->outputDestinationReceipt();
    ASSERT_TRUE(QFile::remove(path));
    {
        // The inner scope closes the file, so its bytes are written before the rename.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("other");
    }
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".moved")));
    // The tool announced nothing and the shelf is unchanged, so both receipts still hold and the
    // transfer starts. The file is gone from its path by then, and the failure arrives through the
    // callback.
    const auto started = run(*receipt, *destination, inbox);
    ASSERT_TRUE(started.has_value());
    ASSERT_TRUE(result && !result->has_value());
    EXPECT_TRUE(shelf->message()->startsWith(QStringLiteral("The output was not added. ")));
    // The count was taken before the note was added, hence one more and not two.
    EXPECT_EQ(shelf->collections().first().items.size(), before + 1) << "only the note was added";

    // No output offered at all: no receipt.
    tool.output.reset();
    EXPECT_EQ(source->receipt().error(), ShelfOutputError::sourceChanged());
}

// A Pictures folder that is a link to another disk: the reference names the real folder, and the
// output it was reached through is still the same item.
TEST_F(ShelfOutputTest, AnOutputReachedThroughALinkedFolderIsAddedOnceAndAnOutputThatIsALinkIsNot) {
    const QString real = QDir(root.path()).filePath(QStringLiteral("disk/Pictures"));
    ASSERT_TRUE(QDir().mkpath(real));
    const QString linked = QDir(root.path()).filePath(QStringLiteral("Pictures"));
    ASSERT_TRUE(QFile::link(real, linked));
    ASSERT_TRUE(QFile::copy(path, QDir(real).filePath(QStringLiteral("Edited Photo.png"))));
    const QUuid inbox = shelf->collections().first().id;
    const qsizetype before = shelf->collections().first().items.size();

    // The link is in the folder part of the path; the last part is a real file. The item must keep
    // the path under disk/Pictures, not the one the tool gave.
    tool.output = ArchiveOutput{QUrl::fromLocalFile(QDir(linked).filePath(QStringLiteral("Edited Photo.png"))), false, 1,
                                3, 3, QDateTime::currentDateTimeUtc()};
    auto receipt = source->receipt();
    auto destination = shelf->outputDestinationReceipt();
    ASSERT_TRUE(receipt && destination);
    ASSERT_TRUE(run(*receipt, *destination, inbox).has_value());
    ASSERT_TRUE(result && result->has_value()) << (result && !result->has_value() ? result->error().toStdString() : "");
    const QList<ShelfItem>& items = shelf->collections().first().items;
    ASSERT_EQ(items.size(), before + 1);
    EXPECT_EQ(std::get<ShelfFileReference>(items.last().payload).lastKnownPath,
              QDir(real).filePath(QStringLiteral("Edited Photo.png")));

    // The output itself a link to another file: not the output the tool wrote.
    const QString alias = QDir(root.path()).filePath(QStringLiteral("Alias.png"));
    ASSERT_TRUE(QFile::link(path, alias));
    // Here the last part of the path is the link. Receipts do not catch this: the transfer starts
    // and then ends with the changed error, leaving the collection as it was.
    tool.output = ArchiveOutput{QUrl::fromLocalFile(alias), false, 1, 3, 3, QDateTime::currentDateTimeUtc()};
    receipt = source->receipt();
    destination = shelf->outputDestinationReceipt();
    ASSERT_TRUE(receipt && destination);
    ASSERT_TRUE(run(*receipt, *destination, inbox).has_value());
    ASSERT_TRUE(result && !result->has_value());
    EXPECT_EQ(result->error(), ShelfError::changed().message);
    EXPECT_EQ(shelf->collections().first().items.size(), before + 1);
}

TEST_F(ShelfOutputTest, ASwitchedOffShelfIsSwitchedOnJustBeforeTheItemIsKept) {
    shelf->setEnabled(false);
    const QUuid inbox = shelf->collections().first().id;
    const auto receipt = source->receipt();
    const auto destination = shelf->outputDestinationReceipt();
    ASSERT_TRUE(receipt && destination);
    EXPECT_FALSE(destination->isEnabled);
    int enabled = 0;
    // Both receipts were taken while the shelf was off, and switching it on from this callback
    // must not make the transfer refuse itself. The callback uses locals by reference, which stay
    // alive while run waits.
    const auto started = run(*receipt, *destination, inbox, [&] {
        ++enabled;
        shelf->setEnabled(true);
    });
    ASSERT_TRUE(started.has_value()) << started.error().toStdString();
    ASSERT_TRUE(result && result->has_value()) << (result && !result->has_value() ? result->error().toStdString() : "");
    // The callback must run exactly once for the transfer, and the shelf stays on afterwards.
    EXPECT_EQ(enabled, 1);
    EXPECT_TRUE(shelf->isEnabled());
}

} // namespace
} // namespace talvorn

#include "ShelfOutputTest.moc"
