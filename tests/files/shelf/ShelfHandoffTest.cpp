/*
 * Checks the rules for handing shelf items to a file tool. The first test runs checkSuitable over
 * a table of selections. The second follows one handoff: a selection is taken from a saved
 * collection, handoffItems turns it into a receipt for a receiver, and verifyHandoffReceipt
 * compares that receipt with the receiver as it is later. Between these steps the test changes the
 * tool, its state, its revision or the shelf, and expects the matching refusal.
 */
#include "TALVORN/files/shelf/ShelfController.h"
#include "platform/testing/FakeDefaults.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// No file is created; the item only describes one. The static counter gives each item its own
// inode number, starting at 11, so even two items with the same path have different references.
ShelfItem fileItem(const QString& path, bool folder = false) {
    static quint64 inode = 10;
    return ShelfItem{QUuid::createUuid(), QStringLiteral("f"),
                     ShelfFileReference{path.toUtf8(), path, QStringLiteral("fsid:1"), ++inode, 1'700'000'000, 0, folder}, 1,
                     std::nullopt};
}

// Numbers the names from zero: files(3, "pdf") gives file0.pdf, file1.pdf and file2.pdf. A count
// of zero gives an empty list.
QList<ShelfItem> files(int count, const QString& extension) {
    QList<ShelfItem> items;
    for (int i = 0; i < count; ++i)
        items.append(fileItem(QStringLiteral("/home/me/file%1.%2").arg(i).arg(extension)));
    return items;
}

TEST(ShelfHandoffTest, eachToolTakesOnlyItsKindUpToItsLimit) {
    struct Case {
        ShelfFileTool tool;
        QList<ShelfItem> items;
        bool suits;
    };
    const ShelfItem text{QUuid::createUuid(), QStringLiteral("t"), QStringLiteral("text"), 1, std::nullopt};
    // Limits are tested at their edge where it matters: 40 images pass and 41 do not, 8 videos
    // pass and 9 do not. Upper-case JPG passes, so case is ignored. A folder suits zip but not
    // rename, and an empty selection is refused.
    const Case cases[] = {
        {ShelfFileTool::images, files(40, QStringLiteral("JPG")), true},
        {ShelfFileTool::images, files(41, QStringLiteral("png")), false},
        {ShelfFileTool::images, files(1, QStringLiteral("gif")), false},
        {ShelfFileTool::videos, files(8, QStringLiteral("mov")), true},
        {ShelfFileTool::videos, files(9, QStringLiteral("mp4")), false},
        {ShelfFileTool::pdf, files(20, QStringLiteral("pdf")), true},
        {ShelfFileTool::pdf, files(21, QStringLiteral("pdf")), false},
        {ShelfFileTool::zip, {fileItem(QStringLiteral("/home/me/folder"), true), fileItem(QStringLiteral("/home/me/notes"))}, true},
        {ShelfFileTool::zip, files(201, QStringLiteral("txt")), false},
        {ShelfFileTool::rename, {fileItem(QStringLiteral("/home/me/folder"), true)}, false},
        {ShelfFileTool::rename, files(200, QStringLiteral("txt")), true},
        {ShelfFileTool::ocr, files(1, QStringLiteral("tiff")), true},
        {ShelfFileTool::ocr, files(2, QStringLiteral("png")), false},
        {ShelfFileTool::ocr, files(1, QStringLiteral("pdf")), false},
        {ShelfFileTool::screenshots, files(1, QStringLiteral("jpeg")), true},
        {ShelfFileTool::screenshots, {}, false},
        {ShelfFileTool::zip, {text}, false},
    };
    for (const Case& c : cases) {
        const auto checked = checkSuitable(c.items, c.tool);
        EXPECT_EQ(checked.has_value(), c.suits) << toolName(c.tool).toStdString() << " with " << c.items.size();
        // A case that wrongly passes has already failed the check above; it has no error to read,
        // so the comparison is skipped.
        if (!c.suits && !checked) {
            EXPECT_EQ(checked.error(), ShelfToolHandoffError::unsupported(c.tool));
        }
    }
    EXPECT_EQ(ShelfToolHandoffError::unsupported(ShelfFileTool::pdf).message,
              QStringLiteral("Select only PDF documents, up to 20 at a time. Every selected item must be supported; text, "
                             "links and other files are not skipped."));
}

TEST(ShelfHandoffTest, aReviewHoldsOnlyWhileTheShelfAndTheToolStayAsTheyWere) {
    platform::FakeDefaults defaults;
    ShelfController shelf(ShelfController::Dependencies{defaults, nullptr});
    shelf.setEnabled(true);
    ShelfCollection work{QUuid::createUuid(), QStringLiteral("Work"), true, files(3, QStringLiteral("pdf"))};
    ASSERT_TRUE(shelf.saveCollection(work, std::nullopt).has_value());

    // The ids are given in reverse, third item before first, to show that the result follows the
    // collection and not the request.
    const auto selection = shelf.toolSelection({work.items.at(2).id, work.items.at(0).id}, work.id);
    ASSERT_TRUE(selection.has_value());
    EXPECT_EQ(selection->items, (QList<ShelfItem>{work.items.at(0), work.items.at(2)})) << "in the collection's order";
    EXPECT_TRUE(shelf.isSelectionCurrent(*selection));
    // An empty request and an unknown id get the same error as a collection that has changed.
    EXPECT_EQ(shelf.toolSelection({}, work.id).error(), ShelfError::collectionChanged());
    EXPECT_EQ(shelf.toolSelection({QUuid::createUuid()}, work.id).error(), ShelfError::collectionChanged());

    ShelfToolState state{false, true, {}, std::nullopt};
    // The state function captures by reference, so later edits to state are seen the next time the
    // receiver is asked.
    ShelfToolReceiver receiver{ShelfFileTool::pdf, QUuid::createUuid(), [&state] { return state; }, {}, {}};
    const auto receipt = shelf.handoffItems(*selection, receiver);
    ASSERT_TRUE(receipt.has_value());
    EXPECT_TRUE(ShelfController::verifyHandoffReceipt(*receipt, receiver).has_value());
    // The same PDF selection is refused once the receiver is for images, so handoffItems checks
    // suitability itself. The tool is put back before the next steps.
    receiver.tool = ShelfFileTool::images;
    EXPECT_EQ(shelf.handoffItems(*selection, receiver).error(), ShelfToolHandoffError::unsupported(ShelfFileTool::images));
    receiver.tool = ShelfFileTool::pdf;

    state.canReceive = false;
    EXPECT_EQ(shelf.handoffItems(*selection, receiver).error(), ShelfToolHandoffError::busy(ShelfFileTool::pdf));
    // The receipt remembers a state that could receive, so the difference is reported as a changed
    // target, not as a busy tool.
    EXPECT_EQ(ShelfController::verifyHandoffReceipt(*receipt, receiver).error(), ShelfToolHandoffError::targetChanged());
    // Built by hand with the current revision and state, so nothing has changed and the busy
    // answer can show.
    ShelfToolReceipt busyReceipt{receiver.revision, state};
    EXPECT_EQ(ShelfController::verifyHandoffReceipt(busyReceipt, receiver).error(), ShelfToolHandoffError::busy(ShelfFileTool::pdf));
    state.canReceive = true;
    // The state matches the receipt again; the new revision alone is enough to make it stale.
    receiver.revision = QUuid::createUuid();
    EXPECT_EQ(ShelfController::verifyHandoffReceipt(*receipt, receiver).error(), ShelfToolHandoffError::targetChanged());

    // Any save, even of another collection, or a switch makes the selection stale.
    ASSERT_TRUE(shelf.saveCollection(ShelfCollection{QUuid::createUuid(), QStringLiteral("Other"), true, {}}, std::nullopt).has_value());
    EXPECT_FALSE(shelf.isSelectionCurrent(*selection));
    const auto fresh = shelf.toolSelection({work.items.at(0).id}, work.id);
    // The shelf is already on, yet the repeated call still makes the fresh selection stale.
    shelf.setEnabled(true);
    EXPECT_FALSE(shelf.isSelectionCurrent(*fresh));
}

} // namespace
} // namespace talvorn
