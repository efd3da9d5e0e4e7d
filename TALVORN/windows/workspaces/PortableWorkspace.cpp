#include "TALVORN/windows/workspaces/PortableWorkspace.h"

#include "TALVORN/vocabulary/PortableValueChecks.h"

#include <QJsonArray>
#include <QSet>

namespace talvorn {

bool PortableWorkspace::isValid() const {
    if (windows.isEmpty() || windows.size() > mostWindows)
        return false;
    QSet<QUuid> ids;
    for (const PortableWorkspaceWindow& window : windows)
        ids.insert(window.id);
    if (ids.size() != windows.size())
        return false;
    for (const PortableWorkspaceWindow& window : windows)
        if (!portable::isValidReverseDNSIdentifier(window.bundleID) ||
            !portable::isValidDisplayIdentity(window.displayIdentity) || !window.region.isWithinUnitSquare())
            return false;
    return true;
}

QJsonObject PortableWorkspace::toJson() const {
    QJsonArray array;
    for (const PortableWorkspaceWindow& window : windows)
        array.append(window.toJson());
    return {{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()}, {QStringLiteral("windows"), array}};
}

std::expected<PortableWorkspace, ConfigurationTransferError> PortableWorkspace::fromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const auto id = portable::uuidField(object, QStringLiteral("id"));
    const QJsonValue windows = object.value(QStringLiteral("windows"));
    if (!value.isObject())
        return std::unexpected(ConfigurationTransferError::undecodable());
    const auto bad = [](const QString& field) {
        return std::unexpected(ConfigurationTransferError::unreadableField(field));
    };
    if (!id)
        return bad(QStringLiteral("id"));
    if (!windows.isArray())
        return bad(QStringLiteral("windows"));
    PortableWorkspace workspace{*id, {}};
    const QJsonArray list = windows.toArray();
    for (qsizetype index = 0; index < list.size(); ++index) {
        const QString place = QStringLiteral("windows[%1]").arg(index + 1);
        if (!list.at(index).isObject())
            return bad(place);
        auto window = PortableWorkspaceWindow::fromJson(list.at(index));
        if (!window)
            return std::unexpected(window.error().within(place));
        workspace.windows.append(*window);
    }
    return workspace;
}

} // namespace talvorn
