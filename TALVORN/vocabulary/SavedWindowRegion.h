#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/vocabulary/NormalizedWindowRegion.h"
#include "TALVORN/vocabulary/WindowRecordError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// A custom region the user named, optionally with keys that apply it.
struct SavedWindowRegion {
    QUuid id;
    QString name;
    std::optional<KeyboardShortcut> shortcut;
    NormalizedWindowRegion region;

    // "shortcut" is left out when absent.
    QJsonObject toJson() const;
    // "id", "name" and "region" are required; "shortcut" may be missing or null.
    static std::expected<SavedWindowRegion, WindowRecordError> fromJson(const QJsonValue& value);

    friend bool operator==(const SavedWindowRegion&, const SavedWindowRegion&) = default;
};

} // namespace talvorn
