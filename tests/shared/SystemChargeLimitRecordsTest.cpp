/*
 * Pins the JSON form of charge limit requests and replies and the wording of the native errors.
 * Optional parts are left out of the bytes when they hold nothing, and reading them back restores
 * the same record. Required or malformed parts make the whole record fail to decode.
 */
#include "shared/NativeChargeLimitError.h"
#include "shared/SystemChargeLimitReply.h"
#include "shared/SystemChargeLimitRequest.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Operation = SystemChargeLimitRequest::Operation;

TEST(SystemChargeLimitRecordsTest, requestsLeaveOutAnAbsentLimitAndReadNullAsAbsent) {
    const QUuid id = QUuid::createUuid();
    const SystemChargeLimitRequest status{1, id, Operation::status, std::nullopt};
    EXPECT_FALSE(status.encode().contains("limit"));
    EXPECT_EQ(SystemChargeLimitRequest::decode(status.encode()), status);

    const SystemChargeLimitRequest set{1, id, Operation::set, 80};
    EXPECT_EQ(SystemChargeLimitRequest::decode(set.encode()), set);
    // An explicit null is the other way to say no limit: replacing 80 with null still decodes,
    // with `limit` empty.
    QJsonObject withNull = set.toJson();
    withNull.insert(QStringLiteral("limit"), QJsonValue::Null);
    EXPECT_EQ(SystemChargeLimitRequest::fromJson(withNull)->limit, std::nullopt);

    // The object built from `status` has no limit, so this also shows that `set` decodes without
    // one; whoever handles a decoded `set` can't assume that `limit` holds a value.
    for (const char* name : {"status", "set", "restore", "topUp"}) {
        QJsonObject object = status.toJson();
        object.insert(QStringLiteral("operation"), QLatin1String(name));
        EXPECT_TRUE(SystemChargeLimitRequest::fromJson(object).has_value()) << name;
    }
}

TEST(SystemChargeLimitRecordsTest, requestsWithAnUnknownOperationOrAMissingKeyFailWhole) {
    // The quotes are part of the value, so it can be spliced into the raw JSON as a complete
    // string.
    const QByteArray id = "\"00000000-0000-0000-0000-000000000001\"";
    // Operation names are case-sensitive: `topup` fails where `topUp` passes. A limit that is
    // present but not a whole number, such as "80" or 80.5, fails the request instead of counting
    // as absent the way null does.
    for (const QByteArray& broken :
         {QByteArray(R"({"version":1,"id":)" + id + R"(,"operation":"topup"})"),
          QByteArray(R"({"version":1,"id":)" + id + R"(,"operation":"set","limit":"80"})"),
          QByteArray(R"({"version":1,"id":)" + id + R"(,"operation":"set","limit":80.5})"),
          QByteArray(R"({"id":)" + id + R"(,"operation":"status"})"),
          QByteArray(R"({"version":1,"operation":"status"})"), QByteArray("[1]"), QByteArray()})
        EXPECT_FALSE(SystemChargeLimitRequest::decode(broken).has_value()) << broken.constData();
}

TEST(SystemChargeLimitRecordsTest, repliesCarryAnOptionalStateAndTheTopUpMark) {
    const NativeChargeLimitState state{true, true, 80, {60, 80, 100}};
    const SystemChargeLimitReply reply{QUuid::createUuid(), true, QStringLiteral("Charge limit saved at 80 %."), state,
                                       true, true};
    EXPECT_EQ(SystemChargeLimitReply::decode(reply.encode()), reply);

    // With no state and `toppingUp` false, both keys vanish from the bytes, so a missing
    // `toppingUp` has to read as false for the round trip to hold.
    SystemChargeLimitReply bare = reply;
    bare.state.reset();
    bare.toppingUp = false;
    const QByteArray bytes = bare.encode();
    EXPECT_FALSE(bytes.contains("state"));
    EXPECT_FALSE(bytes.contains("toppingUp"));
    EXPECT_EQ(SystemChargeLimitReply::decode(bytes), bare);

    // Leaving out the state is fine, but a state lacking `choices` rejects the whole reply; it is
    // not reduced to a reply without a state.
    QJsonObject partial = reply.toJson();
    QJsonObject partialState = state.toJson();
    partialState.remove(QStringLiteral("choices"));
    partial.insert(QStringLiteral("state"), partialState);
    EXPECT_FALSE(SystemChargeLimitReply::fromJson(partial).has_value()) << "every state key is required";
    QJsonObject noOwned = reply.toJson();
    noOwned.remove(QStringLiteral("owned"));
    EXPECT_FALSE(SystemChargeLimitReply::fromJson(noOwned).has_value());
}

TEST(SystemChargeLimitRecordsTest, errorsDescribeThemselvesInFullSentences) {
    EXPECT_EQ(NativeChargeLimitError::notAllowed(55).description(),
              QStringLiteral("This computer doesn't accept a limit of 55 %. Pick one of the offered steps."));
    // The reason is appended after the colon just as given, with no full stop added.
    EXPECT_EQ(NativeChargeLimitError::refused(QStringLiteral("the service is being removed")).description(),
              QStringLiteral("The system didn't take the change: the service is being removed"));
    EXPECT_EQ(NativeChargeLimitError::unavailable().description(),
              QStringLiteral("This computer doesn't offer a battery charge limit."));
}

} // namespace
} // namespace talvorn
