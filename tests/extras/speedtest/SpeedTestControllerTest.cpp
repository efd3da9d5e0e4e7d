/*
 * Drives the speed test controller without a network and checks its phases, points, progress,
 * history and messages. A test that needs a run passes ScriptedRuns' starter to the controller,
 * then calls the captured progress and done callbacks itself, with started[0] as the first run and
 * started[1] as the second. What the controller saves is seen through FakeDefaults, by its stored
 * values and its write count. The last tests check the error sentences and the service addresses,
 * mostly through static calls that need no run.
 */
#include "TALVORN/extras/speedtest/SpeedTestController.h"
#include "platform/testing/FakeDefaults.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Kind = SpeedTestController::Phase::Kind;

// Runs that never touch the network: the test delivers each run's progress and outcome by hand.
struct ScriptedRuns {
    // The arguments of one start, kept so that a test can call them at any moment, even after the
    // controller has stopped that run.
    struct Started {
        SpeedTestServer server;
        std::function<void(const SpeedTestProgress&)> progress;
        std::function<void(const SpeedTestEngine::Outcome&)> done;
    };
    std::vector<Started> started;
    // The starter captures this object by pointer, so the ScriptedRuns must outlive every start
    // made through it.
    SpeedTestController::Starter starter() {
        return [this](SpeedTestServer server, std::function<void(const SpeedTestProgress&)> progress,
                      std::function<void(const SpeedTestEngine::Outcome&)> done) {
            // A second start may move the earlier entries as the vector grows, so tests index into
            // started each time instead of holding a reference.
            started.push_back({server, std::move(progress), std::move(done)});
            // The handle returned has no tie to the captured callbacks. Stopping a run therefore
            // leaves them callable, and it is up to the controller to ignore what they deliver.
            return SpeedTestEngine::Run();
        };
    }
};

// Fixed values except for download and date; second shifts the date, so result(99e6, 99) is dated
// 99 seconds after the base time. No points are set, which lets a test see the controller add its
// own.
SpeedTestResult result(double download, int second = 0) {
    SpeedTestResult result;
    result.download = download;
    result.upload = 5'000'000;
    result.latency = 20;
    result.jitter = 2;
    result.date = QDateTime::fromSecsSinceEpoch(1'800'000'000 + second, Qt::UTC);
    result.server = QStringLiteral("Apple");
    result.bytes = 1000;
    return result;
}

// The point's date, its speed and the byte count all come from second, so a test can tell which
// report a value came from: report(0.3, 2) carries 2 bytes and a speed of 2e6.
SpeedTestProgress report(double fraction, int second) {
    SpeedTestProgress progress;
    progress.stage = SpeedTestProgress::Stage::download;
    progress.fraction = fraction;
    progress.point.date = QDateTime::fromSecsSinceEpoch(1'800'000'000 + second, Qt::UTC);
    progress.point.download = 1e6 * second;
    progress.bytes = second;
    return progress;
}

// Oldest first, and the download speed gives the position: index 0 has 1e6, index 5 has 6e6.
QByteArray stored(int count) {
    QList<SpeedTestResult> history;
    for (int index = 0; index < count; ++index)
        history.append(result(1e6 * (index + 1), index));
    return speedtest::encodeHistory(history);
}

TEST(SpeedTestControllerTest, OneRunAtATimeAndAStopOnlyWhileRunning) {
    platform::FakeDefaults defaults;
    ScriptedRuns runs;
    SpeedTestController controller(defaults, nullptr, runs.starter());
    // A stop before any start must leave the phase idle, not turn it to stopped.
    controller.stop();
    EXPECT_EQ(controller.phase().kind, Kind::idle);
    controller.start(SpeedTestServer::cloudflare);
    // Ignored, because the first run is still under way: the starter isn't called again and the
    // server stays the one chosen first.
    controller.start(SpeedTestServer::apple);
    ASSERT_EQ(runs.started.size(), 1u);
    EXPECT_EQ(runs.started[0].server, SpeedTestServer::cloudflare);
    EXPECT_EQ(controller.phase().kind, Kind::running);
    runs.started[0].done(result(30e6));
    EXPECT_EQ(controller.phase().kind, Kind::done);
    // Counted after the result was saved, so an equal count below shows that the late stop wrote
    // nothing more.
    const int writes = defaults.writeCount();
    controller.stop();
    EXPECT_EQ(controller.phase().kind, Kind::done);
    EXPECT_EQ(defaults.writeCount(), writes);
}

TEST(SpeedTestControllerTest, AStoppedRunsLateProgressAndResultLeaveNoTrace) {
    platform::FakeDefaults defaults;
    ScriptedRuns runs;
    SpeedTestController controller(defaults, nullptr, runs.starter());
    controller.start(SpeedTestServer::apple);
    runs.started[0].progress(report(0.4, 1));
    controller.stop();
    EXPECT_EQ(controller.phase().kind, Kind::stopped);
    // The stopped run's points stay on show.
    EXPECT_EQ(controller.points().size(), 1);
    // The captured callbacks still work after the stop, so these two calls act as the last events
    // of a run that arrive too late.
    runs.started[0].progress(report(0.5, 2));
    runs.started[0].done(result(30e6));
    EXPECT_EQ(controller.phase().kind, Kind::stopped);
    EXPECT_TRUE(controller.history().isEmpty());
    EXPECT_EQ(defaults.writeCount(), 0);

    // Started again at once: only the new run's updates show.
    controller.start(SpeedTestServer::apple);
    // The start itself clears the old points and progress, before the new run has reported
    // anything.
    EXPECT_TRUE(controller.points().isEmpty());
    EXPECT_FALSE(controller.progress());
    // The first run's callbacks again, this time while the second run is running. The running
    // phase alone can't decide whether to accept a report; the controller has to tell one run from
    // another.
    runs.started[0].progress(report(0.9, 3));
    runs.started[0].done(result(30e6));
    EXPECT_EQ(controller.phase().kind, Kind::running);
    EXPECT_TRUE(controller.points().isEmpty());
    runs.started[1].progress(report(0.2, 4));
    EXPECT_EQ(controller.points().size(), 1);
}

TEST(SpeedTestControllerTest, TheFractionNeverGoesBackAndOnly200PointsAreKept) {
    platform::FakeDefaults defaults;
    ScriptedRuns runs;
    SpeedTestController controller(defaults, nullptr, runs.starter());
    controller.start(SpeedTestServer::apple);
    runs.started[0].progress(report(0.5, 1));
    // The lower fraction is held at 0.5, but the rest of the report counts: the bytes become 2 and
    // a second point is added.
    runs.started[0].progress(report(0.3, 2));
    EXPECT_DOUBLE_EQ(controller.progress()->fraction, 0.5);
    EXPECT_EQ(controller.progress()->bytes, 2);
    EXPECT_EQ(controller.points().size(), 2);
    // Seconds 1 to 201 make 201 points, one too many, so the point of second 1 is dropped and
    // second 2 comes to the front.
    for (int second = 3; second <= 201; ++second)
        runs.started[0].progress(report(0.6, second));
    ASSERT_EQ(controller.points().size(), 200);
    // Built only for its date; the fraction of 0 plays no part.
    EXPECT_EQ(controller.points().front().date, report(0, 2).point.date);
    // The result handed over has no points, so the 200 found in the phase and in the history are
    // those the controller gathered during the run.
    runs.started[0].done(result(30e6));
    EXPECT_EQ(controller.phase().result->points.size(), 200);
    EXPECT_EQ(controller.history().back().points, controller.points());
}

TEST(SpeedTestControllerTest, KeepsTheNewest20Results) {
    platform::FakeDefaults defaults({{SpeedTestController::historyKey, stored(25)}});
    ScriptedRuns runs;
    SpeedTestController controller(defaults, nullptr, runs.starter());
    // The last 20 of 25; the stored value keeps 25 until the next save.
    ASSERT_EQ(controller.history().size(), 20);
    // The stored speeds run from 1e6 to 25e6; leaving out the five oldest puts 6e6 first.
    EXPECT_DOUBLE_EQ(controller.history().front().download, 6e6);
    EXPECT_FALSE(controller.historyError());
    EXPECT_EQ(speedtest::decodeHistory(*defaults.data(SpeedTestController::historyKey))->size(), 25);
    controller.start(SpeedTestServer::apple);
    runs.started[0].done(result(99e6, 99));
    ASSERT_EQ(controller.history().size(), 20);
    // The new result makes 21, so the 6e6 one goes and 7e6 moves to the front.
    EXPECT_DOUBLE_EQ(controller.history().front().download, 7e6);
    EXPECT_DOUBLE_EQ(controller.history().back().download, 99e6);
    // The save writes the trimmed list, so the stored value now equals the one in memory, in
    // content and order.
    const auto saved = speedtest::decodeHistory(*defaults.data(SpeedTestController::historyKey));
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, controller.history());
}

TEST(SpeedTestControllerTest, AnUnreadableHistoryIsKeptAsideBeforeTheFirstSaveReplacesIt) {
    // Valid JSON, but with text where a number belongs, so it parses and still can't be read as a
    // history.
    const QByteArray unreadable = "[{\"download\": \"fast\"}]";
    platform::FakeDefaults defaults({{SpeedTestController::historyKey, unreadable}});
    ScriptedRuns runs;
    SpeedTestController controller(defaults, nullptr, runs.starter());
    EXPECT_TRUE(controller.history().isEmpty());
    EXPECT_EQ(controller.historyError(), QStringLiteral("Saved speed tests couldn't be read. New tests still work."));
    // A failed run changes neither.
    controller.start(SpeedTestServer::apple);
    runs.started[0].done(std::unexpected(SpeedTestError{SpeedTestError::Kind::failure, {}, false,
                                                        SpeedTestFailure{SpeedTestFailure::Kind::noData, 0}}));
    EXPECT_EQ(controller.phase().message, QStringLiteral("The server sent no test data. Choose the other server and try again."));
    EXPECT_EQ(defaults.data(SpeedTestController::historyKey), unreadable);
    EXPECT_TRUE(controller.historyError());

    // This is the second start, hence started[1] below. Its success copies the unreadable bytes to
    // the recovery key, replaces the history with the one new result and clears the error.
    controller.start(SpeedTestServer::apple);
    runs.started[1].done(result(40e6));
    EXPECT_FALSE(controller.historyError());
    EXPECT_EQ(defaults.data(SpeedTestController::recoveryKey), unreadable);
    EXPECT_EQ(speedtest::decodeHistory(*defaults.data(SpeedTestController::historyKey))->size(), 1);
}

TEST(SpeedTestControllerTest, AResultThatCantBeSavedStaysOnShowAndTheStoredValueStays) {
    platform::FakeDefaults defaults({{SpeedTestController::historyKey, QByteArray("not json")}});
    ScriptedRuns runs;
    SpeedTestController controller(defaults, nullptr, runs.starter());
    // Set after the controller has read the defaults, so only the save fails. The unreadable value
    // can't be set aside, so it must not be replaced either, and the save message takes the place
    // of the read message.
    defaults.failWrites(platform::PlatformError{QStringLiteral("The disk is full.")});
    controller.start(SpeedTestServer::apple);
    runs.started[0].done(result(40e6));
    EXPECT_EQ(controller.phase().kind, Kind::done);
    EXPECT_EQ(controller.history().size(), 1);
    EXPECT_EQ(controller.historyError(), QStringLiteral("This result couldn't be saved. You can still view it here."));
    EXPECT_EQ(defaults.data(SpeedTestController::historyKey), QByteArray("not json"));
}

TEST(SpeedTestControllerTest, NoStoredHistoryIsNoMessage) {
    platform::FakeDefaults defaults;
    // The ScriptedRuns is a temporary that ends with this statement, so this controller may be
    // read but not started.
    SpeedTestController controller(defaults, nullptr, ScriptedRuns().starter());
    EXPECT_TRUE(controller.history().isEmpty());
    EXPECT_FALSE(controller.historyError());
}

TEST(SpeedTestControllerTest, TellsOfflineAndNoNameServiceFromAServerThatCouldntFinish) {
    const SpeedTestError timedOut{SpeedTestError::Kind::network, platform::HttpError::operationCanceled, true, {}};
    const SpeedTestError refused{SpeedTestError::Kind::network, platform::HttpError::connectionRefused, false, {}};
    const QString offline = QStringLiteral("You're offline. Connect to the internet and try again.");
    const QString server = QStringLiteral("The server couldn't finish the test. Choose the other server and try again.");
    // The second argument says whether this computer is offline. It alone turns the same refused
    // connection from the server's fault into the offline sentence.
    EXPECT_EQ(SpeedTestController::message(timedOut, false), server);
    EXPECT_EQ(SpeedTestController::message(refused, false), server);
    EXPECT_EQ(SpeedTestController::message(refused, true), offline);
    // The network layer itself can say there is no network to use.
    const SpeedTestError noSession{SpeedTestError::Kind::network, platform::HttpError::networkSessionFailed, false, {}};
    EXPECT_EQ(SpeedTestController::message(noSession, false), offline);
    // No name service fails every server alike: it is told apart from one server's fault.
    const SpeedTestError unresolved{SpeedTestError::Kind::network, platform::HttpError::hostNotFound, false, {}};
    EXPECT_EQ(SpeedTestController::message(unresolved, false),
              QStringLiteral("This computer couldn't look up the test server's name. Check its DNS settings and try again."));
    EXPECT_EQ(SpeedTestController::message(unresolved, true), offline);
    // The status is put into the sentence as it is, even when it is 0.
    EXPECT_EQ(SpeedTestController::message(
                  SpeedTestError{SpeedTestError::Kind::failure, {}, false, {SpeedTestFailure::Kind::server, 0}}, false),
              QStringLiteral("The test server returned 0. Choose the other server and try again."));
    // A cancelled run is stopped, not failed.
    platform::FakeDefaults defaults;
    ScriptedRuns runs;
    SpeedTestController controller(defaults, nullptr, runs.starter());
    controller.start(SpeedTestServer::apple);
    // An error left at its defaults is how a cancelled run reports its end.
    runs.started[0].done(std::unexpected(SpeedTestError{}));
    EXPECT_EQ(controller.phase().kind, Kind::stopped);
}

TEST(SpeedTestControllerTest, ReadsTheServicesAddressesFromTheDefaults) {
    platform::FakeDefaults defaults;
    // Nothing is stored yet, so the addresses below are the built-in ones.
    SpeedTestSettings settings = SpeedTestController::settingsFrom(defaults);
    EXPECT_EQ(settings.address(SpeedTestServer::apple, SpeedTestSettings::Request::latency),
              QUrl(QStringLiteral("https://mensura.cdn-apple.com/api/v1/gm/small")));
    EXPECT_EQ(settings.address(SpeedTestServer::cloudflare, SpeedTestSettings::Request::download),
              QUrl(QStringLiteral("https://speed.cloudflare.com/__down?bytes=48000000")));
    // Latency and download share one path and differ only in the bytes asked for: 1 against
    // 48,000,000.
    EXPECT_EQ(settings.address(SpeedTestServer::cloudflare, SpeedTestSettings::Request::latency),
              QUrl(QStringLiteral("https://speed.cloudflare.com/__down?bytes=1")));
    EXPECT_EQ(settings.address(SpeedTestServer::cloudflare, SpeedTestSettings::Request::upload),
              QUrl(QStringLiteral("https://speed.cloudflare.com/__up")));
    // A stored base replaces the scheme and host only; the path for each request is still added,
    // as the upload address below shows.
    ASSERT_TRUE(defaults.setValue(SpeedTestController::appleBaseKey, QStringLiteral("https://speed.example.org")));
    ASSERT_TRUE(defaults.setValue(SpeedTestController::cloudflareBaseKey, QStringLiteral("http://speed.example.org")));
    settings = SpeedTestController::settingsFrom(defaults);
    EXPECT_EQ(settings.address(SpeedTestServer::apple, SpeedTestSettings::Request::upload),
              QUrl(QStringLiteral("https://speed.example.org/api/v1/gm/slurp")));
    // A plain http base gives no address at all, instead of falling back to the built-in one.
    EXPECT_FALSE(settings.address(SpeedTestServer::cloudflare, SpeedTestSettings::Request::upload));
    // A base is a bare https origin. These are refused in turn for a user name, a path, a missing
    // host, another scheme and a query.
    for (const char* refused : {"https://user@speed.example.org", "https://speed.example.org/path", "https://",
                                "ftp://speed.example.org", "https://speed.example.org?x=1"})
        EXPECT_FALSE(settings.isAcceptableBase(QUrl(QString::fromLatin1(refused)))) << refused;
}

} // namespace
} // namespace talvorn
