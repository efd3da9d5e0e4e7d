#pragma once

#include "platform/apps/ApplicationIdentity.h"

#include <QHash>
#include <QList>
#include <mutex>

namespace talvorn::platform {

// Scriptable application identity for tests: the test says which id each process and window has and
// which names installed applications show; every question asked is logged.
class FakeApplicationIdentity final : public ApplicationIdentity {
public:
    bool canIdentifyWindows() const override;
    std::optional<QString> identifyProcess(qint64 pid) const override;
    std::optional<QString> identifyWindow(quint32 windowId) const override;
    std::optional<QString> applicationName(const QString& desktopId) const override;
    std::optional<bool> copiesThroughCopiers(const QString& id) const override;
    std::optional<QString> applicationIcon(const QString& desktopId) const override;
    std::optional<QStringList> launchCommand(const QString& desktopId) const override;
    std::optional<QString> launchFolder(const QString& desktopId) const override;
    // An empty folder forgets the one set.
    void setLaunchFolder(const QString& desktopId, const QString& folder);

    // An empty id makes the process or window unidentified again.
    void setProcess(qint64 pid, const QString& desktopId);
    void setWindow(quint32 windowId, const QString& desktopId);
    void setApplicationName(const QString& desktopId, const QString& name);
    // The icon an installed application names (a theme name or an image's path); empty for none.
    void setApplicationIcon(const QString& desktopId, const QString& icon);
    // An installed application's command; an empty one uninstalls it again.
    void setLaunchCommand(const QString& desktopId, const QStringList& command);
    // Nothing (the default) when neither an entry nor a program answers to the id.
    void setCopiesThroughCopiers(const QString& id, std::optional<bool> copies);
    // True until set: without window identification identifyWindow answers nothing.
    void setCanIdentifyWindows(bool can);

    QList<qint64> askedProcesses() const;
    QList<quint32> askedWindows() const;

private:
    mutable std::mutex m_mutex;
    bool m_canIdentifyWindows = true;
    QHash<qint64, QString> m_processes;
    QHash<quint32, QString> m_windows;
    QHash<QString, QString> m_names;
    QHash<QString, bool> m_copiesThroughCopiers;
    QHash<QString, QString> m_icons;
    QHash<QString, QStringList> m_commands;
    QHash<QString, QString> m_folders;
    mutable QList<qint64> m_askedProcesses;
    mutable QList<quint32> m_askedWindows;
};

} // namespace talvorn::platform
