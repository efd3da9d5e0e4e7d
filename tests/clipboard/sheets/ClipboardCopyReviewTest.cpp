#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"
#include "TALVORN/clipboard/sheets/ClipboardCopyReview.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Item = platform::Pasteboard::Item;

class ClipboardCopyReviewTest : public ClipboardControllerFixture {
protected:
    void SetUp() override { startWatching(); }

    // Records as the records view hands them over: captured, then history paused.
    QList<ClipboardEntry> capture(const QList<Item>& items) {
        for (const Item& item : items) {
            now += 1;
            board.copyElsewhere(item);
            tick();
        }
        const QList<ClipboardEntry>& all = controller->library().entries;
        return all.mid(all.size() - items.size());
    }
    static Item text(const QString& value) { return Item{{{QStringLiteral("UTF8_STRING"), value.toUtf8()}}}; }
    static Item picture(QColor colour) { return Item{{{QStringLiteral("image/png"), pngBytes(8, 8, colour)}}}; }
    static Item file(const QString& path) {
        return Item{{{QStringLiteral("text/uri-list"), (QStringLiteral("file://") + path + QStringLiteral("\r\n")).toUtf8()}}};
    }
    // `pause`: stop watching as the opener does. The controller has no public way yet to mark watching
    // for resumption, so a test that needs watching after the first copy leaves it running.
    std::unique_ptr<ClipboardCopyReview> open(const QList<ClipboardEntry>& entries, bool pause = true) {
        if (pause)
            controller->stopMonitoring();
        auto sheet = std::make_unique<ClipboardCopyReview>(*controller, entries, controller->revision());
        sheet->show();
        return sheet;
    }
    // Waits for the controller's copy to end.
    void settle() { wait(controller->task()); }
};

TEST_F(ClipboardCopyReviewTest, whatTheRecordsAllow) {
    const QList<ClipboardEntry> images = capture({picture(Qt::red), picture(Qt::green)});
    const QList<ClipboardEntry> files = capture({file(QStringLiteral("/tmp/a")), file(QStringLiteral("/tmp/b")),
                                                 file(QStringLiteral("/tmp/c"))});
    const QList<ClipboardEntry> texts = capture({text(QStringLiteral("a")), text(QStringLiteral("b"))});
    QList<ClipboardEntry> fiftyOne;
    for (int i = 0; i < 51; ++i) {
        ClipboardEntry entry = texts.first();
        entry.id = QUuid::createUuid();
        fiftyOne.append(entry);
    }
    const struct {
        const char* name;
        QList<ClipboardEntry> entries;
        bool together;
        bool sequence;
    } cases[] = {
        {"one image", images.mid(0, 1), true, false},
        {"two images", images, false, false},
        {"three file lists", files, true, false},
        {"two texts", texts, false, true},
        {"fifty-one texts", fiftyOne, false, false},
    };
    for (const auto& c : cases) {
        auto sheet = open(c.entries);
        EXPECT_EQ(sheet->copyTogetherButton().isEnabled(), c.together) << c.name;
        EXPECT_EQ(sheet->sequenceButton().isEnabled(), c.sequence) << c.name;
        EXPECT_EQ(sheet->copyNextButton().text(), QStringLiteral("Copy Next (1/%1)").arg(c.entries.size())) << c.name;
    }
    // Joined: images cannot be joined; fifty-one short texts fit in 64 KiB.
    auto twoImages = open(images);
    twoImages->setFormat(ClipboardCopyFormat::joined);
    EXPECT_TRUE(twoImages->joinWarning().isVisibleTo(twoImages.get()));
    EXPECT_FALSE(twoImages->copyTogetherButton().isEnabled());
    auto many = open(fiftyOne);
    many->setFormat(ClipboardCopyFormat::joined);
    EXPECT_TRUE(many->copyTogetherButton().isEnabled());
}

TEST_F(ClipboardCopyReviewTest, joinedPreviewCountsUtf8Bytes) {
    auto sheet = open(capture({text(QStringLiteral("a")), text(QStringLiteral("b"))}));
    sheet->setFormat(ClipboardCopyFormat::joined);
    const auto separator = [](const char* title) {
        for (const auto& [name, value] : ClipboardCopyReview::separators())
            if (name == QLatin1String(title))
                return value;
        return QStringLiteral("?");
    };
    sheet->setSeparator(separator("Comma and Space"));
    EXPECT_EQ(sheet->joinPreview().toPlainText(), QStringLiteral("a, b"));
    EXPECT_EQ(sheet->joinCount().text(), QStringLiteral("4 UTF-8 bytes"));
    writeShot(*sheet, QStringLiteral("clipboard-copy-review-joined"));
    sheet->setSeparator(separator("None"));
    EXPECT_EQ(sheet->joinPreview().toPlainText(), QStringLiteral("ab"));
    EXPECT_EQ(sheet->joinCount().text(), QStringLiteral("2 UTF-8 bytes"));
    sheet->setSeparator(QString(1'025, u'-'));
    EXPECT_TRUE(sheet->joinWarning().isVisibleTo(sheet.get()));
    EXPECT_FALSE(sheet->copyTogetherButton().isEnabled());

    // Copy Together in the joined form puts one text on the clipboard.
    sheet->setSeparator(separator("Space"));
    sheet->copyTogether();
    settle();
    EXPECT_EQ(board.string(), QStringLiteral("a b"));
    EXPECT_TRUE(sheet->hasCopied());
    EXPECT_FALSE(sheet->sequenceButton().isEnabled());
}

TEST_F(ClipboardCopyReviewTest, copyNextWalksTheChosenOrder) {
    auto sheet = open(capture({text(QStringLiteral("one")), text(QStringLiteral("two")), text(QStringLiteral("three"))}));
    writeShot(*sheet, QStringLiteral("clipboard-copy-review"));
    // Reordering before any copy: the second record comes first.
    sheet->moveDown(0);
    EXPECT_EQ(sheet->nextIndex(), 0);
    sheet->setFormat(ClipboardCopyFormat::joined);
    const QStringList expected{QStringLiteral("two"), QStringLiteral("one"), QStringLiteral("three")};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(sheet->copyNextButton().isEnabled()) << i << message().toStdString();
        EXPECT_EQ(sheet->copyNextButton().text(), QStringLiteral("Copy Next (%1/3)").arg(i + 1));
        sheet->copyNextButton().click();
        settle();
        // Each record goes back in its own kind, whatever the format picker shows.
        EXPECT_EQ(board.string(), expected[i]);
        EXPECT_EQ(sheet->nextIndex(), i + 1);
        EXPECT_FALSE(sheet->upButton(1).isEnabled());
        EXPECT_FALSE(sheet->downButton(0).isEnabled());
        EXPECT_FALSE(sheet->sequenceButton().isEnabled());
        // After a landed copy the arrows no longer move anything.
        const QUuid last = sheet->entries()[2].id;
        sheet->moveUp(2);
        EXPECT_EQ(sheet->entries()[2].id, last);
        EXPECT_EQ(sheet->nextIndex(), i + 1);
    }
    EXPECT_FALSE(sheet->copyNextButton().isVisibleTo(sheet.get()));
    EXPECT_TRUE(sheet->allCopiedLabel().isVisibleTo(sheet.get()));
    EXPECT_EQ(sheet->entries()[0].payload.asText() ? *sheet->entries()[0].payload.asText() : QString(),
              QStringLiteral("two"));
}

TEST_F(ClipboardCopyReviewTest, aFailedCopyLeavesTheNextRecordInPlace) {
    const QList<ClipboardEntry> entries = capture({text(QStringLiteral("one")), text(QStringLiteral("two"))});
    auto sheet = open(entries);
    // The clipboard refuses the write: the copy ends without landing.
    board.refuseWrites(true);
    sheet->copyNext();
    settle();
    EXPECT_EQ(sheet->nextIndex(), 0);
    EXPECT_FALSE(sheet->hasCopied());
    EXPECT_TRUE(sheet->messageLabel().isVisibleTo(sheet.get()));
    EXPECT_TRUE(sheet->sequenceButton().isEnabled());
}

TEST_F(ClipboardCopyReviewTest, aChangedLibraryOrHistoryOffMakesTheSheetStale) {
    auto sheet = open(capture({text(QStringLiteral("one")), text(QStringLiteral("two"))}), false);
    sheet->copyNext();
    settle();
    ASSERT_TRUE(sheet->hasCopied()) << message().toStdString();
    EXPECT_FALSE(sheet->isStale()) << "the sheet's own copy does not change the library";
    // Watching after the copy: a copy elsewhere becomes a record.
    ASSERT_TRUE(controller->isMonitoring());
    now += 1;
    copyText(QStringLiteral("from elsewhere"));
    tick();
    EXPECT_TRUE(sheet->isStale());
    EXPECT_TRUE(sheet->staleLabel().isVisibleTo(sheet.get()));
    EXPECT_FALSE(sheet->copyNextButton().isEnabled());
    EXPECT_FALSE(sheet->copyTogetherButton().isEnabled());
    EXPECT_FALSE(sheet->sequenceButton().isEnabled());
    writeShot(*sheet, QStringLiteral("clipboard-copy-review-stale"));

    auto fresh = open(capture({text(QStringLiteral("three")), text(QStringLiteral("four"))}));
    EXPECT_FALSE(fresh->isStale());
    controller->setEnabled(false);
    EXPECT_TRUE(fresh->isStale());
    EXPECT_FALSE(fresh->sequenceButton().isEnabled());
}

TEST_F(ClipboardCopyReviewTest, startedSequenceClosesTheSheet) {
    auto sheet = open(capture({text(QStringLiteral("one")), text(QStringLiteral("two"))}));
    QSignalSpy accepted(sheet.get(), &QDialog::accepted);
    ASSERT_TRUE(sheet->sequenceButton().isEnabled());
    sheet->sequenceButton().click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_TRUE(controller->pasteSequence().position());
}

} // namespace
} // namespace talvorn
