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
    const auto bad = [](const char* field) {
        return std::unexpected(ConfigurationTransferError::unreadableField(QString::fromLatin1(field)));
    };
    if (!id)
        return bad("id");
    if (!bundle.isString())
        return bad("bundleID");
    if (!display.isString())
        return bad("displayIdentity");
    if (!region)
        return bad("region");
    return PortableWorkspaceWindow{*id, bundle.toString(), display.toString(), *region};
}

} // namespace talvorn
