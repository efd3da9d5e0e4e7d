/*
 * Checks how sleep guard requests and replies travel as JSON bytes. Each record must come back
 * equal after encoding and decoding, and unknown keys are ignored. A missing key, a wrongly typed
 * value or an unknown operation yields no record at all, so a caller gets an empty optional
 * instead of a half-filled one.
 */
#include "shared/SleepGuardReply.h"
#include "shared/SleepGuardRequest.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(SleepGuardRecordsTest, requestsNeedEveryKeyAndAKnownOperation) {
    const QUuid id = QUuid::createUuid();
    const SleepGuardRequest hold{1, id, SleepGuardRequest::Operation::hold};
    const QByteArray bytes = hold.encode();
    EXPECT_TRUE(bytes.contains(id.toString(QUuid::WithoutBraces).toUpper().toUtf8())) << "upper-case UUID text";
    EXPECT_EQ(SleepGuardRequest::decode(bytes), hold);
    // Written by hand because encode() gives upper-case UUID text, while QUuid::toString gives
    // lower case; this covers the other spelling.
    const QByteArray lower = "{\"version\":1,\"id\":\"" + id.toString(QUuid::WithoutBraces).toLatin1() +
                             "\",\"operation\":\"hold\",\"extra\":true}";
    EXPECT_EQ(SleepGuardRequest::decode(lower), hold) << "either case, extra keys ignored";
    // In order: no version, an operation outside the known set, a version sent as text instead of
    // a number, and an array where an object belongs.
    for (const QByteArray& broken : {QByteArray(R"({"id":"00000000-0000-0000-0000-000000000001","operation":"hold"})"),
                                     QByteArray(R"({"version":1,"id":"00000000-0000-0000-0000-000000000001","operation":"sleep"})"),
                                     QByteArray(R"({"version":"1","id":"00000000-0000-0000-0000-000000000001","operation":"hold"})"),
                                     QByteArray("[]")})
        EXPECT_FALSE(SleepGuardRequest::decode(broken).has_value()) << broken.constData();
}

TEST(SleepGuardRecordsTest, repliesNeedAllSixKeys) {
    const SleepGuardReply reply{QUuid::createUuid(), true, QStringLiteral("Sleep is already off."), true, true, true};
    EXPECT_EQ(SleepGuardReply::decode(reply.encode()), reply);
    QJsonObject extra = reply.toJson();
    extra.insert(QStringLiteral("later"), 2);
    EXPECT_EQ(SleepGuardReply::fromJson(extra), reply);
    QJsonObject missing = reply.toJson();
    missing.remove(QStringLiteral("setByOthers"));
    EXPECT_FALSE(SleepGuardReply::fromJson(missing).has_value());
    EXPECT_FALSE(SleepGuardReply::decode(QByteArray()).has_value()) << "an empty buffer is no reply";
}

} // namespace
} // namespace talvorn
