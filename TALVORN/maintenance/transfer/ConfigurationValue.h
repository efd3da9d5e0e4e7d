#pragma once

#include "TALVORN/vocabulary/ConfigurationTransferError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <expected>
#include <variant>

namespace talvorn {

// The object one transferable defaults key holds: data, text or a Boolean.
// JSON form: {"data": {"_0": Base64}}, {"string": {"_0": text}} or {"bool": {"_0": true|false}}.
struct ConfigurationValue {
    std::variant<QByteArray, QString, bool> payload;

    // A value read from the defaults; any other kind than data, text or Boolean is `invalid`.
    static std::expected<ConfigurationValue, ConfigurationTransferError> fromDefaults(const QVariant& stored);
    // The object to store in the defaults.
    QVariant toDefaults() const;

    QJsonObject toJson() const;
    static std::expected<ConfigurationValue, ConfigurationTransferError> fromJson(const QJsonValue& json);

    friend bool operator==(const ConfigurationValue&, const ConfigurationValue&) = default;
};

} // namespace talvorn
