/*
 * Runs the main window's content in real widget trees and checks what a user would see: sidebar
 * and page column, the page the router brings up, notices about settings that cannot be saved, and
 * permissions read again on return. A SceneTestModel supplies the application over fake platform
 * services and is declared before the views, so it outlives them. The ordinary window follows the
 * model's router, while a window opened for one page has its own. Much of the work lands on later
 * turns of the event loop, so checks often follow settle() or a timed wait.
 */
#include "TALVORN/shell/mainwindow/MainWindowView.h"
#include "TALVORN/kit/KitDialogOwners.h"

#include "TALVORN/shell/entry/scenes/SafeModeBanner.h"
#include "TALVORN/shell/home/HomeView.h"
#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/mainwindow/DestinationPage.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/mainwindow/PageHeader.h"
#include "TALVORN/shell/mainwindow/SidebarGroupHeading.h"
#include "TALVORN/shell/mainwindow/TalvornSidebar.h"
#include "TALVORN/shell/shortcutspage/ShortcutManagerView.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeKeepAwake.h"
#include "platform/testing/FakePowerEvents.h"
#include "platform/testing/FakePowerSource.h"
#include "platform/testing/FakeProcessExits.h"
#include "platform/testing/FakeSystemReadings.h"
#include "platform/testing/FakeUserProcesses.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/kit/KitShots.h"
#include "tests/support/StoreFaults.h"
#include "TALVORN/shell/home/HomeAttention.h"
#include <QAbstractButton>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

namespace talvorn {
namespace {

using testing::SceneTestModel;

TEST(MainWindowViewTest, NormalStartShowsTheSidebarAndTheHomePageWithoutABanner) {
    SceneTestModel app;
    MainWindowView view(*app.model);
    // The geometry read below is settled only once the window is shown, so size and show() come
    // first.
    view.resize(1100, 720);
    view.show();
    talvorn::testing::writeShot(view, QStringLiteral("main-window-view"));
    EXPECT_EQ(view.safeModeBanner(), nullptr);
    // The accessor and the widget tree are both asked, so a banner that was built but not reported
    // would still be found.
    EXPECT_EQ(view.findChild<SafeModeBanner*>(), nullptr);
    ASSERT_NE(view.destinationPage(), nullptr);
    EXPECT_EQ(view.destinationPage()->destination(), TalvornDestination::home);
    EXPECT_EQ(view.destinationPage()->content()->objectName(), QStringLiteral("homePage"));
    ASSERT_NE(view.findChild<PageHeader*>(), nullptr);
    EXPECT_NE(view.findChild<HomeView*>(), nullptr);
    EXPECT_TRUE(view.isSidebarShown());
    EXPECT_EQ(view.sidebar()->x(), 0);
    EXPECT_EQ(view.sidebar()->width(), TalvornSidebar::idealWidth);
    // The page column takes the rest of the window beside the sidebar.
    const QRect pages(view.pageArea()->mapTo(&view, QPoint(0, 0)), view.pageArea()->size());
    EXPECT_GT(pages.left(), view.sidebar()->geometry().right());
    // QRect::right() is left plus width minus one for both rectangles, so equal values mean that
    // no column of pixels is left over at the window's edge.
    EXPECT_EQ(pages.right(), view.rect().right());
    EXPECT_EQ(pages.height(), view.height());
}

TEST(MainWindowViewTest, SafeModeShowsTheBannerOnTopOfThePageColumnOnly) {
    // The 2 given here is the number of unfinished launches and returns in the banner's sentence
    // as "the last 2 times".
    SceneTestModel app(SafeModeReason{SafeModeReason::Kind::unfinishedLaunches, 2, {}, std::nullopt});
    MainWindowView view(*app.model);
    view.resize(1100, 720);
    view.show();
    talvorn::testing::writeShot(view, QStringLiteral("main-window-view-safe-mode"));
    SafeModeBanner* banner = view.safeModeBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->geometry().top(), 0);
    EXPECT_EQ(banner->width(), view.pageArea()->width());
    EXPECT_GT(banner->mapTo(&view, QPoint(0, 0)).x(), view.sidebar()->geometry().right());
    // QRect::bottom() is the last row inside the banner, so the pages begin exactly one row below
    // it, with no gap and no overlap.
    EXPECT_EQ(view.pageArea()->geometry().top(), banner->geometry().bottom() + 1);
    EXPECT_EQ(banner->sentence(),
              QStringLiteral(
                  "TALVORN didn't finish starting the last 2 times, so it started with every module off. "
                  "Your saved module choices haven't changed."));
}

// The limit is 760: a width of 759 hides the sidebar and 760 shows it. A resize that crosses the
// limit sets the state from the width; a choice made by hand holds for resizes that stay on one
// side. The widths used here stay above the content's minimum of 720, since a smaller request
// would be raised to it.
TEST(MainWindowViewTest, TheSidebarHidesBelowTheCompactWidthAndAHandChoiceLastsUntilTheNextCrossing) {
    SceneTestModel app;
    {
        MainWindowView narrow(*app.model);
        narrow.resize(759, 600);
        narrow.show();
        EXPECT_FALSE(narrow.isSidebarShown());
        talvorn::testing::writeShot(narrow, QStringLiteral("main-window-narrow"));
    }
    MainWindowView view(*app.model);
    view.resize(760, 600);
    view.show();
    EXPECT_TRUE(view.isSidebarShown());
    view.resize(900, 600);
    EXPECT_TRUE(view.isSidebarShown());
    view.resize(740, 600);
    EXPECT_FALSE(view.isSidebarShown());
    // Shown by hand while narrow: it stays through narrow resizes.
    view.setSidebarShown(true);
    view.resize(730, 600);
    EXPECT_TRUE(view.isSidebarShown());
    // Hidden by hand while wide, after a crossing: it stays hidden until the next crossing.
    view.resize(800, 600);
    EXPECT_TRUE(view.isSidebarShown());
    view.setSidebarShown(false);
    view.resize(1000, 600);
    EXPECT_FALSE(view.isSidebarShown());
    // Two crossings in a row, down to 759 and up to 760, end the choice made by hand, and the
    // second one shows the sidebar again.
    view.resize(759, 600);
    view.resize(760, 600);
    EXPECT_TRUE(view.isSidebarShown());
}

TEST(MainWindowViewTest, TheSidebarOpensAPageInANewWindowThroughTheWindowsActions) {
    SceneTestModel app;
    MainWindowView view(*app.model);
    QList<TalvornDestination> opened;
    view.setActions({.openWindow = [&](TalvornDestination destination) { opened << destination; },
                     .openShortcutSettings = {},
                     .openWelcome = {}});
    // The caller owns the menu it asks for. Triggering the action directly runs it without popping
    // the menu up.
    std::unique_ptr<QMenu> menu(view.sidebar()->contextMenu(TalvornDestination::home));
    menu->actions().front()->trigger();
    EXPECT_EQ(opened, QList<TalvornDestination>{TalvornDestination::home});
    // Outside a main window there is nothing to open with.
    QWidget elsewhere;
    EXPECT_FALSE(MainWindowActions::around(&elsewhere).openWindow);
}

// Layout requests cascade up one level per turn of the event loop; a running application settles
// within a few turns.
void settle() {
    // qWait() also carries out deferred deletions, which a plain processEvents() leaves, so a page
    // waiting for deletion is gone afterwards. Ten turns are a margin, not an exact need.
    for (int turn = 0; turn < 10; ++turn)
        QTest::qWait(1);
}

TEST(MainWindowViewTest, AHostedPageSpansTheContentWidthAndItsRowsKeepTheirHeight) {
    struct Case {
        const char* name;
        int windowWidth;
        int pageMaximum; // QWIDGETSIZE_MAX: the page sets none
    };
    const Case cases[] = {
        {"a page without a maximum in a wide window", 1100, QWIDGETSIZE_MAX},
        {"a page without a maximum in a narrow window", 520, QWIDGETSIZE_MAX},
        {"a bounded page in a wide window", 1100, 760},
        {"a bounded page in a window narrower than its bound", 700, 760},
    };
    for (const Case& c : cases) {
        auto* page = new QWidget;
        // QWIDGETSIZE_MAX is also the maximum a QWidget starts with, so that case behaves as if
        // nothing had been set.
        page->setMaximumWidth(c.pageMaximum);
        auto* rows = new QVBoxLayout(page);
        rows->setContentsMargins(0, 0, 0, 0);
        QList<QLabel*> labels;
        for (const char* text : {"Short", "A row with a longer title that still fits on one line"}) {
            labels << new QLabel(QString::fromLatin1(text));
            rows->addWidget(labels.back());
        }
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        QScrollArea* host = MainWindowView::hostPage(page, QStringLiteral("page"));
        // The layout makes the scroll area a child of the window, and the page sits inside it, so
        // both go with the window at the end of the round.
        layout->addWidget(host);
        window.resize(c.windowWidth, 600);
        window.show();
        settle();

        // The room for the page is the viewport less the padding on both sides. In the 700 window
        // this is below 760, so a page bounded at 760 takes the room and not its maximum.
        const int inside = host->viewport()->width() - 2 * MainWindowView::pagePadding;
        EXPECT_EQ(page->width(), std::min(inside, c.pageMaximum)) << c.name;
        // The page starts after the padding plus half of the unused width; a page that fills the
        // room starts right at the padding. One pixel is allowed for halving an odd width.
        EXPECT_NEAR(page->mapTo(host->viewport(), QPoint(0, 0)).x(),
                    MainWindowView::pagePadding + (inside - page->width()) / 2, 1)
            << c.name << ": centred beyond its maximum";
        // The window is far taller than two labels, so rows stretched over the spare height would
        // exceed their size hint.
        for (QLabel* label : labels)
            EXPECT_EQ(label->height(), label->sizeHint().height()) << c.name;
    }
}


// Follows the number of viewers step by step: 1 for a window in sight, one more for the System
// page, 0 once the window is minimised, hidden or closed. Registering and letting go have to
// balance, because a count left too high would keep the statistics in live demand with nobody
// looking.
TEST(MainWindowViewTest, AMainWindowInSightIsALiveViewerWhateverPageItShows) {
    SceneTestModel app(std::nullopt, {}, testing::addStatisticsPower);
    StatisticsController* statistics = app.model->statistics();
    ASSERT_NE(statistics, nullptr);
    // The window's reports and the pages' deletions arrive on later turns of the event loop.
    const auto viewers = [statistics] {
        settle();
        return statistics->liveViewerCount();
    };
    {
        // The inner block destroys the window before the final checks, while the model and its
        // statistics are still alive.
        MainWindowView view(*app.model);
        view.resize(1100, 720);
        EXPECT_EQ(viewers(), 0) << "built, not shown";
        view.show();
        EXPECT_EQ(viewers(), 1);
        EXPECT_EQ(statistics->demand(), StatisticsController::Demand::live);

        app.model->router().showDestination(TalvornDestination::keepAwake);
        EXPECT_EQ(viewers(), 1) << "another page keeps the window's registration";
        app.model->router().showDestination(TalvornDestination::system);
        EXPECT_EQ(viewers(), 2) << "the System page is a viewer of its own besides the window";
        app.model->router().showDestination(TalvornDestination::home);
        EXPECT_EQ(viewers(), 1);

        view.showMinimized();
        EXPECT_EQ(viewers(), 0) << "a minimised window is out of sight";
        EXPECT_NE(statistics->demand(), StatisticsController::Demand::live);
        view.showNormal();
        EXPECT_EQ(viewers(), 1);
        view.hide();
        EXPECT_EQ(viewers(), 0);
        view.show();
        EXPECT_EQ(viewers(), 1);

        // A second window for one page is a viewer of its own; closing it leaves the first live.
        auto second = std::make_unique<MainWindowView>(*app.model, TalvornDestination::home);
        second->resize(900, 600);
        second->show();
        EXPECT_EQ(viewers(), 2);
        // close() only hides this window, since the unique_ptr still owns it, which is why it can
        // be shown and counted again below.
        second->close();
        EXPECT_EQ(viewers(), 1);
        EXPECT_EQ(statistics->demand(), StatisticsController::Demand::live);
        second->show();
        EXPECT_EQ(viewers(), 2);
        // Neither close() nor hide() comes first, so destruction itself has to release the
        // registration.
        second.reset();
        EXPECT_EQ(viewers(), 1) << "a window destroyed while shown lets go";

        view.close();
        EXPECT_EQ(viewers(), 0);
        view.show();
        EXPECT_EQ(viewers(), 1) << "a closed window shown again registers again";
    }
    EXPECT_EQ(viewers(), 0);
    EXPECT_NE(statistics->demand(), StatisticsController::Demand::live);
}

TEST(MainWindowViewTest, ADestinationWithoutAPageShowsAnEmptyPageArea) {
    SceneTestModel app;
    // The shortcut manager lives in the settings window's Shortcuts tab; a page that has not landed
    // shows nothing here, not another page.
    app.model->router().showDestination(TalvornDestination::battery);
    // The empty table has no row for any destination. The router was moved before the window was
    // built, so construction itself has to cope with a destination that has no page.
    MainWindowView view(*app.model, std::nullopt, {});
    view.resize(1100, 720);
    view.show();
    EXPECT_EQ(view.destinationPage(), nullptr);
    EXPECT_EQ(view.pageArea()->currentWidget()->objectName(), QStringLiteral("noPage"));
    EXPECT_EQ(view.pageArea()->currentWidget()->findChildren<QWidget*>().size(), 0);
    EXPECT_EQ(view.findChild<ShortcutManagerView*>(), nullptr);
}

// A page table with two pages, each a label that names its destination and counts how often it was
// built and with which router.
struct FakePages {
    // Grows with each page made, so a test can tell a page that was kept from one that was made
    // again.
    int built = 0;
    NavigationRouter* lastRouter = nullptr;
    std::vector<DestinationPageRow> rows;

    // The factories capture this, so the struct must stay in place and outlive the windows that
    // use its rows; the rows of a copy would still count into the original.
    FakePages() {
        for (TalvornDestination destination : {TalvornDestination::battery, TalvornDestination::notes}) {
            rows.push_back({destination, [this, destination](AppModel&, NavigationRouter& router) {
                                ++built;
                                lastRouter = &router;
                                auto* label = new QLabel(destinationTitle(destination));
                                label->setObjectName(destinationName(destination));
                                return label;
                            }});
        }
    }
};

TEST(MainWindowViewTest, TheOrdinaryWindowShowsThePageOfTheModelsRouterInItsFrame) {
    SceneTestModel app;
    // Declared before the window so that it outlives the view, whose page factories write into it.
    FakePages pages;
    QMainWindow window;
    auto* view = new MainWindowView(*app.model, std::nullopt, pages.rows);
    window.setCentralWidget(view);
    window.resize(1100, 720);
    window.show();
    EXPECT_EQ(&view->router(), &app.model->router());

    // Home has no page in this table: the page area stays empty.
    EXPECT_EQ(view->destinationPage(), nullptr);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("TALVORN"));
    EXPECT_EQ(view->pageArea()->currentWidget()->objectName(), QStringLiteral("noPage"));

    app.model->router().showDestination(TalvornDestination::battery);
    DestinationPage* page = view->destinationPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(view->pageArea()->currentWidget(), page);
    EXPECT_EQ(page->destination(), TalvornDestination::battery);
    EXPECT_EQ(page->content()->objectName(), QStringLiteral("battery"));
    EXPECT_EQ(pages.lastRouter, &app.model->router());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Battery"));
    // A component inside the battery page finds its page's category.
    EXPECT_EQ(KitEnvironment::pageCategory(page->content()), std::optional<DSCategory>(DSCategory::power));
    settle();
    // The content fills the frame from its top-left corner.
    EXPECT_EQ(page->content()->geometry(), page->rect());
    EXPECT_TRUE(page->autoFillBackground());
    for (const auto& [appearance, name] : {std::pair{talvorn::testing::lightAppearance(), "light"},
                                           std::pair{talvorn::testing::darkAppearance(), "dark"}}) {
        KitEnvironment::setAppearance(&window, appearance);
        settle();
        talvorn::testing::writeShot(window, QStringLiteral("main-window-battery-page-%1").arg(name));
    }

    // The router announces a page again: the page keeps its state.
    app.model->router().setDestination(TalvornDestination::battery);
    EXPECT_EQ(view->destinationPage(), page);
    // Still 1: setDestination() on the page already shown keeps it, whereas showDestination()
    // further down builds it anew.
    EXPECT_EQ(pages.built, 1);

    app.model->router().showDestination(TalvornDestination::notes);
    ASSERT_NE(view->destinationPage(), nullptr);
    EXPECT_EQ(view->destinationPage()->destination(), TalvornDestination::notes);
    EXPECT_EQ(KitEnvironment::pageCategory(view->destinationPage()->content()),
              std::optional<DSCategory>(DSCategory::work));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Notes"));
    // Choosing a page again starts it afresh.
    app.model->router().showDestination(TalvornDestination::battery);
    // Battery, Notes and Battery again make three builds; a page that was left is not kept for a
    // return visit.
    EXPECT_EQ(pages.built, 3);
    // The stack holds the empty placeholder and the current page. Pages left before are out of it
    // at once, without a turn of the event loop.
    EXPECT_EQ(view->pageArea()->count(), 2);

    app.model->router().showDestination(TalvornDestination::home);
    EXPECT_EQ(view->destinationPage(), nullptr);
    EXPECT_EQ(view->pageArea()->currentWidget()->objectName(), QStringLiteral("noPage"));
    EXPECT_EQ(view->pageArea()->count(), 1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("TALVORN"));
}

// A Battery and a Notes page that are each one button named after their page.
std::vector<DestinationPageRow> buttonPages() {
    // The factories capture the destination by value and nothing else, so these rows can be copied
    // and returned, unlike those of FakePages.
    std::vector<DestinationPageRow> rows;
    for (TalvornDestination destination : {TalvornDestination::battery, TalvornDestination::notes})
        rows.push_back({destination, [destination](AppModel&, NavigationRouter&) -> QWidget* {
                            auto* button = new QPushButton(destinationTitle(destination));
                            button->setObjectName(destinationName(destination));
                            return button;
                        }});
    return rows;
}

// Going to another page from the Go menu ends the page that held the focus; the focus must not fall
// through the tab chain to the first sidebar heading and ring it as if the user had pressed Tab.
TEST(MainWindowViewTest, LeavingThePageThatHeldTheFocusRingsNothing) {
    SceneTestModel app;
    KitFocusRing ring(*qApp);
    const std::vector<DestinationPageRow> rows = buttonPages();
    QMainWindow window;
    auto* view = new MainWindowView(*app.model, std::nullopt, rows);
    window.setCentralWidget(view);
    window.resize(1100, 720);
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window; without one the focusWidget() checks below would
    // prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Both ways of focusing are tried, because a focus ring depends on the reason the focus came
    // with. Neither state may pass to another control when the page goes.
    for (bool fromKeyboard : {false, true}) {
        SCOPED_TRACE(fromKeyboard ? "the page's control focused with Tab" : "the page's control clicked");
        app.model->router().showDestination(TalvornDestination::battery);
        // Looked up in each round, because showing Battery again builds a new button in place of
        // the old one.
        auto* control = view->destinationPage()->findChild<QPushButton*>(QStringLiteral("battery"));
        ASSERT_NE(control, nullptr);
        control->setFocus(fromKeyboard ? Qt::TabFocusReason : Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), control);
        app.model->router().showDestination(TalvornDestination::notes);
        // The old page may be deleted on a later turn, and the focus can still move then, so an
        // earlier check could miss it.
        settle();
        EXPECT_EQ(qobject_cast<SidebarGroupHeading*>(QApplication::focusWidget()), nullptr)
            << "the focus fell to " << qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                              : QStringLiteral("nothing"));
        EXPECT_EQ(ring.control(), nullptr) << "no control stands ringed after the page change";
        // A chevron on a heading that is neither folded nor hovered is left with the focus as its
        // reason, so the condition picks out that case.
        for (SidebarGroupHeading* heading : view->findChildren<SidebarGroupHeading*>())
            EXPECT_FALSE(heading->showsChevron() && !heading->isFolded() && !heading->isHovered())
                << qPrintable(heading->id()) << " draws its focus chevron";
    }
    talvorn::testing::writeShot(window, QStringLiteral("main-window-after-go-menu"));
}

// A page's control runs a dialog of its own (a file panel, a confirmation), and the page is left
// meanwhile from outside the dialog (the tray, a shortcut): the dialog's loop returns into the control,
// which is still there, and the page goes once the dialog has.
TEST(MainWindowViewTest, APageLeftWhileItsOwnDialogRunsGoesOnceTheDialogHas) {
    // The program's one rule for anything deleted while its own dialog runs, as the program installs it.
    KitDialogOwners::install();
    SceneTestModel app;
    const std::vector<DestinationPageRow> rows = buttonPages();
    QMainWindow window;
    auto* view = new MainWindowView(*app.model, std::nullopt, rows);
    window.setCentralWidget(view);
    window.show();
    app.model->router().showDestination(TalvornDestination::battery);
    // A QPointer turns null when its widget is destroyed, so the test can tell a living page from
    // a deleted one without touching freed memory.
    QPointer<QWidget> page = view->destinationPage();
    QPointer<QPushButton> control = page->findChild<QPushButton*>(QStringLiteral("battery"));
    ASSERT_FALSE(control.isNull());
    QString answered;
    QObject::connect(control, &QPushButton::clicked, control, [&] {
        // The dialog lives on the stack and is a child of the control. Were the control deleted
        // while exec() runs, it would delete the dialog as well, and the handler would return into
        // destroyed objects. This is why the page has to outlast the dialog's loop.
        QDialog dialog(control);
        // With a delay of zero the navigation runs inside the dialog's own event loop, so the page
        // is left while exec() is still on the stack. The settle() gives a deletion that comes too
        // early time to happen.
        QTimer::singleShot(0, &dialog, [&] {
            app.model->router().showDestination(TalvornDestination::notes);
            settle();
            dialog.reject();
        });
        // A guard: a dialog that stays open fails the test instead of hanging it. With the dialog
        // as its context, the timer is dropped once the dialog is gone.
        QTimer::singleShot(10000, &dialog, [&] {
            ADD_FAILURE() << "the dialog was still open after 10 s";
            dialog.reject();
        });
        dialog.exec();
        // Back in the control's own handler, after the page was left.
        answered = control ? control->text() : QString();
    });
    // click() returns after the handler, and so the whole dialog, has finished. The answer then
    // holds the button's title if the control survived, or an empty string if it did not.
    control->click();
    EXPECT_EQ(answered, destinationTitle(TalvornDestination::battery)) << "the control was still there for its handler";
    EXPECT_TRUE(testing::waitUntil([&] { return page.isNull(); }, 5'000)) << "the page left goes once its dialog has";
    ASSERT_NE(view->destinationPage(), nullptr);
    EXPECT_EQ(view->destinationPage()->destination(), TalvornDestination::notes);
}

TEST(MainWindowViewTest, NavigationRequestedWhileNoWindowWasOpenShowsWhenOneOpens) {
    SceneTestModel app;
    FakePages pages;
    app.model->router().showDestination(TalvornDestination::notes);
    MainWindowView view(*app.model, std::nullopt, pages.rows);
    // No turn of the event loop is given: the page must be there as soon as the window is
    // constructed.
    ASSERT_NE(view.destinationPage(), nullptr);
    EXPECT_EQ(view.destinationPage()->destination(), TalvornDestination::notes);
}

TEST(MainWindowViewTest, AWindowOpenedForAPageKeepsItsOwnRouter) {
    SceneTestModel app;
    FakePages pages;
    MainWindowView ordinary(*app.model, std::nullopt, pages.rows);
    // Passing a destination gives the window a router of its own, while std::nullopt ties it to
    // the model's.
    MainWindowView forPage(*app.model, TalvornDestination::battery, pages.rows);
    EXPECT_NE(&forPage.router(), &app.model->router());
    forPage.resize(900, 600);
    forPage.show();

    ASSERT_NE(forPage.destinationPage(), nullptr);
    EXPECT_EQ(forPage.destinationPage()->destination(), TalvornDestination::battery);
    EXPECT_EQ(forPage.router().module(), std::optional<TalvornModule>(TalvornModule::battery));
    // The ordinary window stands on Home, which this table lacks, so the one page built so far
    // belongs to the second window.
    EXPECT_EQ(pages.lastRouter, &forPage.router());
    EXPECT_EQ(app.model->router().destination(), TalvornDestination::home);
    EXPECT_EQ(ordinary.destinationPage(), nullptr);

    forPage.router().showDestination(TalvornDestination::notes);
    EXPECT_EQ(app.model->router().destination(), TalvornDestination::home);
    EXPECT_EQ(ordinary.destinationPage(), nullptr);

    // A menu command moves the ordinary window only.
    app.model->router().showDestination(TalvornDestination::battery);
    ASSERT_NE(ordinary.destinationPage(), nullptr);
    EXPECT_EQ(ordinary.destinationPage()->destination(), TalvornDestination::battery);
    EXPECT_EQ(forPage.destinationPage()->destination(), TalvornDestination::notes);
}

// A settings file replaced by a link is refused, and the run starts over saving nothing: the window
// says so, with the file's path, where the user looks.
TEST(MainWindowViewTest, ASettingsFileThatWillNotOpenIsSaidInTheWindowWithItsPath) {
    const QString folder = testing::temporaryFolder() + QStringLiteral("/config/TALVORN");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The link stands where the settings file belongs. Its target is not created here, and the
    // link can be made all the same.
    ASSERT_TRUE(QFile::link(testing::temporaryFolder() + QStringLiteral("/elsewhere.sqlite3"), folder + QStringLiteral("/settings.sqlite3")));
    // The callback puts a real store on this folder into the platform before the model uses it, so
    // the model starts on the file that cannot be opened.
    SceneTestModel app(std::nullopt, {}, [&folder](platform::Platform& platform) {
        platform.defaults = std::make_shared<platform::DefaultsSqlite>(folder);
    });
    MainWindowView view(*app.model);
    auto* strip = view.findChild<DSStatusStrip*>(QStringLiteral("settingsNotice"));
    ASSERT_NE(strip, nullptr) << "the refusal is only on stderr";
    EXPECT_TRUE(strip->text().contains(folder + QStringLiteral("/settings.sqlite3"))) << strip->text().toStdString();
    EXPECT_EQ(strip->tone(), DSStatusStrip::Tone::warning);

    // The counterpart with its ordinary fake defaults: the notice is not built at all, so its
    // absence is checked and not that it is hidden.
    SceneTestModel healthy;
    MainWindowView plain(*healthy.model);
    EXPECT_EQ(plain.findChild<DSStatusStrip*>(QStringLiteral("settingsNotice")), nullptr);
}

// The review's case: clipboard history turned off on a full disk showed as off and was never saved.
// Above every page and in Home's list the window says it is not saved yet until the store has written
// it; Try Again writes it once space is back.
TEST(MainWindowViewTest, ASettingTheDiskRefusedIsSaidAboveThePageAndOnHomeUntilItIsSaved) {
    const QString folder = testing::temporaryFolder() + QStringLiteral("/config/TALVORN");
    const QString key = QStringLiteral("talvorn.clipboard.historyOn.v1");
    // Kept outside the callback so that the test can write through the very store the model uses.
    std::shared_ptr<platform::DefaultsSqlite> defaults;
    SceneTestModel app(std::nullopt, {}, [&](platform::Platform& platform) {
        defaults = std::make_shared<platform::DefaultsSqlite>(folder);
        platform.defaults = defaults;
    });
    MainWindowView view(*app.model);
    HomeAttention attention(*app.model, app.model->router(), [](TalvornDestination) { return true; });
    auto* banner = view.findChild<DSStatusStrip*>(QStringLiteral("settingsUnsaved"));
    ASSERT_NE(banner, nullptr);
    // isHidden() tells whether the strip itself is hidden. isVisible() would be false here in any
    // case, because the window is never shown.
    EXPECT_TRUE(banner->isHidden());
    EXPECT_FALSE(attention.hasProblems());

    testing::StoreFaultScope full(testing::StoreFault::fullDisk, folder, folder + QStringLiteral("/settings.sqlite3"));
    // The write reports its failure to the caller at once, while the banner may follow later and
    // has to be waited for.
    EXPECT_FALSE(defaults->setValue(key, false).has_value());
    ASSERT_TRUE(testing::waitUntil([&] { return !banner->isHidden(); }, 5000)) << "the banner never showed";
    EXPECT_TRUE(banner->text().startsWith(QStringLiteral("Your latest settings changes are not saved yet: "))) << banner->text().toStdString();
    EXPECT_TRUE(banner->text().contains(folder)) << "it names the file";
    EXPECT_EQ(banner->tone(), DSStatusStrip::Tone::critical);
    ASSERT_TRUE(attention.hasProblems());
    EXPECT_EQ(attention.strips().first()->objectName(), QStringLiteral("settingsUnsaved"));
    // The store still answers with the refused value, so the application goes on with the user's
    // choice while it waits to be saved.
    EXPECT_EQ(defaults->boolean(key), false) << "the switch stays off";
    {
        // A window built while the failure stands shows the banner in place, never as a window of its own.
        testing::WindowsShown building;
        // Built with the watcher above already in place: a strip shown before it has a parent
        // would be a top-level window for a moment and would be recorded.
        MainWindowView again(*app.model);
        auto* shown = again.findChild<DSStatusStrip*>(QStringLiteral("settingsUnsaved"));
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->isHidden());
        EXPECT_TRUE(building.classes.isEmpty()) << building.classes.join(QStringLiteral(", ")).toStdString();
    }

    // The fault has to be lifted before Try Again, otherwise the retry would meet the same full
    // disk as the first write.
    full.lift();
    auto* retry = banner->findChild<QAbstractButton*>(QStringLiteral("settingsSaveRetry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(testing::waitUntil([&] { return banner->isHidden(); }, 5000)) << "the banner stayed after the save";
    EXPECT_TRUE(testing::waitUntil([&] { return !attention.hasProblems(); }, 5000));
    // A second store opened on the folder has nothing in memory from the first, so the value must
    // come from the file.
    EXPECT_EQ(platform::DefaultsSqlite(folder).boolean(key), false) << "on disk now";
}

// A first start on a full disk: the database cannot be made, then a change waits for it. The window
// says the one state once, in the banner that offers Try Again, and nothing once it is saved.
TEST(MainWindowViewTest, ADatabaseTheFullDiskWillNotTakeIsOneBanner) {
    const QString folder = testing::temporaryFolder() + QStringLiteral("/config/TALVORN");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The fault is in place before the store is made, so this time opening the database fails, not
    // just a later write.
    testing::StoreFaultScope full(testing::StoreFault::fullDisk, folder, folder + QStringLiteral("/settings.sqlite3"));
    std::shared_ptr<platform::DefaultsSqlite> defaults;
    SceneTestModel app(std::nullopt, {}, [&](platform::Platform& platform) {
        defaults = std::make_shared<platform::DefaultsSqlite>(folder);
        platform.defaults = defaults;
    });
    MainWindowView view(*app.model);
    auto* notice = view.findChild<DSStatusStrip*>(QStringLiteral("settingsNotice"));
    auto* banner = view.findChild<DSStatusStrip*>(QStringLiteral("settingsUnsaved"));
    ASSERT_TRUE(notice && banner) << "the store opened on a full disk";
    // Counts the strips that are not hidden, from 0 to 2. It has to stay at 1 while the disk is
    // full, whichever strip is speaking, and drop to 0 after the save.
    const auto shown = [&] {
        return int(!notice->isHidden()) + int(!banner->isHidden());
    };
    EXPECT_FALSE(notice->isHidden()) << "nothing waits yet: the store's notice says why it cannot open";
    EXPECT_EQ(shown(), 1);

    EXPECT_FALSE(defaults->setValue(QStringLiteral("talvorn.edgeSnappingEnabled"), true).has_value());
    ASSERT_TRUE(testing::waitUntil([&] { return !banner->isHidden(); }, 5000)) << "the banner never showed";
    EXPECT_TRUE(notice->isHidden()) << "the same cause said twice";
    EXPECT_EQ(shown(), 1);

    full.lift();
    banner->findChild<QAbstractButton*>(QStringLiteral("settingsSaveRetry"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return shown() == 0; }, 5000)) << "a banner stayed after the save";
}

TEST(MainWindowViewTest, TheWindowContentCannotBeMadeSmallerThanTheMinimum) {
    SceneTestModel app;
    QMainWindow window;
    auto* view = new MainWindowView(*app.model);
    window.setCentralWidget(view);
    window.show();
    // Below the minimum in both directions; a main window respects the minimum size of its central
    // widget and stops shrinking there.
    window.resize(400, 300);
    settle();
    EXPECT_GE(view->width(), 720);
    EXPECT_GE(view->height(), 520);
    // The minimum width of 720 lies below the 760 at which the sidebar hides, so the window can
    // still reach its compact form.
    EXPECT_EQ(view->minimumSize(), QSize(720, 520));
}

TEST(MainWindowViewTest, ComingBackToTheApplicationRereadsTheWindowPermission) {
    SceneTestModel app;
    // Correct only because SceneTestModel puts this fake into the platform: static_cast checks
    // nothing at run time.
    auto& trust = static_cast<platform::FakeAccessibilityTrust&>(*app.platform.accessibilityTrust);
    MainWindowView view(*app.model);
    const auto permission = [&] {
        return app.model->moduleState(TalvornModule::windows)->permission;
    };
    // The session's focus changes as the platform reports them to the application.
    const auto setState = [](Qt::ApplicationState state) {
        // Emits the application's signal by hand, so the test does not depend on a window system
        // to move the focus.
        Q_EMIT qGuiApp->applicationStateChanged(state);
    };
    setState(Qt::ApplicationActive);
    ASSERT_EQ(permission(), ModulePermissionState::granted);

    // Taken away while in the background: required on return, and granted again once given back.
    setState(Qt::ApplicationInactive);
    trust.setTrusted(false);
    // Losing the permission is not noticed by itself: the model keeps its last reading until the
    // next activation.
    EXPECT_EQ(permission(), ModulePermissionState::granted);
    setState(Qt::ApplicationActive);
    EXPECT_EQ(permission(), ModulePermissionState::required);
    // The switcher module depends on the same permission, so one return to the application has to
    // update both modules.
    EXPECT_EQ(app.model->moduleState(TalvornModule::switcher)->permission, ModulePermissionState::required);

    trust.setTrusted(true);
    setState(Qt::ApplicationHidden);
    setState(Qt::ApplicationActive);
    EXPECT_EQ(permission(), ModulePermissionState::granted);
}

TEST(MainWindowViewTest, AnActivationBeforeTheWindowIsDrawnRereadsThePermissionOnceItIsDrawn) {
    SceneTestModel app;
    auto& trust = static_cast<platform::FakeAccessibilityTrust&>(*app.platform.accessibilityTrust);
    const auto permission = [&] {
        return app.model->moduleState(TalvornModule::windows)->permission;
    };
    QMainWindow window;
    window.setCentralWidget(new MainWindowView(*app.model));
    window.resize(1100, 720);
    window.show();
    // The platform tells the exposure through the event loop, as an X server's answer comes.
    ASSERT_NE(window.windowHandle(), nullptr);
    // show() has returned but no event has been handled since, so nothing is drawn yet. The test
    // is about this gap and stops here if the platform exposes the window right away.
    ASSERT_FALSE(window.windowHandle()->isExposed());

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    trust.setTrusted(false);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // A second activation before the frame asks for no second reading.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // In the test before, no window was shown and the reading came at once. Here it waits for the
    // first frame, so the old answer must still stand.
    EXPECT_EQ(permission(), ModulePermissionState::granted);

    // Waiting runs the event loop, which brings the exposure and with it the postponed reading.
    EXPECT_TRUE(QTest::qWaitFor([&] { return permission() == ModulePermissionState::required; }, 5000))
        << "the permission was not read again after the window's first frame";
    EXPECT_TRUE(window.windowHandle()->isExposed());
}

TEST(MainWindowViewTest, TheModelCarriesOneRouterAndInterfaceSettingsOverItsDefaults) {
    SceneTestModel app;
    EXPECT_EQ(app.model->router().destination(), TalvornDestination::home);
    // Both settings objects have to share one store; with separate ones a choice written through
    // one would be unknown to the other.
    EXPECT_EQ(app.model->interfaceSettings().defaults(), app.model->settingsStore().defaults());
    // The result is either an error or whether the record changed; value_or(false) lets an error
    // fail the check just as no change would.
    ASSERT_TRUE(app.model->interfaceSettings().hideDestination(TalvornDestination::notes).value_or(false));
    EXPECT_TRUE(app.defaults->value(QString(InterfaceSettings::storageKey)).has_value());

    // A second model over the same defaults reads the stored choice.
    SceneTestModel again(std::nullopt, app.defaults->persistentDomain());
    EXPECT_EQ(again.model->interfaceSettings().preferences().hiddenDestinations,
              QList<TalvornDestination>{TalvornDestination::notes});
}

} // namespace
} // namespace talvorn
