/*
 * Checks the tray items that show menu bar values: which ones exist, when they are redrawn, and
 * what they do on a click. Most behaviour is tested with fake items and a fake clock, where Inputs
 * plays the program's settings and readings, and a change takes effect only after changed() and
 * the debounce, or at once through refresh(). Two further tests put real items on a private D-Bus
 * and read them as a tray would. The last of these runs the real statistics and compares the
 * memory and network items with what the system itself reports.
 */
#include "TALVORN/statistics/valueitems/MenuBarValueItems.h"

#include "TALVORN/statistics/core/StatisticsPreferencesStore.h"
#include "TALVORN/statistics/core/StatisticsSampler.h"
#include "TALVORN/statistics/valueitems/MenuBarValueContent.h"
#include "platform/power/ContinuousClockLinux.h"
#include "platform/statusitems/StatusNotifierItem.h"
#include "platform/sysstats/StatisticsReadsLinux.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/statistics/StatisticsStandIns.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeStatusItems.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using platform::FakeStatusItem;
using platform::StatusItemClick;
using talvorn::testing::waitUntil;

// The inputs the items read, as plain values a test changes.
struct Inputs {
    // Two kinds are on unless a test says otherwise, which is where the steps of two in the
    // expected redraw and content counts come from.
    std::set<MenuBarValueKind> on{MenuBarValueKind::cpu, MenuBarValueKind::memory};
    std::map<MenuBarValueKind, MenuBarLook> looks;
    std::map<MenuBarValueKind, MenuBarItemContent> contents;
    bool dark = false;
    QList<std::pair<MenuBarValueKind, std::optional<QPoint>>> panels;
    // Counts one call for each kind whose content is asked for, so a refresh with two kinds on
    // adds two.
    int contentCalls = 0;

    // Creates an ordinary content on first use and returns the stored one afterwards. A test can
    // therefore change a kind before or after the items first read it. The reference stays good
    // while other kinds are added, because a std::map does not move its entries.
    MenuBarItemContent& content(MenuBarValueKind kind) {
        auto [entry, added] = contents.try_emplace(kind);
        if (added) {
            entry->second.caption = shortLabel(kind);
            entry->second.value = QStringLiteral("42%");
            entry->second.symbol = symbol(kind);
            entry->second.tint = tint(kind);
        }
        return entry->second;
    }

    // The functions hold a pointer to this object and read its fields anew on each call, so a test
    // changes a field and the items see it at their next refresh. The object must stay in place
    // and outlive the items made from it.
    MenuBarValueItems::Dependencies dependencies(platform::StatusItems& items,
                                                 platform::ContinuousClock& clock) {
        return {items,
                clock,
                [this](MenuBarValueKind kind) { return on.contains(kind); },
                [this](MenuBarValueKind kind, bool shown) {
                    if (shown)
                        on.insert(kind);
                    else
                        on.erase(kind);
                },
                [this](MenuBarValueKind kind) {
                    // A kind without an entry keeps its standard look, so a test stores a look
                    // only for the kind it wants to differ.
                    const auto found = looks.find(kind);
                    return found != looks.end() ? found->second : MenuBarLook::standard(kind);
                },
                [this](MenuBarValueKind kind, const QDateTime&) {
                    ++contentCalls;
                    return content(kind);
                },
                [this] { return dark; },
                [this](MenuBarValueKind kind, std::optional<QPoint> at) {
                    panels.append({kind, at});
                }};
    }
};

class MenuBarValueItemsTest : public ::testing::Test {
protected:
    // Finds an item by the identifier it was made with, among those still alive, and gives null
    // when the kind has none. Tests ask again after a refresh that may have removed the item
    // instead of keeping the old pointer.
    FakeStatusItem* itemOf(MenuBarValueKind kind) {
        for (FakeStatusItem* item : statusItems.alive()) {
            if (item->identifier() == QStringLiteral("talvorn.value.") + rawValue(kind))
                return item;
        }
        return nullptr;
    }

    // These outlive the items, which are made inside each test body and go at its end, before the
    // fixture's members do.
    Inputs inputs;
    platform::FakeContinuousClock clock;
    platform::FakeStatusItems statusItems;
};

TEST_F(MenuBarValueItemsTest, MakesOneNamedItemPerShownKindLastKindFirst) {
    inputs.on = {MenuBarValueKind::cpu, MenuBarValueKind::battery, MenuBarValueKind::network,
                 MenuBarValueKind::microphone};
    inputs.content(MenuBarValueKind::battery).battery = MenuBarItemContent::Battery{0.8, true, true};
    // The constructor already makes and draws the items; no change signal or clock step is needed
    // first.
    MenuBarValueItems items(inputs.dependencies(statusItems, clock));

    // The microphone's item has no owner in this build: no item, its switch untouched.
    QStringList names;
    for (FakeStatusItem* item : statusItems.alive())
        names.append(item->identifier());
    // Items are made from the last kind to the first, so battery comes before network and the
    // processor comes last.
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("talvorn.value.battery"), QStringLiteral("talvorn.value.network"),
                           QStringLiteral("talvorn.value.cpu")}));
    EXPECT_TRUE(inputs.on.contains(MenuBarValueKind::microphone));
    // The label's room is fixed per kind, never the value of the moment.
    EXPECT_EQ(itemOf(MenuBarValueKind::cpu)->labelGuide(), QStringLiteral("100%"));
    EXPECT_EQ(itemOf(MenuBarValueKind::network)->labelGuide(), QStringLiteral("↓999.9 MiB/s ↑999.9 MiB/s"));

    FakeStatusItem* battery = itemOf(MenuBarValueKind::battery);
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(battery->title(), QStringLiteral("Battery percentage"));
    EXPECT_EQ(battery->toolTip(), QStringLiteral("Battery percentage, 42%, charging"));
    EXPECT_EQ(battery->label(), battery->toolTip());
    EXPECT_EQ(battery->valueLabel(), QStringLiteral("42%"));
    EXPECT_EQ(battery->image().size(), QSize(MenuBarValueItems::iconSide, MenuBarValueItems::iconSide));
}

TEST_F(MenuBarValueItemsTest, RedrawsOnlyWhenWhatTheStyleDrawsChanges) {
    MenuBarValueItems items(inputs.dependencies(statusItems, clock));
    // One redraw for each of the two items as they are made. The refresh that follows finds
    // nothing new and must add none.
    ASSERT_EQ(items.redraws(), 2);
    items.refresh();
    EXPECT_EQ(items.redraws(), 2);

    // The stacked look draws neither history nor fraction.
    inputs.content(MenuBarValueKind::cpu).history = {0.1, 0.2};
    inputs.content(MenuBarValueKind::cpu).fraction = 0.3;
    items.refresh();
    EXPECT_EQ(items.redraws(), 2);

    // A meter draws its fraction to the hundredth.
    MenuBarLook meter = MenuBarLook::standard(MenuBarValueKind::cpu);
    meter.style = MenuBarLook::Style::meter;
    inputs.looks[MenuBarValueKind::cpu] = meter;
    // 0.456 is drawn as 0.46 and the new look costs one redraw. 0.4581 also rounds to 0.46, so
    // nothing is drawn again, while 0.47 is a visible step and is. Comparing the raw fractions
    // would redraw for movements nobody can see.
    inputs.content(MenuBarValueKind::cpu).fraction = 0.456;
    items.refresh();
    EXPECT_EQ(items.redraws(), 3);
    inputs.content(MenuBarValueKind::cpu).fraction = 0.4581;
    items.refresh();
    EXPECT_EQ(items.redraws(), 3);
    inputs.content(MenuBarValueKind::cpu).fraction = 0.47;
    items.refresh();
    EXPECT_EQ(items.redraws(), 4);

    // Only the item whose value changed is drawn, so the count rises by one and not by two.
    inputs.content(MenuBarValueKind::memory).value = QStringLiteral("43%");
    items.refresh();
    EXPECT_EQ(items.redraws(), 5);
    EXPECT_EQ(itemOf(MenuBarValueKind::memory)->valueLabel(), QStringLiteral("43%"));

    // The panel turning dark redraws every item in the other ink.
    const QImage light = itemOf(MenuBarValueKind::memory)->image();
    inputs.dark = true;
    items.refresh();
    EXPECT_EQ(items.redraws(), 7);
    EXPECT_NE(itemOf(MenuBarValueKind::memory)->image(), light);
}

TEST_F(MenuBarValueItemsTest, ABurstOfChangesRefreshesOnceAQuietSpellAfterTheLast) {
    MenuBarValueItems items(inputs.dependencies(statusItems, clock));
    // Taken after construction, which has read the contents once already.
    const int atStart = inputs.contentCalls;
    items.changed();
    clock.advance(50ms);
    items.changed();
    clock.advance(50ms);
    items.changed();
    // The calls came at 0, 50 and 100 ms, and each one starts the wait again. At 179 ms nothing
    // has been read, and the next millisecond completes the 80 ms of quiet after the last call.
    // One refresh then reads both kinds, hence the two.
    clock.advance(79ms);
    EXPECT_EQ(inputs.contentCalls, atStart);
    clock.advance(1ms);
    EXPECT_EQ(inputs.contentCalls, atStart + 2);
    // No second refresh may be left over from the two earlier calls of the burst.
    clock.advance(1000ms);
    EXPECT_EQ(inputs.contentCalls, atStart + 2);
    // A later change waits its own debounce.
    items.changed();
    clock.advance(80ms);
    EXPECT_EQ(inputs.contentCalls, atStart + 4);
}

// The statistics tell a change every second: with nothing in the tray, none of them wakes the items.
TEST_F(MenuBarValueItemsTest, WithNoKindSwitchedOnAChangeWaitsForNothingUntilOneIsSwitchedOn) {
    // changed() has to look at the switches itself: with none on and no item made, it sets no
    // wakeup, but as soon as one is on it must wait out the debounce as usual.
    inputs.on.clear();
    MenuBarValueItems items(inputs.dependencies(statusItems, clock));
    items.changed();
    EXPECT_EQ(clock.pendingWakeups(), 0);
    inputs.on.insert(MenuBarValueKind::cpu);
    items.changed();
    clock.advance(MenuBarValueItems::debounce);
    EXPECT_TRUE(items.hasItem(MenuBarValueKind::cpu));
    // Switched off again, the change that tells it still takes the item away.
    inputs.on.clear();
    // Nothing is switched on here either, yet this call must still schedule a refresh, because an
    // item remains to be taken away. Only after that does a change leave the clock alone again.
    items.changed();
    clock.advance(MenuBarValueItems::debounce);
    EXPECT_FALSE(items.hasItem(MenuBarValueKind::cpu));
    EXPECT_TRUE(statusItems.alive().isEmpty());
    items.changed();
    EXPECT_EQ(clock.pendingWakeups(), 0);
}

TEST_F(MenuBarValueItemsTest, ClicksOpenThePanelAndHideSwitchesTheKindOff) {
    MenuBarValueItems items(inputs.dependencies(statusItems, clock));
    FakeStatusItem* cpu = itemOf(MenuBarValueKind::cpu);
    ASSERT_NE(cpu, nullptr);
    cpu->click({StatusItemClick::Button::left, QPoint(300, 4)});
    // A click can arrive without a position. It still opens the panel, and the missing point is
    // handed on as it is, not replaced by a corner of the screen.
    cpu->click({StatusItemClick::Button::left, std::nullopt});
    ASSERT_EQ(inputs.panels.size(), 2);
    EXPECT_EQ(inputs.panels[0], std::make_pair(MenuBarValueKind::cpu, std::optional<QPoint>(QPoint(300, 4))));
    EXPECT_EQ(inputs.panels[1].second, std::nullopt);

    cpu->click({StatusItemClick::Button::right, QPoint(300, 4)});
    ASSERT_NE(items.contextMenu(), nullptr);
    // The menu exists only once a right click has asked for it, and its single action names the
    // kind it will hide.
    const QList<QAction*> actions = items.contextMenu()->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Hide CPU usage"));
    // The action only turns the switch off through the dependencies. The item itself stays until
    // the next refresh reads that switch, which is why the test has to report the change below.
    actions[0]->trigger();
    EXPECT_FALSE(inputs.on.contains(MenuBarValueKind::cpu));
    // The switch reaches the items through the change signal.
    items.changed();
    clock.advance(80ms);
    EXPECT_EQ(itemOf(MenuBarValueKind::cpu), nullptr);
    EXPECT_FALSE(items.hasItem(MenuBarValueKind::cpu));
    EXPECT_TRUE(items.hasItem(MenuBarValueKind::memory));
}

TEST_F(MenuBarValueItemsTest, KeepAwakeShowsWhileASessionRunsWithItsTimeLeftAndTicksOnlyThen) {
    // What the keep-awake controller publishes, read through the real content of the kind.
    MenuBarValueInputs awake;
    inputs.on = {MenuBarValueKind::keepAwake};
    MenuBarValueItems::Dependencies dependencies = inputs.dependencies(statusItems, clock);
    // Replaces only the content function; the switches, looks and panel calls still go through the
    // shared inputs.
    dependencies.content = [&awake](MenuBarValueKind kind, const QDateTime&) {
        return MenuBarValueContent::content(kind, awake);
    };
    MenuBarValueItems items(std::move(dependencies));
    EXPECT_FALSE(items.hasItem(MenuBarValueKind::keepAwake)) << "its standard look shows only while active";
    EXPECT_FALSE(items.isTicking());

    awake.keepAwake = {true, QStringLiteral("25m")};
    items.refresh();
    FakeStatusItem* item = itemOf(MenuBarValueKind::keepAwake);
    ASSERT_NE(item, nullptr) << "a session started: the item is added";
    EXPECT_EQ(item->valueLabel(), QStringLiteral("25m"));
    EXPECT_EQ(item->toolTip(), QStringLiteral("Keep Awake, 25m"));
    EXPECT_TRUE(items.isTicking()) << "the time left counts down with nothing else telling the item";
    awake.keepAwake.remaining = QStringLiteral("24m");
    // The value is handed on through a direct refresh, so this shows the new text being taken up,
    // while isTicking() above shows that a countdown is running to ask for it.
    items.refresh();
    EXPECT_EQ(item->valueLabel(), QStringLiteral("24m"));

    // Shown whatever the state: "Off" and the empty moon while no session runs.
    MenuBarLook always = MenuBarLook::standard(MenuBarValueKind::keepAwake);
    always.onlyWhenActive = false;
    inputs.looks[MenuBarValueKind::keepAwake] = always;
    // Ends the session while the look says to show the item always. The item must remain with a
    // text of its own and not vanish or keep the last time left.
    awake.keepAwake = {};
    items.refresh();
    item = itemOf(MenuBarValueKind::keepAwake);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->valueLabel(), QStringLiteral("Off"));
    const MenuBarItemContent off = MenuBarValueContent::content(MenuBarValueKind::keepAwake, awake);
    EXPECT_EQ(off.symbol, QStringLiteral("moon"));
    EXPECT_FALSE(off.active);
    awake.keepAwake = {true, QStringLiteral("On")};
    const MenuBarItemContent on = MenuBarValueContent::content(MenuBarValueKind::keepAwake, awake);
    EXPECT_EQ(on.symbol, QStringLiteral("moon.fill"));
    EXPECT_EQ(on.value, QStringLiteral("On"));
    EXPECT_TRUE(on.active);
    // A session draws no level, so there is no fraction even while it is active.
    EXPECT_FALSE(on.fraction);

    inputs.on.clear();
    items.refresh();
    EXPECT_FALSE(items.hasItem(MenuBarValueKind::keepAwake));
    EXPECT_FALSE(items.isTicking()) << "no item, nothing to count down";
}

// drawnContent keeps only what a style puts on screen, and that reduced content is what decides on
// a redraw. Values, fraction and history are all set at the start, so each missing field in a
// result was removed by the style.
TEST(MenuBarValueItemsContentTest, DrawnContentAndSpokenTextFollowTheKind) {
    MenuBarItemContent content;
    content.value = QStringLiteral("80%");
    content.fraction = 0.456;
    content.history = {0.1, 0.2};
    const MenuBarItemContent value = MenuBarValueItems::drawnContent(content, MenuBarLook::Style::value);
    EXPECT_FALSE(value.fraction.has_value());
    EXPECT_TRUE(value.history.isEmpty());
    // Rounded to hundredths here already, 0.456 to 0.46, so later comparisons work on what is
    // visible.
    EXPECT_DOUBLE_EQ(*MenuBarValueItems::drawnContent(content, MenuBarLook::Style::meter).fraction, 0.46);
    const MenuBarItemContent graph = MenuBarValueItems::drawnContent(content, MenuBarLook::Style::graph);
    EXPECT_EQ(graph.history, content.history);
    EXPECT_FALSE(graph.fraction.has_value());

    content.battery = MenuBarItemContent::Battery{0.8, true, true};
    EXPECT_EQ(MenuBarValueItems::accessibilityText(MenuBarValueKind::battery, content),
              QStringLiteral("Battery percentage, 80%, charging"));
    content.value = QStringLiteral("Off");
    content.battery.reset();
    EXPECT_EQ(MenuBarValueItems::accessibilityText(MenuBarValueKind::keepAwake, content),
              QStringLiteral("Keep Awake, Off"));
    content.active = true;
    // The value is still "Off" at this point and must not be spoken: an active microphone item is
    // described by its state alone.
    EXPECT_EQ(MenuBarValueItems::accessibilityText(MenuBarValueKind::microphone, content),
              QStringLiteral("Microphone muted"));
    // Here the value is spoken with a word added, since the percentages would not tell whether
    // they mean used or left.
    content.value = QStringLiteral("62 · 41%");
    EXPECT_EQ(MenuBarValueItems::accessibilityText(MenuBarValueKind::aiUsage, content),
              QStringLiteral("AI usage, 62 · 41% left"));
}

// A tray's watcher of our own: records the items that registered.
class TestWatcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
public:
    // The sender's unique bus name followed by the object path it sent. Items that share a path
    // can only be told apart by the name in front.
    QStringList registered;

public Q_SLOTS:
    // The message parameter is filled in by Qt and is not part of the D-Bus call, so callers pass
    // just the one string.
    void RegisterStatusNotifierItem(const QString& item, const QDBusMessage& message) {
        registered.append(message.service() + item);
    }
};

// Items straight on the bus, each on a connection of its own, without the XEmbed stand-in, so a watcher
// restart shows what the bus does.
class BusStatusItems final : public platform::StatusItems {
public:
    explicit BusStatusItems(QString address)
        : m_address(std::move(address)) {}
    // A connection needs a name that is unique within the program, so the count of those made so
    // far goes into it: "value-item-1", then "value-item-2". With a bus name for each item, they
    // can all use the same object path, and removing one can take its name off the bus.
    std::unique_ptr<platform::StatusItem> create(const QString& identifier) override {
        QDBusConnection bus = QDBusConnection::connectToBus(
            m_address, QStringLiteral("value-item-%1").arg(services.size() + 1));
        // Kept in order of creation and not shortened when an item goes, so a test can still ask
        // for a service that should have disappeared.
        services.append(bus.baseService());
        return std::make_unique<platform::StatusNotifierItem>(bus, path, identifier, true);
    }
    static inline const QString path = QStringLiteral("/StatusNotifierItem");
    QStringList services;

private:
    QString m_address;
};

// Reads one property as a tray would. A call that fails or is not answered gives an invalid
// QVariant, and the test relies on that to see that an item has left the bus.
QVariant property(QDBusConnection& tray, const QString& service, const QString& path, const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call.setArguments({QStringLiteral("org.kde.StatusNotifierItem"), name});
    // The item answering lives on this same thread. A blocking call would keep it from ever
    // replying, so the call is sent without waiting and events are handled until the reply is in.
    QDBusPendingCall pending = tray.asyncCall(call, 5000);
    waitUntil([&] { return pending.isFinished(); });
    const QDBusMessage reply = pending.reply();
    return reply.type() == QDBusMessage::ReplyMessage
               ? reply.arguments().value(0).value<QDBusVariant>().variant()
               : QVariant();
}

TEST(MenuBarValueItemsBusTest, EachShownKindIsAnItemOnTheBusThatAWatcherRestartTakesAgain) {
    // A bus of its own keeps the test's watcher name from clashing with a real tray's and gives
    // the same result with or without a desktop.
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not available.");
    QDBusConnection tray = QDBusConnection::connectToBus(bus.address, QStringLiteral("value-tray"));
    ASSERT_TRUE(tray.isConnected());
    TestWatcher watcher;
    // The object is exported before the name is claimed. Items register as soon as they see the
    // name, and a call arriving earlier than the object would find nobody to take it.
    ASSERT_TRUE(tray.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                    QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(tray.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    QDBusConnection application =
        QDBusConnection::connectToBus(bus.address, QStringLiteral("value-application"));
    ASSERT_TRUE(application.isConnected());

    Inputs inputs;
    inputs.content(MenuBarValueKind::memory).value = QStringLiteral("57%");
    platform::FakeContinuousClock clock;
    BusStatusItems statusItems(bus.address);
    MenuBarValueItems items(inputs.dependencies(statusItems, clock));
    ASSERT_TRUE(waitUntil([&] { return watcher.registered.size() == 2; }));
    // The indexes used below depend on one connection having been made for each item.
    ASSERT_EQ(statusItems.services.size(), 2);
    // Memory is made first: kinds are visited last first.
    const QString memoryService = statusItems.services[0];
    const QString cpuService = statusItems.services[1];
    const QString& memory = BusStatusItems::path;
    const QString& cpu = BusStatusItems::path;
    EXPECT_EQ(property(tray, memoryService, memory, QStringLiteral("Id")).toString(),
              QStringLiteral("talvorn.value.memory"));
    EXPECT_EQ(property(tray, cpuService, cpu, QStringLiteral("Id")).toString(),
              QStringLiteral("talvorn.value.cpu"));
    EXPECT_EQ(property(tray, memoryService, memory, QStringLiteral("Title")).toString(),
              QStringLiteral("Memory usage"));
    EXPECT_EQ(property(tray, memoryService, memory, QStringLiteral("XAyatanaLabel")).toString(),
              QStringLiteral("57%"));
    const QDBusArgument toolTip =
        property(tray, memoryService, memory, QStringLiteral("ToolTip")).value<QDBusArgument>();
    QString iconName, title, text;
    // A D-Bus structure can only be read front to back: icon name, list of pictures, title, text.
    // The pictures are read and thrown away because the title comes after them.
    toolTip.beginStructure();
    toolTip >> iconName;
    toolTip.beginArray();
    while (!toolTip.atEnd()) {
        toolTip.beginStructure();
        int width = 0, height = 0;
        QByteArray bytes;
        toolTip >> width >> height >> bytes;
        toolTip.endStructure();
    }
    toolTip.endArray();
    toolTip >> title >> text;
    toolTip.endStructure();
    // The tooltip's title carries the whole spoken text, while the Title property checked above
    // holds only the kind's name.
    EXPECT_EQ(title, QStringLiteral("Memory usage, 57%"));
    const QDBusArgument pixmaps =
        property(tray, memoryService, memory, QStringLiteral("IconPixmap")).value<QDBusArgument>();
    int squares = 0;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> bytes;
        pixmaps.endStructure();
        EXPECT_EQ(width, height);
        // Four bytes for each pixel, so a 22 by 22 picture would hold 1936. A size that does not
        // match would make a tray read beyond the data or draw it skewed.
        EXPECT_EQ(bytes.size(), width * height * 4);
        ++squares;
    }
    pixmaps.endArray();
    EXPECT_GT(squares, 0);

    // A click from the tray opens the panel at its point.
    QDBusMessage activate = QDBusMessage::createMethodCall(
        cpuService, cpu, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
    activate.setArguments({640, 12});
    // The reply is of no interest here; the effect is awaited on the next line through the
    // recorded panel calls.
    tray.asyncCall(activate, 5000);
    ASSERT_TRUE(waitUntil([&] { return !inputs.panels.isEmpty(); }));
    EXPECT_EQ(inputs.panels[0],
              std::make_pair(MenuBarValueKind::cpu, std::optional<QPoint>(QPoint(640, 12))));

    // A new value changes the label the tray reads.
    inputs.content(MenuBarValueKind::memory).value = QStringLiteral("61%");
    items.changed();
    // The debounce runs on the fake clock even though the bus is real, so it has to be moved by
    // hand before the label can change.
    clock.advance(80ms);
    EXPECT_EQ(property(tray, memoryService, memory, QStringLiteral("XAyatanaLabel")).toString(),
              QStringLiteral("61%"));

    // The tray's watcher restarts: every item registers again.
    watcher.registered.clear();
    ASSERT_TRUE(tray.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    ASSERT_TRUE(tray.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    ASSERT_TRUE(waitUntil([&] { return watcher.registered.size() == 2; }));
    // Compared as a set because separate connections may register in either order. With exactly
    // two entries, this also rules out one item registering twice in place of the other.
    EXPECT_EQ(QSet<QString>(watcher.registered.cbegin(), watcher.registered.cend()),
              (QSet<QString>{memoryService + memory, cpuService + cpu}));

    // Hiding takes the item off the bus with its name, which is how watchers know to drop it.
    items.hide(MenuBarValueKind::memory);
    items.changed();
    clock.advance(80ms);
    EXPECT_FALSE(items.hasItem(MenuBarValueKind::memory));
    // The bus drops the name only once the item's connection has closed, which can take a moment
    // after the item is gone from the program.
    ASSERT_TRUE(waitUntil([&] { return !tray.interface()->isServiceRegistered(memoryService).value(); }));
    EXPECT_FALSE(property(tray, memoryService, memory, QStringLiteral("Id")).isValid());
    EXPECT_EQ(property(tray, cpuService, cpu, QStringLiteral("Id")).toString(),
              QStringLiteral("talvorn.value.cpu"));
}

// A tool's standard output, none when it is not installed or did not end within 5 s.
std::optional<QString> toolOutput(const QString& program, const QStringList& arguments) {
    // Looked up first so that a tool that is not installed gives no result at once, without a
    // failed start to wait for.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, arguments);
    // Covers a timeout and an error code alike. Output from a run that failed halfway is not
    // returned, since a caller could take it for a full answer.
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What free reports as used (the total less what the kernel says is available), read from the file free
// reads, every 20 ms on a thread of its own for as long as the item is watched: on a busy machine memory
// swings by gigabytes within a second, and only the span of readings around the item's own sample says
// what it should have shown.
class UsedMemoryTrace {
public:
    // Reading starts with the object and ends with it: std::jthread asks its function to stop and
    // waits for it when destroyed. A stop can take up to one pause of 20 ms.
    UsedMemoryTrace()
        : m_reader([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                read();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }) {}
    // The lowest and highest share of memory in use so far; none while the file could not be read.
    std::optional<std::pair<double, double>> span() {
        // The reader thread may be widening the span at this moment, so both ends are read under
        // one lock and belong together.
        const std::lock_guard lock(m_lock);
        // The ends start at 2 and -1, outside any share between 0 and 1, so the lowest is above
        // the highest until the first reading, which then replaces both.
        if (m_low > m_high)
            return std::nullopt;
        return std::pair(m_low, m_high);
    }

private:
    void read() {
        QFile file(QStringLiteral("/proc/meminfo"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        double total = 0;
        // Starts below zero because 0 would be a real reading; a missing line can then be told
        // from a machine with nothing available.
        double available = -1;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The file pads its columns with runs of spaces. Reducing them to one leaves the name,
            // the number and the unit as three parts, with the number second.
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() < 2)
                continue;
            if (parts[0] == "MemTotal:")
                total = parts[1].toDouble();
            else if (parts[0] == "MemAvailable:")
                available = parts[1].toDouble();
        }
        // A file that lacks either line leaves the span as it is and does not add a share that was
        // never measured.
        if (total <= 0 || available < 0)
            return;
        // Taken only after the file has been read and parsed, so span() does not wait on file
        // access. Both figures have the same unit, so it cancels out: with 16000 in total and
        // 12000 available, the share is 0.25.
        const std::lock_guard lock(m_lock);
        m_low = std::min(m_low, (total - available) / total);
        m_high = std::max(m_high, (total - available) / total);
    }

    std::mutex m_lock;
    double m_low = 2;
    double m_high = -1;
    std::jthread m_reader; // last: stopped before what it writes goes
};

// `ip -s link`'s received bytes of one interface.
std::optional<double> ipReceived(const QString& interface) {
    const std::optional<QString> text =
        toolOutput(QStringLiteral("ip"), {QStringLiteral("-s"), QStringLiteral("link"), QStringLiteral("show"), interface});
    if (!text)
        return std::nullopt;
    const QStringList lines = text->split(QLatin1Char('\n'));
    // The tool prints a heading line starting with "RX:" and the figures on the line under it,
    // bytes first. The loop ends one line early so that there is always a next line to read.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].trimmed().startsWith(QStringLiteral("RX:")))
            return lines[i + 1].simplified().split(QLatin1Char(' ')).value(0).toDouble();
    }
    return std::nullopt;
}

// "12.5 MiB/s" back to bytes per second; -1 when the text holds no rate.
double rateBytes(const QString& text) {
    // The unit must be followed by "/s", so a size such as "71 GiB" is not taken for a rate. Only
    // the first rate in the text is read, so callers cut out the direction they want.
    static const QRegularExpression rate(QStringLiteral("([0-9.,]+) (B|KiB|MiB|GiB|kB|MB|GB)/s"));
    const QRegularExpressionMatch match = rate.match(text);
    if (!match.hasMatch())
        return -1;
    static const std::map<QString, double> units{{QStringLiteral("B"), 1},          {QStringLiteral("KiB"), 1024},
                                                 {QStringLiteral("MiB"), 1 << 20},  {QStringLiteral("GiB"), 1 << 30},
                                                 {QStringLiteral("kB"), 1e3},       {QStringLiteral("MB"), 1e6},
                                                 {QStringLiteral("GB"), 1e9}};
    return QString(match.captured(1)).remove(QLatin1Char(',')).toDouble() * units.at(match.captured(2));
}

TEST(MenuBarValueItemsBusTest, ItemsOnTheBusShowThisMachinesReadingsWithinThreeSeconds) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not available.");
    // Started before the statistics, so its span already covers the time at which the memory item
    // takes its first sample.
    UsedMemoryTrace used;
    QDBusConnection tray = QDBusConnection::connectToBus(bus.address, QStringLiteral("machine-tray"));
    ASSERT_TRUE(tray.isConnected());
    TestWatcher watcher;
    ASSERT_TRUE(tray.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(tray.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    // The statistics as the program runs them: this machine's counters read every second.
    platform::FakeDefaults defaults;
    StatisticsPreferencesStore settings(defaults);
    StatisticsPreferences preferences;
    preferences.intervalSeconds = 1;
    // Without this a laptop running on battery could sample less often than once a second and miss
    // the three seconds allowed.
    preferences.slowOnBattery = false;
    preferences.showCPUInMenuBar = true;
    preferences.showMemoryInMenuBar = true;
    // Network and storage have their switches in these further options, processor and memory
    // directly in the preferences.
    StatisticsOptions options;
    options.showNetworkInMenuBar = true;
    options.showStorageInMenuBar = true;
    preferences.advanced = options;
    // Must happen before the controller is built on the same store, so that it runs with these
    // settings. The result is not used.
    [[maybe_unused]] const auto saved = settings.save(preferences);
    const std::unique_ptr<StatisticsSampler> sampler = statisticstesting::machineSampler();
    statisticstesting::NoLifecycle lifecycle;
    statisticstesting::NoNotifications notifications;
    StatisticsAlertsController alerts(notifications);
    // A real clock this time: sampling and the items' debounce both run in real time, so the test
    // waits and does not step.
    platform::ContinuousClockLinux clock;
    StatisticsController statistics({settings, *sampler, lifecycle, clock, alerts});

    const std::set<MenuBarValueKind> shown{MenuBarValueKind::cpu, MenuBarValueKind::memory, MenuBarValueKind::network,
                                           MenuBarValueKind::storage};
    BusStatusItems statusItems(bus.address);
    // The functions that switch a kind and open a panel do nothing, since nobody clicks here. The
    // content is built from the controller at each call, so a refresh shows its latest snapshot.
    MenuBarValueItems items({statusItems, clock, [&shown](MenuBarValueKind kind) { return shown.contains(kind); },
                             [](MenuBarValueKind, bool) {}, [](MenuBarValueKind kind) { return MenuBarLook::standard(kind); },
                             [&statistics](MenuBarValueKind kind, const QDateTime&) {
                                 return MenuBarValueContent::content(kind, MenuBarValueInputs::fromStatistics(&statistics));
                             },
                             [] { return false; }, [](MenuBarValueKind, std::optional<QPoint>) {}});
    // The items do not watch the statistics themselves; without these two connections they would
    // keep what they showed when they were made. Both signals may follow one sample, and the
    // debounce joins them into one refresh.
    QObject::connect(&statistics, &StatisticsController::snapshotChanged, &statistics, [&items] { items.changed(); });
    QObject::connect(&statistics, &StatisticsController::historyChanged, &statistics, [&items] { items.changed(); });
    QElapsedTimer added;
    added.start();
    // Switched on only after the connections are in place, so the first sample already reaches the
    // items, and after the timer has started, so the time measured includes the whole start.
    statistics.setEnabled(true);
    // The items are there whether or not a reading has come in, so this waits for registration
    // alone and the labels are awaited separately.
    ASSERT_TRUE(waitUntil([&] { return watcher.registered.size() == 4; }));
    ASSERT_EQ(statusItems.services.size(), 4);
    // Kinds are made last first: storage, network, memory, processor.
    const QString& path = BusStatusItems::path;
    // The index follows the order of creation, so 1 is network and 2 is memory in the checks
    // further down.
    const auto label = [&](int index) {
        return property(tray, statusItems.services[index], path, QStringLiteral("XAyatanaLabel")).toString();
    };
    const bool allShown = waitUntil(
        [&] {
            for (int i = 0; i < 4; ++i) {
                // A dash marks a reading that is still missing. The network item needs both
                // directions, so a dash in either one keeps the wait going.
                if (label(i).isEmpty() || label(i).contains(QStringLiteral("—")))
                    return false;
            }
            return true;
        },
        3000);
    // Measured from before sampling was switched on. The wait above has its own three seconds and
    // starts later, so this is the stricter of the two limits.
    const qint64 shownAfter = added.elapsed();
    ASSERT_TRUE(allShown) << statistics.history().size() << " samples; storage " << label(0).toStdString() << ", network " << label(1).toStdString()
                          << ", memory " << label(2).toStdString() << ", processor " << label(3).toStdString();
    EXPECT_LE(shownAfter, 3000);

    // Memory: the item's share lies within a few points of what free read while the item was watched
    // (free counts the caches the kernel would not give back as used; the item does not).
    const QString memory = label(2);
    const std::optional<std::pair<double, double>> span = used.span();
    ASSERT_TRUE(span) << "/proc/meminfo could not be read.";
    // Takes the number before the percent sign and turns it into a share, so "41%" becomes 0.41.
    // The bounds below allow 8 points on either side of the span.
    const double share = memory.left(memory.indexOf(QLatin1Char('%'))).toDouble() / 100.0;
    const auto [low, high] = *span;
    EXPECT_GE(share, low - 0.08) << memory.toStdString();
    EXPECT_LE(share, high + 0.08) << memory.toStdString();

    // Network: one second's received rate can hold no more than ip counted over the whole wait.
    ASSERT_TRUE(statistics.snapshot() && statistics.snapshot()->interface);
    const QString interface = statistics.snapshot()->interface->name;
    const std::optional<double> before = ipReceived(interface);
    // Skipping this late keeps the memory checks above in force on machines without the tool.
    if (!before)
        GTEST_SKIP() << "ip is not installed: there is nothing to compare the network item with.";
    // Two samples later the last rate was measured wholly inside the span ip was read around.
    const qsizetype points = statistics.history().size();
    ASSERT_TRUE(waitUntil([&] { return statistics.history().size() >= points + 2; }, 4000))
        << "The statistics took no two samples within 4 s.";
    // The label is read before ip is asked again, so the count that follows covers all the bytes
    // the label speaks of.
    const QString network = label(1);
    const std::optional<double> after = ipReceived(interface);
    ASSERT_TRUE(after);
    ASSERT_TRUE(network.startsWith(QStringLiteral("↓"))) << network.toStdString();
    // Cuts out the received half: from "↓2 KiB/s ↑512 B/s" it takes the seven characters after the
    // arrow, "2 KiB/s". Without this cut a missing received rate could be answered by the sent
    // one.
    const double received = rateBytes(network.mid(1, network.indexOf(QStringLiteral(" ↑")) - 1));
    // The value -1 stands for text without a rate and would pass the upper bound below without
    // proving anything.
    ASSERT_GE(received, 0) << network.toStdString();
    // About a second's bytes, shown to one fraction digit.
    EXPECT_LE(received * 0.9, (*after - *before) * 1.05 + 1024) << network.toStdString();
    // A counter that went backwards, as after a reset of the interface, would make the comparison
    // above meaningless.
    EXPECT_GE(*after, *before);
}

} // namespace
} // namespace talvorn

#include "MenuBarValueItemsTest.moc"
