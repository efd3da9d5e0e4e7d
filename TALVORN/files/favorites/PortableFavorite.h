#pragma once

#include "TALVORN/vocabulary/SavedFolder.h"
#include "TALVORN/vocabulary/ConfigurationTransferError.h"

#include <QJsonObject>
#include <QUuid>
#include <expected>

namespace talvorn {

// One exported saved folder: which list it belongs to, and nothing of where it is.
struct PortableFavorite {
    QUuid id;
    SavedFolderKind kind = SavedFolderKind::favorite;

    QJsonObject toJson() const;
    static std::expected<PortableFavorite, ConfigurationTransferError> fromJson(const QJsonValue& value);

    friend bool operator==(const PortableFavorite&, const PortableFavorite&) = default;
};

} // namespace talvorn
