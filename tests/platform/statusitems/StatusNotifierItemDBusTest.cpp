/*
 * Runs a status item against a fake tray over a private session bus, with both ends served by the
 * same thread. The tray side owns the watcher name, records registrations, calls the item's
 * methods and reads its properties; the item answers on its own connection and reports through
 * callbacks. Bus traffic moves when the event loop turns, so checks that depend on it wait on a
 * condition first. The tests differ in when the watcher name appears, goes and returns, and in
 * what the item then sends or offers.
 */
#include "platform/statusitems/FallbackStatusItem.h"
#include "platform/statusitems/StatusNotifierItem.h"
#include "platform/testing/FakeStatusItem.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <tuple>

namespace talvorn::platform {
namespace {

// A tray's watcher of our own: records who registered which item.
class FakeWatcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
public:
    QStringList registered;

public Q_SLOTS:
    // QtDBus fills the trailing message parameter with the call itself, so it is not part of the
    // D-Bus signature. The caller's unique name is put before the argument: an item at
    // /StatusNotifierItem/1 on connection :1.5 is recorded as ":1.5/StatusNotifierItem/1".
    void RegisterStatusNotifierItem(const QString& item, const QDBusMessage& message) {
        registered.append(message.service() + item);
    }
};

using talvorn::testing::waitUntil;

// What a tray hears from an item: each signal's name, and the label signals' arguments.
class SignalLog final : public QObject {
    Q_OBJECT
public:
    QStringList names;
    QList<QVariantList> labels;

public Q_SLOTS:
    // One slot hears different signals because it takes the raw message; the member name then
    // tells them apart. Label arguments are kept apart from the names, so clearing the names
    // leaves the labels in place.
    void heard(const QDBusMessage& message) {
        names.append(message.member());
        if (message.member() == QStringLiteral("XAyatanaNewLabel"))
            labels.append(message.arguments());
    }
};

// Calls the item as a tray would, without blocking the thread that serves it.
QDBusMessage callItem(QDBusConnection& tray, const QString& service, const QString& path,
                      const QString& member, const QVariantList& arguments) {
    // Get belongs to the standard properties interface, while any other member is sent to the
    // item's own interface. For Get the arguments are therefore the interface name and the
    // property name.
    const bool property = member == QStringLiteral("Get");
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path,
                                       property ? QStringLiteral("org.freedesktop.DBus.Properties")
                                                : QStringLiteral("org.kde.StatusNotifierItem"),
                                       member);
    call.setArguments(arguments);
    // A blocking call would stop the event loop that has to answer it. After 5000 ms without an
    // answer the call finishes with an error; if the wait ends before the call does, reply() gives
    // an invalid message. Callers that need a value check the message type for that reason.
    QDBusPendingCall pending = tray.asyncCall(call, 5000);
    waitUntil([&] { return pending.isFinished(); });
    return pending.reply();
}

class StatusNotifierItemDBusTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so each one starts on a bus of its
    // own, with no watcher name left over from the test before.
    void SetUp() override {
        if (bus.address.isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not available.");
    }
    testing::PrivateSessionBus bus;
};

TEST_F(StatusNotifierItemDBusTest, RegistersWithTheWatcherAndReportsClicksWithPositions) {
    // The tray and the application use two connections, so each has its own unique name and the
    // calls really cross the bus.
    QDBusConnection tray = QDBusConnection::connectToBus(bus.address, QStringLiteral("sni-tray"));
    ASSERT_TRUE(tray.isConnected());
    FakeWatcher watcher;
    // The object is exported before the service name is claimed. An item reacts to the name, and
    // its registration call would find no object if the order were turned round.
    ASSERT_TRUE(tray.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                    QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(tray.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    QDBusConnection application =
        QDBusConnection::connectToBus(bus.address, QStringLiteral("sni-application"));
    ASSERT_TRUE(application.isConnected());
    // Held by pointer so that the item can be destroyed at the end of the test, before the
    // connection it uses is closed.
    auto itemOwned = std::make_unique<StatusNotifierItem>(
        application, QStringLiteral("/StatusNotifierItem/1"), QStringLiteral("talvorn"));
    StatusNotifierItem& item = *itemOwned;
    std::vector<bool> shownChanges;
    item.setOnShownChanged([&](bool shown) { shownChanges.push_back(shown); });
    bool unavailable = false;
    item.setOnUnavailable([&] { unavailable = true; });
    QList<StatusItemClick> clicks;
    item.setOnClicked([&](const StatusItemClick& click) { clicks.append(click); });
    item.setToolTip(QStringLiteral("TALVORN"));
    // The image is twice as wide as high, which gives the bitmap widths checked below, and its
    // four channels differ, so a wrong byte order would show.
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(qRgba(0x10, 0x20, 0x30, 0xff));
    item.setImage(image);

    ASSERT_TRUE(waitUntil([&] { return item.isShown(); }));
    // Exactly one registration, carrying the item's object path. The name before it is the
    // application's unique bus name, under which the calls below reach the item.
    EXPECT_EQ(watcher.registered,
              QStringList{application.baseService() + QStringLiteral("/StatusNotifierItem/1")});
    EXPECT_EQ(shownChanges, std::vector<bool>{true});
    EXPECT_FALSE(unavailable);

    const QString service = application.baseService();
    const QString path = QStringLiteral("/StatusNotifierItem/1");
    const QDBusMessage id = callItem(tray, service, path, QStringLiteral("Get"),
                                     {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Id")});
    ASSERT_EQ(id.type(), QDBusMessage::ReplyMessage) << id.errorMessage().toStdString();
    // A property reply wraps its value in a D-Bus variant, so it is unwrapped twice: first the
    // QDBusVariant, then the QVariant inside.
    EXPECT_EQ(id.arguments().value(0).value<QDBusVariant>().variant().toString(), QStringLiteral("talvorn"));
    const QDBusMessage pixmap =
        callItem(tray, service, path, QStringLiteral("Get"),
                 {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("IconPixmap")});
    ASSERT_EQ(pixmap.type(), QDBusMessage::ReplyMessage) << pixmap.errorMessage().toStdString();
    // a(iiay): ARGB32 in network byte order.
    const QDBusArgument pixmaps =
        pixmap.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    // The array of structures has no ready Qt type here, so it is taken apart by hand. Each begin
    // call needs its matching end, and the fields must be read in the order width, height, bytes.
    QList<std::tuple<int, int, QByteArray>> bitmaps;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> bytes;
        pixmaps.endStructure();
        bitmaps.append({width, height, bytes});
    }
    pixmaps.endArray();
    // One bitmap per size panels draw at, each as wide as the image's shape asks.
    ASSERT_EQ(bitmaps.size(), 4);
    const int heights[] = {16, 22, 24, 32};
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(std::get<1>(bitmaps[index]), heights[index]);
        // The 4 by 2 image keeps its 2 to 1 shape: height 22 gives width 44, and at four bytes a
        // pixel 44 * 22 * 4 = 3872 bytes with no padding between rows.
        EXPECT_EQ(std::get<0>(bitmaps[index]), 2 * heights[index]);
        ASSERT_EQ(std::get<2>(bitmaps[index]).size(), 2 * heights[index] * heights[index] * 4);
        // The first pixel reads alpha, red, green, blue. In a little-endian machine's memory the
        // same ARGB32 pixel would be 30 20 10 ff, so this fails there if the bytes are sent
        // unswapped.
        EXPECT_EQ(std::get<2>(bitmaps[index]).left(4), QByteArray::fromHex("ff102030"));
    }

    // Each method stands for one button: Activate is left, ContextMenu is right and
    // SecondaryActivate is middle. They are sent one after another, each waiting for its reply, so
    // the clicks have a fixed order.
    callItem(tray, service, path, QStringLiteral("Activate"), {120, 8});
    callItem(tray, service, path, QStringLiteral("ContextMenu"), {0, 0});
    callItem(tray, service, path, QStringLiteral("SecondaryActivate"), {5, 6});
    ASSERT_TRUE(waitUntil([&] { return clicks.size() == 3; }));
    EXPECT_EQ(clicks[0].button, StatusItemClick::Button::left);
    EXPECT_EQ(clicks[0].position, QPoint(120, 8));
    EXPECT_EQ(clicks[1].button, StatusItemClick::Button::right);
    EXPECT_EQ(clicks[1].position, std::nullopt) << "0, 0 means the tray does not know the position";
    EXPECT_EQ(clicks[2].button, StatusItemClick::Button::middle);
    EXPECT_EQ(clicks[2].position, QPoint(5, 6));

    // The tray going away hides the item; coming back takes it again.
    tray.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    // Waiting for the hidden state first matters: without it the next wait could pass on the old
    // shown state, before the watcher had really gone and come back.
    ASSERT_TRUE(waitUntil([&] { return !item.isShown(); }));
    tray.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(waitUntil([&] { return item.isShown(); }));
    // One registration from the start and one from the return of the name; the item has to
    // register anew because the watcher does not remember it.
    EXPECT_EQ(watcher.registered.size(), 2);

    // The item goes first, while its connection is still open, and the two connections are closed
    // after it.
    itemOwned.reset();
    tray.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(QStringLiteral("sni-application"));
    QDBusConnection::disconnectFromBus(QStringLiteral("sni-tray"));
}

TEST_F(StatusNotifierItemDBusTest, ARedrawTellsTheTrayOnlyWhatChangedOnceWithAFixedLabelGuide) {
    QDBusConnection tray = QDBusConnection::connectToBus(bus.address, QStringLiteral("sni-quiet-tray"));
    ASSERT_TRUE(tray.isConnected());
    QDBusConnection application = QDBusConnection::connectToBus(bus.address, QStringLiteral("sni-quiet-application"));
    ASSERT_TRUE(application.isConnected());
    StatusNotifierItem item(application, QStringLiteral("/StatusNotifierItem/1"), QStringLiteral("talvorn.value.cpu"));
    // The log is connected before the first setter runs, so the counts below include the signals
    // of the very first drawing.
    SignalLog log;
    // QtDBus subscribes to a bus signal by the receiving slot's signature only.
    ASSERT_TRUE(tray.connect(application.baseService(), QStringLiteral("/StatusNotifierItem/1"),
                             QStringLiteral("org.kde.StatusNotifierItem"), QString(), &log,
                             SLOT(heard(QDBusMessage))));
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // Sets everything a redraw sets, changed or not, with the same image each time. It is up to
    // the item to find out what differs.
    const auto redraw = [&](const QString& value) {
        item.setImage(image);
        item.setLabel(value);
        item.setToolTip(QStringLiteral("Processor load, ") + value);
        item.setAccessibleLabel(QStringLiteral("Processor load, ") + value);
    };
    item.setTitle(QStringLiteral("Processor load"));
    item.setLabelGuide(QStringLiteral("100%"));
    redraw(QStringLiteral("7%"));
    ASSERT_TRUE(waitUntil([&] { return log.names.contains(QStringLiteral("NewToolTip")); }));
    // The awaited signal shows that the burst has begun to arrive. The extra 100 ms lets repeated
    // signals come in too, which the exact counts would otherwise miss.
    QTest::qWait(100);
    EXPECT_EQ(log.names.count(QStringLiteral("NewIcon")), 1);
    EXPECT_EQ(log.names.count(QStringLiteral("NewTitle")), 1);
    EXPECT_EQ(log.names.count(QStringLiteral("NewToolTip")), 1);
    log.names.clear();

    // The first call repeats the value already shown and must send nothing. The second changes the
    // label and the tooltip but not the image, so exactly two signals are expected from both calls
    // together, and no NewIcon.
    redraw(QStringLiteral("7%"));
    redraw(QStringLiteral("12%"));
    ASSERT_TRUE(waitUntil([&] { return log.names.contains(QStringLiteral("NewToolTip")); }));
    QTest::qWait(100);
    EXPECT_EQ(log.names, (QStringList{QStringLiteral("XAyatanaNewLabel"), QStringLiteral("NewToolTip")}));
    ASSERT_FALSE(log.labels.isEmpty());
    // The label signal carries the text and then the guide. The guide stays "100%" while the value
    // goes from "7%" to "12%", so it does not follow the current text.
    EXPECT_EQ(log.labels.last(), (QVariantList{QStringLiteral("12%"), QStringLiteral("100%")}));
}

TEST_F(StatusNotifierItemDBusTest, WithoutAWatcherReportsUnavailableOnce) {
    QDBusConnection application = QDBusConnection::connectToBus(bus.address, QStringLiteral("sni-lonely"));
    int unavailable = 0;
    {
        StatusNotifierItem item(application, QStringLiteral("/StatusNotifierItem/1"),
                                QStringLiteral("talvorn"));
        item.setOnUnavailable([&] { ++unavailable; });
        ASSERT_TRUE(waitUntil([&] { return unavailable > 0; }));
        // Turns the event loop once more after the first report, so that a second one already
        // waiting would be counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(unavailable, 1);
        EXPECT_FALSE(item.isShown());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("sni-lonely"));
}

// The desktop starts its panel beside the applications that open at login, so the watcher often comes
// after the item: the item must then be live (clicks, glyph), and stay so across a panel restart.
TEST_F(StatusNotifierItemDBusTest, AWatcherThatComesLaterGetsALiveItemEvenAfterRestarting) {
    QDBusConnection application = QDBusConnection::connectToBus(bus.address, QStringLiteral("sni-late-app"));
    ASSERT_TRUE(application.isConnected());
    int standIns = 0;
    FallbackStatusItem item(
        std::make_unique<StatusNotifierItem>(application, QStringLiteral("/StatusNotifierItem/1"),
                                             QStringLiteral("talvorn")),
        [&] {
            ++standIns;
            return std::make_unique<FakeStatusItem>(QStringLiteral("talvorn"));
        });
    QList<StatusItemClick> clicks;
    item.setOnClicked([&](const StatusItemClick& click) { clicks.append(click); });
    std::vector<bool> shownChanges;
    item.setOnShownChanged([&](bool shown) { shownChanges.push_back(shown); });
    QImage first(2, 2, QImage::Format_ARGB32);
    first.fill(qRgba(0, 0, 0, 0xff));
    item.setImage(first);
    ASSERT_TRUE(waitUntil([&] { return standIns == 1; })) << "no watcher at start: the stand-in is asked for";
    EXPECT_FALSE(item.isShown());

    QDBusConnection tray = QDBusConnection::connectToBus(bus.address, QStringLiteral("sni-late-tray"));
    FakeWatcher watcher;
    // Only the object exists so far. The service name is claimed inside the loop, and that is the
    // moment the tray appears to the item.
    ASSERT_TRUE(tray.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                    QDBusConnection::ExportAllSlots));
    const QString service = application.baseService();
    const QString path = QStringLiteral("/StatusNotifierItem/1");
    // Reads the icon as the tray sees it. The bytes are overwritten for each bitmap, so the result
    // is the first pixel of the last one; the image has a single colour, so any bitmap would do.
    const auto pixelOf = [&] {
        const QDBusMessage reply =
            callItem(tray, service, path, QStringLiteral("Get"),
                     {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("IconPixmap")});
        const QDBusArgument pixmaps =
            reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
        QByteArray bytes;
        pixmaps.beginArray();
        while (!pixmaps.atEnd()) {
            int width = 0;
            int height = 0;
            pixmaps.beginStructure();
            pixmaps >> width >> height >> bytes;
            pixmaps.endStructure();
        }
        pixmaps.endArray();
        return bytes.left(4);
    };

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(tray.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        // The same watcher object serves both rounds, so its list grows: one registration after
        // round 0, two after round 1. Clicks grow likewise, to 2 and then 4.
        ASSERT_TRUE(waitUntil([&] { return item.isShown() && watcher.registered.size() == round + 1; }))
            << "round " << round;
        callItem(tray, service, path, QStringLiteral("Activate"), {40, 2});
        callItem(tray, service, path, QStringLiteral("ContextMenu"), {40, 2});
        ASSERT_TRUE(waitUntil([&] { return clicks.size() == 2 * (round + 1); })) << "round " << round;
        EXPECT_EQ(clicks.at(2 * round).button, StatusItemClick::Button::left);
        EXPECT_EQ(clicks.at(2 * round + 1).button, StatusItemClick::Button::right);
        QImage next(2, 2, QImage::Format_ARGB32);
        // Each round has its own red, 0x10 and then 0x20, so the expected first pixels are
        // ff100000 and ff200000. A glyph left from the round before would not match.
        next.fill(qRgba(0x10 * (round + 1), 0, 0, 0xff));
        item.setImage(next);
        EXPECT_EQ(pixelOf(), QByteArray::fromHex("ff") + char(0x10 * (round + 1)) + QByteArray::fromHex("0000"))
            << "the glyph the tray reads follows the item";

        // The panel restarts: the stand-in covers the gap.
        tray.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        ASSERT_TRUE(waitUntil([&] { return standIns == round + 2; })) << "round " << round;
    }
    // Two rounds of appearing and going, with no entry for the time before the first watcher, as
    // the item was hidden from the start.
    EXPECT_EQ(shownChanges, (std::vector<bool>{true, false, true, false}));

    tray.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(QStringLiteral("sni-late-tray"));
    QDBusConnection::disconnectFromBus(QStringLiteral("sni-late-app"));
}

// The session's bus is killed and started again at its address: the item is put on a new connection
// once the bus answers and registers with the tray there, as the program's own items do.
TEST(StatusNotifierItemBusRestart, AnItemWhoseBusCameBackRegistersWithTheTrayThere) {
    testing::PrivateSessionBus bus(true);
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not available.");
    int made = 0;
    // Each call takes a new name, sni-restart-app-0 and then -1. Under a name already in use Qt
    // would return the existing connection, which belongs to the bus that was killed.
    const auto connect = [&] {
        return QDBusConnection::connectToBus(bus.address, QStringLiteral("sni-restart-app-%1").arg(made++));
    };
    // Puts a complete tray on the bus under the given connection name. The watcher is passed by
    // reference and must outlive its use by the connection.
    const auto tray = [&](const QString& name, FakeWatcher& watcher) {
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address, name);
        EXPECT_TRUE(connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                              QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        return connection;
    };
    FakeWatcher before;
    tray(QStringLiteral("sni-restart-tray-0"), before);
    // The function is called once for the first connection and also handed over itself, so that
    // the item can make another when the bus is back.
    StatusNotifierItem item(connect(), QStringLiteral("/StatusNotifierItem"), QStringLiteral("talvorn"), true, connect);
    ASSERT_TRUE(waitUntil([&] { return item.isShown() && before.registered.size() == 1; })) << "shown on the first bus";

    ASSERT_TRUE(bus.restart()) << "the bus started again";
    QDBusConnection::disconnectFromBus(QStringLiteral("sni-restart-tray-0"));
    // A second watcher with an empty list: a registration found in it can only have come over the
    // restarted bus.
    FakeWatcher after;
    ASSERT_TRUE(tray(QStringLiteral("sni-restart-tray-1"), after).isConnected());
    EXPECT_TRUE(waitUntil([&] { return item.isShown() && after.registered.size() == 1; }))
        << "registered with the tray on the bus that came back";
    QDBusConnection::disconnectFromBus(QStringLiteral("sni-restart-tray-1"));
}

// Hosts that draw themed icons at their own size and tint look the name up under the item's theme path;
// the bitmaps stay for hosts that draw only those.
TEST_F(StatusNotifierItemDBusTest, PublishesTheSymbolicIconUnderItsNameBesideThePixmaps) {
    QDBusConnection tray = QDBusConnection::connectToBus(bus.address, QStringLiteral("sni-symbolic-tray"));
    QDBusConnection application =
        QDBusConnection::connectToBus(bus.address, QStringLiteral("sni-symbolic-app"));
    ASSERT_TRUE(application.isConnected());
    const QString service = application.baseService();
    const QString path = QStringLiteral("/StatusNotifierItem/1");
    // Reads one text property from the item. A failed call is reported, and the value then comes
    // back as an empty string.
    const auto property = [&](const QString& name) {
        const QDBusMessage reply = callItem(tray, service, path, QStringLiteral("Get"),
                                            {QStringLiteral("org.kde.StatusNotifierItem"), name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    };
    // A file that cannot be opened gives empty bytes, which never equal the icon text, so a
    // missing file fails the comparison.
    const auto fileText = [](const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    // Kept outside the block so that the folder can still be looked for once the item has been
    // destroyed.
    QString themePath;
    {
        StatusNotifierItem item(application, path, QStringLiteral("talvorn"));
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::black);
        item.setImage(image);
        // Setting bitmaps alone offers no icon name; that takes a symbolic icon.
        EXPECT_EQ(property(QStringLiteral("IconName")), QString());

        const QByteArray idle = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"4\" height=\"4\"/></svg>";
        item.setSymbolicIcon(QStringLiteral("app.talvorn.TALVORN-symbolic"), idle);
        EXPECT_EQ(property(QStringLiteral("IconName")), QStringLiteral("app.talvorn.TALVORN-symbolic"));
        themePath = property(QStringLiteral("IconThemePath"));
        ASSERT_FALSE(themePath.isEmpty());
        // The same bytes are written twice, in the themed folder layout and directly in the theme
        // path, so the icon is found with either way of looking it up.
        EXPECT_EQ(fileText(themePath + QStringLiteral("/hicolor/scalable/status/app.talvorn.TALVORN-symbolic.svg")), idle);
        EXPECT_EQ(fileText(themePath + QStringLiteral("/app.talvorn.TALVORN-symbolic.svg")), idle);

        // A name that would leave the folder is never written nor offered; the host keeps the bitmaps.
        item.setSymbolicIcon(QStringLiteral("../escaped-symbolic"), idle);
        EXPECT_EQ(property(QStringLiteral("IconName")), QString());
        EXPECT_FALSE(QFile::exists(themePath + QStringLiteral("/../escaped-symbolic.svg")));

        const QByteArray awake = "<svg xmlns=\"http://www.w3.org/2000/svg\"><circle r=\"2\"/></svg>";
        // A valid name works again after the refused one, and its file is found under the same
        // theme path as before.
        item.setSymbolicIcon(QStringLiteral("app.talvorn.TALVORN-awake-symbolic"), awake);
        EXPECT_EQ(property(QStringLiteral("IconName")), QStringLiteral("app.talvorn.TALVORN-awake-symbolic"));
        EXPECT_EQ(fileText(themePath + QStringLiteral("/app.talvorn.TALVORN-awake-symbolic.svg")), awake);
    }
    EXPECT_FALSE(QFile::exists(themePath)) << "the published icons go with the item";
    QDBusConnection::disconnectFromBus(QStringLiteral("sni-symbolic-app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("sni-symbolic-tray"));
}

} // namespace
} // namespace talvorn::platform

#include "StatusNotifierItemDBusTest.moc"
