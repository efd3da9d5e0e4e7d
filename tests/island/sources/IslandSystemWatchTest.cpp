/*
 * Turns changes of the network link, the mounted disks and Do Not Disturb into events of an
 * IslandSystemWatch, and those events into notices of an IslandController, with fakes in place of
 * the platform. A test sets a state on a fake, moves the fake clock where a delay or a poll is
 * involved, and then reads what a callback collected or what island.notice() holds. What a fake
 * holds before its watch starts is the baseline and makes no event, so the order of setting and
 * starting matters. The last test copies real files between temporary folders and therefore waits
 * in real time.
 */
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/sources/IslandSystemWatch.h"
#include "TALVORN/island/sources/SystemNoticeTexts.h"
#include "TALVORN/maintenance/diskimage/DiskImageInstaller.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDiskVolumes.h"
#include "platform/testing/FakeDoNotDisturb.h"
#include "platform/testing/FakeNetworkPath.h"
#include "tests/island/sources/QuietIsland.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLocale>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Link = platform::NetworkPath::Link;
using Reading = platform::NetworkPath::Reading;

// The rows where two rules could fit pin their order. From {wifi, VPN} to {none, no VPN} both the
// link and the VPN are lost, and the result is "Offline". From {none, no VPN} to {none, VPN} the
// link stays the same, so the VPN rule gets its turn although the machine is offline.
TEST(SystemNoticeTexts, ANetworkChangeIsToldByTheFirstRuleThatFits) {
    struct Case {
        const char* what;
        Reading from;
        Reading to;
        // Empty means that the step from one reading to the other is not worth a notice.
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

    // The expected text is built with the default locale, so the check does not depend on the
    // machine's number format. With one decimal and SI units, 12300000000 bytes read as 12.3 GB in
    // an English locale.
    const QLocale locale;
    EXPECT_EQ(freeSpaceLine(12300000000, 64000000000),
              locale.formattedDataSize(12300000000, 1, QLocale::DataSizeSIFormat) + " free of " +
                  locale.formattedDataSize(64000000000, 1, QLocale::DataSizeSIFormat));
    // A total of zero gives no line, just like a missing total or a missing free size, so callers
    // have to cope with an empty detail.
    EXPECT_EQ(freeSpaceLine(5, 0), std::nullopt);
    EXPECT_EQ(freeSpaceLine(5, std::nullopt), std::nullopt);
    EXPECT_EQ(freeSpaceLine(std::nullopt, 10), std::nullopt);
}

// Drives the network part of the watch alone, without disks, focus or a controller.
class IslandSystemWatchTest : public ::testing::Test {
protected:
    // Wi-Fi without a VPN is set before a test starts the watch, so it is the baseline that later
    // changes are compared with.
    IslandSystemWatchTest() {
        network.set({Link::wifi, false});
        watch.onNetworkEvent = [this](const SystemNotice& notice) { notices.push_back(notice); };
    }
    // Moves the fake clock first and then runs the Qt event loop, so that work queued by a timer
    // is done before the test looks at the notices.
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        QCoreApplication::processEvents();
    }

    // The clock and the network stand before the watch because members are built in this order and
    // destroyed in reverse: the watch holds on to both and must not outlive them.
    platform::FakeContinuousClock clock;
    platform::FakeNetworkPath network;
    IslandSystemWatch watch{clock, &network};
    QList<SystemNotice> notices;
};

// Pins the settling delay from both sides: no notice 1 s after the change, one notice after 1.6 s.
// A delay changed to lie outside that range breaks this test.
TEST_F(IslandSystemWatchTest, AChangeIsToldOnceItHasSettled) {
    watch.startNetworkWatch(true);
    // Five seconds are well past the settling delay, so the silence shows that the first reading
    // was taken as the baseline and is not merely waiting.
    advance(5s);
    EXPECT_TRUE(notices.isEmpty()) << "the first reading is where the island stands";
    network.set({Link::ethernet, false});
    advance(1s);
    EXPECT_TRUE(notices.isEmpty()) << "not settled yet";
    advance(600ms);
    EXPECT_EQ(notices, (QList<SystemNotice>{SystemNotice{"cable.connector", "Now on Ethernet", std::nullopt}}));
}

// What counts is the reading after settling against the last one that stood, not the number of
// changes. Ethernet lasts 500 ms, less than the settling delay, and by the end the link is Wi-Fi
// again, equal to the baseline.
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
    // The step to offline is still settling here. Stopping has to drop it along with the watch, or
    // it would be told during the 2 s that follow.
    watch.startNetworkWatch(false);
    EXPECT_EQ(network.watches(), 0);
    advance(2s);
    EXPECT_TRUE(notices.isEmpty());
    watch.startNetworkWatch(true);
    // A second start while running must change nothing. The count of one below shows that no
    // second watch was placed on the network.
    watch.startNetworkWatch(true);
    EXPECT_EQ(network.watches(), 1);
    advance(2s);
    EXPECT_TRUE(notices.isEmpty()) << "offline at the new start is the baseline";
}

using Volume = platform::DiskVolumes::Volume;
using DiskEvent = IslandSystemWatch::DiskEvent;

// The mount point is derived from the name, so "Photos" sits at /media/u/Photos, the path an eject
// event reports. The sizes stay at their defaults unless a test fills them in.
Volume volume(const QString& name, bool image = false) {
    Volume v;
    v.name = name;
    v.mountPoint = QStringLiteral("/media/u/") + name;
    v.isDiskImage = image;
    return v;
}

// Each set() hands over the whole list of volumes. A volume that is new in the list counts as
// mounted and one that is gone counts as ejected, and the events are there without moving the
// clock.
TEST(IslandDiskWatch, MountsAndEjectsAreToldButDiskImagesAndWhatWasThereStaySilent) {
    platform::FakeContinuousClock clock;
    platform::FakeDiskVolumes disks;
    IslandSystemWatch watch(clock, nullptr, &disks);
    QList<DiskEvent> events;
    watch.onDiskEvent = [&](const DiskEvent& event) { events.push_back(event); };
    disks.set({volume("Old")});
    watch.startVolumeObservers(true);
    EXPECT_TRUE(events.isEmpty()) << "a disk mounted before the watch is no news";

    Volume photos = volume("Photos");
    photos.available = 12300000000;
    photos.total = 64000000000;
    // "Old" is listed again because leaving it out would mean an eject. Of the three volumes one
    // makes an event: "Old" was there before, and "App" is an image while this watch has no
    // installer to look for applications in it.
    disks.set({volume("Old"), photos, volume("App", true)});
    ASSERT_EQ(events.size(), 1) << "the disk image offers nothing";
    EXPECT_EQ(events[0].kind, DiskEvent::Kind::mounted);
    EXPECT_EQ(events[0].name, QStringLiteral("Photos"));
    EXPECT_EQ(events[0].detail, freeSpaceLine(12300000000, 64000000000));

    events.clear();
    disks.set({});
    // "Old" was not told as mounted, yet its eject is told: the baseline is silent but remembered.
    // An eject carries no detail, as there is no free space left to speak of.
    const QList<DiskEvent> ejected{{DiskEvent::Kind::ejected, "Old", "/media/u/Old", std::nullopt},
                                   {DiskEvent::Kind::ejected, "Photos", "/media/u/Photos", std::nullopt}};
    EXPECT_EQ(events, ejected) << "the image ejects silently";

    // An image mounted while nobody watched is still known by its loop device when the watch begins.
    watch.startVolumeObservers(false);
    disks.set({volume("Late", true)});
    watch.startVolumeObservers(true);
    // Drops whatever the start may have told, so that the last check is about the eject alone.
    events.clear();
    disks.set({});
    EXPECT_TRUE(events.isEmpty()) << "a disk image's eject is silent";
}

// Four changes give three events. Starting from on: off is told, unreadable after off is no
// change, on is told, and unreadable after on is told as off.
TEST(IslandFocusWatch, DoNotDisturbIsToldWhenItSwitchesNotWhenPollingBegins) {
    platform::FakeContinuousClock clock;
    platform::FakeDoNotDisturb focus;
    focus.set(true);
    IslandSystemWatch watch(clock, nullptr, nullptr, &focus);
    QList<std::pair<QString, bool>> events;
    watch.onFocusEvent = [&](const QString& name, bool on) { events.push_back({name, on}); };
    watch.setPolling(true);
    // The steps of 2 s are long enough for a poll to take place, and a switch is told at the poll
    // that finds it.
    clock.advance(2s);
    EXPECT_TRUE(events.isEmpty()) << "already on when polling began";
    focus.set(false);
    clock.advance(2s);
    focus.set(std::nullopt);
    clock.advance(2s);
    focus.set(true);
    clock.advance(2s);
    focus.set(std::nullopt);
    clock.advance(2s);
    const QList<std::pair<QString, bool>> expected{
        {"Do Not Disturb", false}, {"Do Not Disturb", true}, {"Do Not Disturb", false}};
    EXPECT_EQ(events, expected) << "an unreadable setting counts as off";
    watch.setPolling(false);
    // Counts the looks at the setting rather than the events, since a poll that went on running
    // would find no change and stay unnoticed.
    const int reads = focus.reads();
    clock.advance(10s);
    EXPECT_EQ(focus.reads(), reads) << "no more looks once polling is off";
}

TEST(IslandNetworkNotices, TheIslandShowsANetworkChangeWhenItsOptionIsOn) {
    platform::FakeContinuousClock clock;
    platform::FakeNetworkPath network;
    network.set({Link::wifi, false});
    testing::QuietDesktop desktop;
    IslandNotchOptions options = testing::runningIslandOptions();
    // The dependencies carry the fake as a plain pointer. It is declared before the island here,
    // so it is still alive when the island is destroyed.
    IslandController::Dependencies dependencies = testing::quietIsland(clock, desktop);
    dependencies.network = &network;
    IslandController island(std::move(dependencies), options);
    QCoreApplication::processEvents();
    EXPECT_FALSE(island.system().watchesNetwork()) << "network notices are off by default";
    options.network = true;
    island.applyOptions(options);
    ASSERT_TRUE(island.system().watchesNetwork());
    network.set({Link::none, false});
    // Gives the change time to settle. The watch tests above put that delay below 1.6 s, so 2 s
    // are enough.
    clock.advance(2s);
    QCoreApplication::processEvents();
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->kind, IslandNoticeKind::network);
    EXPECT_EQ(island.notice()->title, QStringLiteral("Offline"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("No network connection"));
    // The network option itself stays on. Switching off the island as a whole must be enough to
    // end the watch.
    options.enabled = false;
    island.applyOptions(options);
    EXPECT_FALSE(island.system().watchesNetwork());
}

TEST(IslandFocusNotices, DoNotDisturbShowsItsMoonWhenTheFocusOptionIsOn) {
    platform::FakeContinuousClock clock;
    platform::FakeDoNotDisturb focus;
    testing::QuietDesktop desktop;
    IslandNotchOptions options = testing::runningIslandOptions();
    options.focus = true;
    IslandController::Dependencies dependencies = testing::quietIsland(clock, desktop);
    dependencies.focus = &focus;
    IslandController island(std::move(dependencies), options);
    QCoreApplication::processEvents();
    // Polling has to run before the switch below. Otherwise "on" would become the baseline and no
    // notice would come.
    ASSERT_TRUE(island.system().isPolling());
    focus.set(true);
    clock.advance(2s);
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->symbol, QStringLiteral("moon.fill"));
    EXPECT_EQ(island.notice()->title, QStringLiteral("Do Not Disturb"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("Focus is on"));
    focus.set(false);
    // The notice for "off" takes the place of the one for "on" without waiting for that one to run
    // out.
    clock.advance(2s);
    EXPECT_EQ(island.notice()->title, QStringLiteral("Do Not Disturb off"));
    EXPECT_EQ(island.notice()->shortText, QStringLiteral("Off"));
}

TEST(IslandDiskNotices, ADiskConnectedAndEjectedShowsItsNotices) {
    platform::FakeContinuousClock clock;
    platform::FakeDiskVolumes disks;
    testing::QuietDesktop desktop;
    IslandNotchOptions options = testing::runningIslandOptions();
    IslandController::Dependencies dependencies = testing::quietIsland(clock, desktop);
    dependencies.disks = &disks;
    IslandController island(std::move(dependencies), options);
    QCoreApplication::processEvents();
    ASSERT_TRUE(island.system().watchesVolumes()) << "disk notices are on by default";
    // Unlike a network change, a disk has no settling time: its notice is up as soon as set()
    // returns, and the eject below replaces it in the same way.
    disks.set({volume("Photos")});
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->title, QStringLiteral("Photos connected"));
    EXPECT_EQ(island.notice()->symbol, QStringLiteral("externaldrive.fill"));
    disks.set({});
    EXPECT_EQ(island.notice()->title, QStringLiteral("Photos ejected"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("Safe to unplug"));
    options.disks = false;
    island.applyOptions(options);
    EXPECT_FALSE(island.system().watchesVolumes());
}

// An application folder as a disk image carries one: its identity file and its program.
void makeApplication(const QString& folder) {
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/bin")));
    QFile info(folder + QStringLiteral("/app-info.json"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    // The executable is given relative to the application folder, so it names the file written
    // below. The short version 2.0 comes back in the installer's question when a copy is already
    // there.
    info.write(R"({"id":"org.example.foo","shortVersion":"2.0","build":"20","executable":"bin/foo"})");
    info.close();
    QFile program(folder + QStringLiteral("/bin/foo"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    // A file created by QFile is not executable. The owner's bit is added to the permissions it
    // already has, so the program counts as one that can be run.
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
}

TEST(IslandDiskWatch, ADiskImageWithApplicationsOffersThemAndOneWithoutStaysSilent) {
    QTemporaryDir media;
    ASSERT_TRUE(media.isValid());
    // Made in the order Zed, Foo, while the event is expected to list Foo first: the applications
    // are told in order of name.
    for (const char* name : {"Zed.app", "Foo.app"})
        makeApplication(media.filePath(QStringLiteral("Setup/") + QLatin1String(name)));
    ASSERT_TRUE(QDir().mkpath(media.filePath(QStringLiteral("Empty/docs"))));
    platform::FakeContinuousClock clock;
    platform::FakeDiskVolumes disks;
    // Empty services are enough here, since the watch uses the installer to look for applications
    // and nothing gets installed.
    const DiskImageInstaller installer{DiskImageInstaller::Services{}};
    IslandSystemWatch watch(clock, nullptr, &disks, nullptr, &installer);
    QList<DiskEvent> events;
    watch.onDiskEvent = [&](const DiskEvent& event) { events.push_back(event); };
    watch.startVolumeObservers(true);
    const auto image = [&](const char* name) {
        Volume v = volume(QString::fromLatin1(name), true);
        // The path made by volume() does not exist on disk. The image needs a real folder, because
        // the installer searches it for applications.
        v.mountPoint = media.filePath(QString::fromLatin1(name));
        return v;
    };
    disks.set({image("Empty"), image("Setup")});
    ASSERT_EQ(events.size(), 1) << "an image without applications tells nothing";
    EXPECT_EQ(events[0].kind, DiskEvent::Kind::image);
    EXPECT_EQ(events[0].name, QStringLiteral("Setup"));
    EXPECT_EQ(events[0].apps, (QStringList{media.filePath("Setup/Foo.app"), media.filePath("Setup/Zed.app")}));
    events.clear();
    disks.set({});
    EXPECT_TRUE(events.isEmpty()) << "their ejects are silent";
}

// The installer's outside services in memory: every question is answered yes unless told.
struct FakeInstallerServices {
    // Serves as both the home folder and the parent of Applications, so an install stays within a
    // temporary folder that goes away with this object.
    QTemporaryDir home;
    QList<bool> answers;
    QStringList questions;
    QStringList ejected;
    // The functions capture this object, so it has to live as long as the installer that uses
    // them.
    DiskImageInstaller::Services services() {
        DiskImageInstaller::Services s;
        s.confirm = [this](const DiskImageInstall::Question& question, std::function<void(bool)> answer) {
            questions.push_back(question.message);
            // Answers before confirm returns. The emptiness test has to come first, as takeFirst()
            // must not be called on an empty list; with answers {false} the first question gets no
            // and the next one yes.
            answer(answers.isEmpty() || answers.takeFirst());
        };
        s.eject = [this](const QString& volume, std::function<void(bool)> done) {
            ejected.push_back(volume);
            done(true);
        };
        s.imageFile = [](const QString&) { return std::optional<QString>(); };
        s.applicationsFolder = home.filePath(QStringLiteral("Applications"));
        s.homeFolder = home.path();
        return s;
    }
};

// Follows one image through the offer, the click, the copy, the eject and the opening, then offers
// it again to reach the question about replacing. The notice on show decides what a click does, so
// each click depends on the notice checked before it.
TEST(IslandDiskImageInstall, TheOfferInstallsTheFirstApplicationAndItsNoticeOpensIt) {
    QTemporaryDir media;
    ASSERT_TRUE(media.isValid());
    makeApplication(media.filePath(QStringLiteral("Setup/Foo.app")));
    platform::FakeContinuousClock clock;
    platform::FakeDiskVolumes disks;
    testing::QuietDesktop desktop;
    FakeInstallerServices fakes;
    ASSERT_TRUE(fakes.home.isValid());
    // Shared with the controller, so that the test can still ask at the end whether the installer
    // is busy.
    auto installer = std::make_shared<DiskImageInstaller>(fakes.services());
    QStringList opened;
    IslandController::Dependencies dependencies = testing::quietIsland(clock, desktop);
    dependencies.disks = &disks;
    dependencies.diskImages = installer;
    dependencies.openInstalled = [&](const QString& program) { opened.push_back(program); };
    IslandController island(std::move(dependencies), testing::runningIslandOptions());
    QCoreApplication::processEvents();

    Volume setup = volume(QStringLiteral("Setup"), true);
    setup.mountPoint = media.filePath(QStringLiteral("Setup"));
    disks.set({setup});
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->title, QStringLiteral("Install Foo?"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("Click to copy it to Applications and eject the disk image"));
    EXPECT_EQ(island.notice()->symbol, QStringLiteral("arrow.down.app.fill"));
    EXPECT_EQ(island.notice()->shortText, QStringLiteral("Install"));
    EXPECT_EQ(island.notice()->seconds, 10);

    island.handleClick(island.pointerRect().center());
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->title, QStringLiteral("Installing Foo…"));
    // The copy is not driven by the fake clock, hence up to 10 s of real time, with the event loop
    // run in each round so that its result can arrive.
    ASSERT_TRUE(::talvorn::testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return island.notice() && island.notice()->title == QStringLiteral("Foo installed");
    }, 10000));
    EXPECT_TRUE(fakes.questions.isEmpty()) << "nothing was there to replace";
    EXPECT_EQ(fakes.ejected, QStringList{setup.mountPoint});
    const QString installed = fakes.home.filePath(QStringLiteral("Applications/Foo.app"));
    EXPECT_TRUE(QFileInfo::exists(installed + QStringLiteral("/app-info.json")));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("Click to open it"));
    island.handleClick(island.pointerRect().center());
    // The path is put together from the installed folder and the executable in app-info.json, so
    // the copy is opened and not the program on the image.
    EXPECT_EQ(opened, QStringList{installed + QStringLiteral("/bin/foo")});

    // Offered again and declined: the installing notice goes away.
    disks.set({});
    // The image has to go and come back, because a volume that stays in the list is no new mount
    // and brings no new offer.
    disks.set({setup});
    // This time Foo.app is already in Applications, so the installer asks, and the queued answer
    // says no.
    fakes.answers = {false};
    island.handleClick(island.pointerRect().center());
    EXPECT_EQ(fakes.questions, QStringList{QStringLiteral("Foo 2.0 is already installed.")});
    EXPECT_FALSE(island.notice()) << "declined";
    // A refusal must release the installer too, not just take the notice down.
    EXPECT_FALSE(installer->busy());
}

} // namespace
} // namespace talvorn
