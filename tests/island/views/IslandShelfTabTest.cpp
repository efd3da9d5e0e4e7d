/*
 * Checks the island's Shelf tab: its row of chips, its count line, and what clicks, drops and
 * drags do. Entries go in through setEntries, and what the user does comes out through callbacks
 * that record() turns into lists in a Calls object. The tests compare those lists, so no real
 * shelf, clipboard or file is touched. Calls has to outlive the tab, as the callbacks hold a
 * reference to it.
 */
#include "TALVORN/island/views/IslandShelfTab.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Fills text, link and path whatever the kind, so a result depends on the kind and not on which
// field happens to be set. Each entry gets a fresh id, so two with the same title still differ.
IslandShelfEntry entry(const QUuid& collection, IslandShelfEntry::Kind kind, const QString& title) {
    IslandShelfEntry made{collection, QUuid::createUuid(), title, kind};
    made.text = title;
    made.link = QUrl(QStringLiteral("https://example.org/") + title);
    made.path = QStringLiteral("/nowhere/") + title;
    return made;
}

// The tab on the island's black, as its window shows it.
void shoot(IslandShelfTab& tab, const QString& name) {
    QWidget island;
    island.resize(520, 180);
    island.setAutoFillBackground(true);
    QPalette palette = island.palette();
    palette.setColor(QPalette::Window, Qt::black);
    island.setPalette(palette);
    tab.setParent(&island);
    tab.setGeometry(QRect(26, 8, 468, 160));
    island.show();
    tab.show();
    // Layout work posted by show() is delivered here; no event loop runs that would do it before
    // the shot.
    QCoreApplication::sendPostedEvents();
    testing::writeShot(island, name);
    // The tab lives on the test's stack. Left as a child, it would be deleted by the island's
    // destructor.
    tab.setParent(nullptr);
}

struct Calls {
    QList<IslandShelfEntry> opened, copied, removed;
    // One inner list for each drop, so a drop split over several calls would show.
    QList<QList<QUrl>> kept;
    int shelfShown = 0;
};

IslandShelfTab::Actions record(Calls& calls) {
    IslandShelfTab::Actions actions;
    actions.open = [&calls](const IslandShelfEntry& e) { calls.opened.append(e); };
    actions.copy = [&calls](const IslandShelfEntry& e) { calls.copied.append(e); };
    actions.remove = [&calls](const IslandShelfEntry& e) { calls.removed.append(e); };
    actions.keep = [&calls](const QList<QUrl>& urls) { calls.kept.append(urls); };
    actions.openShelf = [&calls] { ++calls.shelfShown; };
    return actions;
}

// An empty tab, one item and 41 items: the last two also cover the singular and plural wording.
TEST(IslandShelfTabTest, theRowShowsTheFirstFortyItemsInCollectionOrderAndCountsThemAll) {
    Calls calls;
    IslandShelfTab tab(record(calls));
    EXPECT_TRUE(tab.chips().isEmpty());
    EXPECT_EQ(tab.countLine(), QStringLiteral("The Shelf is empty"));
    shoot(tab, QStringLiteral("island-shelf-tab-empty"));

    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    tab.setEntries({entry(first, IslandShelfEntry::Kind::text, QStringLiteral("only"))});
    EXPECT_EQ(tab.countLine(), QStringLiteral("1 item · drag it out, or click to open"));

    QList<IslandShelfEntry> many;
    // Items 0 to 29 belong to the first collection and 30 to 40 to the second, so the row has to
    // run on across the border. The kinds take turns through i % 3.
    for (int i = 0; i < 41; ++i)
        many.append(entry(i < 30 ? first : second, IslandShelfEntry::Kind(i % 3), QStringLiteral("item %1").arg(i)));
    tab.setEntries(many);
    ASSERT_EQ(tab.chips().size(), IslandShelfTab::chipLimit);
    // Index 39 is the fortieth item. Item 40 gets no chip, yet the count line still says 41.
    EXPECT_EQ(tab.chips().last()->entry(), many.at(39));
    EXPECT_EQ(tab.countLine(), QStringLiteral("41 items · drag them out, or click to open"));
    shoot(tab, QStringLiteral("island-shelf-tab"));
}

TEST(IslandShelfTabTest, aClickOpensFilesCopiesTextsAndLinksAndTheCloseButtonRemovesOnlyItsItem) {
    Calls calls;
    IslandShelfTab tab(record(calls));
    const QUuid collection = QUuid::createUuid();
    const QList<IslandShelfEntry> entries{entry(collection, IslandShelfEntry::Kind::text, QStringLiteral("note")),
                                          entry(collection, IslandShelfEntry::Kind::link, QStringLiteral("site")),
                                          entry(collection, IslandShelfEntry::Kind::file, QStringLiteral("report.pdf"))};
    tab.setEntries(entries);
    tab.resize(468, 160);
    tab.show();
    for (IslandShelfChip* chip : tab.chips())
        chip->click();
    // Text and link are copied in row order, while the file is opened; no entry turns up in both
    // lists.
    EXPECT_EQ(calls.copied, (QList<IslandShelfEntry>{entries[0], entries[1]}));
    EXPECT_EQ(calls.opened, QList<IslandShelfEntry>{entries[2]});

    IslandShelfChip* chip = tab.chips().at(1);
    EXPECT_TRUE(chip->closeButton()->isHidden());
    // No real pointer moves in a test, so the enter event is sent by hand to bring out the close
    // button.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(chip, &enter);
    EXPECT_FALSE(chip->closeButton()->isHidden());
    chip->closeButton()->click();
    EXPECT_EQ(calls.removed, QList<IslandShelfEntry>{entries[1]});

    tab.openButton()->click();
    EXPECT_EQ(calls.shelfShown, 1);
}

TEST(IslandShelfTabTest, dropsWithoutAddressesAreRefusedAndAllDroppedFilesAreHandedOn) {
    Calls calls;
    IslandShelfTab tab(record(calls));
    QMimeData text;
    text.setText(QStringLiteral("no address here"));
    // Plain text holds no URLs, so the drop is turned down and keep is not called.
    EXPECT_FALSE(tab.drop(text));
    EXPECT_TRUE(calls.kept.isEmpty());

    QList<QUrl> files;
    // 25 files must arrive in one call and in order; the tab sets no limit of its own.
    for (int i = 0; i < 25; ++i)
        files.append(QUrl::fromLocalFile(QStringLiteral("/tmp/file-%1").arg(i)));
    QMimeData dropped;
    dropped.setUrls(files);
    EXPECT_TRUE(tab.drop(dropped));
    // The Shelf decides how many it keeps.
    EXPECT_EQ(calls.kept, QList<QList<QUrl>>{files});

    // Dragging out carries the item itself; a file that is gone carries nothing.
    const QUuid collection = QUuid::createUuid();
    // The path lies under /nowhere, so the file does not exist and the drag data has no URL. The
    // unique_ptr takes over the raw pointer that dragData returns.
    std::unique_ptr<QMimeData> gone(IslandShelfChip::dragData(entry(collection, IslandShelfEntry::Kind::file, QStringLiteral("x"))));
    EXPECT_FALSE(gone->hasUrls());
    std::unique_ptr<QMimeData> link(IslandShelfChip::dragData(entry(collection, IslandShelfEntry::Kind::link, QStringLiteral("y"))));
    EXPECT_EQ(link->urls(), QList<QUrl>{QUrl(QStringLiteral("https://example.org/y"))});
}

} // namespace
} // namespace talvorn
