#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/vocabulary/ShelfFileAccessing.h"
#include "TALVORN/files/shelfviews/ShelfOutputReview.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A tool that announces changes and offers one output.
class FakeTool final : public QObject {
    Q_OBJECT
public:
    std::optional<ArchiveOutput> output;
    void announce() { emit changed(); }
signals:
    void changed();
};

// Paths stand for themselves; a held look-up waits until released.
class HeldFiles final : public ShelfFileAccessing {
public:
    std::expected<ShelfFileReference, ShelfError> makeReference(const QString& path) override {
        if (holding)
            gate.tryAcquire(1, 20'000);
        return ShelfFileReference{path.toUtf8(), path, QStringLiteral("fsid:1"), 7, 1'700'000'000, 0, false};
    }
    std::expected<QString, ShelfError> resolve(const ShelfFileReference& reference) override {
        return reference.lastKnownPath;
    }
    std::atomic_bool holding = false;
    QSemaphore gate;
};

class ShelfOutputReviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        tool.output = ArchiveOutput{QUrl::fromLocalFile(QStringLiteral("/home/me/Pictures/Edited Photo.png")), false, 1,
                                    2'048, 1'024, QDateTime(QDate(2026, 3, 14), QTime(9, 26), Qt::UTC)};
        source = ShelfOutputSource::make(ShelfFileTool::images, &tool, &FakeTool::changed,
                                         [this]() -> std::optional<ArchiveOutput> { return tool.output; });
        shelf = std::make_unique<ShelfController>(ShelfController::Dependencies{defaults, files, [] { return 5'000.0; }});
        shelf->setEnabled(true);
        ShelfCollection kept{QUuid::createUuid(), QStringLiteral("Work"), true, {}};
        ASSERT_TRUE(shelf->saveCollection(kept, std::nullopt));
        work = kept.id;
    }
    void TearDown() override { files->gate.release(10); }

    std::unique_ptr<ShelfOutputButton> button() {
        ShelfOutputButton::Dependencies dependencies{*shelf, [this] { return QList{source}; }};
        dependencies.enableShelf = [this] { shelf->setEnabled(true); };
        dependencies.showShelf = [this] { ++shelfShown; };
        dependencies.alert = [this](const QString& title, const QString& message) { alerts.append(title + u'|' + message); };
        auto made = std::make_unique<ShelfOutputButton>(ShelfFileTool::images, std::move(dependencies));
        made->show();
        return made;
    }

    FakeTool tool;
    std::shared_ptr<ShelfOutputSource> source;
    platform::FakeDefaults defaults;
    std::shared_ptr<HeldFiles> files = std::make_shared<HeldFiles>();
    std::unique_ptr<ShelfController> shelf;
    QUuid work;
    QStringList alerts;
    int shelfShown = 0;
};

TEST_F(ShelfOutputReviewTest, nothingToReviewSaysWhyInAnAlertAndOpensNoSheet) {
    const auto pressed = button();
    const QString title = QStringLiteral("Cannot Add Output to Shelf|");

    tool.output.reset();
    pressed->click();
    tool.output = ArchiveOutput{QUrl(QStringLiteral("https://example.org/a.png")), false, 1, 1, 1, {}};
    pressed->click();
    tool.output = ArchiveOutput{QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")), false, 1, 1, 1, {}};
    shelf->beginOperation();
    pressed->click();
    shelf->cancelOperation();
    const QList<ShelfCollection> all = shelf->collections();
    for (const ShelfCollection& collection : all)
        ASSERT_TRUE(shelf->removeCollection(collection.id));
    pressed->click();

    EXPECT_EQ(alerts, (QStringList{title + ShelfOutputError::sourceChanged().message,
                                   title + ShelfOutputError::sourceChanged().message,
                                   title + ShelfError::disabled().message,
                                   title + QStringLiteral("Create a collection in Shelf before adding this output.")}));
    EXPECT_EQ(pressed->review(), nullptr);
}

TEST_F(ShelfOutputReviewTest, theSheetOffersTheFirstCollectionAndAddingShowsTheShelfWithItOn) {
    shelf->setEnabled(false);
    const auto pressed = button();
    pressed->click();
    QPointer<ShelfOutputReviewView> review = pressed->review();
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return review->isVisible(); }, 5'000));
    const QStringList texts = review->shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Edited Photo.png")));
    EXPECT_TRUE(texts.contains(QStringLiteral("/home/me/Pictures/Edited Photo.png")));
    EXPECT_TRUE(std::ranges::any_of(texts, [](const QString& t) { return t.startsWith(QStringLiteral("Completed in Image Tools · ")); }));
    EXPECT_TRUE(texts.contains(QStringLiteral("Shelf will be enabled when the reference is added.")));
    EXPECT_EQ(review->confirmButton()->text(), QStringLiteral("Enable and Add"));
    EXPECT_EQ(review->collectionPicker()->currentText(), QStringLiteral("Inbox"));
    EXPECT_EQ(review->retentionText(), QStringLiteral("This collection is temporary. Its items are cleared when TALVORN quits."));

    review->collectionPicker()->setCurrentIndex(0);
    EXPECT_FALSE(review->confirmButton()->isEnabled());
    EXPECT_TRUE(review->retentionText().isEmpty());
    review->collectionPicker()->setCurrentIndex(review->collectionPicker()->findData(work));
    EXPECT_EQ(review->retentionText(), QStringLiteral("This collection keeps its references after restarting TALVORN."));
    testing::writeShot(*review, QStringLiteral("shelf-output-review"));

    // The window's close box does nothing: only the buttons close the sheet.
    review->close();
    EXPECT_TRUE(review->isVisible());

    review->confirmButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return shelfShown == 1; }, 10'000)) << "the Shelf page shown after adding";
    EXPECT_TRUE(!review || !review->isVisible());
    EXPECT_TRUE(shelf->isEnabled());
    const auto target = std::ranges::find(shelf->collections(), work, &ShelfCollection::id);
    ASSERT_EQ(target->items.size(), 1);
    EXPECT_EQ(target->items.first().title, QStringLiteral("Edited Photo.png"));
    EXPECT_EQ(shelf->requestedCollectionID(), work);

    // A new press is a new review with fresh state.
    pressed->click();
    ASSERT_NE(pressed->review(), nullptr);
    EXPECT_NE(pressed->review(), review.data());
    EXPECT_EQ(pressed->review()->collectionPicker()->currentText(), QStringLiteral("Inbox"));
    EXPECT_TRUE(pressed->review()->errorText().isEmpty());
}

TEST_F(ShelfOutputReviewTest, aChangeSinceTheReviewKeepsTheSheetOpenWithTheReasonAndNothingAdded) {
    const auto pressed = button();
    pressed->click();
    ShelfOutputReviewView* review = pressed->review();
    ASSERT_NE(review, nullptr);
    tool.announce();
    review->confirm();
    EXPECT_EQ(review->errorText(), ShelfOutputError::sourceChanged().message);
    EXPECT_TRUE(review->isVisible());
    EXPECT_FALSE(review->isTransferring());

    pressed->click();
    review = pressed->review();
    ASSERT_TRUE(shelf->addItem(ShelfItem{QUuid::createUuid(), QStringLiteral("note"), QStringLiteral("a note"), 1, std::nullopt},
                               work));
    review->confirm();
    EXPECT_EQ(review->errorText(), ShelfOutputError::destinationChanged().message);
    EXPECT_EQ(ShelfArchive::itemCount(shelf->collections()), 1) << "only the note";
    EXPECT_EQ(shelfShown, 0);
}

TEST_F(ShelfOutputReviewTest, cancelEndsOnlyItsOwnTransferAndItsLateResultIsIgnored) {
    const auto pressed = button();
    pressed->click();
    QPointer<ShelfOutputReviewView> review = pressed->review();
    files->holding = true;
    review->confirm();
    ASSERT_TRUE(review->isTransferring());
    EXPECT_FALSE(review->confirmButton()->isEnabled());
    EXPECT_FALSE(review->collectionPicker()->isEnabled());
    EXPECT_TRUE(shelf->isBusy());

    // Escape is Cancel: the Shelf's operation ends and the sheet closes at once.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(review, &escape);
    EXPECT_FALSE(shelf->isBusy());
    EXPECT_EQ(shelf->message(), QStringLiteral("Operation cancelled. No new items were added or copied."));
    EXPECT_TRUE(!review || !review->isVisible()) << "the sheet closed at once";

    // The held look-up finishes late: nothing is added, nothing shown.
    files->gate.release();
    ASSERT_TRUE(testing::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 20'000));
    testing::waitUntil([&] { return ShelfArchive::itemCount(shelf->collections()) > 0; }, 200);
    EXPECT_EQ(ShelfArchive::itemCount(shelf->collections()), 0);
    EXPECT_EQ(shelfShown, 0);

    // A sheet whose transfer is no longer the Shelf's operation cancels nothing when it closes.
    pressed->click();
    review = pressed->review();
    review->confirm();
    ASSERT_TRUE(review->isTransferring());
    shelf->cancelOperation();
    const QUuid other = shelf->beginOperation();
    review->cancel();
    EXPECT_TRUE(shelf->isBusy());
    EXPECT_EQ(shelf->generation(), other);
    // The Shelf outlives its held look-up: the look-up's end finds the Shelf it was started for.
    files->gate.release();
    ASSERT_TRUE(testing::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 20'000));
}

} // namespace
} // namespace talvorn

#include "ShelfOutputReviewTest.moc"
