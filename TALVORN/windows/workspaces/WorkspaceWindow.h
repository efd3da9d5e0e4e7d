#pragma once

#include "TALVORN/vocabulary/NormalizedWindowRegion.h"
#include "TALVORN/vocabulary/WindowRecordError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// One saved window of a workspace: whose it was, what it showed, and where it sat on which display.
struct WorkspaceWindow {
    QUuid id;
    // The owning application's desktop-file id.
    QString bundleID;
    QString appName;
    // May be empty.
    QString title;
    quint32 windowID = 0;
    qint32 processID = 0;
    // When the owning process started; absent when it could not be told.
    std::optional<QDateTime> launchDate;
    // The display the window was on; may be empty.
    QString displayIdentity;
    // The part of the window inside that display's visible frame.
    NormalizedWindowRegion region;

    // The launch date is written as seconds since 2001-01-01 00:00:00 UTC, and left out when absent.
    QJsonObject toJson() const;
    // Every key but "launchDate" is required.
    static std::expected<WorkspaceWindow, WindowRecordError> fromJson(const QJsonValue& value);

    friend bool operator==(const WorkspaceWindow&, const WorkspaceWindow&) = default;
};

} // namespace talvorn
