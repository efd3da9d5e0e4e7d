/*
 * Checks the portable utility preferences and converts them to and from JSON. fromJson names the
 * first field that is absent or has the wrong type, and isValid then judges ranges and permitted
 * texts. The two are separate steps: a numberDigits of 9 decodes, but isValid refuses it.
 */
#include "TALVORN/maintenance/transfer/PortableUtilityPreferences.h"

#include "TALVORN/maintenance/transfer/ConfigurationRecordFields.h"

#include <QStringList>

namespace talvorn {

namespace {

// 999,999 is the largest number that six digits can write, so the two limits match and should
// change together.
constexpr qint64 largestStart = 999'999;
constexpr qint64 mostDigits = 6;

} // namespace

bool PortableUtilityPreferences::isValid() const {
    // The texts are compared exactly, including letter case, so "Plain" is refused. Rewording an
    // entry would make preferences that hold the old text invalid.
    static const QStringList transforms{QStringLiteral("plain"),           QStringLiteral("uppercase"),
                                        QStringLiteral("lowercase"),       QStringLiteral("cleanWhitespace"),
                                        QStringLiteral("joinLines"),       QStringLiteral("sortLines"),
                                        QStringLiteral("uniqueLines")};
    static const QStringList metrics{QStringLiteral("Logical Size"), QStringLiteral("Allocated Size")};
    // Both ranges are inclusive: a start of 0 is allowed, but at least one digit is needed. The
    // numbering mode is not tested here, since fromJson refuses a text that has no mode.
    return numberStart >= 0 && numberStart <= largestStart && numberDigits >= 1 && numberDigits <= mostDigits &&
           transforms.contains(textTransform) && metrics.contains(diskMetric);
}

QJsonObject PortableUtilityPreferences::toJson() const {
    return {{QStringLiteral("preservesExtension"), preservesExtension},
            {QStringLiteral("numbering"), files::renameNumberingText(numbering)},
            {QStringLiteral("numberStart"), double(numberStart)},
            {QStringLiteral("numberDigits"), double(numberDigits)},
            {QStringLiteral("textTransform"), textTransform},
            {QStringLiteral("diskMetric"), diskMetric}};
}

std::expected<PortableUtilityPreferences, ConfigurationTransferError>
PortableUtilityPreferences::fromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const QJsonValue preserves = object.value(QStringLiteral("preservesExtension"));
    const QJsonValue numberingText = object.value(QStringLiteral("numbering"));
    const auto numbering = files::renameNumberingFromText(numberingText.toString());
    const auto start = configurationfields::integerFromJson(object.value(QStringLiteral("numberStart")));
    const auto digits = configurationfields::integerFromJson(object.value(QStringLiteral("numberDigits")));
    const QJsonValue transform = object.value(QStringLiteral("textTransform"));
    const QJsonValue metric = object.value(QStringLiteral("diskMetric"));
    // A value that is no object was read above as an empty one; testing it first reports the whole
    // value as undecodable instead of blaming preservesExtension.
    if (!value.isObject())
        return std::unexpected(ConfigurationTransferError::undecodable());
    const auto bad = [](const char* field) {
        return std::unexpected(ConfigurationTransferError::unreadableField(QString::fromLatin1(field)));
    };
    if (!preserves.isBool())
        return bad("preservesExtension");
    // Both tests are needed: the value must be a string, and the string must name a known mode.
    if (!numberingText.isString() || !numbering)
        return bad("numbering");
    if (!start)
        return bad("numberStart");
    if (!digits)
        return bad("numberDigits");
    if (!transform.isString())
        return bad("textTransform");
    if (!metric.isString())
        return bad("diskMetric");
    // The order follows the members of the struct; start and digits share a type, so swapping them
    // would compile.
    return PortableUtilityPreferences{preserves.toBool(), *numbering, *start, *digits, transform.toString(),
                                      metric.toString()};
}

} // namespace talvorn
