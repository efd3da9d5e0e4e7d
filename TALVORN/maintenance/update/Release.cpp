/*
 * Turns the service's JSON description of a release into a Release and back, and reads its build
 * text as a number that can be compared. Decoding parses the bytes and hands the object to
 * fromJson, which gives a complete release or nothing at all. Reading a build number has no
 * failure result: text it cannot use counts as 0.
 */
#include "TALVORN/maintenance/update/Release.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>
#include <limits>

namespace talvorn {

namespace {

bool isTrimmed(QChar c) {
    // White space of every kind but line breaks.
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029) ||
        c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85))
        return false;
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// A missing key reads as an undefined value, so it is refused just like null or a number; an empty
// string passes.
std::optional<QString> requiredText(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Missing and null are both absent; any other kind fails the record.
bool optionalText(const QJsonObject& object, const char* key, std::optional<QString>& into) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    into = value.toString();
    return true;
}

} // namespace

std::optional<Release> Release::fromJson(const QJsonObject& object) {
    Release release;
    const auto id = requiredText(object, "id");
    const auto version = requiredText(object, "version");
    const auto build = requiredText(object, "build");
    const auto url = requiredText(object, "url");
    const auto sha256 = requiredText(object, "sha256");
    const auto signature = requiredText(object, "signature");
    const auto keyId = requiredText(object, "keyId");
    if (!id || !version || !build || !url || !sha256 || !signature || !keyId)
        return std::nullopt;
    // A JSON number is a double: only integers it holds exactly count as a byte count.
    const QJsonValue bytes = object.value(QStringLiteral("bytes"));
    if (!bytes.isDouble())
        return std::nullopt;
    const double size = bytes.toDouble();
    // The limit is 2^53, which also keeps the cast to qint64 below in range. 1024.5 fails the
    // floor test, 1e300 the limit.
    if (!std::isfinite(size) || size != std::floor(size) || std::abs(size) > 9007199254740992.0)
        return std::nullopt;
    if (!optionalText(object, "minimumMacOS", release.minimumMacOS) ||
        !optionalText(object, "minimumGlibc", release.minimumGlibc) ||
        !optionalText(object, "publishedAt", release.publishedAt) ||
        !optionalText(object, "notesUrl", release.notesUrl))
        return std::nullopt;
    release.id = *id;
    release.version = *version;
    release.build = *build;
    release.url = *url;
    release.bytes = qint64(size);
    release.sha256 = *sha256;
    release.signature = *signature;
    release.keyId = *keyId;
    return release;
}

std::optional<Release> Release::decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

QJsonObject Release::toJson() const {
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("version"), version},
                       {QStringLiteral("build"), build},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("bytes"), double(bytes)},
                       {QStringLiteral("sha256"), sha256},
                       {QStringLiteral("signature"), signature},
                       {QStringLiteral("keyId"), keyId}};
    // An absent optional key is left out rather than written as null; fromJson reads both the same
    // way.
    if (minimumMacOS)
        object.insert(QStringLiteral("minimumMacOS"), *minimumMacOS);
    if (minimumGlibc)
        object.insert(QStringLiteral("minimumGlibc"), *minimumGlibc);
    if (publishedAt)
        object.insert(QStringLiteral("publishedAt"), *publishedAt);
    if (notesUrl)
        object.insert(QStringLiteral("notesUrl"), *notesUrl);
    return object;
}

qint64 Release::buildNumber() const {
    return buildNumber(build);
}

qint64 Release::buildNumber(const QString& build) {
    qsizetype start = 0;
    qsizetype end = build.size();
    while (start < end && isTrimmed(build.at(start)))
        ++start;
    while (end > start && isTrimmed(build.at(end - 1)))
        --end;
    if (start == end)
        return 0;
    bool negative = false;
    // One sign at most is taken: in "+-5" the minus reaches the digit loop and the result is 0.
    if (build.at(start) == QLatin1Char('+') || build.at(start) == QLatin1Char('-')) {
        negative = build.at(start) == QLatin1Char('-');
        ++start;
    }
    if (start == end)
        return 0;
    // Accumulated as a negative number, whose range reaches one further than the positive one.
    qint64 value = 0;
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = build.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        const int digit = c.unicode() - '0';
        // Tested before the multiplication, because signed overflow is undefined. The division
        // drops the remainder, so the bound is the lowest value for which the next step still
        // fits: for digit 8 it is -922337203685477580, which goes on to exactly
        // -9223372036854775808, while digit 9 after the same value gives 0.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return 0;
        // "42" runs through 0, -4 and -42; the sign is turned at the end.
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The lowest value has no positive counterpart in 64 bits, so 9223372036854775808 without a
    // minus gives 0.
    if (value == std::numeric_limits<qint64>::min())
        return 0;
    return -value;
}

} // namespace talvorn
