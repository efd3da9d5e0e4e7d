/*
 * Turns posted desktop notifications into banners and ringing calls through a NotificationWatch,
 * and shows them through an IslandController. A test sends the fake monitor a Posted, Closed or
 * Lost, and the watch answers through onBanner, onIssue and onCall after taking out markup,
 * dropping repeats and telling calls from messages. Nothing arrives until update() has asked for
 * banners, calls or both. The fake clock drives the heartbeat that renews a lost watch and the
 * limit on ringing, while the call test on the island also waits in real time.
 */
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/sources/NotificationWatch.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeNotificationMonitor.h"
#include "tests/island/sources/QuietIsland.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Posted = platform::NotificationMonitor::Posted;

// An empty id stands for a desktop that gives none, and such a notification cannot be closed. No
// desktop entry or category is set, so by default this is a plain message that names no installed
// application.
Posted posted(const QString& id, const QString& summary, const QString& body = {}, const QString& app = "Chat") {
    Posted one;
    one.id = id;
    one.appName = app;
    one.summary = summary;
    one.body = body;
    one.closable = !id.isEmpty();
    return one;
}

// Installed here: "org.example.Chat", named "Example Chat".
std::optional<QString> installedName(const QString& id) {
    // An exact match: other entries used below, such as "org.example.Gone", come back empty and so
    // count as not installed.
    if (id == QLatin1String("org.example.Chat"))
        return QStringLiteral("Example Chat");
    return std::nullopt;
}

// Tags have to be taken out before entities are decoded. The last row shows why: "&lt;b&gt;"
// becomes a visible "<b>", whereas decoding first would make it a tag and remove it from the text.
TEST(NotificationBannerText, MarkupIsTakenOutAndEntitiesDecoded) {
    // Numeric entities work in decimal and in hex with either case of x: 65, 0x42 and 0x43 give
    // "ABC". Zero and the lone surrogate 0xD800 are no characters that can be shown, so they stay
    // as typed, as do unknown names.
    const QList<std::pair<QString, QString>> cases{
        {"<b>Lunch</b> at <i>noon</i>", "Lunch at noon"},
        {"<a href=\"https://example.org/x\">the link</a> &amp; more", "the link & more"},
        {"1 &lt; 2 &gt; 0 &quot;q&quot; &apos;s&apos;", "1 < 2 > 0 \"q\" 's'"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"line one<br/>line two<BR>three", "line one\nline two\nthree"},
        {"<img src=\"file:///etc/passwd\" alt=\"x\"/>pic", "pic"},
        // Not markup: left as typed.
        {"a < b and c > d", "a < b and c > d"},
        {"&#0; &#xD800; &unknown; &", "&#0; &#xD800; &unknown; &"},
        {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
    };
    for (const auto& [markup, plain] : cases)
        EXPECT_EQ(plainNotificationText(markup), plain) << markup.toStdString();
}

TEST(NotificationBannerText, ABannerIsReadFromWhatWasPosted) {
    platform::FakeContinuousClock clock;
    // Without a monitor nothing can be received, but banner() works on its own from a posted
    // notification and the name lookup.
    NotificationWatch watch(clock, nullptr, &installedName);
    struct Case {
        const char* what;
        Posted posted;
        std::optional<NotificationBanner> banner;
    };
    // The posted name "chat-bin" loses to "Example Chat", the name the lookup finds for the
    // desktop entry.
    Posted installed = posted("4", "Anna", "See you <b>soon</b>", "chat-bin");
    installed.desktopEntry = "org.example.Chat";
    Posted notInstalled = posted("5", "Anna", "", "  Chat\t");
    notInstalled.desktopEntry = "org.example.Gone";
    // The limits are 60 characters for the application, 200 for the title and 300 for the body, so
    // 80, 250 and 400 are cut to these. The row with "<b></b>" shows that emptiness is judged
    // after the markup is gone; judged before, it would give a banner without text.
    const QList<Case> cases{
        {"the installed application names it; the body is plain", installed,
         NotificationBanner{"4", "Example Chat", "Anna", std::nullopt, "See you soon", "org.example.Chat"}},
        {"an entry that is not installed is not kept; the name is trimmed", notInstalled,
         NotificationBanner{"5", "Chat", "Anna", std::nullopt, std::nullopt, {}}},
        {"only a body: it is the title", posted("6", "  ", "<i>Just this</i>"),
         NotificationBanner{"6", "Chat", "Just this", std::nullopt, std::nullopt, {}}},
        {"no name at all", posted("7", "Hi", "", " "), NotificationBanner{"7", "Notification", "Hi", {}, {}, {}}},
        {"no text: no banner", posted("8", " ", "<b></b>"), std::nullopt},
        {"long texts are cut", posted("9", QString(250, 'T'), QString(400, 'b'), QString(80, 'a')),
         NotificationBanner{"9", QString(60, 'a'), QString(200, 'T'), std::nullopt, QString(300, 'b'), {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(watch.banner(c.posted), c.banner) << c.what;

    // The key depends on the contents and not on the object: a copy has the same key, and one more
    // character in the body gives a different one.
    const NotificationBanner one{"1", "Chat", "Hi", std::nullopt, "there", {}};
    NotificationBanner other = one;
    other.body = "there!";
    EXPECT_EQ(bannerKey(one).size(), 64);
    EXPECT_EQ(bannerKey(one), bannerKey(NotificationBanner(one)));
    EXPECT_NE(bannerKey(one), bannerKey(other));
    // The separator keeps "a" + "bc" apart from "ab" + "c".
    EXPECT_NE(bannerKey({"", "a", "bc", {}, {}, {}}), bannerKey({"", "ab", "c", {}, {}, {}}));
}

// Collects what the watch reports. The watch is declared after the clock and the monitor, since it
// is built from them and must be destroyed before them.
class NotificationWatchTest : public ::testing::Test {
protected:
    NotificationWatchTest() {
        // The returned value tells the watch whether the island took the banner. The watch needs
        // it to decide whether the desktop's own banner may be closed.
        watch.onBanner = [this](const NotificationBanner& banner) {
            banners.append(banner);
            return shows;
        };
        watch.onIssue = [this](const QString& text) { issues.append(text); };
        // An empty value means that the ringing has ended, so a call that comes and goes adds two
        // entries.
        watch.onCall = [this](const std::optional<RingingCall>& call) { calls.append(call); };
    }
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        QCoreApplication::processEvents();
    }

    platform::FakeContinuousClock clock;
    platform::FakeNotificationMonitor monitor;
    NotificationWatch watch{clock, &monitor, &installedName};
    QList<NotificationBanner> banners;
    QStringList issues;
    QList<std::optional<RingingCall>> calls;
    bool shows = true;
};

// A notification is recognised by a key over its id and texts. The first six sends leave three
// keys, in this order: "there", "Build done" and "there, again".
TEST_F(NotificationWatchTest, EachNotificationIsMirroredOnceAndTheSeenListIsBounded) {
    watch.update(true, false);
    ASSERT_TRUE(watch.isAttached());
    monitor.send(posted("1", "Hi", "there"));
    monitor.send(posted("1", "Hi", "there"));
    // Without an id the texts alone tell it: once, however often it comes.
    monitor.send(posted("", "Build done", "all green"));
    monitor.send(posted("", "Build done", "all green"));
    // The same id with new texts (a replaced notification) is news.
    monitor.send(posted("1", "Hi", "there, again"));
    // TALVORN's own are never mirrored.
    monitor.send(posted("2", "Timer done", "", "TALVORN"));
    ASSERT_EQ(banners.size(), 3);
    EXPECT_EQ(banners[1].id, QString());
    EXPECT_EQ(banners[2].body, "there, again");

    // 200 keys are kept: the 201st banner pushes the first out, and that one is mirrored again.
    banners.clear();
    // With seenAtMost at 200 this sends 197 banners with ids 100 to 296. Together with the three
    // keys from above the list is exactly full.
    for (int i = 0; i < NotificationWatch::seenAtMost - 3; ++i)
        monitor.send(posted(QString::number(100 + i), "n"));
    // A repeat is dropped and does not renew the age of its key. This one is still the oldest
    // afterwards, which is why the next new banner pushes it out.
    monitor.send(posted("1", "Hi", "there"));
    EXPECT_EQ(banners.size(), NotificationWatch::seenAtMost - 3) << "all 200 are still known";
    monitor.send(posted("99", "the 201st"));
    monitor.send(posted("1", "Hi", "there, again"));
    EXPECT_EQ(banners.size(), NotificationWatch::seenAtMost - 2) << "the third is still known";
    // Mirrored again, its key is now the newest. So when the last line of this test counts one
    // banner more, the key cannot have aged out: it was forgotten when the watch stopped.
    monitor.send(posted("1", "Hi", "there"));
    EXPECT_EQ(banners.size(), NotificationWatch::seenAtMost - 1) << "the first was forgotten";

    // Stopping forgets what was seen; banners wait for the next start.
    watch.update(false, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(monitor.watches(), 0);
    EXPECT_FALSE(watch.isAttached());
    monitor.send(posted("50", "lost"));
    watch.update(true, false);
    monitor.send(posted("1", "Hi", "there"));
    EXPECT_EQ(banners.size(), NotificationWatch::seenAtMost);
}

// With hidesBanners on, the desktop's banner is closed after the island has taken it. A banner
// that stays open although it should go is reported as an issue.
TEST_F(NotificationWatchTest, OnlyInTheNotchClosesWhatTheIslandShowsAndTellsWhenItCannot) {
    watch.hidesBanners = true;
    watch.update(true, false);
    monitor.send(posted("3", "Shown"));
    EXPECT_EQ(monitor.closed, QStringList{"3"});
    EXPECT_TRUE(issues.isEmpty());

    // The island turns the banner down, so closing it on the desktop would leave the user with no
    // sight of it. Leaving it alone is no failure either, and no issue is told.
    shows = false;
    monitor.send(posted("4", "Not shown: left alone"));
    EXPECT_EQ(monitor.closed, QStringList{"3"});

    shows = true;
    // The two sends below fail in different ways. For "5" the monitor is asked and refuses, so the
    // id is in the closed list; without an id it is not even asked. Both end in the same issue
    // text.
    monitor.closes = false;
    monitor.send(posted("5", "The service refuses"));
    // Without the service's id (the GNOME and portal ways) there is nothing to close by.
    monitor.send(posted("", "No id"));
    EXPECT_EQ(monitor.closed, (QStringList{"3", "5"}));
    EXPECT_EQ(issues, (QStringList{NotificationWatch::stayedOpenText, NotificationWatch::stayedOpenText}));

    // The size stays at 2, the tries for "3" and "5": with the option off the monitor is not asked
    // to close anything.
    watch.hidesBanners = false;
    monitor.send(posted("6", "Kept on the desktop"));
    EXPECT_EQ(monitor.closed.size(), 2);
}

// The category "call.incoming" makes a notification a call, and its id ties it to the Closed
// message that ends it.
TEST_F(NotificationWatchTest, AnIncomingCallRingsUntilItsNotificationCloses) {
    Posted call = posted("9", "Anna Berg", "Incoming video call", "chat-bin");
    call.category = "call.incoming";
    call.desktopEntry = "org.example.Chat";

    // The first argument asks for banners, the second for calls. With calls off, a call is dropped
    // and does not fall back to being a banner.
    watch.update(true, false);
    monitor.send(call);
    EXPECT_TRUE(calls.isEmpty()) << "calls are not watched";
    EXPECT_TRUE(banners.isEmpty()) << "a call is never a message";

    watch.update(false, true);
    monitor.send(call);
    // The same call posted again while it rings must not be reported a second time.
    monitor.send(call);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], (RingingCall{"9", "Anna Berg", "Example Chat", "org.example.Chat"}));
    EXPECT_TRUE(banners.isEmpty()) << "banners are off";
    monitor.send(platform::NotificationMonitor::Closed{"8"});
    EXPECT_EQ(calls.size(), 1) << "another notification closed";
    monitor.send(platform::NotificationMonitor::Closed{"9"});
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1], std::nullopt);

    // A desktop that never tells of its end: the call stops ringing after a minute.
    call.id = "10";
    monitor.send(call);
    // One second before the limit the call still rings, and the 2 s that follow carry the clock
    // one second past it. The list then holds four entries: two starts and two ends.
    advance(NotificationWatch::ringingAtMost - 1s);
    EXPECT_TRUE(watch.ringing());
    advance(2s);
    EXPECT_FALSE(watch.ringing());
    EXPECT_EQ(calls.size(), 4);

    // Switching calls off ends the one ringing.
    call.id = "11";
    monitor.send(call);
    // No Closed message comes in this case. The end has to be reported by update() itself, or the
    // island would go on showing a call it no longer watches.
    watch.update(false, false);
    EXPECT_FALSE(watch.ringing());
    EXPECT_EQ(calls.back(), std::nullopt);
}

// Tries are counted, not successes: the refused one is the first, the one at the heartbeat the
// second, and the one after the loss the third.
TEST_F(NotificationWatchTest, ALostMonitorIsWatchedAgainAtTheNextHeartbeat) {
    monitor.refuses = true;
    watch.update(true, false);
    EXPECT_FALSE(watch.isAttached());
    monitor.refuses = false;
    advance(NotificationWatch::heartbeat);
    EXPECT_TRUE(watch.isAttached());
    EXPECT_EQ(monitor.watchesMade(), 2);

    // The service changes hands: the watch is lost, and made again within four seconds.
    monitor.send(platform::NotificationMonitor::Lost{});
    QCoreApplication::processEvents();
    // A second turn of the event loop gives work that was queued during the first one the chance
    // to run before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(watch.isAttached());
    // The lost watch has to be gone before a new one is made. If it lingered, two would be counted
    // after the next heartbeat and notifications could arrive twice.
    EXPECT_EQ(monitor.watches(), 0);
    advance(NotificationWatch::heartbeat);
    EXPECT_TRUE(watch.isAttached());
    EXPECT_EQ(monitor.watches(), 1);
    // While attached the heartbeat makes no new watch.
    advance(3 * NotificationWatch::heartbeat);
    EXPECT_EQ(monitor.watchesMade(), 3);
}

// Runs the same fake monitor behind a whole controller. The island is declared last and so
// destroyed first, while the fakes it points to and the list its callback fills still exist.
class IslandBannerTest : public ::testing::Test {
protected:
    IslandBannerTest() {
        IslandController::Dependencies dependencies = testing::quietIsland(clock, desktop);
        dependencies.notifications = &monitor;
        dependencies.applicationName = &installedName;
        dependencies.openApplication = [this](const QString& id) { opened.append(id); };
        island = std::make_unique<IslandController>(std::move(dependencies), options());
        QCoreApplication::processEvents();
    }
    // Returns a fresh copy with banners and calls on, so a test can switch options off and apply
    // them without touching what the island was built with.
    static IslandNotchOptions options() {
        IslandNotchOptions options = testing::runningIslandOptions();
        options.notifications = true;
        options.calls = true;
        return options;
    }
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        QCoreApplication::processEvents();
    }

    platform::FakeContinuousClock clock;
    testing::QuietDesktop desktop;
    platform::FakeNotificationMonitor monitor;
    QStringList opened;
    std::unique_ptr<IslandController> island;
};

// The application to open comes from the desktop entry, and it is kept only if the lookup knows
// it. The posted program name is shown at most and is not used for opening.
TEST_F(IslandBannerTest, AMirroredBannerOpensOnlyItsInstalledApplication) {
    ASSERT_TRUE(island->isRunning());
    ASSERT_TRUE(island->banners().isAttached());
    Posted chat = posted("1", "Anna", "See <b>you</b>", "chat-bin");
    chat.desktopEntry = "org.example.Chat";
    monitor.send(chat);
    ASSERT_TRUE(island->notice());
    EXPECT_EQ(island->phase(), IslandPhase::notice);
    EXPECT_EQ(island->notice()->kind, IslandNoticeKind::message);
    EXPECT_EQ(island->notice()->symbol, "bell.badge.fill");
    EXPECT_EQ(island->notice()->title, "Anna");
    EXPECT_EQ(island->notice()->detail, "Example Chat · See you");
    EXPECT_EQ(island->notice()->appBundleID, "org.example.Chat");
    EXPECT_EQ(island->notice()->seconds, 5);
    // The click passes on the id "org.example.Chat", not the posted name "chat-bin".
    island->handleClick(island->pointerRect().center());
    EXPECT_EQ(opened, QStringList{"org.example.Chat"});

    // A program that names no installed application: the click asks to open it by hand.
    Posted stranger = posted("2", "Hello", "", "mystery-tool");
    // An entry shaped like a path is no installed id, so the lookup returns nothing and the notice
    // carries no application. The click below must leave the list of opened ids as it was.
    stranger.desktopEntry = "../../bin/sh";
    monitor.send(stranger);
    ASSERT_TRUE(island->notice());
    EXPECT_EQ(island->notice()->appBundleID, std::nullopt);
    island->handleClick(island->pointerRect().center());
    EXPECT_EQ(opened, QStringList{"org.example.Chat"});
    ASSERT_TRUE(island->notice());
    EXPECT_EQ(island->notice()->kind, IslandNoticeKind::problem);
    EXPECT_EQ(island->notice()->title, "Open mystery-tool to reply");

    // Notifications off: the monitor goes.
    IslandNotchOptions off = options();
    off.notifications = false;
    // Both options have to go off, because the monitor is needed as long as either banners or
    // calls are wanted.
    off.calls = false;
    island->applyOptions(off);
    QCoreApplication::processEvents();
    EXPECT_EQ(monitor.watches(), 0);
}

TEST_F(IslandBannerTest, ACallNotificationRingsOnTheIslandAndAnswerOpensItsApplication) {
    Posted call = posted("7", "Anna Berg", "Incoming call", "chat-bin");
    call.category = "call.incoming";
    call.desktopEntry = "org.example.Chat";
    monitor.send(call);
    // Moves the fake clock by 100 ms in each round until the notice is up, so the test does not
    // depend on how long the island takes to show a call.
    ASSERT_TRUE(talvorn::testing::waitUntil(
        [&] {
            advance(100ms);
            return island->notice() && island->notice()->incomingCall;
        },
        5000))
        << "the call notice";
    EXPECT_EQ(island->notice()->title, "Anna Berg");
    EXPECT_EQ(island->notice()->detail, "Incoming call · Example Chat");

    // A banner meanwhile does not push the call away.
    monitor.send(posted("8", "Other news"));
    // The call has priority over a message that arrives later, as the user could otherwise no
    // longer answer it.
    EXPECT_TRUE(island->notice()->incomingCall);

    // Answering means opening the calling application. The notice's own end comes from the Closed
    // message further down.
    island->respondToIncomingCall(IncomingCallAction::answer);
    ASSERT_TRUE(talvorn::testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !opened.isEmpty();
        },
        5000))
        << "the application opened";
    EXPECT_EQ(opened, QStringList{"org.example.Chat"});

    monitor.send(platform::NotificationMonitor::Closed{"7"});
    ASSERT_TRUE(talvorn::testing::waitUntil(
        [&] {
            advance(100ms);
            // Another notice in its place is fine as well, for example the banner that came in
            // during the call. What must be gone is the call.
            return !island->notice() || !island->notice()->incomingCall;
        },
        5000))
        << "the call notice taken down";

    // Declining is the calling application's own: the island says so and offers to open it.
    call.id = "9";
    monitor.send(call);
    ASSERT_TRUE(talvorn::testing::waitUntil(
        [&] {
            advance(100ms);
            return island->notice() && island->notice()->incomingCall;
        },
        5000));
    // Declining opens nothing by itself. It puts up a problem notice, and the click on that notice
    // opens the application, which is the second entry in the list after the one from answering.
    island->respondToIncomingCall(IncomingCallAction::decline);
    ASSERT_TRUE(talvorn::testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return island->notice() && island->notice()->kind == IslandNoticeKind::problem;
        },
        5000));
    EXPECT_EQ(island->notice()->title, "Open Example Chat to decline");
    island->handleClick(island->pointerRect().center());
    EXPECT_EQ(opened, (QStringList{"org.example.Chat", "org.example.Chat"}));
}

} // namespace
} // namespace talvorn
