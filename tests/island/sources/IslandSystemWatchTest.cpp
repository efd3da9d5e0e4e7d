#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/sources/IslandSystemWatch.h"
#include "TALVORN/island/sources/SystemNoticeTexts.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeNetworkPath.h"
#include "tests/island/sources/QuietIsland.h"

#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Link = platform::NetworkPath::Link;
using Reading = platform::NetworkPath::Reading;

TEST(SystemNoticeTexts, ANetworkChangeIsToldByTheFirstRuleThatFits) {
    struct Case {
        const char* what;
        Reading from;
        Reading to;
        std::optional<SystemNotice> notice;
    };
    const QList<Case> cases{
        {"Wi-Fi to Ethernet", {Link::wifi, false}, {Link::ethernet, false},
         SystemNotice{"cable.connector", "Now on Ethernet", std::nullopt}},
        {"offline to a hotspot", {Link::none, false}, {Link::hotspot, false},
         SystemNotice{"personalhotspot", "Back online", QStringLiteral("Personal Hotspot")}},
        {"offline with a VPN before: offline wins", {Link::wifi, true}, {Link::none, false},
         SystemNotice{"wifi.slash", "Offline", QStringLiteral("No network connection")}},
        {"a VPN comes up", {Link::wifi, false}, {Link::wifi, true}, SystemNotice{"lock.shield.fill", "VPN connected", std::nullopt}},
        {"a VPN goes down", {Link::wifi, true}, {Link::wifi, false},
         SystemNotice{"lock.open.fill", "VPN disconnected", std::nullopt}},
        {"a new link under the same VPN", {Link::wifi, true}, {Link::ethernet, true},
         SystemNotice{"cable.connector", "Now on Ethernet", std::nullopt}},
        {"nothing changed", {Link::wifi, true}, {Link::wifi, true}, std::nullopt},
        {"offline, a VPN appearing", {Link::none, false}, {Link::none, true},
         SystemNotice{"lock.shield.fill", "VPN connected", std::nullopt}},
        {"another kind of link", {Link::ethernet, false}, {Link::other, false},
         SystemNotice{"network", "Now on Network", std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(networkChangeNotice(c.from, c.to), c.notice) << c.what;

    const QLocale locale;
    EXPECT_EQ(freeSpaceLine(12300000000, 64000000000),
              locale.formattedDataSize(12300000000, 1, QLocale::DataSizeSIFormat) + " free of " +
                  locale.formattedDataSize(64000000000, 1, QLocale::DataSizeSIFormat));
    EXPECT_EQ(freeSpaceLine(5, 0), std::nullopt);
    EXPECT_EQ(freeSpaceLine(5, std::nullopt), std::nullopt);
    EXPECT_EQ(freeSpaceLine(std::nullopt, 10), std::nullopt);
}

class IslandSystemWatchTest : public ::testing::Test {
protected:
    IslandSystemWatchTest() {
        network.set({Link::wifi, false});
        watch.onNetworkEvent = [this](const SystemNotice& notice) { notices.push_back(notice); };
    }
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        QCoreApplication::processEvents();
    }

    platform::FakeContinuousClock clock;
    platform::FakeNetworkPath network;
    IslandSystemWatch watch{clock, &network};
    QList<SystemNotice> notices;
};

TEST_F(IslandSystemWatchTest, AChangeIsToldOnceItHasSettled) {
    watch.startNetworkWatch(true);
    advance(5s);
    EXPECT_TRUE(notices.isEmpty()) << "the first reading is where the island stands";
    network.set({Link::ethernet, false});
    advance(1s);
    EXPECT_TRUE(notices.isEmpty()) << "not settled yet";
    advance(600ms);
    EXPECT_EQ(notices, (QList<SystemNotice>{SystemNotice{"cable.connector", "Now on Ethernet", std::nullopt}}));
}

TEST_F(IslandSystemWatchTest, ABurstThatEndsWhereItBeganTellsNothing) {
    watch.startNetworkWatch(true);
    network.set({Link::ethernet, false});
    advance(500ms);
    network.set({Link::wifi, false});
    advance(2s);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(IslandSystemWatchTest, SwitchingOffCancelsAPendingChangeAndOnStartsAfresh) {
    watch.startNetworkWatch(true);
    network.set({Link::none, false});
    watch.startNetworkWatch(false);
    EXPECT_EQ(network.watches(), 0);
    advance(2s);
    EXPECT_TRUE(notices.isEmpty());
    watch.startNetworkWatch(true);
    watch.startNetworkWatch(true);
    EXPECT_EQ(network.watches(), 1);
    advance(2s);
    EXPECT_TRUE(notices.isEmpty()) << "offline at the new start is the baseline";
}

TEST(IslandNetworkNotices, TheIslandShowsANetworkChangeWhenItsOptionIsOn) {
    platform::FakeContinuousClock clock;
    platform::FakeNetworkPath network;
    network.set({Link::wifi, false});
    testing::QuietDesktop desktop;
    IslandNotchOptions options;
    options.enabled = true;
    options.onDisplaysWithoutNotch = true;
    IslandController::Dependencies dependencies{
        clock, desktop, [](IslandController&) { return std::make_unique<testing::QuietSurface>(); }};
    dependencies.network = &network;
    IslandController island(std::move(dependencies), options);
    QCoreApplication::processEvents();
    EXPECT_FALSE(island.system().watchesNetwork()) << "network notices are off by default";
    options.network = true;
    island.applyOptions(options);
    ASSERT_TRUE(island.system().watchesNetwork());
    network.set({Link::none, false});
    clock.advance(2s);
    QCoreApplication::processEvents();
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->kind, IslandNoticeKind::network);
    EXPECT_EQ(island.notice()->title, QStringLiteral("Offline"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("No network connection"));
    options.enabled = false;
    island.applyOptions(options);
    EXPECT_FALSE(island.system().watchesNetwork());
}

} // namespace
} // namespace talvorn
