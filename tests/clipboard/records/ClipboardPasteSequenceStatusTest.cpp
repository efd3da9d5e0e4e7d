/*
 * Drives a paste sequence of three texts through the buttons of its status view. The fixture
 * copies the texts, starts the sequence from their ids and the library's current revision, and
 * builds the view on the controller's sequence. One test steps forward and back until the run
 * finishes, the other puts foreign content on the clipboard and checks that the next press ends
 * the run without writing over it.
 */
#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"
#include "TALVORN/clipboard/records/ClipboardPasteSequenceStatus.h"
#include "tests/support/TestSupport.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace talvorn {
namespace {

using namespace talvorn::testing;

class ClipboardPasteSequenceStatusTest : public ClipboardControllerFixture {
protected:
    void SetUp() override {
        startWatching();
        for (const QString& value : {QStringLiteral("Hello"), QStringLiteral("second"), QStringLiteral("third")}) {
            now += 1;
            copyText(value);
            tick();
        }
        QList<QUuid> ids;
        for (const ClipboardEntry& entry : controller->library().entries)
            ids.append(entry.id);
        // The order of the ids is the order of the run, so "Hello" is item 1 and "third" is item
        // 3.
        ASSERT_TRUE(controller->startPasteSequence(ids, controller->revision())) << message().toStdString();
        status = std::make_unique<ClipboardPasteSequenceStatus>(controller->pasteSequence());
        status->show();
    }
    // Destroyed before the base fixture's members, so the view is gone before the controller whose
    // sequence it shows.
    std::unique_ptr<ClipboardPasteSequenceStatus> status;
};

TEST_F(ClipboardPasteSequenceStatusTest, stepsThroughTheRunAndShowsHowItEnded) {
    EXPECT_TRUE(status->runningView().isVisible());
    EXPECT_EQ(status->positionLabel().text(), QStringLiteral("Item 1 of 3 is on the clipboard: “Hello”"));
    EXPECT_FALSE(status->backButton().isEnabled());
    writeShot(*status, QStringLiteral("clipboard-paste-sequence-status"));
    // Item 2 is the first with one before it, so Back becomes available here and returns to item
    // 1.
    status->skipButton().click();
    EXPECT_TRUE(status->backButton().isEnabled());
    status->backButton().click();
    EXPECT_EQ(status->positionLabel().text(), QStringLiteral("Item 1 of 3 is on the clipboard: “Hello”"));
    status->skipButton().click();
    status->skipButton().click();
    EXPECT_EQ(status->positionLabel().text(), QStringLiteral("Item 3 of 3 is on the clipboard: “third”"));
    // Skipping past item 3 ends the run: the outcome takes the place of the running view.
    status->skipButton().click();
    EXPECT_FALSE(status->runningView().isVisible());
    EXPECT_TRUE(status->outcomeRow().isVisible());
    EXPECT_EQ(status->outcomeLabel().text(), QStringLiteral("Paste Sequence finished. The last item stays on the clipboard."));
    status->dismissButton().click();
    EXPECT_FALSE(status->outcomeRow().isVisible());
    // Dismissing clears the outcome in the sequence itself, not just the row that shows it.
    EXPECT_FALSE(controller->pasteSequence().outcome());
}

TEST_F(ClipboardPasteSequenceStatusTest, aForeignCopyEndsTheRunAsReplacedOnTheNextPress) {
    // No tick() follows, so the watcher has not yet seen this copy and the press itself has to
    // notice it.
    copyText(QStringLiteral("from elsewhere"));
    const qint64 foreign = board.changeCount();
    // Stop was pressed, yet the outcome is the replaced one: the foreign copy takes precedence
    // over the reason for the press.
    status->stopButton().click();
    EXPECT_EQ(status->outcomeLabel().text(),
              QStringLiteral("Paste Sequence ended because something else was copied. TALVORN left the new clipboard "
                             "content as it is."));
    EXPECT_EQ(board.changeCount(), foreign) << "the foreign content stays";
}

} // namespace
} // namespace talvorn
