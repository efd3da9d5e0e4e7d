#pragma once

#include "TALVORN/vocabulary/ConfigurationTransferError.h"
#include "TALVORN/windows/workspaces/PortableWorkspaceWindow.h"

#include <QJsonObject>
#include <QList>
#include <QUuid>
#include <expected>

namespace talvorn {

// One exported window workspace: its identifier and its window placements, without its name.
struct PortableWorkspace {
    static constexpr qsizetype mostWindows = 32;

    QUuid id;
    QList<PortableWorkspaceWindow> windows;

    // 1 to 32 windows with distinct identifiers, each with a reverse-DNS bundle identifier, a portable
    // display identity and a region within the unit square.
    bool isValid() const;

    QJsonObject toJson() const;
    static std::expected<PortableWorkspace, ConfigurationTransferError> fromJson(const QJsonValue& value);

    friend bool operator==(const PortableWorkspace&, const PortableWorkspace&) = default;
};

} // namespace talvorn
