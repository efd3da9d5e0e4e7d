/*
 * Exercises the sheet where records are picked in an order and then copied as one joined text or
 * started as a paste sequence. Tests capture records first, open a sheet on the fixture's
 * controller, and change the picks by toggling ids or clicking rows. The sheet reports that it is
 * done through a callback, which the fixture merely counts, so a test can tell a finished action
 * from one that left the sheet open.
 */
#include "tests/clipboard/page/ClipboardPageFixture.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"
#include "TALVORN/clipboard/page/PasteInOrderSheet.h"
#include "TALVORN/clipboard/page/SequencePickRow.h"
#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

using namespace talvorn::testing;

// The close callback increments closed through this. As closed is declared before sheet, it is
// destroyed after it and stays valid for as long as the sheet can call back.
class PasteInOrderSheetTest : public ClipboardPageFixture {
protected:
    int closed = 0;
    std::unique_ptr<PasteInOrderSheet> sheet;

    PasteInOrderSheet& openSheet() {
        sheet = std::make_unique<PasteInOrderSheet>(*controller, [this] { ++closed; });
        sheet->resize(600, 700);
        sheet->show();
        return *sheet;
    }
    // An empty result is what the tests expect for an unpicked record, but a record without a row
    // gives the same, so it does not prove that the row is there.
    std::optional<int> numberOf(const QUuid& id) const {
        for (SequencePickRow* row : sheet->rows())
            if (row->entry().id == id)
                return row->number();
        return std::nullopt;
    }
};

TEST_F(PasteInOrderSheetTest, anEmptyLibraryOffersNothingToPick) {
    openSheet();
    ASSERT_NE(sheet->emptyView(), nullptr);
    EXPECT_EQ(sheet->countText().text(), QStringLiteral("Nothing picked yet"));
    EXPECT_FALSE(sheet->clearButton().isEnabled());
    EXPECT_FALSE(sheet->copyButton().isEnabled());
    EXPECT_FALSE(sheet->startButton().isEnabled());
}

TEST_F(PasteInOrderSheetTest, picksAreNumberedInOrderAndRenumberedWhenOneGoes) {
    const auto records = capture({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    openSheet();
    sheet->toggle(records[0].id);
    EXPECT_TRUE(sheet->clearButton().isEnabled());
    // One pick is enough to clear, but neither to copy nor to start.
    EXPECT_FALSE(sheet->copyButton().isEnabled());
    EXPECT_EQ(sheet->startButton().text(), QStringLiteral("Start with 1 Items"));
    EXPECT_FALSE(sheet->startButton().isEnabled());
    sheet->toggle(records[1].id);
    sheet->toggle(records[2].id);
    // The picks were A, B, C. Taking B out moves C from 3 to 2, and picking B again puts it at the
    // end as 3 rather than back in its old place.
    sheet->toggle(records[1].id);
    EXPECT_EQ(numberOf(records[0].id), 1);
    EXPECT_EQ(numberOf(records[2].id), 2);
    EXPECT_EQ(numberOf(records[1].id), std::nullopt);
    sheet->toggle(records[1].id);
    EXPECT_EQ(numberOf(records[1].id), 3);
    EXPECT_EQ(sheet->countText().text(), QStringLiteral("3 picked"));
    EXPECT_TRUE(sheet->startButton().isEnabled());
    writeShot(*sheet, QStringLiteral("clipboard-page-paste-in-order-picked"));
}

TEST_F(PasteInOrderSheetTest, theListHoldsFortyAndThePicksFifty) {
    QList<ClipboardEntry> entries;
    for (int i = 0; i < 60; ++i)
        entries << textEntry(QStringLiteral("t%1").arg(i), fixtureNow + i);
    // The image is the newest entry of all, yet t59 must lead the list, so pictures are left out
    // of the candidates.
    entries << imageEntry(pngBytes(2, 2), 2, 2, fixtureNow + 100);
    const auto listed = PasteInOrderSheet::candidates(entries);
    ASSERT_EQ(listed.size(), 40);
    EXPECT_EQ(listed.first().title, QStringLiteral("t59"));

    const auto records = capture({QStringLiteral("x")});
    openSheet();
    // The picks accept ids that belong to no record, so 49 random ones plus the captured record
    // reach the limit of 50 without capturing fifty texts.
    for (int i = 0; i < 49; ++i)
        sheet->toggle(QUuid::createUuid());
    sheet->toggle(records[0].id);
    EXPECT_EQ(sheet->picked().size(), 50);
    const QUuid more = QUuid::createUuid();
    sheet->toggle(more);
    EXPECT_FALSE(sheet->picked().contains(more));
    // The refused id was not remembered: it gets in only when toggled again after a pick has been
    // given up.
    sheet->toggle(records[0].id);
    sheet->toggle(more);
    EXPECT_TRUE(sheet->picked().contains(more));
}

TEST_F(PasteInOrderSheetTest, copyAsOneTextJoinsThePicksAndCloses) {
    const auto records = capture({QStringLiteral("first"), QStringLiteral("second")});
    openSheet();
    // Rows run newest first, so row 1 is "first" and row 0 is "second". The joined text follows
    // the clicks, not the rows.
    sheet->rows()[1]->click();
    sheet->rows()[0]->click();
    sheet->copyButton().click();
    EXPECT_EQ(closed, 1);
    // The close is counted as soon as the click returns, but the clipboard has to be given time
    // before it is read.
    settle();
    EXPECT_EQ(board.data(QStringLiteral("UTF8_STRING")), QByteArray("first\nsecond"));
}

TEST_F(PasteInOrderSheetTest, startingRunsTheSequenceAndAGoneRecordKeepsTheSheetOpen) {
    const auto records = capture({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    openSheet();
    sheet->toggle(records[0].id);
    sheet->toggle(records[2].id);
    // The record is removed after it was picked, so the sheet still holds its id when start()
    // runs.
    wait(controller->removeEntries({records[2].id}, controller->revision()));
    sheet->start();
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(message(), ClipboardError::of(ClipboardError::Kind::changed).message);

    // Toggling the vanished id takes it out of the picks, which leaves "one" and then "two", both
    // still present, for the second start.
    sheet->toggle(records[2].id);
    sheet->toggle(records[1].id);
    sheet->start();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(controller->pasteSequence().position().has_value());
    EXPECT_FALSE(sheet->startButton().isEnabled());
}

} // namespace
} // namespace talvorn
