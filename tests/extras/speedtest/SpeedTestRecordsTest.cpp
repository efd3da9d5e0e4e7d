#include "TALVORN/extras/speedtest/SpeedTestRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace talvorn {
namespace {

TEST(SpeedTestRecordsTest, JitterIsTheMeanStepBetweenFiniteSamples) {
    EXPECT_DOUBLE_EQ(*speedtest::jitter({10, 12, 9}), 2.5);
    EXPECT_DOUBLE_EQ(*speedtest::jitter({4, 4}), 0);
    EXPECT_FALSE(speedtest::jitter({10}));
    EXPECT_FALSE(speedtest::jitter({}));
    EXPECT_FALSE(speedtest::jitter({10, -1, 9}));
    EXPECT_FALSE(speedtest::jitter({10, std::numeric_limits<double>::infinity()}));
    EXPECT_FALSE(speedtest::jitter({10, std::nan("")}));
}

TEST(SpeedTestRecordsTest, TheHistoryRoundTripsAndLeavesAbsentValuesOut) {
    SpeedTestResult full;
    full.download = 87'300'000;
    full.upload = 12'000'000;
    full.latency = 18.4;
    full.responsiveness = 900;
    full.interface = QStringLiteral("en0");
    full.date = QDateTime::fromMSecsSinceEpoch(1'800'000'000'250, Qt::UTC);
    full.jitter = 1.5;
    full.server = QStringLiteral("Cloudflare");
    full.bytes = 191'000'000;
    full.warning = QStringLiteral("The upload reached its time limit. The result uses completed transfers.");
    SpeedTestPoint point;
    point.date = full.date.addMSecs(-500);
    point.download = 1e6;
    full.points = {point};
    SpeedTestResult bare;
    bare.date = QDateTime::fromSecsSinceEpoch(978'307'200, Qt::UTC);
    const QByteArray data = speedtest::encodeHistory({full, bare});
    const auto decoded = speedtest::decodeHistory(data);
    ASSERT_TRUE(decoded) << decoded.error().toStdString();
    EXPECT_EQ(*decoded, (QList<SpeedTestResult>{full, bare}));
    const QJsonArray array = QJsonDocument::fromJson(data).array();
    // Seconds since 2001-01-01 UTC; absent values are not written, not even as null.
    EXPECT_DOUBLE_EQ(array[1].toObject().value(QStringLiteral("date")).toDouble(), 0);
    EXPECT_EQ(array[1].toObject().keys(), (QStringList{"bytes", "date", "download", "points", "upload"}));
    EXPECT_EQ(array[0].toObject().value(QStringLiteral("points")).toArray()[0].toObject().keys(),
              (QStringList{"date", "download"}));
}

TEST(SpeedTestRecordsTest, RefusesTheWholeHistoryForOneFaultyRecord) {
    const char* faulty[] = {
        "{}",
        "[{\"upload\":1,\"date\":0,\"bytes\":1,\"points\":[]}]",
        "[{\"download\":1,\"upload\":1,\"date\":0,\"bytes\":1}]",
        "[{\"download\":1,\"upload\":1,\"date\":0,\"bytes\":1.5,\"points\":[]}]",
        "[{\"download\":1,\"upload\":1,\"date\":\"today\",\"bytes\":1,\"points\":[]}]",
        "[{\"download\":1,\"upload\":1,\"date\":0,\"bytes\":1,\"points\":[{\"download\":1}]}]",
        "[{\"download\":1,\"upload\":1,\"date\":0,\"bytes\":1,\"points\":[],\"latency\":\"fast\"}]",
        "[{\"download\":1,\"upload\":1,\"date\":0,\"bytes\":1,\"points\":[]}, 7]",
        "not json",
    };
    for (const char* text : faulty)
        EXPECT_FALSE(speedtest::decodeHistory(QByteArray(text))) << text;
    const auto fine = speedtest::decodeHistory("[{\"download\":1,\"upload\":2,\"date\":10,\"bytes\":3,\"points\":[],\"jitter\":null}]");
    ASSERT_TRUE(fine);
    EXPECT_FALSE(fine->front().jitter);
    EXPECT_EQ(fine->front().date, QDateTime::fromSecsSinceEpoch(978'307'210, Qt::UTC));
}

TEST(SpeedTestRecordsTest, FormatsFiguresAndJudgesARun) {
    EXPECT_EQ(speedtest::throughputText(99'960'000), QStringLiteral("100.0 Mb/s"));
    EXPECT_EQ(speedtest::throughputText(100'000'000), QStringLiteral("100 Mb/s"));
    EXPECT_EQ(speedtest::throughputText(87'300'000), QStringLiteral("87.3 Mb/s"));
    EXPECT_EQ(speedtest::throughputText(412'000'000), QStringLiteral("412 Mb/s"));
    EXPECT_EQ(speedtest::millisecondsText(18.44), QStringLiteral("18.4 ms"));
    EXPECT_EQ(speedtest::millisecondsText(std::nullopt), QStringLiteral("\u2014"));

    const auto run = [](double download, double upload, std::optional<double> latency, std::optional<double> jitter) {
        SpeedTestResult result;
        result.download = download;
        result.upload = upload;
        result.latency = latency;
        result.jitter = jitter;
        return speedtest::verdict(result);
    };
    const QString slowUploads = QStringLiteral("Uploads may feel slow on this connection.");
    const QString stutter = QStringLiteral("Calls may pause or stutter on this connection.");
    const QString browsing = QStringLiteral("Good for browsing; large downloads may take a while.");
    const QString good = QStringLiteral("This sample looks good for calls and streaming.");
    EXPECT_EQ(run(500e6, 1'999'999, 5, 1), slowUploads);
    EXPECT_EQ(run(30e6, 5e6, 100.0, 30.0), good);
    EXPECT_EQ(run(30e6, 5e6, 100.1, 1), stutter);
    EXPECT_EQ(run(30e6, 5e6, std::nullopt, 45), stutter);
    EXPECT_EQ(run(24'999'999, 5e6, 10, 1), browsing);
    EXPECT_EQ(run(25'000'000, 2'000'000, std::nullopt, std::nullopt), good);
}

TEST(SpeedTestRecordsTest, NamesServersAndStages) {
    EXPECT_EQ(speedtest::serverName(SpeedTestServer::apple), QStringLiteral("Apple"));
    EXPECT_EQ(speedtest::serverNamed(QStringLiteral("Cloudflare")), SpeedTestServer::cloudflare);
    EXPECT_FALSE(speedtest::serverNamed(QStringLiteral("apple")));
    // Shown with the host a run measures against; a stored name this copy does not know, as stored.
    EXPECT_EQ(speedtest::serverTitle(QStringLiteral("Cloudflare")), QStringLiteral("Cloudflare \u00b7 speed.cloudflare.com"));
    EXPECT_EQ(speedtest::serverTitle(QStringLiteral("Ookla")), QStringLiteral("Ookla"));
    EXPECT_EQ(SpeedTestProgress::stageText(SpeedTestProgress::Stage::upload), QStringLiteral("Testing upload\u2026"));
}

} // namespace
} // namespace talvorn
