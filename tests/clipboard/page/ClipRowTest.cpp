/*
 * Checks ClipRow, the row that shows a clipboard entry, through its static helpers and through
 * live widgets. The detail line and the record menu are tested from tables of cases, with the
 * fixture clock passed in so that ages come out the same on any run. What a user does to a row or
 * its menu comes back as ClipRowAction values through a callback, and the tests collect these in a
 * list and compare them in order. The widget tests cover the hover controls, the preview popup,
 * the copied state and the choice of a link's title.
 */
#include "TALVORN/clipboard/page/ClipRow.h"

#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "tests/clipboard/store/ClipboardFixtures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// Flattens a menu to its texts, with a dash standing for a separator, so a comparison also catches
// a separator that is missing or in the wrong place.
QStringList titles(const QMenu& menu) {
    QStringList list;
    for (QAction* action : menu.actions())
        list << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return list;
}

// Takes the entry by value and returns the changed copy, so a case can wrap a fixture inline. The
// app name given here is the middle part of the detail line expected below.
ClipboardEntry withContext(ClipboardEntry entry) {
    entry.context = ClipboardContext{QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), {}};
    return entry;
}

TEST(ClipRowTest, theDetailLineNamesKindSourceAndAge) {
    ClipboardEntry files = textEntry(QStringLiteral("x"));
    // The text fixture supplies the other fields; replacing its payload turns the entry into a
    // file entry.
    files.payload = ClipboardPayload::files({fileReference(QStringLiteral("/tmp/a"))});
    ClipboardEntry threeFiles = files;
    threeFiles.payload = ClipboardPayload::files({fileReference(QStringLiteral("/tmp/a")), fileReference(QStringLiteral("/tmp/b")),
                                                  fileReference(QStringLiteral("/tmp/c"))});
    const struct {
        const char* name;
        ClipboardEntry entry;
        // Parts are joined with a middle dot, and the source is left out when the entry has no
        // context. Length counts what a reader sees as characters: the family emoji is three emoji
        // joined by two zero-width joiners, five code points, yet counts as 1. The image case
        // takes its size from the entry's 1280 and 720, not from the 4 by 3 PNG bytes. An age of
        // 300 seconds gives 300 / 60 = 5 minutes.
        QString detail;
    } cases[] = {
        {"one character", textEntry(QStringLiteral("a")), QStringLiteral("1 character · now")},
        {"one emoji of several code points", textEntry(QStringLiteral("👩‍👩‍👧")), QStringLiteral("1 character · now")},
        {"twelve characters from an app", withContext(textEntry(QStringLiteral("hello, world"))),
         QStringLiteral("12 characters · Text Editor · now")},
        {"a link", linkEntry(QStringLiteral("https://www.example.org/a")), QStringLiteral("www.example.org · now")},
        {"an image", imageEntry(pngBytes(4, 3), 1280, 720), QStringLiteral("1280 × 720 · now")},
        {"one file", files, QStringLiteral("File · now")},
        {"three files", threeFiles, QStringLiteral("3 files · now")},
        {"five minutes old", textEntry(QStringLiteral("ab"), fixtureNow - 300), QStringLiteral("2 characters · 5 minutes ago")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipRow::detailText(c.entry, fixtureNow), c.detail) << c.name;
}

// The menu depends on three things: whether the entry has a collection id, how many collections
// exist, and which hand-offs are offered. With one collection or none a plain Add to Favorites is
// enough; with two, a Keep in submenu takes its place, and a favorite gets Remove from Favorites
// ahead of it. Text is offered the shelf and an image is offered text reading, and neither appears
// when the hand-offs are left at their defaults.
TEST(ClipRowTest, theRecordMenuFollowsFavoritesCollectionsAndKinds) {
    const ClipboardCollection first{QUuid::createUuid(), QStringLiteral("Favorites")};
    const ClipboardCollection second{QUuid::createUuid(), QStringLiteral("Work & Play")};
    ClipboardEntry favorite = textEntry(QStringLiteral("kept"));
    favorite.collectionID = first.id;
    const ClipboardEntry image = imageEntry(pngBytes(4, 3), 4, 3);
    const ClipRow::HandOffs both{true, true};
    const struct {
        const char* name;
        ClipboardEntry entry;
        QList<ClipboardCollection> collections;
        ClipRow::HandOffs handOffs;
        QStringList titles;
    } cases[] = {
        {"history, one collection", textEntry(QStringLiteral("t")), {first}, both,
         {QStringLiteral("Add to Favorites"), QStringLiteral("Add to Shelf…"), QStringLiteral("—"), QStringLiteral("Delete")}},
        {"favorite, one collection", favorite, {first}, both,
         {QStringLiteral("Remove from Favorites"), QStringLiteral("Add to Shelf…"), QStringLiteral("—"), QStringLiteral("Delete")}},
        {"history, two collections", textEntry(QStringLiteral("t")), {first, second}, both,
         {QStringLiteral("Keep in"), QStringLiteral("Add to Shelf…"), QStringLiteral("—"), QStringLiteral("Delete")}},
        {"favorite, two collections", favorite, {first, second}, both,
         {QStringLiteral("Remove from Favorites"), QStringLiteral("Keep in"), QStringLiteral("Add to Shelf…"), QStringLiteral("—"),
          QStringLiteral("Delete")}},
        {"an image", image, {first}, both,
         {QStringLiteral("Add to Favorites"), QStringLiteral("Read Text from Image…"), QStringLiteral("—"), QStringLiteral("Delete")}},
        {"no hand-offs here", image, {}, {},
         {QStringLiteral("Add to Favorites"), QStringLiteral("—"), QStringLiteral("Delete")}},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so the comparison below proves that triggering Delete reported one
        // action and that filling the menu reported none.
        QList<ClipRowAction> reported;
        QMenu menu;
        ClipRow::fillRecordMenu(menu, c.entry, c.collections, c.handOffs,
                                [&reported](const ClipRowAction& action) { reported << action; });
        EXPECT_EQ(titles(menu), c.titles) << c.name;
        // Delete comes last in each expected list, which is why the last action can be triggered
        // without looking it up.
        menu.actions().last()->trigger();
        EXPECT_EQ(reported, (QList<ClipRowAction>{{ClipRowAction::Kind::remove, {}}})) << c.name;
    }
    QList<ClipRowAction> reported;
    QMenu menu;
    ClipRow::fillRecordMenu(menu, favorite, {first, second}, both, [&reported](const ClipRowAction& action) { reported << action; });
    // For a favorite with two collections, index 0 is Remove from Favorites and index 1 is Keep
    // in, as in the table above. The assertion guards the dereference that follows.
    QMenu* keepIn = menu.actions()[1]->menu();
    ASSERT_NE(keepIn, nullptr);
    // Qt menus read a single ampersand as a shortcut marker, so the one in the collection's name
    // has to be doubled to be shown.
    EXPECT_EQ(titles(*keepIn), (QStringList{QStringLiteral("Favorites"), QStringLiteral("Work && Play")}));
    keepIn->actions()[1]->trigger();
    // The action must carry the id of the collection that was picked: entry 1 of the submenu is
    // the second collection.
    EXPECT_EQ(reported, (QList<ClipRowAction>{ClipRowAction::keep(second.id)}));
}

TEST(ClipRowTest, hoverControlsStayWhileThePreviewIsOpen) {
    QList<ClipRowAction> reported;
    // 3200 characters is more than the preview shows, so the popup's text must be cut to 3000.
    ClipRow row(textEntry(QString(3200, QLatin1Char('x'))), false, {}, {}, fixtureNow,
                [&reported](const ClipRowAction& action) { reported << action; });
    row.show();
    EXPECT_FALSE(row.deleteButton().isVisibleTo(&row));
    row.setHovering(true);
    EXPECT_TRUE(row.deleteButton().isVisibleTo(&row));
    row.preview();
    // The pointer has left, but the open preview must keep the controls in place.
    row.setHovering(false);
    EXPECT_TRUE(row.previewButton().isVisibleTo(&row));
    ASSERT_NE(row.previewPopup(), nullptr);
    auto* text = row.previewPopup()->findChild<QLabel*>(QStringLiteral("previewText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().size(), 3000);

    // The buttons are clicked in a different order from the one they might be laid out in; the
    // list below must follow the clicks.
    row.deleteButton().click();
    row.starButton().click();
    row.copyButton().click();
    EXPECT_EQ(reported, (QList<ClipRowAction>{{ClipRowAction::Kind::remove, {}}, {ClipRowAction::Kind::star, {}},
                                              {ClipRowAction::Kind::copy, {}}}));
    // Clicking the star reported an action but did not turn the row into a favorite: the row still
    // describes the entry it was built with.
    EXPECT_EQ(row.starButton().toolTip(), QStringLiteral("Add to Favorites"));

    row.setCopied(true);
    // The copied message takes the place of the usual length and age until the state is cleared.
    EXPECT_EQ(row.detailLine().text(), QStringLiteral("Copied. Paste it anywhere"));
    EXPECT_TRUE(row.checkMark().isVisibleTo(&row));
    row.setCopied(false);
    EXPECT_FALSE(row.checkMark().isVisibleTo(&row));
}

TEST(ClipRowTest, aLinkInHistoryIsTitledByItsAddress) {
    ClipboardEntry link = linkEntry(QStringLiteral("https://www.example.org/docs"));
    link.title = QStringLiteral("Stored title");
    ClipRow history(link, false, {}, {}, fixtureNow, [](const ClipRowAction&) {});
    EXPECT_EQ(history.titleText().text(), QStringLiteral("example.org/docs"));
    link.collectionID = QUuid::createUuid();
    ClipRow favorite(link, false, {}, {}, fixtureNow, [](const ClipRowAction&) {});
    EXPECT_EQ(favorite.titleText().text(), QStringLiteral("Stored title"));
}

} // namespace
} // namespace talvorn
