#include "TALVORN/windows/workspaces/PortableWorkspaceWindow.h"

#include "TALVORN/vocabulary/PortableValueChecks.h"

namespace talvorn {

QJsonObject PortableWorkspaceWindow::toJson() const {
    return {{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("bundleID"), bundleID},
            {QStringLiteral("displayIdentity"), displayIdentity},
            {QStringLiteral("region"), region.toJson()}};
}

std::expected<PortableWorkspaceWindow, ConfigurationTransferError>
PortableWorkspaceWindow::fromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const auto id = portable::uuidField(object, QStringLiteral("id"));
    const QJsonValue bundle = object.value(QStringLiteral("bundleID"));
    const QJsonValue display = object.value(QStringLiteral("displayIdentity"));
    const auto region = NormalizedWindowRegion::fromJson(object.value(QStringLiteral("region")));
    if (!value.isObject())
        return std::unexpected(ConfigurationTransferError::undecodable());
    using portable::unreadableField;
    if (!id)
        return unreadableField("id");
    if (!bundle.isString())
        return unreadableField("bundleID");
    if (!display.isString())
        return unreadableField("displayIdentity");
    if (!region)
        return unreadableField("region");
    return PortableWorkspaceWindow{*id, bundle.toString(), display.toString(), *region};
}

} // namespace talvorn
