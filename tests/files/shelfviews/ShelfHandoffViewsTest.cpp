#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/vocabulary/ShelfFileAccessing.h"
#include "TALVORN/files/shelfviews/ShelfFileDrag.h"
#include "TALVORN/files/shelfviews/ShelfPage.h"
#include "TALVORN/files/shelfviews/ShelfToolReviewView.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QPromise>
#include <QMenu>
#include <QPushButton>
#include <QSemaphore>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Files resolve to their stored path unless deleted; a held look-up waits until released.
class FakeShelfFiles final : public ShelfFileAccessing {
public:
    std::expected<ShelfFileReference, ShelfError> makeReference(const QString& path) override {
        return reference(path);
    }
    std::expected<QString, ShelfError> resolve(const ShelfFileReference& reference) override {
        if (holding)
            gate.acquire();
        if (deleted.contains(reference.lastKnownPath))
            return std::unexpected(ShelfError::unavailable());
        return movedTo.value(reference.lastKnownPath, reference.lastKnownPath);
    }
    static ShelfFileReference reference(const QString& path) {
        static quint64 inode = 10;
        return ShelfFileReference{path.toUtf8(), path, QStringLiteral("fsid:1"), ++inode, 1'700'000'000, 0, false};
    }
    std::atomic_bool holding = false;
    QSemaphore gate;
    QSet<QString> deleted;
    // Where a file was renamed or moved to since it was shelved.
    QHash<QString, QString> movedTo;
};

ShelfItem fileItem(const QString& path) {
    return ShelfItem{QUuid::createUuid(), path.section(QLatin1Char('/'), -1), FakeShelfFiles::reference(path), 1'000,
                     std::nullopt};
}

QFuture<void> finished() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// A tool whose state the test scripts.
struct ScriptedTool {
    ShelfToolState state{true, true, {}, std::nullopt};
    QUuid revision = QUuid::createUuid();
    QList<QUrl> loaded;
    int enabled = 0;
    // Unfinished while set: the hand-off stays running.
    std::optional<QPromise<void>> pending;

    ShelfToolReceiver receiver() {
        ShelfToolReceiver made{ShelfFileTool::images, revision, [this] { return state; },
                               [this] {
                                   ++enabled;
                                   state.isEnabled = true;
                               },
                               [this](const QList<QUrl>& files) -> std::optional<QFuture<void>> {
                                   loaded = files;
                                   if (pending)
                                       return pending->future();
                                   return finished();
                               }};
        return made;
    }
};

class ShelfHandoffViewsTest : public ::testing::Test {
protected:
    // A test that failed while a look-up was held leaves its worker in `gate` on the global pool,
    // reading `deleted` and `movedTo`: let it go and wait for it.
    ~ShelfHandoffViewsTest() override {
        files->holding = false;
        files->gate.release(16);
        testing::waitForPooledWork();
    }
    void SetUp() override {
        ShelfController::Dependencies dependencies{defaults, files, [] { return 5'000.0; }};
        shelf = std::make_unique<ShelfController>(std::move(dependencies));
        shelf->setEnabled(true);
        ShelfCollection inbox = shelf->collections().first();
        inbox.items = {fileItem(QStringLiteral("/files/a.png")), fileItem(QStringLiteral("/files/b.jpg")),
                       ShelfItem{QUuid::createUuid(), QStringLiteral("Note"), QStringLiteral("text"), 1'000, std::nullopt}};
        ASSERT_TRUE(shelf->save({inbox}).has_value());
    }
    ShelfPage& makePage() {
        ShelfPage::Dependencies dependencies{*shelf, pasteboard};
        dependencies.tools = [this] { return QList<ShelfToolReceiver>{tool.receiver()}; };
        dependencies.showTool = [this](ShelfFileTool shown) { this->shown.append(shown); };
        page = std::make_unique<ShelfPage>(std::move(dependencies));
        page->resize(720, 560);
        page->show();
        return *page;
    }
    // The tool holds files of its own, so a hand-off is reviewed first.
    void holdOwnFiles() {
        tool.state.currentNames = {QStringLiteral("mine.png")};
        tool.state.replacementDescription = QStringLiteral("Replaces the 1 picture chosen in Image Tools.");
    }
    ShelfToolReviewView* review() const { return dynamic_cast<ShelfToolReviewView*>(page->sheet()); }
    void settle() {
        ASSERT_TRUE(testing::waitUntil([&] { return !shelf->isBusy(); }, 5'000)) << "the operation to end";
    }

    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
    std::shared_ptr<FakeShelfFiles> files = std::make_shared<FakeShelfFiles>();
    std::unique_ptr<ShelfController> shelf;
    std::unique_ptr<ShelfPage> page;
    ScriptedTool tool;
    QList<ShelfFileTool> shown;
};

TEST_F(ShelfHandoffViewsTest, theReviewCountsTheFilesShowsTheToolsStateAndStaysOpenOnAFailedConfirm) {
    const auto selection = shelf->toolSelection({shelf->collections().first().items.first().id},
                                                shelf->collections().first().id);
    ASSERT_TRUE(selection.has_value());
    const ShelfToolState off{false, true, {QStringLiteral("one.png"), QStringLiteral("two.png"), QStringLiteral("three.png")},
                             QStringLiteral("Replaces the 3 pictures in Image Tools.")};
    QList<std::optional<QString>> answers{QStringLiteral("Image Tools changed. Review the handoff again."), std::nullopt};
    ShelfToolReviewView sheet({*selection, ShelfFileTool::videos, {QUuid::createUuid(), off}},
                              [&answers] { return answers.takeFirst(); });
    sheet.show();
    EXPECT_EQ(sheet.countText(), QStringLiteral("Load 1 selected file reference from Shelf."));
    const QStringList texts = sheet.shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Enable Video Tools to load these files.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Replaces the 3 pictures in Image Tools.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Current selection (3)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("one.png\ntwo.png\nthree.png")));
    EXPECT_TRUE(texts.contains(QStringLiteral("/files/a.png"))) << "a file's detail is its stored path";
    EXPECT_EQ(sheet.confirmButton()->text(), QStringLiteral("Enable and Open"));
    testing::writeShot(sheet, QStringLiteral("shelf-tool-review"));

    sheet.confirm();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.errorText(), QStringLiteral("Image Tools changed. Review the handoff again."));
    sheet.confirm();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.errorText(), QString());

    // Twelve files, a tool that is on and holds nothing.
    ShelfToolSelection twelve = *selection;
    for (int i = 0; i < 11; ++i)
        twelve.items.append(fileItem(QStringLiteral("/files/%1.png").arg(i)));
    ShelfToolReviewView other({twelve, ShelfFileTool::images, {QUuid::createUuid(), {true, true, {}, std::nullopt}}}, {});
    EXPECT_EQ(other.countText(), QStringLiteral("Load 12 selected file references from Shelf."));
    EXPECT_EQ(other.confirmButton()->text(), QStringLiteral("Open in Tool"));
    EXPECT_FALSE(other.shownTexts().join(QLatin1Char('|')).contains(QStringLiteral("Current selection")));
}

// The menu choice is the confirmation: the files go straight to the tool (switched on when off), and
// only a tool holding files of its own asks before they are replaced.
TEST_F(ShelfHandoffViewsTest, aMenuChoiceHandsTheFilesOverAtOnceAndOnlyReplacingAToolsOwnFilesIsReviewed) {
    tool.state.isEnabled = false;
    makePage().selectRows({0, 1});
    page->reviewHandoff(ShelfFileTool::images);
    EXPECT_EQ(page->sheet(), nullptr) << "no second question";
    settle();
    EXPECT_EQ(tool.enabled, 1);
    EXPECT_EQ(tool.loaded, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/files/a.png")),
                                        QUrl::fromLocalFile(QStringLiteral("/files/b.jpg"))}));
    EXPECT_EQ(shown, QList<ShelfFileTool>{ShelfFileTool::images});

    tool.loaded.clear();
    tool.state.currentNames = {QStringLiteral("mine.png")};
    tool.state.replacementDescription = QStringLiteral("Replaces the 1 picture chosen in Image Tools.");
    tool.revision = QUuid::createUuid();
    page->selectRows({1});
    page->reviewHandoff(ShelfFileTool::images);
    ASSERT_NE(review(), nullptr) << "the tool's own selection is replaced only once confirmed";
    EXPECT_EQ(review()->countText(), QStringLiteral("Load 1 selected file reference from Shelf."));
    EXPECT_TRUE(tool.loaded.isEmpty());
    review()->confirm();
    settle();
    EXPECT_EQ(tool.loaded, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/files/b.jpg"))});
    EXPECT_EQ(page->sheet(), nullptr);

    // The page's own button drops its menu down, and its row hands the files over.
    tool.state = ShelfToolState{true, true, {}, std::nullopt};
    tool.loaded.clear();
    page->selectRows({0});
    page->openInToolButton()->click();
    QMenu* menu = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        for (QMenu* candidate : page->openInToolButton()->findChildren<QMenu*>())
            if (candidate->isVisible())
                menu = candidate;
        return menu != nullptr;
    }, 5'000)) << "the tools' menu to open";
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Image Tools…"));
    menu->actions().first()->trigger();
    menu->close();
    settle();
    EXPECT_EQ(tool.loaded, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/files/a.png"))});

    // A text item does not suit the tool: nothing opens.
    page->selectRows({2});
    page->reviewHandoff(ShelfFileTool::images);
    EXPECT_EQ(page->sheet(), nullptr);
    EXPECT_EQ(page->messageText(), ShelfToolHandoffError::unsupported(ShelfFileTool::images).message);
}

// A file renamed after it was shelved: the review names it where it is now, not where it was.
TEST_F(ShelfHandoffViewsTest, theReviewShowsARenamedFileAtItsCurrentPath) {
    files->movedTo.insert(QStringLiteral("/files/a.png"), QStringLiteral("/files/Trip 1.png"));
    holdOwnFiles();
    makePage().selectRows({0, 1});
    page->reviewHandoff(ShelfFileTool::images);
    ASSERT_NE(review(), nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return review()->shownTexts().contains(QStringLiteral("/files/Trip 1.png")); }, 5'000))
        << "the renamed file's current path";
    EXPECT_FALSE(review()->shownTexts().contains(QStringLiteral("/files/a.png")));
    EXPECT_TRUE(review()->shownTexts().contains(QStringLiteral("/files/b.jpg")));
}

TEST_F(ShelfHandoffViewsTest, aChangeOfTheToolOrAShelfCommitAfterTheReviewAsksForANewOne) {
    holdOwnFiles();
    makePage().selectRows({0});
    page->reviewHandoff(ShelfFileTool::images);
    ASSERT_NE(review(), nullptr);
    tool.revision = QUuid::createUuid();
    review()->confirm();
    ASSERT_NE(review(), nullptr) << "the sheet stays open";
    EXPECT_EQ(review()->errorText(), ShelfToolHandoffError::targetChanged().message);
    review()->reject();

    page->selectRows({0});
    page->reviewHandoff(ShelfFileTool::images);
    ASSERT_NE(review(), nullptr);
    ASSERT_TRUE(shelf->togglePinned(shelf->collections().first().items.at(2).id, shelf->collections().first().id).has_value());
    review()->confirm();
    ASSERT_NE(review(), nullptr);
    EXPECT_EQ(review()->errorText(), ShelfError::collectionChanged().message);
    EXPECT_TRUE(tool.loaded.isEmpty());
}

TEST_F(ShelfHandoffViewsTest, stopWaitingEndsTheRunningHandoff) {
    files->holding = true;
    makePage().selectRows({0});
    page->reviewHandoff(ShelfFileTool::images);
    ASSERT_TRUE(shelf->isBusy());
    auto* stop = page->findChild<QAbstractButton*>(QStringLiteral("shelfStopWaiting"));
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isVisible());
    stop->click();
    EXPECT_FALSE(shelf->isBusy());
    files->holding = false;
    files->gate.release(4);
    // The look-up that finishes late loads nothing.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(tool.loaded.isEmpty());
    EXPECT_FALSE(stop->isVisible());
}

TEST_F(ShelfHandoffViewsTest, aDraggedFileIsLookedUpWhenAskedAndADeletedOrStuckOneDeliversNothing) {
    const ShelfFileReference a = FakeShelfFiles::reference(QStringLiteral("/files/a.png"));
    const ShelfFileReference b = FakeShelfFiles::reference(QStringLiteral("/files/b.png"));
    ShelfFileDrag drag({a, b}, files);
    EXPECT_EQ(drag.formats(), (QStringList{QStringLiteral("text/uri-list"), QStringLiteral("text/plain")}));
    files->deleted.insert(QStringLiteral("/files/b.png"));
    EXPECT_EQ(drag.urls(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/files/a.png"))});
    EXPECT_EQ(drag.text(), QStringLiteral("/files/a.png"));

    ShelfFileDrag gone({b}, files);
    EXPECT_TRUE(gone.urls().isEmpty());
    EXPECT_TRUE(gone.data(QStringLiteral("text/uri-list")).isEmpty());

    files->holding = true;
    ShelfFileDrag stuck({a}, files, std::chrono::milliseconds(150));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(stuck.urls().isEmpty());
    EXPECT_LT(clock.elapsed(), 1'500) << "the wait is bounded";
    files->holding = false;
    files->gate.release(1);
    QThreadPool::globalInstance()->waitForDone(2'000);

    // From the page: the selected file rows.
    makePage().selectRows({0});
    std::unique_ptr<QMimeData> fromPage(page->dragData());
    ASSERT_NE(fromPage, nullptr);
    EXPECT_EQ(fromPage->urls(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/files/a.png"))});
}

} // namespace
} // namespace talvorn
