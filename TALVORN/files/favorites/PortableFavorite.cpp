/*
 * Writes a favorite's id and kind as a JSON object and reads them back, refusing a value whose id
 * or kind can't be read.
 */
#include "TALVORN/files/favorites/PortableFavorite.h"

#include "TALVORN/vocabulary/PortableValueChecks.h"

namespace talvorn {

QJsonObject PortableFavorite::toJson() const {
    return {{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()}, {QStringLiteral("kind"), storedText(kind)}};
}

std::expected<PortableFavorite, ConfigurationTransferError> PortableFavorite::fromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const auto id = portable::uuidField(object, QStringLiteral("id"));
    const QJsonValue kindText = object.value(QStringLiteral("kind"));
    const auto kind = savedFolderKind(kindText.toString());
    // A value that isn't an object became an empty one above, so this test comes first: an array
    // is undecodable, not an object with an unreadable id.
    if (!value.isObject())
        return std::unexpected(ConfigurationTransferError::undecodable());
    if (!id)
        return portable::unreadableField("id");
    // A missing or numeric kind turns into empty text above, so the type is tested as well as the
    // lookup.
    if (!kindText.isString() || !kind)
        return portable::unreadableField("kind");
    return PortableFavorite{*id, *kind};
}

} // namespace talvorn
