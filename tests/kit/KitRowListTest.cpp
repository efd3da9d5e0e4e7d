/*
 * Checks that giving KitRowList a new set of rows reuses the widget of each key that stays, so
 * that focus, typed text, an open menu and the scroll position survive. The Rows helper supplies,
 * for each key, one function that makes the widget and one that updates it, and counts their
 * calls. The test puts the list into a state a rebuilt row would lose, publishes a changed set and
 * compares.
 */
#include "TALVORN/kit/KitRowList.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using talvorn::KitRowList;

namespace {

// A row like a session row of a page: a title field the user may be typing in, and a menu.
struct Rows {
    int made = 0;
    int updates = 0;

    // The functions in each result capture this Rows object, so it has to outlive the list that
    // may call them.
    std::vector<KitRowList::Row> rows(std::initializer_list<std::pair<const char*, const char*>> wanted) {
        std::vector<KitRowList::Row> result;
        for (const auto& [key, title] : wanted) {
            // Copied into a QString that the update function captures by value, so it doesn't
            // depend on the caller's list.
            const QString text = QString::fromUtf8(title);
            result.push_back({QString::fromUtf8(key),
                              [this] {
                                  ++made;
                                  auto* field = new QLineEdit;
                                  // Five rows of 40 px need at least 200 px, more than the 120 px
                                  // view below, so there is something to scroll.
                                  field->setFixedHeight(40);
                                  return static_cast<QWidget*>(field);
                              },
                              [this, text](QWidget& row) {
                                  ++updates;
                                  // The cast holds because the function above makes every row as a
                                  // QLineEdit.
                                  static_cast<QLineEdit&>(row).setPlaceholderText(text);
                              }});
        }
        return result;
    }
};

} // namespace

TEST(KitRowListTest, ARepublishKeepsEachKeysRowWithItsFocusMenuAndScroll) {
    Rows rows;
    QScrollArea view;
    auto* list = new KitRowList(2);
    view.setWidget(list);
    view.setWidgetResizable(true);
    view.resize(300, 120);
    list->setRows(rows.rows({{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}, {"e", "E"}}));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(rows.made, 5);

    auto* typing = static_cast<QLineEdit*>(list->row("d"));
    typing->setFocus();
    typing->setText("half-typed");
    // A child of the row, so it would be destroyed along with the row if the list made that row
    // anew.
    auto* menu = new QMenu(typing);
    menu->addAction("Export…");
    menu->popup(typing->mapToGlobal(QPoint(0, 0)));
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    const int scrolled = view.verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    // A QPointer turns null when its widget is destroyed, which tells a deleted row from one
    // merely taken out of the layout.
    QPointer<QWidget> removed = list->row("a");

    // One call covers each case: a and c go, e moves to the front, d changes its title, f and g
    // are new, and f comes twice. Five rows stand before and after, so the scroll range has no
    // need to change.
    list->setRows(
        rows.rows({{"e", "E"}, {"b", "B"}, {"d", "D, renamed"}, {"f", "F"}, {"g", "G"}, {"f", "F twice"}}));
    QCoreApplication::processEvents();
    // processEvents() leaves deleteLater() requests waiting when no event loop runs, so they are
    // sent here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(list->keys(), QStringList({"e", "b", "d", "f", "g"}));
    // Five rows from the first call plus f and g make seven; the second f makes none.
    EXPECT_EQ(rows.made, 7) << "only the new keys make rows";
    EXPECT_EQ(list->row("d"), typing) << "the kept row is the same widget";
    EXPECT_EQ(typing->placeholderText(), "D, renamed") << "and shows the new state";
    EXPECT_EQ(typing->text(), "half-typed");
    EXPECT_TRUE(typing->hasFocus());
    EXPECT_TRUE(menu->isVisible()) << "an open menu survives the republish";
    EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
    EXPECT_TRUE(removed.isNull()) << "a gone key's row is deleted";
    EXPECT_EQ(list->row("a"), nullptr);
    auto* layout = static_cast<QVBoxLayout*>(list->layout());
    for (int i = 0; i < list->keys().size(); ++i)
        EXPECT_EQ(layout->itemAt(i)->widget(), list->row(list->keys()[i])) << "rows stand in the given order";
    menu->close();
}
