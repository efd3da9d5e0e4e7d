/*
 * Carries the preferences of three tools between the stored settings and one JSON object, with
 * PortableUtilityPreferences as the form in the middle. On the way out, exported reads the stored
 * values, refuses rename options that don't decode or aren't valid, and writes the record as JSON.
 * On the way in, decoded checks only shape and types, accepted adds the ranges and listed names,
 * and imported turns the record into changes for the same keys. Since imported doesn't check
 * ranges itself, accepted has to pass first for them to hold. The section keeps no state of its
 * own.
 */
#include "TALVORN/files/FilesSettingsSections.h"

#include "TALVORN/vocabulary/PortableValueChecks.h"

#include <QStringList>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;
using Unreadable = SettingsSectionSource::Unreadable;

// The two limits belong together: the largest start is the largest number that six digits can
// write.
constexpr qint64 largestStart = 999'999;
constexpr qint64 mostDigits = 6;

// Export reads these keys and import writes them, so a renamed key would lose what is already
// stored under it.
const QString renameKey = QStringLiteral("talvorn.rename.options.v1");
const QString transformKey = QStringLiteral("talvorn.textActions.transform.v1");
const QString metricKey = QStringLiteral("talvorn.diskSpace.metric");

// Keeps two cases apart: a setting that can't be read passes its error on, while one that was
// never stored gives the fallback.
std::expected<QString, Unreadable> storedText(const SettingsSectionSource& settings, const QString& key,
                                              const QString& fallback) {
    const auto stored = settings.text(key);
    if (!stored)
        return std::unexpected(stored.error());
    return stored->value_or(fallback);
}

class UtilitiesSection final : public SettingsSection {
public:
    QString key() const override { return QStringLiteral("utilities"); }

    std::expected<QJsonValue, Unreadable> exported(const SettingsSectionSource& settings) const override {
        files::RenameOptions options;
        const auto data = settings.data(renameKey);
        if (!data)
            return std::unexpected(data.error());
        // With nothing stored the options stay as constructed, so a user who never opened the
        // renamer still exports a full record.
        if (*data) {
            const auto stored = files::RenameOptions::decode(**data);
            if (!stored)
                return std::unexpected(Unreadable{});
            options = *stored;
        }
        if (!options.isValid())
            return std::unexpected(Unreadable{});
        const auto transform = storedText(settings, transformKey, QStringLiteral("plain"));
        const auto metric = storedText(settings, metricKey, QStringLiteral("Logical Size"));
        // The two texts are not compared with the listed names here; a name outside the lists is
        // exported as it stands and refused by accepted.
        if (!transform || !metric)
            return std::unexpected(Unreadable{});
        return PortableUtilityPreferences{options.preserveExtension, options.numbering, options.start, options.digits,
                                          *transform, *metric}
            .toJson();
    }

    // Going through the record and back leaves only its six fields, so an unknown extra key in the
    // input is dropped.
    std::expected<QJsonValue, Error> decoded(const QJsonValue& value) const override {
        const auto utilities = PortableUtilityPreferences::fromJson(value);
        if (!utilities)
            return std::unexpected(utilities.error());
        return utilities->toJson();
    }

    // A value that can't be read and one that is out of range both come back as invalid here;
    // decoded gives the more exact error.
    std::expected<void, Error> accepted(const QJsonValue& value) const override {
        const auto utilities = PortableUtilityPreferences::fromJson(value);
        if (!utilities || !utilities->isValid())
            return std::unexpected(Error::invalid());
        return {};
    }

    std::expected<QList<SettingsSectionChange>, Error> imported(const QJsonValue& value) const override {
        const auto utilities = PortableUtilityPreferences::fromJson(value);
        if (!utilities)
            return std::unexpected(utilities.error());
        // The encoded options replace the whole stored value. Whatever the record doesn't carry
        // takes the value of a fresh RenameOptions, and the date is set to now with addDate off.
        files::RenameOptions options;
        options.preserveExtension = utilities->preservesExtension;
        options.numbering = utilities->numbering;
        options.start = utilities->numberStart;
        options.digits = utilities->numberDigits;
        options.addDate = false;
        options.date = QDateTime::currentDateTimeUtc();
        return QList<SettingsSectionChange>{{renameKey, options.encoded()},
                                            {transformKey, utilities->textTransform},
                                            {metricKey, utilities->diskMetric}};
    }

    // Only the rename options are stored as encoded bytes. The other two keys hold plain texts, so
    // there is nothing to decode and they pass.
    std::expected<void, Error> checkStored(const QString& key, const QByteArray& data) const override {
        if (key != renameKey)
            return {};
        const auto options = files::RenameOptions::decode(data);
        if (!options)
            return std::unexpected(Error::undecodable());
        if (!options->isValid())
            return std::unexpected(Error::invalid());
        return {};
    }
};

} // namespace

// Each field is checked alone: a start of 999999 with 1 digit passes, a start of 1000000 fails
// with any digits.
bool PortableUtilityPreferences::isValid() const {
    static const QStringList transforms{QStringLiteral("plain"),           QStringLiteral("uppercase"),
                                        QStringLiteral("lowercase"),       QStringLiteral("cleanWhitespace"),
                                        QStringLiteral("joinLines"),       QStringLiteral("sortLines"),
                                        QStringLiteral("uniqueLines")};
    static const QStringList metrics{QStringLiteral("Logical Size"), QStringLiteral("Allocated Size")};
    return numberStart >= 0 && numberStart <= largestStart && numberDigits >= 1 && numberDigits <= mostDigits &&
           transforms.contains(textTransform) && metrics.contains(diskMetric);
}

// The numbers are written as doubles, which hold every whole number in the valid range exactly.
// Nothing is checked here, so an invalid record is written too.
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
    // Reading the fields before the checks does no harm: toObject gives an empty object for
    // anything else, and a missing key gives an undefined value.
    const QJsonObject object = value.toObject();
    const QJsonValue preserves = object.value(QStringLiteral("preservesExtension"));
    const QJsonValue numberingText = object.value(QStringLiteral("numbering"));
    const auto numbering = files::renameNumberingFromText(numberingText.toString());
    const auto start = portable::integerFromJson(object.value(QStringLiteral("numberStart")));
    const auto digits = portable::integerFromJson(object.value(QStringLiteral("numberDigits")));
    const QJsonValue transform = object.value(QStringLiteral("textTransform"));
    const QJsonValue metric = object.value(QStringLiteral("diskMetric"));
    // Must come before the field checks, or a value that isn't an object would be reported as a
    // missing preservesExtension.
    if (!value.isObject())
        return std::unexpected(ConfigurationTransferError::undecodable());
    const auto bad = [](const char* field) {
        return std::unexpected(ConfigurationTransferError::unreadableField(QString::fromLatin1(field)));
    };
    if (!preserves.isBool())
        return bad("preservesExtension");
    // The type is checked as well as the parsed result, because toString turns a number or a
    // missing value into an empty text.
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
    return PortableUtilityPreferences{preserves.toBool(), *numbering, *start, *digits, transform.toString(),
                                      metric.toString()};
}

std::shared_ptr<const SettingsSection> utilitiesSettingsSection() {
    return std::make_shared<UtilitiesSection>();
}

} // namespace talvorn
