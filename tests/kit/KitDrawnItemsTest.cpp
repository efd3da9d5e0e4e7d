#include "TALVORN/kit/KitDrawnItems.h"

#include "tests/kit/AccessibleEvents.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

QList<KitDrawnItems::Item> items(const QStringList& names, int selected) {
    QList<KitDrawnItems::Item> list;
    for (int i = 0; i < names.size(); ++i)
        list.append({names.at(i), QString(), QRectF(0, i * 20, 100, 20), i == selected});
    return list;
}

// What a reader that keeps what it read is told between two drawings of the same widget's items.
TEST(KitDrawnItemsTest, AReaderIsToldEachIndexThatReadsOtherwiseAndTheSelectionThatMovedOrWasRenamed) {
    struct Case {
        const char* what;
        QStringList before;
        int selectedBefore;
        QStringList now;
        int selectedNow;
        QList<int> renamed;
        QList<int> created;
        // The index told unselected, and the one told selected and focused; -1 for none.
        int unselected;
        int selected;
    };
    const QList<Case> cases{
        {"nothing changed", {"A", "B"}, 0, {"A", "B"}, 0, {}, {}, -1, -1},
        {"the highlight moved", {"A", "B"}, 0, {"A", "B"}, 1, {}, {}, 0, 1},
        {"a refined query renames the selected row under its index",
         {"Search the web for “7*”", "B"}, 0, {"56, 7*8", "B"}, 0, {0}, {}, -1, 0},
        {"a row below the selection renamed", {"A", "B"}, 0, {"A", "C"}, 0, {1}, {}, -1, -1},
        // The third index's object was read as "C" before the list shrank: coming back it reads "E".
        {"an index that comes back after the list shrank", {"A"}, 0, {"A", "D", "E"}, 0, {1, 2}, {1, 2}, -1, 0},
        {"the list emptied", {"A", "B"}, 1, {}, -1, {}, {}, -1, -1},
    };
    QWidget widget;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::AccessibleEvents heard;
        KitDrawnItems::tellChanges(&widget, items(c.before, c.selectedBefore), items(c.now, c.selectedNow));
        for (int i = 0; i < c.now.size(); ++i) {
            EXPECT_EQ(heard.has(QAccessible::NameChanged, &widget, i), c.renamed.contains(i)) << i;
            EXPECT_EQ(heard.has(QAccessible::ObjectCreated, &widget, i), c.created.contains(i)) << i;
            const bool told = i == c.selected || i == c.unselected;
            EXPECT_EQ(heard.selectedChanged(&widget, i), told) << i;
            // The bus hears a drawn item's selected state only from a selection event.
            EXPECT_EQ(heard.has(QAccessible::SelectionRemove, &widget, i), i == c.unselected) << i;
            EXPECT_EQ(heard.has(QAccessible::Focus, &widget, i), i == c.selected) << i;
            EXPECT_EQ(heard.has(QAccessible::Selection, &widget, i), i == c.selected) << i;
        }
        if (c.selected < 0) {
            EXPECT_FALSE(heard.has(QAccessible::Focus, &widget));
        }
    }
}

} // namespace
} // namespace talvorn
