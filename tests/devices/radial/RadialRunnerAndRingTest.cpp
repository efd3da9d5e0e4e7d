/*
 * Covers what happens once a slice is chosen and how the ring itself behaves. The runner tests
 * hand RadialActionRunner a RadialActionSteps whose hooks write to a log, so order, waiting and
 * skipping can be checked without touching the system. The ring tests feed RadialRing through
 * setValues and then look at it from three sides: the painted picture, the accessible tree with
 * its events, and the geometry that turns a point into a slice. Chosen slices and presses on the
 * centre come back through the ring's choose and middle hooks.
 */
#include "TALVORN/devices/radial/RadialActionRunner.h"
#include "TALVORN/devices/radial/RadialMenu.h"
#include "TALVORN/devices/radial/RadialRingView.h"

#include "TALVORN/kit/KitAccessibleEvents.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <QTest>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

TEST(RadialActionRunnerTest, WebAddressesAndWaits) {
    const std::pair<const char*, const char*> addresses[] = {
        {"example.com/docs", "https://example.com/docs"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"ftp://files.example.com", "ftp://files.example.com"},
        {"obsidian://open?vault=Notes", "obsidian://open?vault=Notes"},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const auto& [text, expected] : addresses) {
        const auto url = RadialActionRunner::webAddress(QString::fromUtf8(text));
        if (!expected)
            EXPECT_FALSE(url) << text;
        else
            EXPECT_EQ(url.value_or(QUrl()).toString(), QString::fromUtf8(expected)) << text;
    }
    // A wait is held between 0 and 10 seconds, so 25 becomes 10000 ms and -1 becomes 0. A leftover
    // half millisecond is dropped: 1.2345 s gives 1234 ms. NaN fails ordinary comparisons, so it
    // has a row of its own, and it gives no wait.
    const std::pair<double, std::chrono::milliseconds> delays[] = {
        {25, 10000ms}, {-1, 0ms}, {0.0005, 0ms}, {0.5, 500ms}, {1.2345, 1234ms}, {std::nan(""), 0ms}};
    for (const auto& [seconds, expected] : delays)
        EXPECT_EQ(RadialActionRunner::delayFor(seconds), expected) << seconds;
}

TEST(RadialActionRunnerTest, StepsRunInOrderEachAfterTheOneBeforeHasFinished) {
    QStringList log;
    std::function<void()> finishOpening;
    RadialActionSteps steps;
    // Keeps the callback instead of calling it, so the application seems to be opening until the
    // test says otherwise. The runner can't go on in the meantime.
    steps.openApp = [&](const QString& entry, std::function<void()> done) {
        log << QStringLiteral("open ") + entry;
        finishOpening = std::move(done);
    };
    steps.canPostKeys = [] { return true; };
    steps.pressKeys = [&](const KeyboardShortcut& shortcut) { log << QStringLiteral("keys ") + shortcut.keyLabel; };
    steps.runShell = [&](const QString& command) { log << QStringLiteral("shell ") + command; };
    steps.perform = [&](RadialCommand command) { log << radialCommandRawValue(command); };
    // Seven steps leave four log entries. The wait has no hook to log, and the Shortcut and
    // AppleScript steps are passed over without an entry or a message, so the steps after them
    // still run.
    const QList<RadialAction> actions{
        {RadialAction::OpenApp{QStringLiteral("/usr/share/applications/org.gnome.gedit.desktop")}},
        {RadialAction::Keys{{9, QStringLiteral("V"), ShortcutModifiers(ShortcutModifiers::control)}}},
        {RadialAction::Shortcut{QStringLiteral("Make GIF")}},
        {RadialAction::AppleScript{QStringLiteral("beep")}},
        {RadialAction::Delay{0.05}},
        {RadialAction::Shell{QStringLiteral("true")}},
        {RadialAction::Talvorn{RadialCommand::lockScreen}},
    };
    QString message;
    RadialActionRunner::run(actions, steps, {1ms, 1ms}, [&](const QString& text) { message = text; });
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return bool(finishOpening); }, 2000)) << "the application opening";
    // 40 ms is long beside the 1 ms pauses given to run, so a runner that didn't wait for the
    // callback would have logged the keys by now.
    QTest::qWait(40);
    EXPECT_EQ(log.size(), 1) << "keys wait for the application";
    // Lets the runner go on from the step it stopped at. The remaining steps, with the 50 ms wait
    // among them, follow through the event loop, hence waitUntil instead of a direct check.
    finishOpening();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return log.size() == 4; }, 2000)) << log.join(u'|').toStdString();
    EXPECT_EQ(log, (QStringList{QStringLiteral("open /usr/share/applications/org.gnome.gedit.desktop"),
                                QStringLiteral("keys V"), QStringLiteral("shell true"), QStringLiteral("lockScreen")}));
    EXPECT_TRUE(message.isEmpty());
}

TEST(RadialActionRunnerTest, WithoutSyntheticKeysTypingIsSkippedTheRestRunsAndTheUserIsTold) {
    QStringList log;
    RadialActionSteps steps;
    steps.canPostKeys = [] { return false; };
    // Logs the text and reports back at once, so if the typing step were run by mistake, "hello"
    // would appear in the log compared at the end.
    steps.typeText = [&](const QString& text, std::function<void()> done) {
        log << text;
        done();
    };
    steps.open = [&](const QUrl& url) { log << url.toString(); };
    QString message;
    RadialActionRunner::run({{RadialAction::TypeText{QStringLiteral("hello")}},
                             {RadialAction::OpenFile{QStringLiteral("/tmp/notes.txt")}}},
                            steps, {0ms, 0ms}, [&](const QString& text) { message = text; });
    // Checked straight after run, with no waiting: the user is told during the call itself,
    // whereas the file may open later.
    EXPECT_EQ(message, RadialActionRunner::accessMessage);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !log.isEmpty(); }, 2000)) << "the file opening";
    // A plain path reaches the open hook as a file URL, and as the sole entry it also shows that
    // the typing was left out.
    EXPECT_EQ(log, QStringList{QStringLiteral("file:///tmp/notes.txt")});
}

TEST(RadialActionRunnerTest, AMediaCommandWithoutSyntheticKeysTellsTheUserAndIsStillHandedOn) {
    RadialActionSteps steps;
    steps.canPostKeys = [] { return false; };
    QList<RadialCommand> performed;
    steps.perform = [&](RadialCommand command) { performed << command; };
    QString message;
    RadialActionRunner::run({{RadialAction::Talvorn{RadialCommand::volumeUp}}}, steps, {0ms, 0ms},
                            [&](const QString& text) { message = text; });
    // A volume command gives the same message as typing does when keys can't be posted. The
    // difference lies in what follows, as the command still reaches perform.
    EXPECT_EQ(message, RadialActionRunner::accessMessage);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !performed.isEmpty(); }, 2000)) << "the command handed on";
    EXPECT_EQ(performed, QList<RadialCommand>{RadialCommand::volumeUp});

    // A command that presses no key says nothing.
    message.clear();
    RadialActionRunner::run({{RadialAction::Talvorn{RadialCommand::maximize}}}, steps, {0ms, 0ms},
                            [&](const QString& text) { message = text; });
    // The list keeps the first command, so a size of 2 means that the second one has arrived.
    // Waiting first also gives a late message its chance to show up.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return performed.size() == 2; }, 2000)) << "the second command";
    EXPECT_TRUE(message.isEmpty());
}

TEST(RadialRingTest, ASliceThatOnlyOpensAnApplicationShowsThatApplicationsIcon) {
    RadialRing ring;
    ring.resize(280, 280);
    QPixmap red(64, 64);
    red.fill(Qt::red);
    QStringList asked;
    // Gives a red icon to entries ending in "editor.desktop" and a null icon to others, and notes
    // each request so the test can tell whether a lookup took place.
    ring.applicationIcon = [&](const QString& entry) {
        asked << entry;
        return entry.endsWith(QStringLiteral("editor.desktop")) ? QIcon(red) : QIcon();
    };
    RadialItem editor{QUuid::createUuid(), QStringLiteral("Editor"), QStringLiteral("app"),
                      {{RadialAction::OpenApp{QStringLiteral("/usr/share/applications/editor.desktop")}}}, std::nullopt};
    EXPECT_FALSE(ring.iconOf(editor).isNull());
    RadialItem unknown = editor;
    unknown.actions = {{RadialAction::OpenApp{QStringLiteral("gone.desktop")}}};
    EXPECT_TRUE(ring.iconOf(unknown).isNull()) << "an entry with no icon keeps the symbol";
    // The icon belongs to a slice whose one and only action opens an application. Adding a wait of
    // a second is enough to lose it, though the first action is unchanged.
    RadialItem twoSteps = editor;
    twoSteps.actions.append(RadialAction{RadialAction::Delay{1}});
    EXPECT_TRUE(ring.iconOf(twoSteps).isNull()) << "a second step brings the symbol back";
    // Clears the requests of the earlier calls, so the list speaks for the next call alone.
    asked.clear();
    EXPECT_TRUE(ring.iconOf(twoSteps).isNull());
    EXPECT_TRUE(asked.isEmpty()) << "no lookup for a slice that shows its symbol";

    // Drawn: the top slice's label holds the application's own colours.
    ring.setValues({{editor, twoSteps, unknown}, std::nullopt, 140, true, false, 0, std::nullopt});
    const QImage image = ring.grab().toImage();
    talvorn::testing::writeShot(ring, QStringLiteral("radial-ring-app-icon"));
    // The ring's centre is at (140, 140) in a widget of 280 by 280, and the offset leads from
    // there to the label of slice 0 of 3.
    const QPointF label = QPointF(140, 140) + RadialRingGeometry::labelOffset(0, 3, 140);
    int redPixels = 0;
    for (int dx = -12; dx <= 12; ++dx)
        for (int dy = -20; dy <= 4; ++dy) {
            // The grabbed image is counted in device pixels, so on a screen with a ratio of 2 the
            // point (140, 50) is found at (280, 100).
            const QColor c = image.pixelColor(QPoint(int(label.x()) + dx, int(label.y()) + dy) * image.devicePixelRatio());
            // Takes near-red as red, since smoothing at the icon's edges mixes in other colours.
            // The comparison adds 0 or 1 to the count.
            redPixels += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_GT(redPixels, 100) << "the application's icon at the first slice's label";
}

TEST(RadialRingTest, AReaderFindsEachSliceAndTheCentreNamedPressesThemAndIsToldWhatChangedUnderAnIndex) {
    QList<std::pair<QAccessible::Event, int>> told;
    KitAccessibleEvents::setListener([&told](QAccessibleEvent& event) { told.append({event.type(), event.child()}); });
    // Serves as a scope guard: a shared_ptr runs its deleter even for a null pointer, so the
    // listener is removed on every way out, a failed ASSERT included. It has to be declared after
    // told, which the listener refers to, so that the listener goes before the list does.
    const std::shared_ptr<void> quiet(nullptr, [](void*) { KitAccessibleEvents::setListener({}); });
    RadialRing ring;
    ring.resize(420, 420);
    QList<int> chosen;
    int middles = 0;
    ring.choose = [&chosen](int index) { chosen.append(index); };
    ring.middle = [&middles] { ++middles; };
    RadialItem group = RadialItem::fromCommand(RadialCommand::leftHalf);
    group.children = std::vector{RadialItem::fromCommand(RadialCommand::rightHalf)};
    const RadialItem lock = RadialItem::fromCommand(RadialCommand::lockScreen);
    const RadialItem maximize = RadialItem::fromCommand(RadialCommand::maximize);
    // The second value is the lit slice, here 1. The 0 near the end stands for the top ring, whose
    // centre reads "Close", and a 1 there makes it "Back".
    ring.setValues({{lock, group, maximize}, 1, 140, true, true, 0, std::nullopt});

    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(&ring);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    ASSERT_EQ(menu->childCount(), 4) << "three slices and the centre";
    const QStringList names{lock.title, group.title, maximize.title, QStringLiteral("Close")};
    // The centre comes after the last slice, so its index equals the number of slices: 3 here, and
    // 1 in the smaller ring below.
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* spot = menu->child(i);
        ASSERT_NE(spot, nullptr);
        EXPECT_EQ(spot->text(QAccessible::Name), names[i]);
        EXPECT_EQ(spot->role(), QAccessible::MenuItem);
        EXPECT_EQ(menu->indexOfChild(spot), i);
        EXPECT_EQ(spot->state().focused, i == 1) << "the lit slice is the focused one";
        EXPECT_FALSE(spot->rect().isEmpty());
    }
    EXPECT_EQ(menu->focusChild(), menu->child(1));
    EXPECT_EQ(menu->child(1)->text(QAccessible::Description), QStringLiteral("Opens a smaller ring"));
    // Presses a slice and the centre through the accessible interface. The centre has to call
    // middle and not choose(3), so chosen holds nothing but 2.
    for (const int i : {2, 3}) {
        QAccessibleActionInterface* action = menu->child(i)->actionInterface();
        ASSERT_NE(action, nullptr);
        action->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(chosen, QList<int>{2});
    EXPECT_EQ(middles, 1) << "the centre is pressed as a click on it";

    // The smaller ring reuses index 0 and drops 2: the name a reader kept for 0 is told to change, the
    // centre becomes Back, and the lit slice moves.
    told.clear();
    ring.setValues({*group.children, 0, 140, true, true, 1, std::nullopt});
    ASSERT_EQ(menu->childCount(), 2);
    EXPECT_EQ(menu->child(0)->text(QAccessible::Name), group.children->front().title);
    EXPECT_EQ(menu->child(1)->text(QAccessible::Name), QStringLiteral("Back"));
    EXPECT_TRUE(told.contains(std::pair{QAccessible::NameChanged, 0}));
    // Index 1 was the second slice and is now the centre. A reader that remembers names by index
    // would otherwise go on saying the old one.
    EXPECT_TRUE(told.contains(std::pair{QAccessible::NameChanged, 1}));
    EXPECT_TRUE(told.contains(std::pair{QAccessible::Focus, 0})) << "the newly lit slice is told as the focus";
    told.clear();
    // The same values again, as when a ring is refreshed without a change. Sending events here
    // would make a reader repeat itself.
    ring.setValues({*group.children, 0, 140, true, true, 1, std::nullopt});
    EXPECT_TRUE(told.isEmpty()) << "nothing changed, nothing told";
}

TEST(RadialRingTest, ClicksLandOnlyInsideASliceShape) {
    struct Case {
        int count;
        QPointF offset;
        std::optional<int> slice;
    };
    // Medium ring, R = 140: slices between radius 40 and 136, 2.4° apart.
    const Case cases[] = {
        {8, {0, -90}, 0},
        {8, {90, 0}, 2},
        {8, {0, 90}, 4},
        {8, {-90, 0}, 6},
        {8, {0, -38}, std::nullopt},  // in the hub's band, inside the slices' inner edge
        {8, {0, -138}, std::nullopt}, // in the disc's outer 4 points
        {8, {90 * std::sin(22.5 * M_PI / 180), -90 * std::cos(22.5 * M_PI / 180)}, std::nullopt}, // the gap
        {1, {0, 39}, 0},
        {1, {139, 0}, 0},
        {0, {0, -90}, std::nullopt},
    };
    // Unlike radialSliceIndex, which gives the border between two slices to one of them, sliceAt
    // leaves the gaps empty: 22.5 degrees lies midway between slices 0 and 1 and hits neither. A
    // lone slice has no such holes, so it is hit at 39 and at 139 from the centre, both outside
    // the band used for eight.
    for (const Case& c : cases)
        EXPECT_EQ(RadialRingGeometry::sliceAt(c.count, 140, c.offset), c.slice)
            << c.count << " at " << c.offset.x() << "," << c.offset.y();
    const QPointF label = RadialRingGeometry::labelOffset(0, 8, 140);
    EXPECT_NEAR(label.x(), 0, 1e-9);
    // The first label stands straight above the centre, 93 up, which is negative because y points
    // down. A small tolerance allows for rounding in the sine and cosine.
    EXPECT_NEAR(label.y(), -93, 1e-9);
    // Slice 0 of 8 spans −111.3° to −68.7° between radii 40 and 136.
    const QRectF bounds = RadialRingGeometry::slice(0, 8, 38, 140, {}).boundingRect();
    // The outer arc passes straight up at -90 degrees, so the top of the shape is the full 136.
    // The left edge is the arc's far end: 136 times the cosine of -111.3 degrees is about -49.4.
    EXPECT_NEAR(bounds.top(), -136, 0.5);
    EXPECT_NEAR(bounds.left(), 136 * std::cos(-111.3 * M_PI / 180), 0.5);
    // A single slice has no neighbour to be divided from, so the path has to be empty.
    EXPECT_TRUE(RadialRingGeometry::divider(0, 1, 38, 140, {}).isEmpty());
}

TEST(RadialRingTest, DrawsTheTopRingAndAChildRing) {
    RadialRing ring;
    ring.resize(280, 280);
    int chosen = -1;
    ring.choose = [&](int index) { chosen = index; };
    std::vector<RadialItem> items = RadialMenu::standardItems();
    // Gives one slice a list of children that exists but is empty, so the ring is also painted
    // with that state.
    items[3].children = std::vector<RadialItem>{};
    ring.setValues({items, 2, 140, true, true, 0, std::nullopt});
    talvorn::testing::writeShot(ring, QStringLiteral("radial-ring-top"));
    // The point lies 90 to the right of the centre, well inside the band from 40 to 136, and right
    // is index 2 of eight.
    QTest::mouseClick(&ring, Qt::LeftButton, {}, QPoint(140 + 90, 140));
    EXPECT_EQ(chosen, 2);
    // The 1 near the end makes this a child ring, and three slices instead of eight change the
    // width and place of each shape.
    ring.setValues({{items[0], items[1], items[2]}, 0, 140, true, false, 1, std::nullopt});
    talvorn::testing::writeShot(ring, QStringLiteral("radial-ring-child"));
}

} // namespace
} // namespace talvorn
