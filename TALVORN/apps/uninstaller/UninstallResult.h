#pragma once

#include "TALVORN/apps/uninstaller/UninstallOutcome.h"
#include "shared/RecordError.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// What happened to one reviewed item.
struct UninstallResult {
    QUuid id;
    // Absolute paths.
    QString source;
    UninstallOutcome outcome = UninstallOutcome::notAttempted;
    std::optional<QString> trash;
    std::optional<QString> detail;

    friend bool operator==(const UninstallResult&, const UninstallResult&) = default;

    // "<outcome>: <source>[ → <trash>][ — <detail>]".
    QString summaryLine() const;

    // "id", "source" (file URL), "outcome"; "trash" and "detail" only when present.
    QJsonObject toJson() const;
    // The three written keys required, "trash" and "detail" absent when missing or null.
    static std::expected<UninstallResult, RecordError> fromJson(const QJsonObject& object);
};

} // namespace talvorn
