/*
 * Lays out the main window view offscreen or on a desktop and measures the result: the banner
 * shown after a safe mode start, the area that holds the pages, and the scroll area that hostPage
 * wraps around a page. The first tests read positions straight after show, while the width tests
 * call settle first, because nested layouts need several turns of the event loop. Some tests also
 * write a picture of the view.
 */
#include "TALVORN/app/mainwindow/MainWindowView.h"

#include "TALVORN/app/entry/scenes/SafeModeBanner.h"
#include "TALVORN/app/kit/KitText.h"
#include "TALVORN/app/shortcutspage/ShortcutManagerView.h"
#include "TALVORN/app/shortcutspage/ShortcutRowView.h"
#include "tests/app/entry/scenes/SceneTestModel.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

namespace talvorn {
namespace {

using testing::SceneTestModel;

TEST(MainWindowViewTest, NormalStartShowsTheShortcutsPageWithoutABanner) {
    SceneTestModel app;
    MainWindowView view(*app.model);
    view.resize(1100, 720);
    view.show();
    talvorn::testing::writeShot(view, QStringLiteral("main-window-view"));
    EXPECT_EQ(view.safeModeBanner(), nullptr);
    // The search through the children also finds a hidden banner, which the accessor alone might
    // not reveal.
    EXPECT_EQ(view.findChild<SafeModeBanner*>(), nullptr);
    EXPECT_EQ(view.pageArea()->count(), 1);
    EXPECT_EQ(view.pageArea()->currentWidget()->objectName(), QStringLiteral("shortcutsPage"));
    EXPECT_NE(view.findChild<ShortcutManagerView*>(), nullptr);
    // Without a banner the page area fills the whole view, leaving no empty strip at the top.
    EXPECT_EQ(view.pageArea()->geometry(), view.rect());
}

TEST(MainWindowViewTest, SafeModeShowsTheBannerOnTopOfThePageArea) {
    // The count of 2 comes back in the banner's sentence as "the last 2 times".
    SceneTestModel app(SafeModeReason{SafeModeReason::Kind::unfinishedLaunches, 2, {}, std::nullopt});
    MainWindowView view(*app.model);
    view.resize(1100, 720);
    view.show();
    talvorn::testing::writeShot(view, QStringLiteral("main-window-view-safe-mode"));
    SafeModeBanner* banner = view.safeModeBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->geometry().top(), 0);
    EXPECT_EQ(banner->width(), view.width());
    // QRect::bottom() is the last row inside the rectangle, so the next widget starts one below: a
    // banner 40 high at 0 has its bottom at 39 and the page starts at 40.
    EXPECT_EQ(view.pageArea()->geometry().top(), banner->geometry().bottom() + 1);
    EXPECT_EQ(banner->sentence(),
              QStringLiteral(
                  "TALVORN didn't finish starting the last 2 times, so it started with every module off. "
                  "Your saved module choices haven't changed."));
}

// Layout requests cascade up one level per turn of the event loop; a running application settles
// within a few turns.
void settle() {
    // Ten waits of a millisecond each give nested layouts enough turns to pass their requests
    // upwards. Measuring earlier could catch widths from an unfinished layout.
    for (int turn = 0; turn < 10; ++turn)
        QTest::qWait(1);
}

// Each case builds its own page of two labels, hosts it and measures it. The page ends up inside
// the scroll area, so the window on the stack deletes the whole tree at the end of the round.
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
        layout->addWidget(host);
        window.resize(c.windowWidth, 600);
        window.show();
        settle();

        // The width a page can use: the viewport less the padding on both sides.
        const int inside = host->viewport()->width() - 2 * MainWindowView::pagePadding;
        EXPECT_EQ(page->width(), std::min(inside, c.pageMaximum)) << c.name;
        // Spare width is split evenly. With 1000 inside and a maximum of 760, the page starts 120
        // after the padding. The tolerance of 1 covers the rounding when the spare width is odd.
        EXPECT_NEAR(page->mapTo(host->viewport(), QPoint(0, 0)).x(),
                    MainWindowView::pagePadding + (inside - page->width()) / 2, 1)
            << c.name << ": centred beyond its maximum";
        // The window is far taller than two labels, and that extra height must not stretch them.
        for (QLabel* label : labels)
            EXPECT_EQ(label->height(), label->sizeHint().height()) << c.name;
    }
}

TEST(MainWindowViewTest, TheShortcutsPageTakesItsFullColumnWidthWithRowsAtNaturalHeight) {
    SceneTestModel app;
    MainWindowView view(*app.model);
    view.resize(1100, 720);
    view.show();
    settle();
    talvorn::testing::writeShot(view, QStringLiteral("main-window-view-full-width"));

    auto* host = qobject_cast<QScrollArea*>(view.pageArea()->currentWidget());
    ASSERT_NE(host, nullptr);
    auto* page = view.findChild<ShortcutManagerView*>();
    ASSERT_NE(page, nullptr);
    const int inside = host->viewport()->width() - 2 * MainWindowView::pagePadding;
    // Takes the column's maximum in a wide window and the available width in a narrow one.
    EXPECT_EQ(page->width(), std::min(inside, ShortcutManagerView::maximumColumnWidth));
    // With no rows the loop below would pass without checking anything.
    ASSERT_FALSE(page->rows().empty());
    // A row's natural height depends on its width, so it is asked for the width the row actually
    // got.
    for (const ShortcutRowView* row : page->rows())
        EXPECT_EQ(row->height(), row->heightForWidth(row->width())) << row->titleText()->text().toStdString();
}

} // namespace
} // namespace talvorn
