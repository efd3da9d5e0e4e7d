#include "TALVORN/windows/workspaces/WorkspacesSettingsSection.h"

#include "TALVORN/vocabulary/PortableRecordList.h"
#include "TALVORN/vocabulary/PortableValueChecks.h"
#include "TALVORN/windows/workspaces/PortableWorkspace.h"
#include "TALVORN/windows/workspaces/WindowWorkspace.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;
using Unreadable = SettingsSectionSource::Unreadable;

const QString workspacesKey = QStringLiteral("talvorn.windowWorkspaces.v1");
constexpr qsizetype mostWorkspaces = 32;

// The local workspace for an imported one at `position`: named "Workspace " and its place, every window
// taken from the open window chosen for it, on the display chosen for it; `needsMapping` when one is
// missing, belongs to another application, is used twice, or names no portable display.
std::expected<WindowWorkspace, Error> localWorkspace(const PortableWorkspace& imported, qsizetype position,
                                                     const SettingsSectionChoices& choices) {
    WindowWorkspace local;
    local.id = imported.id;
    local.name = QStringLiteral("Workspace ") + QString::number(position + 1);
    local.launchMissingApps = false;
    local.offerOnDisplayReconnect = false;
    QSet<quint32> usedWindows;
    QStringList identities;
    for (const PortableWorkspaceWindow& window : imported.windows) {
        const auto open = choices.windows.constFind(portable::joinedKey(imported.id, window.id));
        if (open == choices.windows.cend() || open->bundleID != window.bundleID ||
            usedWindows.contains(open->windowID))
            return std::unexpected(Error::needsMapping());
        usedWindows.insert(open->windowID);
        const auto display = choices.displays.constFind(window.displayIdentity);
        if (display == choices.displays.cend() || !portable::isValidDisplayIdentity(*display))
            return std::unexpected(Error::needsMapping());
        WorkspaceWindow placed;
        placed.id = window.id;
        placed.bundleID = open->bundleID;
        placed.appName = open->ownerName;
        placed.title = open->title;
        placed.windowID = open->windowID;
        placed.processID = open->processID;
        placed.launchDate = open->launchDate;
        placed.displayIdentity = *display;
        placed.region = window.region;
        local.windows.append(placed);
        if (!identities.contains(*display))
            identities.append(*display);
    }
    std::sort(identities.begin(), identities.end());
    local.displayIdentities = identities;
    return local;
}

std::expected<void, Error> checkWorkspaces(const QByteArray& data) {
    const auto value = settingssections::storedJson(data);
    if (!value || !value->isObject())
        return std::unexpected(Error::undecodable());
    const QJsonObject object = value->toObject();
    const QJsonValue version = object.value(QStringLiteral("version"));
    const QJsonValue workspaces = object.value(QStringLiteral("workspaces"));
    if (!version.isDouble() || !workspaces.isArray())
        return std::unexpected(Error::undecodable());
    QSet<QUuid> ids;
    bool valid = version.toDouble() == 1 && workspaces.toArray().size() <= mostWorkspaces;
    for (const QJsonValue& element : workspaces.toArray()) {
        const auto workspace = WindowWorkspace::fromJson(element);
        if (!workspace)
            return std::unexpected(Error::system(workspace.error().message));
        valid = valid && workspace->isValid() && !ids.contains(workspace->id);
        ids.insert(workspace->id);
    }
    if (!valid)
        return std::unexpected(Error::invalid());
    return {};
}

class WorkspacesSection final : public SettingsSection {
public:
    QString key() const override { return QStringLiteral("workspaces"); }

    std::expected<QJsonValue, Unreadable> exported(const SettingsSectionSource& settings) const override {
        QList<WindowWorkspace> stored;
        const auto data = settings.data(workspacesKey);
        if (!data)
            return std::unexpected(data.error());
        if (*data) {
            const auto value = settingssections::storedJson(**data);
            if (!value || !value->isObject())
                return std::unexpected(Unreadable{});
            const QJsonObject object = value->toObject();
            const QJsonValue version = object.value(QStringLiteral("version"));
            const QJsonValue workspaces = object.value(QStringLiteral("workspaces"));
            if (!version.isDouble() || version.toDouble() != 1 || !workspaces.isArray())
                return std::unexpected(Unreadable{});
            for (const QJsonValue& element : workspaces.toArray()) {
                auto workspace = WindowWorkspace::fromJson(element);
                if (!workspace)
                    return std::unexpected(Unreadable{});
                stored.append(*workspace);
            }
        }
        if (stored.size() > mostWorkspaces)
            return std::unexpected(Unreadable{});
        QSet<QUuid> ids;
        QList<PortableWorkspace> exportedList;
        for (const WindowWorkspace& workspace : stored) {
            if (!workspace.isValid() || ids.contains(workspace.id))
                return std::unexpected(Unreadable{});
            ids.insert(workspace.id);
            PortableWorkspace exported{workspace.id, {}};
            for (const WorkspaceWindow& window : workspace.windows)
                exported.windows.append(PortableWorkspaceWindow{window.id, window.bundleID,
                                                                window.displayIdentity, window.region});
            exportedList.append(exported);
        }
        return portable::arrayOf(exportedList);
    }

    std::expected<QJsonValue, Error> decoded(const QJsonValue& value) const override {
        return portable::relisted<PortableWorkspace>(value);
    }

    std::expected<void, Error> accepted(const QJsonValue& value) const override {
        return portable::acceptedList<PortableWorkspace>(
            value, mostWorkspaces, [](const PortableWorkspace& workspace) { return workspace.isValid(); });
    }

    std::expected<QList<SettingsSectionChange>, Error> imported(const QJsonValue& value) const override {
        return importedWith(value, {});
    }

    std::expected<QList<SettingsSectionChange>, Error>
    importedWith(const QJsonValue& value, const SettingsSectionChoices& choices) const override {
        const auto workspaces = portable::listOf<PortableWorkspace>(value);
        if (!workspaces)
            return std::unexpected(workspaces.error());
        QJsonArray stored;
        for (qsizetype index = 0; index < workspaces->size(); ++index) {
            auto workspace = localWorkspace(workspaces->at(index), index, choices);
            if (!workspace)
                return std::unexpected(workspace.error());
            stored.append(workspace->toJson());
        }
        return QList<SettingsSectionChange>{
            {workspacesKey,
             portable::compact({{QStringLiteral("version"), 1}, {QStringLiteral("workspaces"), stored}})}};
    }

    std::expected<void, Error> checkStored(const QString& key, const QByteArray& data) const override {
        if (key != workspacesKey)
            return {};
        return checkWorkspaces(data);
    }

    QSet<QString> namedApplications(const QJsonValue& value) const override {
        QSet<QString> named;
        for (const SettingsSectionWindow& window : namedWindows(value))
            named.insert(window.bundleID);
        return named;
    }

    QList<SettingsSectionWindow> namedWindows(const QJsonValue& value) const override {
        QList<SettingsSectionWindow> named;
        const QList<PortableWorkspace> workspaces =
            portable::listOf<PortableWorkspace>(value).value_or(QList<PortableWorkspace>{});
        for (qsizetype record = 0; record < workspaces.size(); ++record) {
            const PortableWorkspace& workspace = workspaces.at(record);
            for (qsizetype position = 0; position < workspace.windows.size(); ++position) {
                const PortableWorkspaceWindow& window = workspace.windows.at(position);
                named.append({portable::joinedKey(workspace.id, window.id), record, position, window.bundleID,
                              window.displayIdentity});
            }
        }
        return named;
    }
};

} // namespace

std::shared_ptr<const SettingsSection> workspacesSettingsSection() {
    return std::make_shared<WorkspacesSection>();
}

QList<SettingsOpenWindow> settingsOpenWindows(const QList<WorkspaceCandidate>& candidates) {
    QList<SettingsOpenWindow> windows;
    for (const WorkspaceCandidate& candidate : candidates)
        windows.append({candidate.bundleID, candidate.window.windowID, candidate.window.processID,
                        candidate.window.title, candidate.window.ownerName, candidate.launchDate});
    return windows;
}

QList<SettingsDisplay> settingsDisplays(const QList<WorkspaceDisplay>& displays) {
    QList<SettingsDisplay> offered;
    for (const WorkspaceDisplay& display : displays)
        offered.append({display.identity, display.geometry.visibleFrame.size()});
    return offered;
}

} // namespace talvorn
