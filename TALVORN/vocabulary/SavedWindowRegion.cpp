/*
 * Converts a saved window region to and from its JSON record. Reading checks id, name, shortcut
 * and region in that order and stops at the first failure, so a record with several bad fields
 * reports one error. The result is built only after all parts have been read, so no half-filled
 * region is returned.
 */
#include "TALVORN/vocabulary/SavedWindowRegion.h"

#include "TALVORN/vocabulary/RecordJson.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"

namespace talvorn {

QJsonObject SavedWindowRegion::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), recordjson::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("region"), region.toJson()},
    };
    if (shortcut)
        object.insert(QStringLiteral("shortcut"), shortcut->toJson());
    return object;
}

std::expected<SavedWindowRegion, WindowRecordError> SavedWindowRegion::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(
            WindowRecordError{QStringLiteral("The saved window region is not a JSON object.")});
    const QJsonObject object = value.toObject();
    const QString record = QStringLiteral("saved window region");

    const auto idText = recordjson::string(object, QStringLiteral("id"), record);
    if (!idText)
        return std::unexpected(idText.error());
    const std::optional<QUuid> id = recordjson::uuidFromText(*idText);
    if (!id)
        return std::unexpected(
            WindowRecordError{QStringLiteral("The saved window region’s identifier is not a valid UUID.")});

    const auto name = recordjson::string(object, QStringLiteral("name"), record);
    if (!name)
        return std::unexpected(name.error());

    std::optional<KeyboardShortcut> shortcut;
    // A missing or null shortcut leaves the optional empty, but one that is there and does not
    // read refuses the whole record.
    if (recordjson::isPresent(object, QStringLiteral("shortcut"))) {
        auto decoded = KeyboardShortcut::fromJson(object.value(QStringLiteral("shortcut")));
        if (!decoded)
            return std::unexpected(WindowRecordError{decoded.error().message});
        shortcut = std::move(*decoded);
    }

    // A missing "region" is passed on as an undefined value, so its own reader has to refuse it.
    const auto region = NormalizedWindowRegion::fromJson(object.value(QStringLiteral("region")));
    if (!region)
        return std::unexpected(region.error());

    // The values follow the declaration order of the struct's members; reordering those means
    // reordering these.
    return SavedWindowRegion{*id, *name, std::move(shortcut), *region};
}

} // namespace talvorn
