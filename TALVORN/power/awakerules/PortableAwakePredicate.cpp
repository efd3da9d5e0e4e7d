/*
 * Turns one rule condition into JSON and back. Reading checks shape only: the kind must be known
 * and each field must have its JSON type. Whether the values make sense together is judged later
 * by PortableAwakeRule::isValid, so a decoded condition can still be refused there.
 */
#include "TALVORN/power/awakerules/PortableAwakePredicate.h"

#include "TALVORN/vocabulary/PortableValueChecks.h"

namespace talvorn {

using portable::FieldPresence;

QJsonObject PortableAwakePredicate::toJson() const {
    QJsonObject object{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("kind"), awakepredicatekind::rawValue(kind)},
                       {QStringLiteral("threshold"), threshold},
                       {QStringLiteral("flag"), flag}};
    if (applicationBundleID)
        object.insert(QStringLiteral("applicationBundleID"), *applicationBundleID);
    return object;
}

std::expected<PortableAwakePredicate, ConfigurationTransferError>
PortableAwakePredicate::fromJson(const QJsonValue& value) {
    // A value that is not an object gives an empty object here, so the lookups below find nothing
    // and the isObject check then rejects it before their results are used.
    const QJsonObject object = value.toObject();
    const auto id = portable::uuidField(object, QStringLiteral("id"));
    const auto kind = awakepredicatekind::fromRawValue(object.value(QStringLiteral("kind")).toString());
    const QJsonValue threshold = object.value(QStringLiteral("threshold"));
    const QJsonValue flag = object.value(QStringLiteral("flag"));
    const FieldPresence bundle = portable::presence(object, QStringLiteral("applicationBundleID"), QJsonValue::String);
    if (!value.isObject())
        return std::unexpected(ConfigurationTransferError::undecodable());
    using portable::unreadableField;
    if (!id)
        return unreadableField("id");
    if (!object.value(QStringLiteral("kind")).isString() || !kind)
        return unreadableField("kind");
    if (!threshold.isDouble())
        return unreadableField("threshold");
    if (!flag.isBool())
        return unreadableField("flag");
    // An absent identifier is no error: the field stays empty. Only a value of the wrong type is
    // refused.
    if (bundle == FieldPresence::wrongType)
        return unreadableField("applicationBundleID");
    // The kind is dereferenced here, so this must stay below the checks that return early.
    PortableAwakePredicate predicate{*id, *kind, threshold.toDouble(), flag.toBool(), std::nullopt};
    if (bundle == FieldPresence::present)
        predicate.applicationBundleID = object.value(QStringLiteral("applicationBundleID")).toString();
    return predicate;
}

} // namespace talvorn
