/*
 * Carries one settings value between three forms: the QVariant of the defaults, the typed variant
 * in memory and a tagged JSON object. The tag names the kind, so data and text stay distinct
 * although both are JSON strings. Both ways in can fail, while both ways out cannot, because the
 * variant holds just the three supported kinds.
 */
#include "TALVORN/maintenance/transfer/ConfigurationValue.h"

namespace talvorn {

namespace {

const QString dataKey = QStringLiteral("data");
const QString stringKey = QStringLiteral("string");
const QString boolKey = QStringLiteral("bool");
const QString payloadKey = QStringLiteral("_0");

// For example, wrapped(boolKey, true) gives {"bool": {"_0": true}}.
QJsonObject wrapped(const QString& kind, const QJsonValue& payload) {
    return QJsonObject{{kind, QJsonObject{{payloadKey, payload}}}};
}

} // namespace

std::expected<ConfigurationValue, ConfigurationTransferError>
ConfigurationValue::fromDefaults(const QVariant& stored) {
    // The stored type must match exactly. An integer 1 is refused, although QVariant could convert
    // it to a Boolean or to text.
    switch (stored.typeId()) {
    case QMetaType::QByteArray:
        return ConfigurationValue{stored.toByteArray()};
    case QMetaType::QString:
        return ConfigurationValue{stored.toString()};
    case QMetaType::Bool:
        return ConfigurationValue{stored.toBool()};
    default:
        return std::unexpected(ConfigurationTransferError::invalid());
    }
}

QVariant ConfigurationValue::toDefaults() const {
    // The lambda is instantiated for each alternative, so the QVariant gets the very type that
    // fromDefaults switches on.
    return std::visit([](const auto& value) { return QVariant(value); }, payload);
}

QJsonObject ConfigurationValue::toJson() const {
    if (const auto* data = std::get_if<QByteArray>(&payload))
        return wrapped(dataKey, QString::fromLatin1(data->toBase64()));
    if (const auto* text = std::get_if<QString>(&payload))
        return wrapped(stringKey, *text);
    return wrapped(boolKey, std::get<bool>(payload));
}

std::expected<ConfigurationValue, ConfigurationTransferError>
ConfigurationValue::fromJson(const QJsonValue& json) {
    if (!json.isObject())
        return std::unexpected(ConfigurationTransferError::undecodable());
    const QJsonObject object = json.toObject();
    // Just the known tags are counted: "string" beside "bool" makes 2 and is refused, while
    // "string" beside an unknown key makes 1 and passes.
    const int cases =
        int(object.contains(dataKey)) + int(object.contains(stringKey)) + int(object.contains(boolKey));
    if (cases != 1)
        return std::unexpected(ConfigurationTransferError::system(
            QStringLiteral("Invalid number of keys found, expected one.")));

    // With exactly one tag present, the order of these tests does not matter and "bool" is what
    // remains.
    const QString kind = object.contains(dataKey)     ? dataKey
                         : object.contains(stringKey) ? stringKey
                                                      : boolKey;
    const QJsonValue inner = object.value(kind);
    if (!inner.isObject())
        return std::unexpected(ConfigurationTransferError::undecodable());
    const QJsonValue value = inner.toObject().value(payloadKey);
    if (kind == dataKey) {
        if (!value.isString())
            return std::unexpected(ConfigurationTransferError::undecodable());
        // Without the abort option Qt skips characters outside the Base64 alphabet and would
        // return altered bytes instead of a failure.
        const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::unexpected(ConfigurationTransferError::undecodable());
        return ConfigurationValue{*decoded};
    }
    if (kind == stringKey) {
        if (!value.isString())
            return std::unexpected(ConfigurationTransferError::undecodable());
        return ConfigurationValue{value.toString()};
    }
    if (!value.isBool())
        return std::unexpected(ConfigurationTransferError::undecodable());
    return ConfigurationValue{value.toBool()};
}

} // namespace talvorn
