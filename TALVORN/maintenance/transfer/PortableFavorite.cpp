/*
 * Converts a favorite, an id with a folder kind, to a JSON object and back, refusing the whole
 * entry if either part cannot be read.
 */
#include "TALVORN/maintenance/transfer/PortableFavorite.h"

#include "TALVORN/maintenance/transfer/ConfigurationRecordFields.h"
#include "TALVORN/maintenance/transfer/PortableValueChecks.h"

namespace talvorn {

QJsonObject PortableFavorite::toJson() const {
    return {{QStringLiteral("id"), configurationfields::uuidText(id)}, {QStringLiteral("kind"), storedText(kind)}};
}

std::expected<PortableFavorite, ConfigurationTransferError> PortableFavorite::fromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const auto id = portable::uuidField(object, QStringLiteral("id"));
    const QJsonValue kindText = object.value(QStringLiteral("kind"));
    const auto kind = savedFolderKind(kindText.toString());
    // The shape is tested after the reads because toObject() on anything but an object gives an
    // empty one, from which those reads simply find nothing.
    if (!value.isObject() || !id || !kindText.isString() || !kind)
        return std::unexpected(ConfigurationTransferError::undecodable());
    return PortableFavorite{*id, *kind};
}

} // namespace talvorn
