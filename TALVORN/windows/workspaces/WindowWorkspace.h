#pragma once

#include "TALVORN/vocabulary/WindowRecordError.h"
#include "TALVORN/windows/workspaces/WorkspaceCandidate.h"
#include "TALVORN/windows/workspaces/WorkspaceDisplay.h"
#include "TALVORN/windows/workspaces/WorkspaceMatch.h"
#include "TALVORN/windows/workspaces/WorkspaceWindow.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// A named set of window placements the user saved to put back later. Every reader and writer holds a
// workspace to isValid(): it is the contract for stored, captured and imported workspaces alike.
struct WindowWorkspace {
    static constexpr int longestName = 80;
    static constexpr qsizetype mostWindows = 32;
    static constexpr qsizetype mostDisplayIdentities = 32;
    static constexpr int longestDisplayIdentity = 128;
    static constexpr int longestBundleID = 255;
    static constexpr int longestAppName = 255;
    static constexpr int longestTitle = 4096;

    QUuid id;
    QString name;
    bool launchMissingApps = false;
    // The displays connected when it was captured.
    std::optional<QStringList> displayIdentities;
    // Absent counts as no.
    std::optional<bool> offerOnDisplayReconnect;
    QList<WorkspaceWindow> windows;

    // A name that is not blank and has at most 80 characters; at most 32 display identities of 1 to
    // 128 characters; 1 to 32 windows with distinct identifiers, each naming its application, with a
    // window number, a process above 0, texts within their limits and a region inside the unit square.
    bool isValid() const;

    // Whether to offer the workspace when exactly these displays are connected: only when the offer
    // is switched on and its displays (its windows' displays when it has no list) are this set.
    bool matchesDisplays(const QSet<QString>& identities) const;

    // Plans a restore without touching anything: each saved window, in order, is given the one
    // current window of its application that is the same window of the same process run, else the
    // one with its (non-empty) title, else, for an application in `reopened` (the restore opened it,
    // so every window it has is new and names itself anew), its windows left over in order, front to
    // back, while there are no more of them than such saved windows; and a frame from its region on
    // its display or, when that is not connected, on the first display. A window of an application
    // that was already open is never taken in place of another one. Ambiguous matches are skipped,
    // never guessed; each window not placed gets a sentence saying why.
    WorkspaceMatch matchWindows(const QList<WorkspaceCandidate>& candidates, const QList<WorkspaceDisplay>& displays,
                                const QSet<QString>& excluded, const QSet<QString>& reopened = {}) const;

    // Optional fields are left out when absent.
    QJsonObject toJson() const;
    static std::expected<WindowWorkspace, WindowRecordError> fromJson(const QJsonValue& value);

    friend bool operator==(const WindowWorkspace&, const WindowWorkspace&) = default;
};

} // namespace talvorn
