#pragma once

#include "TALVORN/vocabulary/ConfigurationTransferError.h"
#include "TALVORN/vocabulary/NormalizedWindowRegion.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <expected>

namespace talvorn {

// One window placement of an exported workspace: the application by bundle identifier, the display it
// was on, and where on it. The application's name, the window's title, its number, its process and the
// launch date stay behind.
struct PortableWorkspaceWindow {
    QUuid id;
    QString bundleID;
    QString displayIdentity;
    NormalizedWindowRegion region;

    QJsonObject toJson() const;
    static std::expected<PortableWorkspaceWindow, ConfigurationTransferError> fromJson(const QJsonValue& value);

    friend bool operator==(const PortableWorkspaceWindow&, const PortableWorkspaceWindow&) = default;
};

} // namespace talvorn
