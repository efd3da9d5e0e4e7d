/*
 * Checks which stored fan profile libraries are accepted when their bytes are read back, and which
 * profile names pass. The small builders make otherwise valid rules and profiles, so each test
 * spoils one thing, encodes the library and hands the bytes to validation. Failures come in two
 * kinds that the tests keep apart: data that decodes but breaks a rule, and a record that cannot
 * be decoded.
 */
#include "shared/FanProfileLibrary.h"

#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace talvorn {
namespace {

FanControlRule manual(qint64 fan, double rpm) {
    FanControlRule rule;
    rule.fanID = fan;
    rule.manualRPM = rpm;
    return rule;
}

// The first point stays at 1200 RPM; callers vary only the manual speed and the curve's last
// speed, whose relation is what validation looks at.
FanControlRule curve(double manualRPM, double lastRPM) {
    FanControlRule rule = manual(0, manualRPM);
    rule.mode = FanControlRule::Mode::curve;
    rule.sensorID = QStringLiteral("TC0D");
    rule.points = {{40, 1200}, {80, lastRPM}};
    return rule;
}

FanProfile profile(const QString& name, QList<FanControlRule> rules) {
    return FanProfile{QUuid::createUuid(), name, std::move(rules)};
}

// A decoding error does not count here, so a test that passes has shown that the content was
// refused, not merely that something failed.
bool invalid(const std::expected<FanProfileLibrary, FanProfileLibrary::Failure>& result) {
    return !result && std::holds_alternative<FanProfileLibrary::InvalidData>(result.error());
}

TEST(FanProfileLibraryTest, NameTestCountsWhatTheUserSeesAndRefusesInvisibleCharacters) {
    // Surrounding spaces count toward the 60: two spaces and 59 letters make 61 and fail. The tab
    // and the zero-width joiner are refused although those names are short.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("   "), false},
        {QString(60, QLatin1Char('a')), true},
        {QString(61, QLatin1Char('a')), false},
        {QStringLiteral("  ") + QString(59, QLatin1Char('a')), false},
        {QStringLiteral("Quiet\tNight"), false},
        {QStringLiteral("Quiet\u200DNight"), false},
        // 60 letters each with a combining accent: 120 scalars, 60 characters.
        {QString(60, QLatin1Char('e')).replace(QStringLiteral("e"), QStringLiteral("e\u0301")), true}};
    for (const auto& [name, passes] : cases)
        EXPECT_EQ(!FanProfile::nameMessage(name), passes) << name.toStdString();
}

TEST(FanProfileLibraryTest, ValidatedAcceptsOnlyWhatCouldBeLoadedAgain) {
    EXPECT_TRUE(FanProfileLibrary::validated(FanProfileLibrary{}.encode()));

    FanProfileLibrary curveEndingLow{1, {profile(QStringLiteral("Curve"), {curve(1500, 4000)})}};
    EXPECT_TRUE(FanProfileLibrary::validated(curveEndingLow.encode()));
    // No fan limits are known when a library is loaded, so the curve's own end is the yardstick: a
    // manual speed of 4500 above a last point of 4000 fails, while 1500 passes.
    FanProfileLibrary manualAboveCurve{1, {profile(QStringLiteral("Curve"), {curve(4500, 4000)})}};
    EXPECT_TRUE(invalid(FanProfileLibrary::validated(manualAboveCurve.encode())));

    FanProfileLibrary zero{1, {profile(QStringLiteral("Zero"), {manual(0, 0)})}};
    EXPECT_TRUE(invalid(FanProfileLibrary::validated(zero.encode())));

    FanProfileLibrary later{2, {}};
    EXPECT_TRUE(invalid(FanProfileLibrary::validated(later.encode())));

    FanProfileLibrary many;
    // The loop makes 33 profiles, one too many. Removing the last leaves 32, the most that is
    // accepted, which shows that the count alone was at fault.
    for (int i = 0; i < 33; ++i)
        many.profiles.append(profile(QStringLiteral("P%1").arg(i), {manual(0, 1500)}));
    EXPECT_TRUE(invalid(FanProfileLibrary::validated(many.encode())));
    many.profiles.removeLast();
    EXPECT_TRUE(FanProfileLibrary::validated(many.encode()));

    FanProfileLibrary twice{1, {profile(QStringLiteral("A"), {manual(0, 1500)})}};
    // The copy keeps the identifier and the name of the first profile.
    twice.profiles.append(twice.profiles.first());
    EXPECT_TRUE(invalid(FanProfileLibrary::validated(twice.encode())));

    QByteArray padded = FanProfileLibrary{}.encode();
    // Trailing spaces keep the JSON valid, so only size can decide. The padding brings the data to
    // one byte over the maximum, and chopping one byte lands exactly on it.
    padded.append(QByteArray(FanProfileLibrary::maximumBytes - padded.size() + 1, ' '));
    EXPECT_TRUE(invalid(FanProfileLibrary::validated(padded)));
    padded.chop(1);
    EXPECT_TRUE(FanProfileLibrary::validated(padded));
}

TEST(FanProfileLibraryTest, AnUnknownModeIsTheDecodersError) {
    QJsonObject rule = manual(0, 1500).toJson();
    // The enum cannot hold an unknown mode, so the text is swapped in the JSON, and the rule is
    // put into a profile that was encoded without any.
    rule[QStringLiteral("mode")] = QStringLiteral("turbo");
    QJsonObject stored = profile(QStringLiteral("A"), {}).toJson();
    stored[QStringLiteral("rules")] = QJsonArray{rule};
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("profiles"), QJsonArray{stored}}}).toJson();
    const auto result = FanProfileLibrary::validated(bytes);
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<RecordError>(result.error()));
}

} // namespace
} // namespace talvorn
