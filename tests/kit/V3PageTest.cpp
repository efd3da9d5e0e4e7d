/*
 * Runs whole pages against fake defaults and checks how header switch, section menu, guides,
 * scrolling and sheets work together. A harness builds each page with callbacks into itself, so a
 * test can read what the page asked for and change the module's state behind it. Pages made from
 * one harness share its defaults, which is how a later page learns what an earlier one stored
 * about visits and guides. Most measurements need the page shown and its events handled first.
 * Where an animation would delay the result, the test sets reduced motion before it shows the
 * page.
 */
#include "TALVORN/kit/V3Page.h"

#include "TALVORN/kit/GuideLists.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3ScrollSpy.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3SectionMenu.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/kit/KitShots.h"
#include "tests/support/DesktopTextSize.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace talvorn;
using talvorn::platform::FakeDefaults;

namespace {

// The last field is true for an entry that is a section on the page and false for one that opens
// as a sheet. It has to agree with body(), which builds overview, how and details but no section
// for rules. The tests pick menu rows by their position in this list.
const QList<V3SectionItem> menuEntries = {
    {"overview", "Overview", "gauge.with.needle", true},
    {"how", "How It Works", "info.circle", true},
    {"details", "Details", "list.bullet", true},
    {"rules", "Rules", "checklist", false},
};

V3Card* block(const QString& words, int height) {
    auto* card = new V3Card(16);
    card->addContent(new KitText(words, V3Palette::body(), KitSystemColors::label()));
    // A minimum height and not a fixed one: the text may need more room, but the block never gets
    // lower.
    card->setMinimumHeight(height);
    return card;
}

// The blocks alone take at least 300 + 160 + 120 + 200 = 780 points, so a page 500 or 600 high has
// something to scroll. The ideas section has no menu entry, yet it folds as a guide just like how.
QWidget* body() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(V3Page::columnSpacing);
    layout->addWidget(new V3Section("overview", "Overview", block("Charge and health.", 300)));
    layout->addWidget(new V3Section("how", "How It Works", block("Steps that explain the page.", 160)));
    layout->addWidget(new V3Section("ideas", "Ideas", block("Things to try.", 120)));
    layout->addWidget(new V3Section("details", "Details", block("The last section.", 200)));
    return content;
}

// The callbacks given to a page capture this harness, so it must neither move nor go away while
// one of its pages lives. Tests declare it before the page or the window that holds the page, and
// it is then destroyed after them.
struct PageHarness {
    FakeDefaults defaults;
    // Empty means that nothing is known about the module, which the switch callback reads as off.
    std::optional<bool> moduleOn;
    // The values the page asked to switch to, in order, so a repeated request would show as an
    // extra entry.
    QList<bool> switchedTo;
    int sheetBuilds = 0;

    // The caller owns the page. A test that puts it into a window's layout releases it first,
    // because the window then deletes it as its child.
    std::unique_ptr<V3Page> page(const QString& id = "battery", QList<V3SectionItem> sections = menuEntries,
                                 bool withSwitch = true) {
        V3Page::Inputs inputs;
        inputs.destination = {id, "Battery", "battery.75percent", DSCategory::forPage(id)};
        if (withSwitch) {
            inputs.moduleSwitch = V3PageSwitch{V3Page::switchLabel("BAT", "Battery"),
                                               [this] { return moduleOn.value_or(false); },
                                               [this](bool on) {
                                                   // Records the request and also carries it out, so
                                                   // the next read of the state returns the new value.
                                                   switchedTo << on;
                                                   moduleOn = on;
                                               }};
        }
        inputs.sections = std::move(sections);
        inputs.content = body();
        inputs.sheetContent = [this](const PageSheet& sheet) {
            // Counts how often content is built, which tells one opening of a sheet from a
            // repeated build.
            ++sheetBuilds;
            return new KitText("Sheet " + sheet.id, V3Palette::body(), KitSystemColors::label());
        };
        inputs.sheetActions = [](const PageSheet&) {
            // An empty optional: the sheets in these tests have no actions of their own.
            return std::optional<V3SheetActions>();
        };
        return std::make_unique<V3Page>(std::move(inputs), defaults);
    }
};

// Returns the first section with this id, or null. Most callers use the result unchecked, so they
// may pass only ids that body() creates.
V3Section* section(V3Page& page, const QString& id) {
    for (V3Section* candidate : page.findChildren<V3Section*>()) {
        if (candidate->id() == id)
            return candidate;
    }
    return nullptr;
}

void showAt(V3Page& page, int width, int height = 600) {
    page.resize(width, height);
    page.show();
    // Delivers the pending layout work, so that sizes and positions are final when the test reads
    // them.
    QCoreApplication::processEvents();
}

} // namespace

TEST(V3PageTest, TheMenuIsFullFromEightHundredTwentyPointsAndCompactBelow) {
    PageHarness harness;
    auto page = harness.page();
    showAt(*page, 820);
    ASSERT_NE(page->sectionMenu(), nullptr);
    EXPECT_FALSE(page->sectionMenu()->isCompact());
    EXPECT_EQ(page->sectionMenu()->rows().first()->width(), V3SectionMenu::fullRowWidth);
    // One point below the limit. With rows of 40 points the rail takes 40 + 12 + 16 = 68, which
    // leaves 819 - 68 = 751 for the scroll area.
    page->resize(819, 600);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->sectionMenu()->isCompact());
    EXPECT_EQ(page->sectionMenu()->rows().first()->width(), V3SectionMenu::compactRowWidth);
    // The rail narrows with the menu: 40-point rows, 6 points of padding, 16 at the trailing edge.
    EXPECT_EQ(page->scrollArea()->width(), 819 - (V3SectionMenu::compactRowWidth + 12 + 16));
    EXPECT_EQ(page->sectionMenu()->rows().first()->height(), V3SectionMenu::rowHeight);
}

TEST(V3PageTest, FewerThanTwoEntriesShowNoMenuAndTheColumnKeepsToItsWidth) {
    PageHarness harness;
    // A single entry offers nothing to choose between, so the page makes no menu and the scroll
    // area gets the full width.
    auto page = harness.page("battery", {menuEntries.first()});
    showAt(*page, 1400);
    EXPECT_EQ(page->sectionMenu(), nullptr);
    EXPECT_EQ(page->scrollArea()->width(), 1400);
    const V3Section* overview = section(*page, "overview");
    // The column stays at the left with its 24-point margin even at 1400 points; it is not
    // centred. The 48 in the next check is that margin on both sides.
    EXPECT_EQ(overview->mapTo(page.get(), QPoint(0, 0)).x(), 24);
    EXPECT_EQ(overview->width(), V3Page::maximumColumnWidth - 48);
}

// Under a desktop text size half again as large, each entry's title fits its row beside the icon
// column, and the menu is as wide as its widest entry; at the usual size it keeps its usual width.
TEST(V3PageTest, MenuEntriesKeepTheirTitlesWholeUnderALargerText) {
    const QList<V3SectionItem> items{{"a", "Mouse wheel", "computermouse", true},
                                     {"b", "Keyboard & mouse", "keyboard", false},
                                     {"c", "Your replacements", "arrow.left.arrow.right", false}};
    for (const qreal points : {10.0, 15.0}) {
        // Made before the menu and the font metrics, so both see the same text size. It lives for
        // one round of the loop.
        const talvorn::testing::DesktopTextSize size(points);
        V3SectionMenu menu(items, QString("a"), false, {});
        menu.show();
        QApplication::processEvents();
        const QFontMetrics metrics(KitFont::make(13, QFont::Medium));
        for (int i = 0; i < items.size(); ++i) {
            QAbstractButton* row = menu.rows()[i];
            // Of the row's width, 38 and 10 points are not available to the title; what remains
            // must hold the whole text.
            EXPECT_GE(row->width() - 38 - 10, metrics.horizontalAdvance(items[i].title))
                << items[i].title.toStdString() << " cut at " << points << " pt";
        }
        // The usual width is required only at the usual size. Comparing with == is exact here, as
        // the value comes straight from the list above.
        if (points == 10.0) {
            EXPECT_EQ(menu.rows().first()->width(), V3SectionMenu::fullRowWidth);
        }
    }
}

TEST(V3PageTest, MenuEntriesSayWhatTheyDo) {
    // A sheet entry gets "Open" in front unless its title already begins with it, so no "Open Open
    // Rules" appears. A section entry gets "Go to" whatever its title is.
    EXPECT_EQ(V3SectionMenu::helpText({"a", "Open Rules", "checklist", false}), "Open Rules");
    EXPECT_EQ(V3SectionMenu::helpText({"a", "Rules", "checklist", false}), "Open Rules");
    EXPECT_EQ(V3SectionMenu::helpText({"a", "Open Rules", "checklist", true}), "Go to Open Rules");
    PageHarness harness;
    auto page = harness.page();
    showAt(*page, 900);
    // Row 1 is how, a section, and row 3 is rules, a sheet, so the page's menu shows both
    // wordings.
    EXPECT_EQ(page->sectionMenu()->rows()[1]->toolTip(), "Go to How It Works");
    EXPECT_EQ(page->sectionMenu()->rows()[3]->accessibleName(), "Open Rules");
}

TEST(V3PageTest, GuidesAreOpenOnTheFirstVisitAndCollapsedAfterLeaving) {
    PageHarness harness;
    {
        auto page = harness.page();
        showAt(*page, 900);
        V3Section* how = section(*page, "how");
        ASSERT_TRUE(how->isGuide());
        EXPECT_TRUE(how->isContentShown());
        EXPECT_TRUE(how->guideButton()->isVisible());
        EXPECT_EQ(how->guideButton()->text(), "Hide");
        EXPECT_EQ(how->guideButton()->toolTip(), "Hide “How It Works” and the page's other guides. Show brings them back");
        EXPECT_FALSE(section(*page, "overview")->isGuide());
        // Hiding counts as leaving, and that is when the page's id is stored. The check after this
        // block reads it.
        page->hide();
    }
    EXPECT_EQ(harness.defaults.string("talvorn.seenPages"), "battery");
    // A second page on the same defaults finds its id in the seen list and therefore starts with
    // its guides folded.
    auto again = harness.page();
    showAt(*again, 900);
    for (const char* id : {"how", "ideas"}) {
        V3Section* guide = section(*again, id);
        EXPECT_FALSE(guide->isContentShown());
        EXPECT_FALSE(guide->content()->isVisible());
        EXPECT_EQ(guide->guideButton()->text(), "Show");
        EXPECT_EQ(guide->guideButton()->toolTip(), QStringLiteral("Show “%1” and the page's other guides").arg(guide->title()));
    }
    EXPECT_EQ(section(*again, "ideas")->guideButton()->accessibleName(), "Show Ideas");
}

TEST(V3PageTest, TheGuideButtonSitsBesideItsHeadingFromTheFirstShow) {
    PageHarness harness;
    auto page = harness.page();
    // Does not use showAt, because that handles events and would hide a button which is placed
    // only later.
    page->resize(900, 600);
    // No event handled yet, as for the first frame or a shot taken at once.
    page->show();
    for (const char* id : {"how", "ideas"}) {
        const V3Section* guide = section(*page, id);
        const QAbstractButton* button = guide->guideButton();
        ASSERT_TRUE(button->isVisible()) << id;
        // QRect::right() is the last column inside the title. A title from 0 with a width of 80
        // ends at 79, so the button may start at 80 at the earliest.
        EXPECT_GE(button->x(), guide->titleText()->geometry().right() + 1) << id << ": over the title";
        EXPECT_EQ(button->size(), button->sizeHint()) << id;
    }
}

TEST(V3PageTest, ShowOnOneGuideOpensEveryGuideOfThePageAndIsRemembered) {
    PageHarness harness;
    // Ids are kept as one string with commas. Opening the guides of windows must take out only
    // that id and leave battery in place.
    harness.defaults.setValue("talvorn.hiddenGuides", QString("battery,windows"));
    auto page = harness.page("windows");
    auto reduced = talvorn::testing::lightAppearance();
    // With reduced motion the guides open at once, so the checks after the click need no waiting.
    reduced.reduceMotion = true;
    KitEnvironment::setAppearance(page.get(), reduced);
    showAt(*page, 900);
    V3Section* how = section(*page, "how");
    V3Section* ideas = section(*page, "ideas");
    ASSERT_FALSE(how->isContentShown());
    QTest::mouseClick(how->guideButton(), Qt::LeftButton);
    EXPECT_EQ(harness.defaults.string("talvorn.hiddenGuides"), "battery");
    // Opening is also stored under a key of its own and not only by removal from the hidden list.
    EXPECT_EQ(harness.defaults.string("talvorn.shownGuides"), "windows");
    EXPECT_TRUE(ideas->isContentShown());
    EXPECT_TRUE(ideas->content()->isVisible());
    EXPECT_EQ(ideas->guideButton()->text(), "Hide");
}

TEST(V3PageTest, GuidesFoldAwayAndBackWithTheSpring) {
    PageHarness harness;
    auto page = harness.page("notes");
    showAt(*page, 900);
    V3Section* ideas = section(*page, "ideas");
    ASSERT_TRUE(ideas->content()->isVisible());
    // Clicks the button of one guide and then watches the other, since all guides of a page fold
    // together.
    QTest::mouseClick(section(*page, "how")->guideButton(), Qt::LeftButton);
    EXPECT_FALSE(ideas->isContentShown());
    EXPECT_TRUE(ideas->content()->isVisible()); // on its way out
    // The content stays visible while it folds, so the test waits for the end, for two seconds at
    // most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ideas->content()->isVisible(); }, 2000));
    QTest::mouseClick(ideas->guideButton(), Qt::LeftButton);
    // The height limit going back to QWIDGETSIZE_MAX marks the end of the unfolding. A limit left
    // behind would cut content that grows later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ideas->content()->maximumHeight() == QWIDGETSIZE_MAX; }, 2000));
    EXPECT_TRUE(ideas->content()->isVisible());
    // An effect still attached after the animation would keep drawing the content through an
    // offscreen copy.
    EXPECT_EQ(ideas->content()->graphicsEffect(), nullptr);
    EXPECT_EQ(harness.defaults.string("talvorn.shownGuides"), "notes");
}

TEST(V3PageTest, LeavingAPageAddsItToTheSeenListOnlyWhenAbsent) {
    PageHarness harness;
    harness.defaults.setValue("talvorn.seenPages", QString("windows,battery"));
    {
        auto page = harness.page("battery");
        showAt(*page, 900);
    }
    // The list keeps its order, windows before battery, so a page that is already in it causes no
    // rewrite.
    EXPECT_EQ(harness.defaults.string("talvorn.seenPages"), "windows,battery");
    {
        auto page = harness.page("system");
        showAt(*page, 900);
        page->hide();
    }
    // Adding an id writes the list in sorted order, so windows moves from the front to the end.
    EXPECT_EQ(harness.defaults.string("talvorn.seenPages"), "battery,system,windows");
    // A page that never appeared is not counted as seen.
    harness.page("timer");
    EXPECT_FALSE(idListContains(*harness.defaults.string("talvorn.seenPages"), "timer"));
}

TEST(V3PageTest, ASectionOutsideAPageIsAPlainBlock) {
    // No page is above this section, so there is no id to look up, no spy to report to and no
    // guide state. The same id inside a page would make it a guide.
    V3Section how("how", "How It Works", block("Plain", 40));
    how.show();
    EXPECT_FALSE(how.pageID());
    EXPECT_FALSE(how.isGuide());
    EXPECT_FALSE(how.isGuideHidden());
    EXPECT_TRUE(how.content()->isVisible());
    EXPECT_FALSE(how.guideButton()->isVisible());
    EXPECT_EQ(how.spy(), nullptr);
}

TEST(V3PageTest, TheHeaderSwitchReadsAndSwitchesTheModule) {
    PageHarness harness;
    auto page = harness.page();
    showAt(*page, 900);
    ASSERT_NE(page->moduleSwitch(), nullptr);
    EXPECT_FALSE(page->moduleSwitch()->isChecked()); // no state for the module: off
    EXPECT_EQ(page->moduleSwitch()->accessibleName(), "Battery Monitoring");
    EXPECT_EQ(page->moduleSwitch()->toolTip(), "Turn battery monitoring on or off");
    // A click on the switch reaches the harness once with true, and the switch then shows the
    // state the harness returns.
    QTest::mouseClick(page->moduleSwitch(), Qt::LeftButton);
    EXPECT_EQ(harness.switchedTo, QList<bool>({true}));
    EXPECT_TRUE(page->moduleSwitch()->isChecked());

    // The model refuses: the switch shows what the model holds.
    harness.moduleOn = false;
    // The harness changed its state without telling the page, so the switch shows the old value
    // until it is asked to read again.
    page->refreshModuleSwitch();
    EXPECT_FALSE(page->moduleSwitch()->isChecked());

    // Some modules have a label of their own, such as Window Controls for WIN. For others, such as
    // CLIP, the given name is returned as it is.
    EXPECT_EQ(V3Page::switchLabel("SWITCH", "Window Switcher"), "Window Switcher");
    EXPECT_EQ(V3Page::switchLabel("WIN", "Window Management"), "Window Controls");
    EXPECT_EQ(V3Page::switchLabel("STAT", "Statistics"), "System Sampling");
    EXPECT_EQ(V3Page::switchLabel("CLIP", "Clipboard"), "Clipboard");
    EXPECT_EQ(harness.page("home", menuEntries, false)->moduleSwitch(), nullptr);
}

TEST(V3PageTest, ChoosingASectionMarksItAtOnceAndScrollsItToTheTop) {
    PageHarness harness;
    auto page = harness.page();
    auto reduced = talvorn::testing::lightAppearance();
    // Without motion the scroll bar jumps to its target, so its value can be read straight after
    // the click.
    reduced.reduceMotion = true;
    KitEnvironment::setAppearance(page.get(), reduced);
    showAt(*page, 900, 500);
    EXPECT_EQ(page->spy().current(), "overview");
    // The spy's viewport is the full height given to showAt, so nothing above the scroll area
    // takes away from it.
    EXPECT_EQ(page->spy().viewport(), 500);

    page->sectionMenu()->rows()[2]->click(); // Details
    EXPECT_EQ(page->spy().current(), "details");
    EXPECT_EQ(page->sectionMenu()->selected(), "details");
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    const V3Section* details = section(*page, "details");
    // The last section may be too short to reach the top, because the bar stops at its maximum.
    // With a maximum of 450 and a section at 600, the expected value is 450.
    const int expected =
        std::min(bar->maximum(), details->mapTo(page->scrollArea()->widget(), QPoint(0, 0)).y());
    EXPECT_EQ(bar->value(), expected);
    // Rules out a pass in which nothing scrolled and the expected value was 0 as well.
    EXPECT_GT(bar->value(), 0);
}

TEST(V3PageTest, SectionsReportWhereTheyStandAsThePageScrolls) {
    PageHarness harness;
    auto page = harness.page();
    showAt(*page, 900, 500);
    const V3Section* ideas = section(*page, "ideas");
    // Taken before any scrolling, so it is both the current and the resting position.
    const qreal restingTop = *page->spy().top("ideas");
    EXPECT_EQ(restingTop, ideas->mapTo(page->scrollArea()->viewport(), QPoint(0, 0)).y());
    // Within the bar's range: at least 780 points of content in a view of 500 leave 280 or more to
    // scroll, so the value is not clamped.
    page->scrollArea()->verticalScrollBar()->setValue(200);
    EXPECT_EQ(*page->spy().top("ideas"), restingTop - 200);
    // The resting position is where the section stands on an unscrolled page, so scrolling moves
    // top() by 200 and leaves this as it was.
    EXPECT_EQ(page->spy().resting("ideas"), restingTop);
    ASSERT_TRUE(page->spy().end());
}

TEST(V3PageTest, EntriesThatAreNoSectionsOpenSheetsInTheFrame) {
    PageHarness harness;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto owned = harness.page();
    // The layout makes the page a child of the window, which deletes it. If the unique_ptr still
    // held it, it would be deleted twice.
    V3Page* page = owned.release();
    layout->addWidget(page);
    QList<QString> opened;
    const PageSheet rules{"rules", "Rules", false};
    QObject::connect(page, &V3Page::sheetChanged, page,
                     [&] { opened << (page->sheet() ? page->sheet()->id : "none"); });
    window.resize(900, 700);
    window.show();

    page->setSheet(rules);
    ASSERT_NE(page->sheetFrame(), nullptr);
    EXPECT_EQ(page->sheetFrame()->headingText(), "Rules");
    EXPECT_EQ(harness.sheetBuilds, 1);
    // The frame's limit depends on the window that holds the page, not on the page itself.
    EXPECT_EQ(page->sheetFrame()->maximumHeight(), V3SheetFrame::heightLimit(&window));

    // The same id with another title is the same sheet to the scaffold: refreshed in place.
    QWidget* dialog = page->sheetFrame()->window();
    page->setSheet(PageSheet{"rules", "Rules (2)", false});
    QCoreApplication::processEvents();
    // The same window pointer shows that the dialog was kept and only its heading changed, without
    // closing and opening again.
    EXPECT_EQ(page->sheetFrame()->window(), dialog);
    EXPECT_EQ(page->sheetFrame()->headingText(), "Rules (2)");

    page->sheetFrame()->doneButton()->click();
    EXPECT_FALSE(page->sheet());
    // The refresh with a new title is also reported, hence rules twice. The Done button clears the
    // page's sheet, which gives the last entry.
    EXPECT_EQ(opened, QList<QString>({"rules", "rules", "none"}));
}

TEST(V3PageTest, AnotherSheetOrOneReopenedAtOnceStaysOnScreen) {
    PageHarness harness;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto owned = harness.page();
    V3Page* page = owned.release();
    layout->addWidget(page);
    window.resize(900, 700);
    window.show();

    page->setSheet(PageSheet{"rules", "Rules", false});
    ASSERT_NE(page->sheetFrame(), nullptr);
    // Kept only to compare addresses. The dialog may be deleted once another sheet is set, so it
    // must not be used after that.
    QWidget* first = page->sheetFrame()->window();

    page->setSheet(PageSheet{"history", "History", false});
    QCoreApplication::processEvents();
    // Runs pending deleteLater calls now, which processEvents can leave waiting outside a running
    // event loop. The end of the old dialog must not take the new one with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(page->sheetFrame(), nullptr);
    EXPECT_EQ(page->sheetFrame()->headingText(), "History");
    EXPECT_NE(page->sheetFrame()->window(), first);
    EXPECT_TRUE(page->sheetFrame()->window()->isVisible());

    // Closes and reopens without handling events in between, so any late work of the closing
    // dialog meets a sheet that is already open again.
    page->setSheet(std::nullopt);
    page->setSheet(PageSheet{"rules", "Rules", false});
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(page->sheetFrame(), nullptr);
    EXPECT_EQ(page->sheetFrame()->headingText(), "Rules");
    EXPECT_TRUE(page->sheetFrame()->window()->isVisible());
}

TEST(V3PageTest, WhatASheetHidesWholeIsNotRedrawnUntilItShowsAgain) {
    PageHarness harness;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto owned = harness.page();
    V3Page* page = owned.release();
    layout->addWidget(page);
    window.setGeometry(100, 100, 900, 700);
    window.show();
    QCoreApplication::processEvents();
    V3Section* overview = section(*page, "overview");
    V3Section* how = section(*page, "how");
    ASSERT_TRUE(overview && how);
    // In screen coordinates, because the dialog is a window of its own and is placed on the
    // screen.
    const QRect overviewOnScreen(overview->mapToGlobal(QPoint(0, 0)), overview->size());

    page->setSheet(PageSheet{"rules", "Rules", false});
    QWidget* dialog = page->sheetFrame()->window();
    // Moves the dialog and handles events twice, so that work posted while the first round deals
    // with the move is done too.
    const auto place = [&](const QRect& geometry) {
        dialog->setGeometry(geometry);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    // Over the first section only: it stops redrawing, the rest of the page goes on.
    place(overviewOnScreen.adjusted(-4, -4, 4, 4));
    // Updates are switched off for the covered section alone; the page and the section below it
    // keep theirs.
    EXPECT_FALSE(overview->updatesEnabled());
    EXPECT_TRUE(how->updatesEnabled());
    EXPECT_TRUE(page->updatesEnabled());

    // Moved so that a strip of the section shows: it draws again.
    place(overviewOnScreen.adjusted(40, -4, 44, 4));
    // The left edge moved 40 points to the right, which uncovers a strip 40 points wide at the
    // section's left side.
    EXPECT_TRUE(overview->updatesEnabled());

    // Over the whole window: nothing of the page draws.
    place(QRect(window.mapToGlobal(QPoint(0, 0)), window.size()).adjusted(-10, -10, 10, 10));
    // The dialog now reaches 10 points past the window on each side, so no part of any section is
    // left uncovered.
    EXPECT_FALSE(overview->updatesEnabled());
    EXPECT_FALSE(how->updatesEnabled());

    // Closed: everything draws again.
    page->setSheet(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(overview->updatesEnabled());
    EXPECT_TRUE(how->updatesEnabled());
    // Qt passes disabled updates down to child widgets, so each widget is checked and the class
    // name tells which one stayed frozen.
    for (QWidget* child : page->findChildren<QWidget*>())
        EXPECT_TRUE(child->updatesEnabled()) << child->metaObject()->className();
}

TEST(V3PageTest, ChoosingAnEntryThatIsNoSectionAsksThePage) {
    PageHarness harness;
    QList<QString> asked;
    // Filled in by hand because this test needs the openSheet callback, which the harness does not
    // set.
    V3Page::Inputs inputs;
    inputs.destination = {"rules", "Rules", "checklist", DSCategory::automation};
    inputs.sections = menuEntries;
    inputs.openSheet = [&](const V3SectionItem& item) {
        asked << item.id;
    };
    inputs.content = body();
    V3Page page(std::move(inputs), harness.defaults);
    showAt(page, 900);
    // Row 3 is rules, which has no section on the page, so the click has to reach the callback
    // instead of scrolling.
    page.sectionMenu()->rows()[3]->click();
    EXPECT_EQ(asked, QList<QString>({"rules"}));
    // Nothing may stay pinned, since the click chose no section and the mark should go on
    // following the scroll position.
    EXPECT_EQ(page.spy().pinned(), std::nullopt);
}

TEST(V3PageTest, PagesInBothAppearances) {
    PageHarness harness;
    auto page = harness.page();
    page->resize(1000, 760);
    KitEnvironment::setAppearance(page.get(), talvorn::testing::darkAppearance());
    // Fills the page with its own background, since it has no window around it to provide one in
    // the shots.
    page->setAutoFillBackground(true);
    page->show();
    QCoreApplication::processEvents();
    talvorn::testing::writeShot(*page, "kit-page-dark");
    KitEnvironment::setAppearance(page.get(), talvorn::testing::lightAppearance());
    talvorn::testing::writeShot(*page, "kit-page-light");
    // Below the 820-point limit, so the third shot shows the compact menu.
    page->resize(760, 760);
    QCoreApplication::processEvents();
    talvorn::testing::writeShot(*page, "kit-page-compact-light");
    EXPECT_EQ(page->titleText()->text(), "Battery");
    EXPECT_TRUE(page->titleText()->isHeading());
    EXPECT_TRUE(page->sectionMenu()->isCompact());
}
