/*
 * Drives the sidebar widget with clicks, keys, context menus and accessibility calls, and checks
 * the router, the stored settings and the rows that result. A page change goes through the router,
 * which the sidebar follows by moving its highlight; a fold, favourite or hidden page goes through
 * the interface settings, which all sidebars on the same model share. Each test first calls
 * build(), and tests that depend on keyboard focus also show and activate the window. Rows and
 * headings can be replaced when the outline changes, so the helpers look them up by page or id
 * each time.
 */
#include "TALVORN/shell/mainwindow/TalvornSidebar.h"

#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/mainwindow/BadgeText.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/mainwindow/SidebarGroupHeading.h"
#include "TALVORN/shell/mainwindow/SidebarRow.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/kit/AccessibleEvents.h"
#include "tests/kit/KitShots.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace talvorn {
namespace {

using D = TalvornDestination;

// The sidebar is declared last and therefore destroyed first, while the model, router and badges
// it was built with still exist.
struct SidebarFixture : ::testing::Test {
    testing::SceneTestModel app;
    NavigationRouter router;
    // Has to be filled before build(), which hands it to the sidebar.
    std::vector<SidebarBadge::Row> badges;
    std::unique_ptr<TalvornSidebar> sidebar;

    // Kept out of the fixture's set-up so that a test can prepare badges or settings first.
    void build() {
        sidebar = std::make_unique<TalvornSidebar>(
            *app.model, router, app.model->interfaceSettings(), [](D) { return true; }, badges);
        sidebar->resize(TalvornSidebar::idealWidth, 760);
    }
    InterfaceSettings& interface() { return app.model->interfaceSettings(); }

    // Pages in the order shown; a favourite that is also listed in its open section appears twice.
    QList<D> rowPages() const {
        QList<D> pages;
        for (SidebarRow* row : sidebar->rows())
            pages << row->destination();
        return pages;
    }
    // Returns the first row for the page, which for a favourite is the one under Favorites, and
    // null if there is none. Do not hold the result across a fold or a change of favourites, since
    // the row may be replaced.
    SidebarRow* row(D page) const {
        for (SidebarRow* r : sidebar->rows()) {
            if (r->destination() == page)
                return r;
        }
        return nullptr;
    }
    SidebarGroupHeading* heading(const QString& id) const {
        for (SidebarGroupHeading* h : sidebar->headings()) {
            if (h->id() == id)
                return h;
        }
        return nullptr;
    }
    // The caller owns the menu that contextMenu() returns, hence the unique_ptr. The menu is built
    // anew for each call and so reflects the preferences of that moment.
    QStringList menuTitles(D page) {
        std::unique_ptr<QMenu> menu(sidebar->contextMenu(page));
        QStringList titles;
        for (QAction* action : menu->actions())
            titles << action->text();
        return titles;
    }
    // A title that matches no action does nothing and reports nothing, so a test has to check the
    // effect afterwards.
    void trigger(D page, const QString& title) {
        std::unique_ptr<QMenu> menu(sidebar->contextMenu(page));
        for (QAction* action : menu->actions()) {
            if (action->text() == title)
                action->trigger();
        }
    }
};

TEST_F(SidebarFixture, ListsHomeThenTheOpenGroupsAndMarksTheCurrentPage) {
    build();
    sidebar->show();
    // Writes a picture in each appearance. The sidebar stays in the dark one for the checks that
    // follow.
    for (const auto& [appearance, name] :
         {std::pair{testing::lightAppearance(), "light"}, std::pair{testing::darkAppearance(), "dark"}}) {
        KitEnvironment::setAppearance(sidebar.get(), appearance);
        testing::writeShot(*sidebar, QStringLiteral("sidebar-%1").arg(name));
    }
    EXPECT_EQ(rowPages().front(), D::home);
    // Home and the 3, 9, 7 and 4 pages of the four open sections make 24 rows; the two folded
    // sections add none.
    EXPECT_EQ(sidebar->rows().size(), 1u + 3 + 9 + 7 + 4);
    EXPECT_TRUE(row(D::home)->isCurrent());
    EXPECT_FALSE(row(D::battery)->isCurrent());
    EXPECT_EQ(row(D::battery)->title()->text(), QStringLiteral("Battery"));
    EXPECT_GE(row(D::battery)->height(), SidebarRow::minimumHeight);
    EXPECT_TRUE(heading(QStringLiteral("desk"))->isFolded());
    // A folded heading shows its chevron by itself, as a sign that there is more, while an open
    // one shows none here.
    EXPECT_TRUE(heading(QStringLiteral("desk"))->showsChevron());
    EXPECT_FALSE(heading(QStringLiteral("power"))->showsChevron());
    // The tooltip names what a click would do, not the present state: an open group offers Hide, a
    // folded one Show.
    EXPECT_EQ(heading(QStringLiteral("power"))->toolTip(), QStringLiteral("Hide Power"));
    EXPECT_EQ(heading(QStringLiteral("desk"))->toolTip(), QStringLiteral("Show Desk"));
    EXPECT_EQ(sidebar->accessibleName(), QStringLiteral("Sidebar"));
    EXPECT_EQ(SidebarRow::tint(D::battery), DSCategory(DSCategory::power).tint());
    // Home belongs to no category, so it takes a neutral label colour instead of a category's
    // tint.
    EXPECT_EQ(SidebarRow::tint(D::home), KitSystemColors::secondaryLabel());
}

TEST_F(SidebarFixture, ARowClickOpensItsPageAndMovesTheHighlight) {
    build();
    sidebar->show();
    QTest::mouseClick(row(D::battery), Qt::LeftButton);
    EXPECT_EQ(router.destination(), D::battery);
    EXPECT_EQ(router.module(), std::optional(TalvornModule::battery));
    // Runs the event loop briefly, so that work the click may have queued is finished before the
    // highlight is read.
    QTest::qWait(1);
    EXPECT_TRUE(row(D::battery)->isCurrent());
    EXPECT_FALSE(row(D::home)->isCurrent());
}

TEST_F(SidebarFixture, AHeadingClickFoldsTheGroupAndStoresTheSet) {
    build();
    EXPECT_EQ(sidebar->collapsedGroups(), QStringLiteral("automation,desk"));
    // Makes clipboard current before its group is folded, so that the fold has a row to keep.
    router.showDestination(D::clipboard);
    QTest::mouseClick(heading(QStringLiteral("work")), Qt::LeftButton);
    EXPECT_EQ(app.defaults->string(QStringLiteral("sidebar.collapsedGroups")),
              QStringLiteral("automation,desk,work"));
    EXPECT_TRUE(heading(QStringLiteral("work"))->isFolded());
    // The chevron stands at 0 degrees when folded and at 90 when open, as the last line of this
    // test shows.
    EXPECT_EQ(heading(QStringLiteral("work"))->chevronRotation(), 0);
    EXPECT_NE(row(D::clipboard), nullptr);
    EXPECT_EQ(row(D::windows), nullptr);
    router.showDestination(D::battery);
    // The kept row was there for the current page alone. Navigating away removes it without any
    // further fold.
    EXPECT_EQ(row(D::clipboard), nullptr);

    sidebar->toggleGroup(QStringLiteral("desk"));
    // Taking desk out of "automation,desk,work" leaves the other two ids in sorted order.
    EXPECT_EQ(app.defaults->string(QStringLiteral("sidebar.collapsedGroups")),
              QStringLiteral("automation,work"));
    EXPECT_NE(row(D::notes), nullptr);
    EXPECT_EQ(heading(QStringLiteral("desk"))->chevronRotation(), 90);
}

TEST_F(SidebarFixture, TheContextMenuFavoritesAndHidesPages) {
    build();
    // Home can be neither a favourite nor hidden, so its menu has a single entry.
    EXPECT_EQ(menuTitles(D::home), QStringList{"Open in New Window"});
    EXPECT_EQ(menuTitles(D::battery),
              (QStringList{"Open in New Window", "Add to Favorites", "Hide from Sidebar"}));

    trigger(D::battery, QStringLiteral("Add to Favorites"));
    EXPECT_EQ(interface().preferences().favoriteDestinations, QList<D>{D::battery});
    ASSERT_NE(heading(QStringLiteral("favorites")), nullptr);
    // The new favourite sits between home and keepAwake, the first page of Power.
    EXPECT_EQ(rowPages().mid(0, 3), (QList<D>{D::home, D::battery, D::keepAwake}));
    EXPECT_EQ(menuTitles(D::battery)[1], QStringLiteral("Remove from Favorites"));

    // Hiding the current page keeps it open and removes both its rows.
    router.showDestination(D::battery);
    trigger(D::battery, QStringLiteral("Hide from Sidebar"));
    EXPECT_EQ(router.destination(), D::battery);
    // row() searches Favorites and the sections alike, so null here covers both of battery's rows.
    EXPECT_EQ(row(D::battery), nullptr);
    // Battery was the one favourite; with it hidden the group has nothing to show and loses its
    // heading.
    EXPECT_EQ(heading(QStringLiteral("favorites")), nullptr);
    // A hidden favourite still offers its removal.
    EXPECT_EQ(menuTitles(D::battery)[1], QStringLiteral("Remove from Favorites"));
}

TEST_F(SidebarFixture, ArrowKeysWalkTheVisibleRowsWithoutWrapping) {
    build();
    sidebar->show();
    // Up on the first row has to leave the page as it is, not jump to the last row.
    QTest::keyClick(sidebar.get(), Qt::Key_Up);
    EXPECT_EQ(router.destination(), D::home);
    QTest::keyClick(sidebar.get(), Qt::Key_Down);
    EXPECT_EQ(router.destination(), D::keepAwake);
    // Right is not a navigation key here.
    QTest::keyClick(sidebar.get(), Qt::Key_Right);
    EXPECT_EQ(router.destination(), D::keepAwake);
    // Automation is folded by default: Wallpapers, then the last Files page, ends the list.
    router.showDestination(D::apps);
    QTest::keyClick(sidebar.get(), Qt::Key_Down);
    EXPECT_EQ(router.destination(), D::apps);
    QTest::keyClick(sidebar.get(), Qt::Key_Up);
    EXPECT_EQ(router.destination(), D::storage);
}

TEST_F(SidebarFixture, HeadingsFoldFromTheKeyboardAndKeepTheFocus) {
    build();
    sidebar->show();
    sidebar->activateWindow();
    // QApplication::focusWidget() needs an active window, so nothing about focus can be checked
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sidebar.get()));
    sidebar->setFocus();
    // Tab leaves the rows (walked with the arrows) for the first heading.
    QTest::keyClick(sidebar.get(), Qt::Key_Tab);
    auto* focused = qobject_cast<SidebarGroupHeading*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr) << "a group heading takes the focus from Tab";
    // The id is copied now because the fold may replace the heading; after the key press, focused
    // must not be used again.
    const QString id = focused->id();
    const bool wasFolded = focused->isFolded();
    // Every widget the keys pass through is told to a reader: they go straight to the rebuilt heading.
    QList<QPointer<QWidget>> passedThrough;
    // Records each new focus holder, including null when nothing has the focus, so a moment
    // without focus would also lengthen the list. A QPointer turns null when its widget is deleted
    // and can still be compared safely after a rebuild.
    const auto watch = QObject::connect(qApp, &QApplication::focusChanged,
                                        [&passedThrough](QWidget*, QWidget* now) { passedThrough.append(now); });
    QTest::keyClick(focused, Qt::Key_Space);
    QTest::qWait(5);
    ASSERT_NE(heading(id), nullptr);
    EXPECT_NE(heading(id)->isFolded(), wasFolded);
    EXPECT_EQ(QApplication::focusWidget(), heading(id)) << "the rebuilt heading keeps the focus";
    // Exactly one entry is expected: a stop at the sidebar or at a neighbouring heading in between
    // would add a second.
    EXPECT_EQ(passedThrough, QList<QPointer<QWidget>>{heading(id)}) << "the keys went on a detour on the way";
    passedThrough.clear();
    // Sent to the heading as it is now, found again by its id. Return folds and unfolds just like
    // Space.
    QTest::keyClick(heading(id), Qt::Key_Return);
    QTest::qWait(5);
    EXPECT_EQ(heading(id)->isFolded(), wasFolded);
    EXPECT_EQ(passedThrough, QList<QPointer<QWidget>>{heading(id)}) << "the keys went on a detour on the way back";
    // The lambda writes to a local list and the connection has no receiver object that would end
    // it, so it must be cut before that list goes out of scope.
    QObject::disconnect(watch);
}

TEST_F(SidebarFixture, TheMenuKeyAndShiftF10OpenTheCurrentRowsMenu) {
    build();
    sidebar->show();
    sidebar->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sidebar.get()));
    // Battery is chosen because its menu has three entries where home's has one, so the titles
    // show that the menu belongs to the current page.
    router.showDestination(D::battery);
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        sidebar->setFocus();
        QTest::keyClick(sidebar.get(), key, modifiers);
        // This line is reached while the menu is still open, so the sidebar has to open it without
        // blocking; a nested menu loop would hold up the key click.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "key " << key;
        QStringList titles;
        for (QAction* action : menu->actions())
            titles << action->text();
        EXPECT_EQ(titles, (QStringList{"Open in New Window", "Add to Favorites", "Hide from Sidebar"}));
        // Closed here so that the next key is judged by its own menu, not by one left open.
        menu->close();
    }
}

TEST_F(SidebarFixture, ARowEndsWithItsPagesBadge) {
    // A badge is registered as a page and a function that makes a new widget from the model. It
    // must be in the list before build().
    badges.push_back({D::shelf, [](AppModel&) {
                          return new BadgeText(QStringLiteral("3"));
                      }});
    build();
    auto* badge = qobject_cast<BadgeText*>(row(D::shelf)->badge());
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), QStringLiteral("3"));
    EXPECT_EQ(row(D::battery)->badge(), nullptr);
}

TEST_F(SidebarFixture, AssistiveTechnologiesReadRowsAsPageTabsAndTheCurrentOneAsSelected) {
    build();
    sidebar->show();
    // Looks up the row and its interface at each call instead of keeping either.
    const auto accessible = [this](D page) {
        return QAccessible::queryAccessibleInterface(row(page));
    };
    ASSERT_NE(accessible(D::home), nullptr);
    EXPECT_EQ(accessible(D::home)->role(), QAccessible::PageTab);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sidebar.get())->role(), QAccessible::PageTabList);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sidebar.get())->text(QAccessible::Name), QStringLiteral("Sidebar"));
    EXPECT_EQ(accessible(D::battery)->text(QAccessible::Name), QStringLiteral("Battery"));
    EXPECT_TRUE(accessible(D::home)->state().selected);
    EXPECT_FALSE(accessible(D::battery)->state().selected);

    // Pressing through the accessibility interface opens the page like a click, and the selection
    // follows.
    QAccessibleActionInterface* actions = accessible(D::battery)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(router.destination(), D::battery);
    // No event loop runs in between, so the selected state has to change during the press itself.
    EXPECT_TRUE(accessible(D::battery)->state().selected);
    EXPECT_FALSE(accessible(D::home)->state().selected);
}

// The rows take no focus, so the sidebar tells a screen reader itself which row the arrows moved to:
// the new row is focused and selected, the old one no longer selected, and the rows stay the same
// widgets instead of being built (and named) anew at every key.
TEST_F(SidebarFixture, AnArrowMoveAnnouncesTheNewRowAndKeepsTheRows) {
    build();
    sidebar->show();
    sidebar->activateWindow();
    sidebar->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(sidebar->hasFocus() || QTest::qWaitFor([this] { return sidebar->hasFocus(); }, 5000));
    // The pointers are compared later, which shows that the widgets themselves are the same and
    // not merely their pages.
    const std::vector<SidebarRow*> before = sidebar->rows();
    ASSERT_EQ(router.destination(), D::home);
    // The target comes from the outline, so this test does not depend on which page follows home.
    const std::optional<D> next = sidebar->outline().neighbour(D::home, true);
    ASSERT_TRUE(next);

    // Starts listening after the focus is set, so that events from showing and activating the
    // window do not count.
    testing::AccessibleEvents heard;
    QTest::keyClick(sidebar.get(), Qt::Key_Down);
    ASSERT_EQ(router.destination(), *next);
    EXPECT_EQ(sidebar->rows(), before) << "a page change rebuilt the rows";
    EXPECT_EQ(heard.count(QAccessible::NameChanged), 0) << "a page change renamed the sidebar's rows";
    EXPECT_TRUE(heard.has(QAccessible::Focus, row(*next)));
    // Both ends of the move are announced: the row that gained the selection and, below, the one
    // that lost it.
    EXPECT_TRUE(heard.selectedChanged(row(*next)));
    EXPECT_TRUE(heard.selectedChanged(row(D::home)));
    QAccessibleInterface* now = QAccessible::queryAccessibleInterface(row(*next));
    EXPECT_TRUE(now->state().selected);
    EXPECT_TRUE(now->state().focused);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(row(D::home))->state().focused);

    // Without the keys in the sidebar (a click elsewhere moved the page) no focus is claimed.
    sidebar->clearFocus();
    heard.clear();
    router.showDestination(D::home);
    EXPECT_FALSE(heard.has(QAccessible::Focus, row(D::home)));
    EXPECT_TRUE(heard.selectedChanged(row(D::home)));
}

TEST_F(SidebarFixture, AFoldMadeInOneWindowShowsInEveryOtherWindowsSidebarAtOnce) {
    build();
    NavigationRouter otherRouter;
    // The second sidebar has its own router but shares the model and its settings, so a fold can
    // reach it through these alone.
    TalvornSidebar other(
        *app.model, otherRouter, interface(), [](D) { return true; }, badges);
    const auto otherHeading = [&other](const QString& id) -> SidebarGroupHeading* {
        for (SidebarGroupHeading* h : other.headings()) {
            if (h->id() == id)
                return h;
        }
        return nullptr;
    };
    ASSERT_FALSE(otherHeading(QStringLiteral("power"))->isFolded());

    QTest::mouseClick(heading(QStringLiteral("power")), Qt::LeftButton);
    // Read straight after the click without running the event loop: the other sidebar has to
    // update at once.
    EXPECT_TRUE(otherHeading(QStringLiteral("power"))->isFolded());
    EXPECT_EQ(other.collapsedGroups(), QStringLiteral("automation,desk,power"));
    const auto otherHas = [&other](D page) {
        return std::ranges::any_of(other.rows(), [page](SidebarRow* r) { return r->destination() == page; });
    };
    // Battery is not the current page of the other router, so the folded group keeps no row for
    // it.
    EXPECT_FALSE(otherHas(D::battery));

    // And back the other way.
    other.toggleGroup(QStringLiteral("desk"));
    EXPECT_FALSE(heading(QStringLiteral("desk"))->isFolded());
    EXPECT_NE(row(D::notes), nullptr);
    // Each window changed the set that the other had stored: power was added here, then desk
    // removed there, and neither change was lost.
    EXPECT_EQ(app.defaults->string(QStringLiteral("sidebar.collapsedGroups")),
              QStringLiteral("automation,power"));
}

} // namespace
} // namespace talvorn
