/*
 * Runs the quick action palette and the panel around it on a fake source of actions, windows and
 * outcomes. The palette asks the source for its catalogue, filters it by the query, refuses what
 * is blocked or not listed, and passes the rest to run(), whose Outcome says whether to close,
 * show feedback or wait for a task. The fake keeps that task open until a test calls finish(), and
 * the palette takes the end of it from the event loop, so tests wait for isRunning() to turn
 * false. The last test checks the titles and search words of shelf actions without a palette.
 */
#include "TALVORN/launcher/panel/QuickActionPalette.h"
#include "TALVORN/launcher/panel/QuickActionsPanel.h"
#include "tests/kit/AccessibleEvents.h"
#include "tests/support/TestSupport.h"
#include <QAccessible>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPromise>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Kind = QuickAction::Kind;

// A palette source on plain values: what is offered, which arrangement is blocked, and a log of runs.
struct FakeSource {
    // The order matters: the tests refer to actions by position, and the sections come out as two
    // under "Go To", two under "Arrange Window" and two under "Actions".
    QList<QuickAction> catalogue{
        QuickAction::of(Kind::overview),
        QuickAction::navigateTo(TalvornModule::ocr),
        QuickAction::arranging(WindowArrangement::leftHalf),
        QuickAction::arranging(WindowArrangement::maximize),
        QuickAction::of(Kind::refreshWindows),
        QuickAction::of(Kind::settings),
    };
    QList<QuickAction> ran;
    // Set while an arrangement is under way, from its run until finish() ends it.
    std::optional<QPromise<std::optional<QString>>> pending;
    // An arrangement whose task has already ended when the palette gets it.
    std::optional<QString> answeredAtOnce;
    // The first entry is the front window, which a new palette takes as its target.
    QList<QuickActionPalette::Target> targets{{7, QStringLiteral("Editor — notes.txt")}, {9, QStringLiteral("Terminal")}};
    std::optional<quint32> arrangedTarget;

    // The closures point back to this object and read its fields at each call, so a test can
    // change the targets or the answer later. The object must therefore outlive the palette and
    // stay where it is.
    QuickActionPalette::Source source() {
        QuickActionPalette::Source made;
        made.catalogue = [this] { return catalogue; };
        // Only maximize is blocked, whatever the target, so one action is listed but cannot be
        // run.
        made.unavailableReason = [](const QuickAction& action, std::optional<quint32>) -> std::optional<QString> {
            if (action.arrangement == WindowArrangement::maximize)
                return QStringLiteral("This window cannot be resized.");
            return std::nullopt;
        };
        // Gives one outcome of each sort: an arrangement hands over a task, a refresh returns
        // feedback at once, and anything else asks the palette to close.
        made.run = [this](const QuickAction& action, std::optional<quint32> target) {
            ran.append(action);
            QuickActionPalette::Outcome outcome;
            if (action.kind == Kind::arrange) {
                arrangedTarget = target;
                outcome.clearsFeedback = true;
                // The future has its result before the palette sees it. No promise is left pending
                // on this path, so finish() must not be called after it.
                if (answeredAtOnce) {
                    outcome.task = QtFuture::makeReadyFuture(std::optional<QString>(answeredAtOnce));
                    return outcome;
                }
                // The promise is started before its future is given away, so the palette receives
                // a task that is running and has no result.
                pending.emplace();
                pending->start();
                outcome.task = pending->future();
            } else if (action.kind == Kind::refreshWindows) {
                outcome.feedback = QStringLiteral("Window inventory refreshed.");
            } else {
                outcome.closes = true;
            }
            return outcome;
        };
        made.targets = [this] { return targets; };
        return made;
    }
    // Ends the running arrangement with its feedback. It needs a pending promise, so an
    // arrangement must have been run before. The result is added before finish(), because a
    // finished promise takes no more results.
    void finish(const QString& feedback) {
        pending->addResult(std::optional<QString>(feedback));
        pending->finish();
        pending.reset();
    }
};

class QuickActionPaletteTest : public ::testing::Test {
protected:
    std::unique_ptr<QuickActionPalette> make() {
        // The close callback only counts and notes the reason; it does not destroy the palette. A
        // test can thus go on using a palette that has asked to be closed.
        auto palette = std::make_unique<QuickActionPalette>(fake.source(), [this](QuickActionPalette::CloseReason reason) {
            ++closes;
            lastReason = reason;
        });
        palette->show();
        return palette;
    }
    static QStringList titles(const QList<QuickAction>& actions) {
        QStringList all;
        for (const QuickAction& action : actions)
            all.append(action.title());
        return all;
    }

    FakeSource fake;
    int closes = 0;
    std::optional<QuickActionPalette::CloseReason> lastReason;
};

TEST_F(QuickActionPaletteTest, QueriesFilterAndSectionsFollowTheCatalogue) {
    auto palette = make();
    const auto sections = palette->sections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].first, QStringLiteral("Go To"));
    EXPECT_EQ(sections[1].first, QStringLiteral("Arrange Window"));
    EXPECT_EQ(sections[2].first, QStringLiteral("Actions"));
    EXPECT_EQ(palette->statusText(), QStringLiteral("6 actions. Return runs the chosen one."));
    testing::writeShot(*palette, QStringLiteral("palette-all"));
    // Each header has room around its text; the first is not cut by the divider above the list.
    const auto* list = palette->findChild<QListWidget*>();
    ASSERT_TRUE(list);
    // Headers are items of the same list as the actions, so a list row is not an index into the
    // catalogue: "Go To" is row 0 and the first action comes after it.
    const QListWidgetItem* header = list->item(0);
    ASSERT_EQ(header->text(), QStringLiteral("Go To"));
    EXPECT_GE(list->visualItemRect(header).height(), QFontMetrics(header->font()).height() + 8);
    EXPECT_GE(list->visualItemRect(header).top(), 0);

    struct Case {
        QString query;
        QStringList expected;
    };
    const QString ocrTitle = QuickAction::moduleTitle(TalvornModule::ocr);
    // A blank query lists everything, and the words of a query may come in any order, as "HALF
    // left" finds the left half. A query with no match gives an empty list, not the full one.
    const std::vector<Case> cases{
        {QStringLiteral("   "), titles(fake.catalogue)},
        {QStringLiteral("HALF left"), {arrangementTitle(WindowArrangement::leftHalf)}},
        // The section is part of every action's words.
        {QStringLiteral("go to"), {QStringLiteral("Home"), ocrTitle}},
        // Accents and case are ignored, keywords count.
        {QStringLiteral("H\u00D4ME"), {QStringLiteral("Home")}},
        {QStringLiteral("vision"), {ocrTitle}},
        {QStringLiteral("nothing-like-this"), {}},
    };
    for (const Case& each : cases) {
        palette->setQuery(each.query);
        EXPECT_EQ(titles(palette->visibleActions()), each.expected) << each.query.toStdString();
    }
    palette->setQuery(QStringLiteral("left half"));
    EXPECT_EQ(palette->statusText(), QStringLiteral("1 action. Return runs the chosen one."));
    testing::writeShot(*palette, QStringLiteral("palette-filtered"));
}

TEST_F(QuickActionPaletteTest, KeysMoveTheSelectionWithinTheListAndEscapeCloses) {
    auto palette = make();
    ASSERT_EQ(palette->selectedAction(), fake.catalogue.first());
    QTest::keyClick(palette->searchField(), Qt::Key_Up);
    EXPECT_EQ(palette->selectedAction(), fake.catalogue.first()) << "Up on the first row moved";
    QTest::keyClick(palette->searchField(), Qt::Key_Down);
    EXPECT_EQ(palette->selectedAction(), fake.catalogue.at(1));
    // Ten steps from the second of six actions run well past the end, so the selection has to stop
    // at the last one and not wrap round to the first.
    for (int i = 0; i < 10; ++i)
        palette->moveSelection(1);
    EXPECT_EQ(palette->selectedAction(), fake.catalogue.last()) << "Down on the last row moved";
    QTest::keyClick(palette->searchField(), Qt::Key_Return);
    // The last action is the settings one, whose outcome closes the palette; the reason must tell
    // this apart from the Escape that follows.
    EXPECT_EQ(fake.ran, QList<QuickAction>{fake.catalogue.last()});
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(lastReason, QuickActionPalette::CloseReason::actionRan);
    QTest::keyClick(palette->searchField(), Qt::Key_Escape);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(lastReason, QuickActionPalette::CloseReason::dismissed);
}

// The keys stay in the search field, so the list's own focus never moves: the chosen row is announced
// to a screen reader as the one to follow, and the list and its rows read with their names.
TEST_F(QuickActionPaletteTest, AScreenReaderHearsTheNamedListAndTheRowTheKeysChoose) {
    testing::AccessibleEvents heard;
    auto palette = make();
    palette->show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(palette->list());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Quick Actions"));
    // Opening the palette chooses a row as well; its events are dropped so that only the Down key
    // is heard.
    heard.clear();
    QTest::keyClick(palette->searchField(), Qt::Key_Down);
    ASSERT_EQ(palette->selectedAction(), fake.catalogue.at(1));
    // The list's row number counts the headers too, so it is read from the list and not taken from
    // the catalogue index 1.
    const int row = palette->list()->currentRow();
    EXPECT_TRUE(heard.has(QAccessible::Focus, palette->list(), row));
    EXPECT_EQ(palette->list()->item(row)->text(), fake.catalogue.at(1).title());
}

TEST_F(QuickActionPaletteTest, UnavailableAndUnlistedActionsNeverRun) {
    auto palette = make();
    palette->setQuery(QStringLiteral("maximize"));
    // A blocked action stays in the list and can be chosen, so that the status line can say why it
    // will not run.
    ASSERT_EQ(palette->selectedAction(), QuickAction::arranging(WindowArrangement::maximize));
    EXPECT_EQ(palette->statusText(), QStringLiteral("This window cannot be resized."));
    testing::writeShot(*palette, QStringLiteral("palette-unavailable"));
    QMenu menu;
    const QAction* entry = palette->runMenuEntry(menu, *palette->selectedAction());
    EXPECT_EQ(entry->text(), QStringLiteral("Run ") + arrangementTitle(WindowArrangement::maximize));
    EXPECT_FALSE(entry->isEnabled());
    QTest::keyClick(palette->searchField(), Qt::Key_Return);
    palette->run(QuickAction::of(Kind::settings)); // not among the matches of "maximize"
    EXPECT_TRUE(fake.ran.isEmpty());
    EXPECT_EQ(closes, 0);
}

TEST_F(QuickActionPaletteTest, TheTargetStartsOnTheFrontWindowAndIsDroppedWhenItCloses) {
    auto palette = make();
    EXPECT_EQ(palette->targetID(), 7u);
    palette->setQuery(QStringLiteral("left half"));
    // Window 9 is chosen by hand and then closed. The target must become empty rather than fall
    // back to window 7, which would move a window nobody chose.
    palette->setTargetID(9);
    palette->run(QuickAction::of(Kind::refreshWindows)); // not listed under this query: nothing happens
    fake.targets.removeLast();
    // The second space changes the text but not the matches, so this counts as a change of query
    // while the same action stays listed.
    palette->setQuery(QStringLiteral("left  half")); // any change reads the windows again
    EXPECT_EQ(palette->targetID(), std::nullopt);
    EXPECT_TRUE(fake.ran.isEmpty());

    palette->setQuery(QStringLiteral("zzz"));
    auto* empty = palette->findChild<QLabel*>(QStringLiteral("paletteEmpty"));
    ASSERT_NE(empty, nullptr);
    // Asks whether the label would show within the palette, whatever the state of the window
    // itself.
    EXPECT_TRUE(empty->isVisibleTo(palette.get()));
    EXPECT_TRUE(empty->text().startsWith(QStringLiteral("No results for “zzz”.")));
    EXPECT_EQ(palette->statusText(), QStringLiteral("0 actions. Return runs the chosen one."));
}

TEST_F(QuickActionPaletteTest, OneTaskAtATimeAndItsFeedbackLandsInTheStatusLine) {
    auto palette = make();
    {
        QMenu idle;
        EXPECT_TRUE(palette->runMenuEntry(idle, QuickAction::of(Kind::refreshWindows))->isEnabled());
    }
    // This outcome has feedback but no task, so the status line can be checked without waiting.
    palette->run(QuickAction::of(Kind::refreshWindows));
    EXPECT_EQ(palette->statusText(), QStringLiteral("Window inventory refreshed."));
    palette->setQuery(QStringLiteral("left half"));
    palette->setTargetID(9);
    testing::writeShot(*palette, QStringLiteral("palette-target"));
    palette->run(QuickAction::arranging(WindowArrangement::leftHalf));
    ASSERT_TRUE(palette->isRunning());
    // The target chosen by hand must reach the run, not the front window's 7.
    EXPECT_EQ(fake.arrangedTarget, 9u);
    QMenu menu;
    EXPECT_FALSE(palette->runMenuEntry(menu, QuickAction::of(Kind::settings))->isEnabled())
        << "Run offered while an arrangement runs";
    // The query is cleared so that the settings action is listed again. With "left half" still set
    // it would be refused for not being listed, and the running task would not be put to the test.
    palette->setQuery(QString());
    palette->run(QuickAction::of(Kind::settings));
    // The two are the refresh and the arrangement.
    EXPECT_EQ(fake.ran.size(), 2) << "a second action ran while the arrangement was running";
    fake.finish(QStringLiteral("Moved Terminal to the left half."));
    ASSERT_TRUE(testing::waitUntil([&] { return !palette->isRunning(); }, 2000)) << "the task never ended";
    EXPECT_EQ(palette->statusText(), QStringLiteral("Moved Terminal to the left half."));
}

TEST_F(QuickActionPaletteTest, ATaskThatHadEndedBeforeItWasHandedOverShowsRunningUntilTheEventLoopTakesItsFeedback) {
    // Set before the run, so the source hands over a future that is already finished.
    fake.answeredAtOnce = QStringLiteral("Moved Editor to the left half.");
    auto palette = make();
    auto* busy = palette->findChild<QLabel*>(QStringLiteral("paletteBusy"));
    ASSERT_NE(busy, nullptr);
    palette->setQuery(QStringLiteral("left half"));
    palette->run(QuickAction::arranging(WindowArrangement::leftHalf));
    // Even a finished task is taken up through the event loop, so the palette counts as running
    // when run() returns, and the busy label shows until the loop has delivered the feedback.
    EXPECT_TRUE(palette->isRunning()) << "the ended task's feedback was taken inside the run";
    EXPECT_TRUE(busy->isVisible());
    ASSERT_TRUE(testing::waitUntil([&] { return !palette->isRunning(); }, 2000)) << "the task never ended";
    EXPECT_FALSE(busy->isVisible());
    EXPECT_EQ(palette->statusText(), QStringLiteral("Moved Editor to the left half."));
}

TEST_F(QuickActionPaletteTest, APaletteClosedDuringAnArrangementIsNeverTouched) {
    auto palette = make();
    palette->setQuery(QStringLiteral("left half"));
    palette->run(QuickAction::arranging(WindowArrangement::leftHalf));
    ASSERT_TRUE(palette->isRunning());
    // The palette goes first and the task ends after it. The promise belongs to the fake source,
    // so it can still be finished.
    palette.reset();
    fake.finish(QStringLiteral("Moved."));
    // The continuation runs on the event loop; under ASan a touch of the gone palette fails here.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST(QuickActionsPanelTest, OpensCentredEighteenPercentBelowTheTopOfTheVisibleArea) {
    // Across: (1000 - 680) / 2 = 160. Down: 18% of 800 = 144; the panel's own height plays no part
    // in it.
    EXPECT_EQ(QuickActionsPanel::placement(QRect(0, 0, 1000, 800), QSize(680, 460)), QPoint(160, 144));
    // On a second screen the origin is added: 1920 + (1280 - 680) / 2 = 2220 and 40 + 180 = 220.
    EXPECT_EQ(QuickActionsPanel::placement(QRect(1920, 40, 1280, 1000), QSize(680, 460)), QPoint(2220, 220));

    int restored = 0;
    FakeSource fake;
    // The last of the three returns a function that gives the focus back. The counter goes up when
    // that returned function is called, not when it is handed out.
    QuickActionsPanel panel({[&fake] { return fake.source(); }, [] { return QPoint(10, 10); },
                             [&restored] { return std::function<void()>([&restored] { ++restored; }); }});
    panel.show();
    ASSERT_TRUE(panel.isOpen());
    QWidget* first = panel.panel();
    // Asking again while a panel is open closes that one and opens another, so the focus is given
    // back once on the way.
    panel.show();
    EXPECT_NE(panel.panel(), first) << "a second request reused the panel";
    EXPECT_EQ(restored, 1) << "the first panel's close gave no focus back";
    QTest::keyClick(panel.palette()->searchField(), Qt::Key_Escape);
    ASSERT_TRUE(testing::waitUntil([&panel] { return !panel.isOpen(); }, 2000)) << "Escape left the panel open";
    EXPECT_EQ(restored, 2);
    // Closing a panel that is already closed must not give the focus back a second time.
    panel.close();
    EXPECT_EQ(restored, 2);

    // An action that leaves the palette keeps the focus where it put it.
    panel.show();
    // Finds the settings action, whose outcome closes the palette with the reason actionRan. That
    // is what separates this close from the Escape above, after which the focus did go back.
    panel.palette()->setQuery(QStringLiteral("open settings"));
    QTest::keyClick(panel.palette()->searchField(), Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&panel] { return !panel.isOpen(); }, 2000)) << "the action left the panel open";
    EXPECT_EQ(restored, 2) << "the focus went back after an action";
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

TEST(QuickActionShelfTest, ShelfRowsAreTitledAndFoundByTheirCollection) {
    const QUuid work = QUuid::createUuid();
    const QuickAction collection = QuickAction::shelfCollectionOf(work, QStringLiteral("Work"));
    // The last argument decides the kind: true makes a text to copy, false an item to open. The
    // same collection is given to both, so they differ only in that flag, the item's id and its
    // name.
    const QuickAction text = QuickAction::shelfItemOf(work, QStringLiteral("Work"), QUuid::createUuid(),
                                                      QStringLiteral("Address"), true);
    const QuickAction file = QuickAction::shelfItemOf(work, QStringLiteral("Work"), QUuid::createUuid(),
                                                      QStringLiteral("Report.pdf"), false);
    EXPECT_EQ(collection.title(), QStringLiteral("Open Shelf Collection: Work"));
    EXPECT_EQ(text.kind, QuickAction::Kind::copyShelfText);
    EXPECT_EQ(text.title(), QStringLiteral("Copy Text: Address"));
    EXPECT_EQ(file.kind, QuickAction::Kind::openShelfItem);
    EXPECT_EQ(file.title(), QStringLiteral("Open: Report.pdf"));
    for (const QuickAction& a : {collection, text, file})
        EXPECT_EQ(a.section(), QStringLiteral("Shelf"));
    EXPECT_EQ(file.symbol(), QStringLiteral("arrow.up.forward.app"));
    // Neither word is in the title "Open: Report.pdf": "work" comes from the collection's name and
    // "url" from the words kept for items that open.
    EXPECT_TRUE(file.matches(QStringLiteral("work url")));
    // The unfinished "wor" is enough to match "Work", so a row is found while its collection is
    // still being typed.
    EXPECT_TRUE(text.matches(QStringLiteral("clipboard wor")));
    // A collection row does not carry the "url" word, so a search for it finds items and not the
    // collection around them.
    EXPECT_FALSE(collection.matches(QStringLiteral("url")));
}

} // namespace
} // namespace talvorn
