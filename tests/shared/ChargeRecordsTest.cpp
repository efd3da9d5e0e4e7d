/*
 * Checks the JSON records that carry charge requests and replies: which keys are written, what
 * survives encoding and decoding, and what decoding turns down. The round trips compare decoded
 * values with the originals, while the key checks look at the JSON object itself, because a field
 * wrongly written as null could still decode to the same value. The profile bounds are tested
 * apart from the JSON, on the value type.
 */
#include "shared/ChargeReply.h"
#include "shared/ChargeRequest.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace talvorn;

TEST(ChargeRecords, StatusRequestCarriesOnlyVersionIdAndOperation) {
    ChargeRequest request;
    request.id = QUuid::createUuid();
    const QJsonObject object = request.toJson();
    EXPECT_EQ(object.keys(), (QStringList{"id", "operation", "version"}));
    // Identifiers are written without braces and in upper case, so a comparison of the raw text
    // has to do the same.
    EXPECT_EQ(object.value("id").toString(), request.id.toString(QUuid::WithoutBraces).toUpper());
}

TEST(ChargeRecords, RequestRoundTripsWithEveryOptionalField) {
    ChargeRequest request;
    request.id = QUuid::createUuid();
    request.operation = ChargeRequest::Operation::discharge;
    request.lease = QUuid::createUuid();
    request.profile = ChargeProfile{80, 75, 40};
    request.dischargeTarget = 50;
    const auto decoded = ChargeRequest::decode(request.encode());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->operation, ChargeRequest::Operation::discharge);
    EXPECT_EQ(decoded->lease, request.lease);
    EXPECT_EQ(decoded->profile, request.profile);
    EXPECT_EQ(decoded->dischargeTarget, 50);
}

TEST(ChargeRecords, UndecodableRequestsAreRefused) {
    // A well-formed identifier is shared by the rows that test something else, so each of those
    // fails for its own reason: an unknown operation, a fractional version, or a profile with only
    // its limit.
    const QByteArray id = "\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\"";
    for (const QByteArray& bytes : QList<QByteArray>{QByteArray("not json"), QByteArray("[]"),
                                    "{\"version\":1," + id + ",\"operation\":\"explode\"}",
                                    "{\"version\":1.5," + id + ",\"operation\":\"status\"}",
                                    QByteArray("{\"version\":1,\"id\":\"nope\",\"operation\":\"status\"}"),
                                    "{\"version\":1," + id + ",\"operation\":\"start\",\"profile\":{\"limit\":80}}"})
        EXPECT_FALSE(ChargeRequest::decode(bytes).has_value()) << bytes.constData();
}

TEST(ChargeRecords, ProfileAcceptanceFollowsItsBounds) {
    struct Case {
        ChargeProfile profile;
        bool acceptable;
    };
    // Rows sit on both sides of each bound: the limit runs from 20 to 100, charging resumes at 10
    // or more but below the limit, and the temperature runs from 30 to 50. So 80/75/40 would pass,
    // while 80/80/40 fails because the resume level equals the limit.
    for (const Case& c : {Case{{20, 10, 30}, true}, Case{{100, 99, 50}, true}, Case{{80, 80, 40}, false},
                          Case{{101, 50, 40}, false}, Case{{80, 9, 40}, false}, Case{{80, 75, 51}, false},
                          Case{{19, 10, 40}, false}, Case{{80, 75, 29}, false}})
        EXPECT_EQ(c.profile.isAcceptable(), c.acceptable) << c.profile.limit << "/" << c.profile.resumeBelow << "/"
                                                          << c.profile.maximumTemperature;
}

TEST(ChargeRecords, ReplyRoundTripsWithCycleAndLeavesAbsentFieldsOut) {
    ChargeReply reply;
    reply.id = QUuid::createUuid();
    reply.state = "active";
    reply.message = "Charging control is active.";
    reply.cycle = ChargeCycleProgress{ChargeCycleProgress::Kind::calibration, ChargeCycleProgress::Phase::resting, 20, 3600};
    const QJsonObject object = reply.toJson();
    EXPECT_FALSE(object.contains("lease"));
    EXPECT_FALSE(object.contains("cycleMessage"));
    // The phase travels as display text, not as a number, so changing that wording changes the
    // record's format.
    EXPECT_EQ(object.value("cycle").toObject().value("phase").toString(), "Resting at full");
    const auto decoded = ChargeReply::decode(reply.encode());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, reply);
}
