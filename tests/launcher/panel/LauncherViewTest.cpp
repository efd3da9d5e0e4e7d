/*
 * Drives the launcher's view, panel, row painter and key hold against fakes for the defaults, the
 * hot keys and the window system. A test builds a LauncherController from its dependencies, puts a
 * LauncherView on it and in some cases a LauncherPanel around that, then sends events and reads
 * the outcome from the controller, the widgets, the fakes or the accessible tree. Indexing goes on
 * after show() returns, so the tests that read search results wait for isIndexing() to turn false
 * first. The layout, hint, placement and colour rules are checked through static functions that
 * need no window.
 */
#include "TALVORN/launcher/panel/LauncherKeyHold.h"
#include "TALVORN/launcher/panel/LauncherPanel.h"
#include "TALVORN/launcher/panel/LauncherRows.h"
#include "TALVORN/launcher/panel/LauncherView.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeHotKeys.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/kit/AccessibleEvents.h"
#include "TALVORN/kit/KitAccessibleEvents.h"
#include "tests/support/DesktopTextSize.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <algorithm>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>
#include <QLineEdit>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Satisfies the controller's need for a shortcut registry without registering any key: assignments
// are dropped and no state is reported for them. Only the press callback is kept and can be read
// back; the release callback is discarded, so its getter returns an empty one.
class QuietRegistry final : public GlobalShortcutRegistering {
public:
    ShortcutCallback onShortcut() const override { return callback; }
    void setOnShortcut(ShortcutCallback next) override { callback = std::move(next); }
    ShortcutCallback onShortcutReleased() const override { return {}; }
    void setOnShortcutReleased(ShortcutCallback) override {}
    QMap<QString, GlobalHotKeyRegistrationState> applyAssignments(const QMap<QString, KeyboardShortcut>&) override { return {}; }
    void unregisterAll() override {}
    ShortcutCallback callback;
};

// A launcher with nothing to index and no keys of its own.
LauncherController::Dependencies emptyLauncher() {
    // The members are filled by position, so a dependency added or moved in the struct has to be
    // added or moved here and in the tests that spell the list out themselves. The first lambda
    // supplies the entries to index.
    return LauncherController::Dependencies{
        std::make_shared<platform::FakeDefaults>(), std::make_unique<QuietRegistry>(),
        [](bool, bool) { return QList<LauncherEntry>{}; }, {}, {}, QStringLiteral("/nonexistent/TALVORN/Scripts"), {}, {}};
}

// The id is the title followed by the section's number, so two rows with the same title and
// section share an id. The single Copy action carries the title, which the inline hint cases below
// depend on.
LauncherResult result(LauncherSection section, const QString& title = QStringLiteral("Row")) {
    LauncherResult row;
    row.id = title + QString::number(static_cast<int>(section));
    row.title = title;
    row.section = section;
    row.actions = {LauncherAction{LauncherAction::Copy{title}}};
    return row;
}

TEST(LauncherViewTest, HeadersAndListHeightFollowTheGroups) {
    using S = LauncherSection;
    // Three rows in three different groups. The first row goes without a header even so; the
    // second and third each open a new group and get one.
    const QList<LauncherResult> three{result(S::calculator), result(S::results), result(S::files)};
    EXPECT_FALSE(LauncherView::showsHeader(three, 0));
    EXPECT_TRUE(LauncherView::showsHeader(three, 1));
    EXPECT_TRUE(LauncherView::showsHeader(three, 2));
    // The sum is 278: a 28 stands before each 56, once for the results row and once for the files
    // row, matching the two headers expected above, while the calculator row has no 28 of its own.
    EXPECT_EQ(LauncherView::listHeight(three), 16 + 94 + 28 + 56 + 28 + 56);

    // Two rows never get a header; results and settings share the group "Top".
    EXPECT_FALSE(LauncherView::showsHeader({result(S::results), result(S::files)}, 1));
    // Three rows are enough for headers, so the missing one at index 1 comes from the shared group
    // and not from the row count.
    EXPECT_FALSE(LauncherView::showsHeader({result(S::results), result(S::settings), result(S::actions)}, 1));
    // Ten rows of 56 alone would need 560, so the 452 expected here shows that the height stops
    // growing at a limit.
    EXPECT_EQ(LauncherView::listHeight(QList<LauncherResult>(10, result(S::results))), 452);
}

TEST(LauncherViewTest, InlineHintAndPlaceholder) {
    using S = LauncherSection;
    // Same title as the calculator case that gives a hint, but with no action to copy the answer.
    // The hint has to vanish with the action, though the title is still there.
    LauncherResult noCopy = result(S::calculator, QStringLiteral("14"));
    noCopy.actions.clear();
    struct Case {
        QString query;
        LauncherResult first;
        std::optional<QString> hint;
    } cases[] = {
        {QStringLiteral("fir"), result(S::results, QStringLiteral("Firefox")), QStringLiteral(" · Firefox")},
        {QStringLiteral("FIREFOX"), result(S::results, QStringLiteral("Firefox")), std::nullopt},
        {QStringLiteral("2+12"), result(S::calculator, QStringLiteral("14")), QStringLiteral("  =  14")},
        {QStringLiteral("2+12"), noCopy, std::nullopt},
        {QStringLiteral("we"), result(S::web, QStringLiteral("Search the web")), std::nullopt},
    };
    // Each case passes a list of one row. For "fir" the hint is the whole title after a dot, not
    // just the missing "efox"; "FIREFOX" already equals the title when case is ignored, so nothing
    // is left to hint. A web row gives no hint at all.
    for (const Case& c : cases)
        EXPECT_EQ(LauncherView::inlineHint(c.query, std::nullopt, {c.first}), c.hint) << c.query.toStdString();
    // The same query and row gave " · Firefox" above. The second argument, the row being searched
    // in, is what suppresses the hint.
    EXPECT_EQ(LauncherView::inlineHint(QStringLiteral("fir"), result(S::results), {result(S::results, QStringLiteral("Firefox"))}),
              std::nullopt);

    EXPECT_EQ(LauncherView::placeholder(std::nullopt, std::nullopt), QStringLiteral("Search"));
    EXPECT_EQ(LauncherView::placeholder(LauncherCategory::files, std::nullopt), QStringLiteral("Search Files"));
    // Both a category and a row to search in are given, and the row's title wins over the
    // category's.
    EXPECT_EQ(LauncherView::placeholder(LauncherCategory::files, result(S::results, QStringLiteral("Firefox"))),
              QStringLiteral("Search Firefox"));
}

TEST(LauncherViewTest, ThePanelIsCentredOnTheScreenWithItsTopAtAFifth) {
    // Across: (1440 - 740) / 2 = 350. Down: 900 / 5 = 180.
    EXPECT_EQ(LauncherPanel::placement(QRect(0, 0, 1440, 900), 740), QPoint(350, 180));
    // An empty rectangle, as when no screen is known, gives the same point as a 1440 by 900 screen
    // at the origin.
    EXPECT_EQ(LauncherPanel::placement(QRect(), 740), QPoint(350, 180));
    // The screen's own origin is added to both sums: 1440 + (1920 - 740) / 2 = 2030 and 40 + 1040
    // / 5 = 248.
    EXPECT_EQ(LauncherPanel::placement(QRect(1440, 40, 1920, 1040), 740), QPoint(2030, 248));
}

TEST(LauncherViewTest, ColoursParseWithoutAShortForm) {
    EXPECT_EQ(LauncherRows::parseColor(QStringLiteral("#FF8000")), QColor(255, 128, 0));
    // Three digits are read as one hexadecimal number and not doubled as CSS would: 0xabc is
    // 0x000abc, so red is 0, green is 0x0a = 10 and blue is 0xbc = 188.
    EXPECT_EQ(LauncherRows::parseColor(QStringLiteral("#abc")), QColor(0, 10, 188));
    // Text that is no hexadecimal number, or no digits at all, ends up black rather than as an
    // invalid colour.
    EXPECT_EQ(LauncherRows::parseColor(QStringLiteral("#zz")), QColor(0, 0, 0));
    EXPECT_EQ(LauncherRows::parseColor(QStringLiteral("#")), QColor(0, 0, 0));
}

TEST(LauncherViewTest, TypingReachesTheQueryAndEveryStateIsDrawn) {
    LauncherResult firefox;
    firefox.id = QStringLiteral("app.firefox");
    firefox.title = QStringLiteral("Firefox");
    firefox.kind = QStringLiteral("Application");
    firefox.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("globe")};
    firefox.category = LauncherCategory::applications;
    firefox.searchable = true;
    firefox.actions = {LauncherAction{LauncherAction::Open{QUrl(QStringLiteral("https://example.org"))}},
                       LauncherAction{LauncherAction::Copy{QStringLiteral("x")}}};
    // The launcher gets exactly one entry. The lambda holds its own copy of the row and ignores
    // both flags, so the index is the same whatever the preferences ask for.
    LauncherController launcher(LauncherController::Dependencies{
        std::make_shared<platform::FakeDefaults>(), std::make_unique<QuietRegistry>(),
        [firefox](bool, bool) { return QList<LauncherEntry>{LauncherEntry(firefox, {})}; }, {}, {},
        QStringLiteral("/nonexistent/TALVORN/Scripts"), {}, {}});
    LauncherView view(launcher);
    // Records the last height the view announced. It is compared with the real height below, since
    // whoever hosts the view has only the signal to follow.
    int reported = 0;
    QObject::connect(&view, &LauncherView::heightChanged, [&](int height) { reported = height; });
    launcher.show();
    // Without this wait the first query could run against an index that does not hold Firefox yet.
    ASSERT_TRUE(testing::waitUntil([&] { return !launcher.isIndexing(); }, 5000)) << "the index was never built";
    testing::writeShot(view, QStringLiteral("launcher-home"));
    const int homeHeight = view.height();

    // Keys typed into the field edit the query; the navigation keys go to the launcher.
    for (const QChar c : QStringLiteral("fir")) {
        // Key code 0 with a text takes the path of plain typing: the code matches no navigation
        // key, and a line edit inserts the event's text. sendEvent returns after delivery, so the
        // query can be checked without waiting.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(view.searchField(), &press);
    }
    EXPECT_EQ(launcher.query(), QStringLiteral("fir"));
    EXPECT_EQ(launcher.results().first().title, QStringLiteral("Firefox"));
    // Two checks are needed: the height must have changed from the home state, and the announced
    // value must be the one the view really has.
    EXPECT_NE(reported, homeHeight);
    EXPECT_EQ(reported, view.height());
    testing::writeShot(view, QStringLiteral("launcher-results"));
    QKeyEvent actions(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    QCoreApplication::sendEvent(view.searchField(), &actions);
    EXPECT_TRUE(launcher.showsActions());
    testing::writeShot(view, QStringLiteral("launcher-actions"));
    // With the actions list open, Escape takes down that list first.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view.searchField(), &escape);
    EXPECT_FALSE(launcher.showsActions());

    // Tab goes into the chosen row to search inside it. The field is emptied for the new query and
    // the placeholder names the app, so the typed "fir" must not be left behind.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(view.searchField(), &tab);
    EXPECT_EQ(view.searchField()->text(), QString());
    EXPECT_EQ(view.searchField()->placeholderText(), QStringLiteral("Search Firefox"));
    testing::writeShot(view, QStringLiteral("launcher-in-app"));
    // Leaves the app again, so that the queries below are put to the whole launcher and not to
    // Firefox.
    launcher.clearInApp();

    launcher.setQuery(QStringLiteral("15% of 80"));
    testing::writeShot(view, QStringLiteral("launcher-answer"));
    // The web search is turned off before the query is set; a row offering to search the web would
    // otherwise be an answer to any text, and the empty state could not be reached.
    launcher.updatePreferences([](LauncherPreferences& p) { p.web = false; });
    launcher.setQuery(QStringLiteral("xyzzyq"));
    EXPECT_TRUE(launcher.results().isEmpty());
    testing::writeShot(view, QStringLiteral("launcher-empty"));
    // The index holds only Firefox and the web is off, so a result for "star" can only come from
    // the emoji mode just entered.
    launcher.showEmoji();
    launcher.setQuery(QStringLiteral("star"));
    EXPECT_FALSE(launcher.results().isEmpty());
    testing::writeShot(view, QStringLiteral("launcher-emoji"));
}

// Builds a held key press from a letter. Qt's codes for A to Z equal the upper-case character
// codes, so 'x' becomes 0x58, Qt::Key_X, while the text keeps the lower case to be typed.
// Punctuation made by shifting another key would not fit this scheme.
platform::HoldKeyPress typed(QChar c) {
    return {int(c.toUpper().unicode()), Qt::NoModifier, QString(c)};
}

// `xdotool key ctrl+alt+space type xterm` lost its "x" to the window that had the focus: the keys
// that come before the panel is focused are held and typed into the field, and the hold ends once
// the field has the focus.
TEST(LauncherKeyHoldTest, KeysBeforeTheFocusReachTheFieldInOrderAndTheFocusEndsTheHold) {
    LauncherController launcher(LauncherController::Dependencies{
        std::make_shared<platform::FakeDefaults>(), std::make_unique<QuietRegistry>(),
        [](bool, bool) { return QList<LauncherEntry>{}; }, {}, {}, QStringLiteral("/nonexistent/TALVORN/Scripts"), {}, {}});
    // The view is handed to the panel and not deleted here. The hold refers to the view's search
    // field and to the fake keys, so it is declared last and destroyed first.
    auto* view = new LauncherView(launcher);
    LauncherPanel panel(view);
    platform::FakeHotKeys keys;
    LauncherKeyHold hold(keys, *view->searchField());

    launcher.show();
    // The hold has to begin before the panel is shown, as keys may arrive in between. Once the
    // field has the focus, begin() holds nothing, which the second call below relies on.
    hold.begin();
    ASSERT_TRUE(keys.isKeyboardHeld());
    EXPECT_EQ(keys.lastHoldBound(), LauncherKeyHold::bound);
    panel.show();
    // The field must end up with what a user would see: "xte", then Backspace leaves "xt", then
    // "r" makes "xtr". A key applied out of order would give another text. typeHeld returning true
    // means the hold took the key.
    for (const QChar c : QStringLiteral("xte"))
        EXPECT_TRUE(keys.typeHeld(typed(c)));
    EXPECT_TRUE(keys.typeHeld({Qt::Key_Backspace, Qt::NoModifier, {}}));
    EXPECT_TRUE(keys.typeHeld(typed(QLatin1Char('r'))));
    EXPECT_EQ(view->searchField()->text(), QStringLiteral("xtr"));
    // Held keys must go through the field's normal editing, so the launcher's query has to follow
    // and not just the text on screen.
    EXPECT_EQ(launcher.query(), QStringLiteral("xtr"));

    panel.activateWindow();
    // The focus arrives through the event loop, so the end of the hold is waited for rather than
    // expected at once.
    ASSERT_TRUE(testing::waitUntil([&] { return !keys.isKeyboardHeld(); }, 5000))
        << "waited for the focused field to end the hold";
    EXPECT_TRUE(view->searchField()->hasFocus());
    // Opened again while the field still has the focus, nothing needs holding.
    hold.begin();
    EXPECT_FALSE(keys.isKeyboardHeld());

    // The navigation keys go where the field's own would: two Escapes clear the query and close the
    // launcher, and its closing lets go of the keyboard.
    panel.hide();
    // Lets the hiding take effect, so that the field gives up the focus; with the focus still
    // there the next begin() would hold nothing.
    QApplication::processEvents();
    hold.begin();
    ASSERT_TRUE(keys.isKeyboardHeld());
    panel.show();
    EXPECT_TRUE(keys.typeHeld({Qt::Key_Escape, Qt::NoModifier, {}}));
    EXPECT_TRUE(keys.typeHeld({Qt::Key_Escape, Qt::NoModifier, {}}));
    EXPECT_FALSE(launcher.isShown());
    hold.end();
    EXPECT_FALSE(keys.isKeyboardHeld());
    // Once the hold has ended, a key is no longer taken from the window that has the focus.
    EXPECT_FALSE(keys.typeHeld(typed(QLatin1Char('q'))));
}

// Qt may report the panel deactivated while the server still sends it the keys: it ends an activation
// on its own a moment after another of our windows lost the focus. Only a deactivation the server
// agrees with closes the launcher; where the session cannot say, Qt's report stands.
TEST(LauncherPanelTest, OnlyADeactivationTheServerAgreesWithClosesTheLauncher) {
    LauncherController launcher(emptyLauncher());
    platform::FakeWindowSystem windows;
    LauncherPanel* panel = LauncherPanel::make(launcher, nullptr, &windows);
    // The panel comes from make() as a raw pointer and is owned here. The launcher and the fake
    // window system are declared earlier, so both outlive it.
    const std::unique_ptr<LauncherPanel> owned(panel);
    // Delivers Qt's report of a deactivation straight to the panel, with no real change of focus,
    // so Qt's word and the server's word can be set apart at will.
    const auto deactivate = [&] {
        QEvent event(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(panel, &event);
    };
    struct Case {
        const char* what;
        std::optional<quint32> keyboard; // none: the session cannot say
        bool closes;
    };
    // winId() creates the native window if there is none yet, so the number is valid before the
    // first show(). Adding 1 gives an id that is simply not the panel's.
    const quint32 own = quint32(panel->winId());
    for (const Case& row : {Case{"the keyboard still in the panel", own, false},
                            Case{"the keyboard in another window", own + 1, true},
                            Case{"a session that cannot say", std::nullopt, true}}) {
        SCOPED_TRACE(row.what);
        // Each round starts from a shown launcher, because the round before it ended with hide().
        launcher.show();
        panel->show();
        // Off the task bar and the pager.
        const QList<platform::WindowSystem::State> states = windows.statesBeforeMapping(own);
        EXPECT_TRUE(states.contains(platform::WindowSystem::State::skipTaskbar));
        EXPECT_TRUE(states.contains(platform::WindowSystem::State::skipPager));
        // The answer is put in place before the event is sent, as the panel needs it while
        // handling the deactivation.
        windows.setKeyboardFocus(row.keyboard);
        deactivate();
        EXPECT_EQ(launcher.isShown(), !row.closes);
        launcher.hide();
    }
    // A panel with no window system to ask closes on Qt's word, as before.
    auto* view = new LauncherView(launcher);
    // This panel is built directly and not through make(), so the deactivated signal itself is
    // checked instead of the launcher's state.
    LauncherPanel plain(view);
    bool told = false;
    QObject::connect(&plain, &LauncherPanel::deactivated, [&] { told = true; });
    plain.show();
    QEvent event(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&plain, &event);
    EXPECT_TRUE(told);
}

// Right after the hot key a busy window manager can hand the focus back to the window the user was in
// before it settles on the panel; the launcher opened by that press must stay. A loss that lasts, or one
// long after the opening, still closes it.
TEST(LauncherPanelTest, ALossOfTheKeyboardRightAfterOpeningClosesOnlyIfItLasts) {
    LauncherController launcher(emptyLauncher());
    platform::FakeWindowSystem windows;
    LauncherPanel* panel = LauncherPanel::make(launcher, nullptr, &windows);
    const std::unique_ptr<LauncherPanel> owned(panel);
    const quint32 own = quint32(panel->winId());
    // One way of losing the keyboard: how long after the opening it goes, whether it returns, and
    // whether the launcher should be closed in the end.
    struct Case {
        const char* what;
        std::chrono::milliseconds after; // from the opening to the loss
        bool focusComesBack;
        bool closes;
    };
    // Taken from the panel so that the times below move along if the settling time is changed.
    const auto settle = LauncherPanel::settleTime;
    for (const Case& row : {Case{"a loss at the opening, the focus back soon", std::chrono::milliseconds(0), true, false},
                            Case{"a loss at the opening that lasts", std::chrono::milliseconds(0), false, true},
                            Case{"a loss long after the opening", settle + std::chrono::milliseconds(100), false, true}}) {
        SCOPED_TRACE(row.what);
        launcher.show();
        // The panel is opened with open() here, and the settling time counts from this opening.
        panel->open();
        // The panel first has the keyboard and then loses it to another id. The wait in between
        // decides whether the loss falls inside the settling time.
        windows.setKeyboardFocus(own);
        QTest::qWait(int(row.after.count()));
        windows.setKeyboardFocus(own + 1);
        // Forgets the requests made while opening, so that an activation found below must have
        // been asked for because of the loss.
        windows.clearRequests();
        QEvent event(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(panel, &event);
        // Only the first two rows come in here, with a loss at 0 ms. The third loses the keyboard
        // 100 ms past the settling time and is expected to close at once, without a further wait.
        if (row.after < settle) {
            EXPECT_TRUE(launcher.isShown()) << "closed before the focus could settle";
            // Asked for again as a pager asks, which a window manager stopping focus stealing grants.
            EXPECT_TRUE(std::ranges::any_of(windows.requests(), [own](const platform::FakeWindowSystem::Request& r) {
                return r.kind == platform::FakeWindowSystem::Request::Kind::activate && r.window == own;
            }));
            // The test sends no activation event along with the returned focus; the window
            // system's answer alone has to keep the launcher open.
            if (row.focusComesBack)
                windows.setKeyboardFocus(own);
            // Waits 150 ms beyond the settling time, so the decision has been made by then: a
            // launcher whose focus came back is still shown, and one whose focus stayed away is
            // closed.
            QTest::qWait(int((settle + std::chrono::milliseconds(150)).count()));
        }
        EXPECT_EQ(launcher.isShown(), !row.closes);
        launcher.hide();
    }
}

// An application row with a subtitle, which a screen reader should hear after the title. The id is
// made from the title, so the titles have to differ within one index.
LauncherResult application(const QString& title, const QString& subtitle) {
    LauncherResult row;
    row.id = QStringLiteral("app.") + title;
    row.title = title;
    row.subtitle = subtitle;
    row.kind = QStringLiteral("Application");
    row.category = LauncherCategory::applications;
    row.actions = {LauncherAction{LauncherAction::Copy{title}}};
    return row;
}

// The rows are drawn, not widgets: a screen reader hears them through the list's own interface, one
// item per row named with its title and subtitle, and the highlight moved by Down is announced.
TEST(LauncherViewTest, AScreenReaderReadsTheRowsAndHearsTheHighlightMove) {
    testing::AccessibleEvents heard;
    // All three titles begin with "Fi", so the query "fi" below matches each of them and leaves
    // more than one row to move between.
    const QList<LauncherEntry> entries{LauncherEntry(application(QStringLiteral("Firefox"), QStringLiteral("Web Browser")), {}),
                                       LauncherEntry(application(QStringLiteral("Files"), QStringLiteral("File Manager")), {}),
                                       LauncherEntry(application(QStringLiteral("Filelight"), QStringLiteral("Disk Usage")), {})};
    LauncherController launcher(LauncherController::Dependencies{
        std::make_shared<platform::FakeDefaults>(), std::make_unique<QuietRegistry>(),
        [entries](bool, bool) { return entries; }, {}, {}, QStringLiteral("/nonexistent/TALVORN/Scripts"), {}, {}});
    launcher.updatePreferences([](LauncherPreferences& p) { p.web = false; });
    LauncherView view(launcher);
    view.show();
    launcher.show();
    ASSERT_TRUE(testing::waitUntil([&] { return !launcher.isIndexing(); }, 5000)) << "the index was never built";
    for (const QChar c : QStringLiteral("fi")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(view.searchField(), &press);
    }
    // A copy taken before the actions list opens; the checks further down still compare with these
    // rows.
    const QList<LauncherResult> results = launcher.results();
    ASSERT_GE(results.size(), 3);

    auto* content = view.findChild<QWidget*>(QStringLiteral("launcherContent"));
    ASSERT_NE(content, nullptr);
    // The same interface is used to the end of the test. It has to change its name and its
    // children as the view goes from results to actions to nothing.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(content);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Results"));
    ASSERT_EQ(list->childCount(), results.size());
    for (int i = 0; i < results.size(); ++i) {
        QAccessibleInterface* item = list->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        // The name must start with the title and end with the subtitle; what joins them is left
        // open.
        EXPECT_TRUE(item->text(QAccessible::Name).startsWith(results.at(i).title)) << i;
        if (results.at(i).subtitle) {
            EXPECT_TRUE(item->text(QAccessible::Name).endsWith(*results.at(i).subtitle)) << i;
        }
        EXPECT_EQ(item->state().selected, i == launcher.selection()) << i;
        // The tree must agree in both directions, since a reader also walks from a row up to its
        // list and asks for its index there.
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), i);
    }
    ASSERT_EQ(launcher.selection(), 0);

    // Drops everything announced while typing, so the events checked below come from the Down key.
    heard.clear();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(view.searchField(), &down);
    ASSERT_EQ(launcher.selection(), 1);
    // The events are raised on the drawing widget with the row's index as child number, since a
    // row has no widget of its own to raise them on.
    EXPECT_TRUE(heard.has(QAccessible::Focus, content, 1)) << "the new row is what the reader follows";
    EXPECT_TRUE(heard.has(QAccessible::Selection, content, 1));
    EXPECT_TRUE(heard.has(QAccessible::ActiveDescendantChanged, content, 1));
    EXPECT_TRUE(heard.selectedChanged(content, 0)) << "the old row says it is no longer selected";
    EXPECT_TRUE(heard.selectedChanged(content, 1));
    EXPECT_TRUE(list->child(1)->state().selected);
    // The row reports itself focused although the keyboard focus stays in the search field.
    EXPECT_TRUE(list->child(1)->state().focused);
    EXPECT_FALSE(list->child(0)->state().selected);

    // The press action runs the row as a click does; the actions list reads as its own list.
    QKeyEvent actions(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    QCoreApplication::sendEvent(view.searchField(), &actions);
    ASSERT_TRUE(launcher.showsActions());
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Actions for ") + results.at(1).title);
    EXPECT_EQ(list->childCount(), results.at(1).actions.size());

    // No results: the list says why, with no rows to read.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view.searchField(), &escape);
    launcher.setQuery(QStringLiteral("xyzzyq"));
    EXPECT_EQ(list->childCount(), 0);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("No results for “xyzzyq”."));
}

// The rows are the same objects under the same index while the query is refined: a reader that keeps
// the names it read hears each row renamed, with the name now shown.
TEST(LauncherViewTest, ARefinedQueryTellsEveryRowWhoseNameChanged) {
    // A name change as a reader would get it: the row's index and the name read at the moment of
    // the event, not later.
    struct Renamed {
        int child;
        QString name;
    };
    QList<Renamed> renamed;
    // The listener is shared by the whole process. An event without an interface is stored with an
    // empty name, which the loop at the end of the test rejects.
    KitAccessibleEvents::setListener([&renamed](QAccessibleEvent& event) {
        if (event.type() == QAccessible::NameChanged)
            renamed.append({event.child(), event.accessibleInterface() ? event.accessibleInterface()->text(QAccessible::Name)
                                                                         : QString()});
    });
    // Declared after the list and before the view, so on leaving the test the view goes first,
    // then the listener, then the list it writes to. An event raised while the view is torn down
    // still finds the list alive.
    const auto stop = qScopeGuard([] { KitAccessibleEvents::setListener({}); });
    LauncherController launcher(emptyLauncher());
    LauncherView view(launcher);
    view.show();
    launcher.show();
    ASSERT_TRUE(testing::waitUntil([&] { return !launcher.isIndexing(); }, 5000)) << "the index was never built";
    auto* content = view.findChild<QWidget*>(QStringLiteral("launcherContent"));
    ASSERT_NE(content, nullptr);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(content);
    const auto type = [&](const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(view.searchField(), &press);
        }
    };
    // The unfinished sum must already show a row, or there would be no old name to change. Web
    // search is not turned off here as it is in the test above.
    type(QStringLiteral("7*"));
    ASSERT_GE(list->childCount(), 1);
    const QString before = list->child(0)->text(QAccessible::Name);
    renamed.clear();
    type(QStringLiteral("8"));
    // The finished query is "7*8", so the first row has to name 56. The child is asked for afresh
    // on each try, because the row may change while waiting.
    ASSERT_TRUE(testing::waitUntil([&] { return list->child(0)->text(QAccessible::Name).contains(QStringLiteral("56")); }, 5000))
        << "7*8 shows its result first";
    const QString after = list->child(0)->text(QAccessible::Name);
    ASSERT_NE(before, after);
    const auto told = std::find_if(renamed.cbegin(), renamed.cend(), [](const Renamed& r) { return r.child == 0; });
    ASSERT_NE(told, renamed.cend()) << "the first row's new name was never told";
    // Several events may come for one change. If the last one heard is for row 0, it has to carry
    // the final name; otherwise the first one told for row 0 must.
    EXPECT_EQ(renamed.last().child == 0 ? renamed.last().name : told->name, after);
    for (const Renamed& r : renamed)
        EXPECT_FALSE(r.name.isEmpty()) << "row " << r.child << " was told renamed to nothing";
}

} // namespace
// A short answer is drawn at the answer size the desktop's text size makes, not at the design's.
TEST(LauncherRowsTest, AShortAnswerGrowsWithTheDesktopsTextSize) {
    LauncherResult answer;
    answer.title = QStringLiteral("12");
    // Measures the height of the black text on a white ground. Only pixels darker than 100 count,
    // which leaves out pale edges as well as anything drawn in the gray passed as second colour,
    // whose level is about 160. If nothing dark is drawn, the result is negative, and the first
    // assertion below stops the test.
    const auto inkHeight = [&] {
        QImage image(600, int(LauncherRows::answerHeight), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        LauncherRows::paintAnswer(painter, QRectF(image.rect()), answer, false, Qt::black, Qt::gray);
        painter.end();
        int top = image.height();
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 100) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return bottom - top + 1;
    };
    testing::DesktopTextSize textSize(10);
    const int standard = inkHeight();
    ASSERT_GT(standard, 10) << "the answer was drawn";
    textSize.set(15);
    // From 10 to 15 the text size grows by half; asking for 1.3 leaves room for rounding to whole
    // pixels. A standard height of 20, for example, has to become at least 26, where 30 would be
    // exact.
    EXPECT_GE(inkHeight(), standard * 1.3) << "drawn at " << standard << " pixels high at the standard size";
}

} // namespace talvorn
