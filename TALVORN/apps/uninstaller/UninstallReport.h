#pragma once

#include "TALVORN/apps/uninstaller/UninstallResult.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace talvorn {

// The result of one removal: the application's name and one result per reviewed item handled so far.
struct UninstallReport {
    QString application;
    QDateTime completedAt;
    QList<UninstallResult> results;

    bool needsAttention() const;
    int movedCount() const;
    // The copyable text: the application, the last update in the user's locale, one line a result.
    QString summaryText() const;

    // Dates in seconds since 1 January 2001 UTC, as the record has always held them.
    QJsonObject toJson() const;
    // All three keys required; any result that fails fails the whole report.
    static std::expected<UninstallReport, RecordError> fromJson(const QJsonObject& object);
};

} // namespace talvorn
