/*
 * Drives a speed test card through whole runs with no network: a scripted starter stands in for
 * the engine and keeps the callbacks of each run, and the tests call these by hand to play
 * progress and an ending. The card's texts, figures and layout are then read back at once, since
 * the callbacks run on the test's own thread. A run has to be started with the card's button
 * before its callbacks exist. The expected figures follow from the formulas that make the points,
 * and the fixture holds the locale fixed so that their text is the same everywhere.
 */
#include "TALVORN/extras/speedtest/SpeedTestCard.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeNetworkPath.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::waitUntil;

// The three lists grow together, one entry for each start, so index 0 in each belongs to the first
// run and index 1 to the second. A press that stops a run adds nothing. The starter captures this
// object, which therefore has to outlive the card.
struct ScriptedRuns {
    std::vector<std::function<void(const SpeedTestProgress&)>> progress;
    std::vector<std::function<void(const SpeedTestEngine::Outcome&)>> done;
    std::vector<SpeedTestServer> servers;
    SpeedTestController::Starter starter() {
        return [this](SpeedTestServer server, std::function<void(const SpeedTestProgress&)> report,
                      std::function<void(const SpeedTestEngine::Outcome&)> end) {
            servers.push_back(server);
            progress.push_back(std::move(report));
            done.push_back(std::move(end));
            // An empty run handle: nothing is reported until a test calls the stored callbacks.
            return SpeedTestEngine::Run();
        };
    }
};

// Times count from one fixed UTC moment, so a later second is a later point and no result depends
// on the clock. An empty optional means that the point carries no such figure.
SpeedTestPoint point(int second, std::optional<double> download, std::optional<double> upload,
                     std::optional<double> latency, std::optional<double> jitter) {
    return SpeedTestPoint{QDateTime::fromSecsSinceEpoch(1'800'000'000 + second, Qt::UTC), download, upload, latency,
                          jitter};
}

SpeedTestProgress report(SpeedTestProgress::Stage stage, double fraction, const SpeedTestPoint& at) {
    SpeedTestProgress progress;
    progress.stage = stage;
    progress.fraction = fraction;
    progress.point = at;
    return progress;
}

// A run as the engine reports it: idle latency, then download and upload with loaded latency.
void feedRun(const std::function<void(const SpeedTestProgress&)>& progress, int upTo = 40) {
    using Stage = SpeedTestProgress::Stage;
    // Seconds 1 to 8 carry only latency and jitter, 9 to 24 are download and 25 onwards upload. In
    // the last two stages each fourth second is a loaded latency sample with no speed in it, so
    // the last point alone never holds all four figures. The fractions only rise: 8/24 is 0.33,
    // second 9 gives 0.43, second 24 gives 0.58 and second 25 gives 0.795.
    for (int second = 1; second <= upTo; ++second) {
        if (second <= 8)
            progress(report(Stage::latency, second / 24.0, point(second, {}, {}, 14 + second % 3, 1.0 + second % 2)));
        else if (second <= 24)
            progress(report(Stage::download, 0.34 + second / 100.0,
                            second % 4 == 0 ? point(second, {}, {}, 30 + second % 5, 4)
                                            : point(second, 80e6 + second * 1e6, {}, {}, {})));
        else
            progress(report(Stage::upload, 0.67 + second / 200.0,
                            second % 4 == 0 ? point(second, {}, {}, 40 + second % 7, 6)
                                            : point(second, {}, 18e6 + second * 2e5, {}, {})));
    }
}

// Latency and jitter may be left empty to play a run that ended without them. The date is fixed
// and the same for each result, later than any point feedRun makes.
SpeedTestResult finished(double download, double upload, std::optional<double> latency, std::optional<double> jitter) {
    SpeedTestResult result;
    result.download = download;
    result.upload = upload;
    result.latency = latency;
    result.jitter = jitter;
    result.date = QDateTime::fromSecsSinceEpoch(1'800'000'100, Qt::UTC);
    result.server = QStringLiteral("Apple");
    result.bytes = 200'000'000;
    return result;
}

class SpeedTestCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the next line replaces it: a default-constructed QLocale is a copy of the
        // current default. The default is shared by the whole process, so TearDown has to put it
        // back for other tests.
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(saved); }

    std::unique_ptr<SpeedTestCard> showCard(int width = 640) {
        auto card = std::make_unique<SpeedTestCard>(SpeedTestCard::Dependencies{defaults, nullptr, runs.starter()});
        // heightForWidth is not positive when the layout has no height tied to its width; 600 is
        // used then.
        card->resize(width, card->heightForWidth(width) > 0 ? card->heightForWidth(width) : 600);
        card->show();
        // The condition never holds, so this waits out its full time and lets the shown card
        // settle.
        waitUntil([] { return false; }, 100);
        return card;
    }
    // As tall as its content at its width, as a page's column makes it.
    void fit(SpeedTestCard& card) {
        // A new height can lead to another layout and so to another wanted height, hence several
        // passes with a short wait after each.
        for (int pass = 0; pass < 3; ++pass) {
            const int height = card.heightForWidth(card.width());
            card.resize(card.width(), height > 0 ? height : card.sizeHint().height());
            waitUntil([] { return false; }, 30);
        }
    }

    QLocale saved;
    platform::FakeDefaults defaults;
    ScriptedRuns runs;
};

TEST_F(SpeedTestCardTest, AnIdleCardOffersTheTestAndShowsNoFigures) {
    auto card = showCard();
    EXPECT_EQ(card->statusText(), QStringLiteral("Download, upload and connection stability."));
    EXPECT_EQ(card->buttonTitle(), QStringLiteral("Test Speed"));
    EXPECT_FALSE(card->showsProgress());
    EXPECT_FALSE(card->showsMetrics());
    EXPECT_FALSE(card->warningText());
    EXPECT_EQ(card->historyTitle(), QString());
    fit(*card);
    testing::writeShot(*card, QStringLiteral("speed-test-idle"));
}

TEST_F(SpeedTestCardTest, RunningShowsProgressAndAStopKeepsThePartialFigures) {
    auto card = showCard();
    card->setServer(SpeedTestServer::cloudflare);
    card->pressButton();
    ASSERT_EQ(runs.servers.size(), 1u);
    EXPECT_EQ(runs.servers[0], SpeedTestServer::cloudflare);
    EXPECT_EQ(card->statusText(), QStringLiteral("Starting speed test\u2026"));
    EXPECT_TRUE(card->showsProgress());
    EXPECT_FALSE(card->isPickerEnabled());
    EXPECT_EQ(card->buttonTitle(), QStringLiteral("Stop"));
    EXPECT_TRUE(card->isPulsing());
    // Stops at second 30. The newest download is from second 23, as 24 is a latency sample: 80 +
    // 23 = 103 Mb/s. The newest upload is second 30: 18 + 30 × 0.2 = 24 Mb/s. The newest latency
    // is second 28: 40 + 28 % 7 = 40 ms, with jitter 6.
    feedRun(runs.progress[0], 30);
    EXPECT_EQ(card->statusText(), QStringLiteral("Testing upload\u2026"));
    EXPECT_TRUE(card->showsMetrics());
    // The newest point that has each figure.
    EXPECT_EQ(card->metricValues(), (QStringList{"103 Mb/s", "24.0 Mb/s", "40.0 ms", "6.0 ms"}));
    fit(*card);
    testing::writeShot(*card, QStringLiteral("speed-test-running"));

    // The same button stops a run in progress. No ending is played, so the figures checked below
    // can only come from the points already reported.
    card->pressButton();
    EXPECT_EQ(card->statusText(), QStringLiteral("Stopped. Test again when you're ready."));
    EXPECT_EQ(card->buttonTitle(), QStringLiteral("Test Again"));
    EXPECT_TRUE(card->isPickerEnabled());
    EXPECT_FALSE(card->showsProgress());
    EXPECT_FALSE(card->isPulsing());
    EXPECT_EQ(card->metricValues(), (QStringList{"103 Mb/s", "24.0 Mb/s", "40.0 ms", "6.0 ms"}));
}

TEST_F(SpeedTestCardTest, AFinishedRunIsJudgedAndJoinsTheRecentTests) {
    auto card = showCard();
    card->pressButton();
    feedRun(runs.progress[0]);
    // 99.96 Mb/s rounds up to "100.0" and keeps its decimal, while the 103 of a running test has
    // none. The missing latency is filled from second 40 of the run: 40 + 40 % 7 = 45 ms.
    SpeedTestResult result = finished(99'960'000, 21'000'000, std::nullopt, 3.26);
    result.warning = QStringLiteral("Some latency samples under load weren't available. Idle latency and jitter are shown.");
    runs.done[0](result);
    EXPECT_EQ(card->statusText(), QStringLiteral("This sample looks good for calls and streaming."));
    EXPECT_EQ(card->buttonTitle(), QStringLiteral("Test Again"));
    // No latency in the result: the newest point's.
    EXPECT_EQ(card->metricValues(), (QStringList{"100.0 Mb/s", "21.0 Mb/s", "45.0 ms", "3.3 ms"}));
    EXPECT_EQ(card->warningText(), result.warning);
    EXPECT_EQ(card->historyTitle(), QStringLiteral("Recent tests (1)"));
    fit(*card);
    testing::writeShot(*card, QStringLiteral("speed-test-done"));

    // A second run, slower on upload: newest first in the list.
    card->pressButton();
    // Starting again drops the warning of the run before, ahead of any new report.
    EXPECT_FALSE(card->warningText());
    feedRun(runs.progress[1]);
    // One bit per second under two million: the history rounds it to 2.0 Mb/s, yet the verdict
    // must still call it slow.
    runs.done[1](finished(300e6, 1'999'999, 12.5, 1));
    EXPECT_EQ(card->statusText(), QStringLiteral("Uploads may feel slow on this connection."));
    card->setShowingHistory(true);
    EXPECT_EQ(card->historyTitle(), QStringLiteral("Recent tests (2)"));
    const QStringList lines = card->historyLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" \u00b7 Apple \u00b7 mensura.cdn-apple.com"))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("\u2193 300 Mb/s \u00b7 \u2191 2.0 Mb/s \u00b7 12.5 ms"));
    EXPECT_EQ(lines[3], QStringLiteral("\u2193 100.0 Mb/s \u00b7 \u2191 21.0 Mb/s \u00b7 \u2014"));
    fit(*card);
    testing::writeShot(*card, QStringLiteral("speed-test-history"));
}

TEST_F(SpeedTestCardTest, AFailedRunSaysWhyAndOffersToTestAgain) {
    auto card = showCard();
    card->pressButton();
    feedRun(runs.progress[0], 5);
    // The status code travels inside the failure and has to reappear in the message.
    runs.done[0](std::unexpected(SpeedTestError{SpeedTestError::Kind::failure, {}, false,
                                                SpeedTestFailure{SpeedTestFailure::Kind::server, 301}}));
    EXPECT_EQ(card->statusText(), QStringLiteral("The test server returned 301. Choose the other server and try again."));
    EXPECT_EQ(card->buttonTitle(), QStringLiteral("Test Again"));
    fit(*card);
    testing::writeShot(*card, QStringLiteral("speed-test-failed"));
}

TEST_F(SpeedTestCardTest, AsTheShellMakesItTheCardTellsOfflineFromTheNetworkPath) {
    // Declared before the card, which is given its address, so it is destroyed after the card.
    platform::FakeNetworkPath network;
    network.set({platform::NetworkPath::Link::none, false});
    SpeedTestCard card(SpeedTestCard::Dependencies{defaults, &network, runs.starter()});
    card.resize(640, 600);
    card.show();
    waitUntil([] { return false; }, 100);
    // The same error ends both runs, so only the state of the network path can account for the two
    // different messages.
    const SpeedTestError refused{SpeedTestError::Kind::network, platform::HttpError::connectionRefused, false, {}};
    card.pressButton();
    runs.done[0](std::unexpected(refused));
    EXPECT_EQ(card.statusText(), QStringLiteral("You're offline. Connect to the internet and try again."));
    network.set({platform::NetworkPath::Link::wifi, false});
    card.pressButton();
    runs.done[1](std::unexpected(refused));
    EXPECT_EQ(card.statusText(), QStringLiteral("The server couldn't finish the test. Choose the other server and try again."));
}

TEST_F(SpeedTestCardTest, WithReduceMotionTheTitleNeverPulsesAndHidingTheCardStopsTheRun) {
    auto card = showCard();
    platform::AppearanceState appearance;
    appearance.reduceMotion = true;
    KitEnvironment::setAppearance(card.get(), appearance);
    card->pressButton();
    // Shows that the run is really under way, so the missing pulse comes from the setting and not
    // from an idle card.
    EXPECT_EQ(card->buttonTitle(), QStringLiteral("Stop"));
    EXPECT_FALSE(card->isPulsing());
    card->hide();
    EXPECT_EQ(card->test().phase().kind, SpeedTestController::Phase::Kind::stopped);
}

TEST_F(SpeedTestCardTest, ANarrowCardStillShowsEveryPart) {
    auto card = showCard(300);
    card->pressButton();
    feedRun(runs.progress[0]);
    runs.done[0](finished(50e6, 10e6, 20, 2));
    fit(*card);
    EXPECT_EQ(card->statusText(), QStringLiteral("This sample looks good for calls and streaming."));
    EXPECT_TRUE(card->isHeaderStacked());
    EXPECT_TRUE(card->areChartsStacked());
    testing::writeShot(*card, QStringLiteral("speed-test-narrow"));
    // Wide again: one row each.
    card->resize(900, card->height());
    // The resize kept the height of the narrow layout, so the card is fitted again at its new
    // width before the rows are checked.
    fit(*card);
    EXPECT_FALSE(card->isHeaderStacked());
    EXPECT_FALSE(card->areChartsStacked());
}

} // namespace
} // namespace talvorn
