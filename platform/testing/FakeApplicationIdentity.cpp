#include "platform/testing/FakeApplicationIdentity.h"

namespace talvorn::platform {

namespace {

template <typename Key> void setOrClear(QHash<Key, QString>& map, Key key, const QString& value) {
    if (value.isEmpty())
        map.remove(key);
    else
        map.insert(key, value);
}

} // namespace

bool FakeApplicationIdentity::canIdentifyWindows() const {
    const std::lock_guard lock(m_mutex);
    return m_canIdentifyWindows;
}

std::optional<QString> FakeApplicationIdentity::identifyProcess(qint64 pid) const {
    const std::lock_guard lock(m_mutex);
    m_askedProcesses.append(pid);
    const auto it = m_processes.constFind(pid);
    return it == m_processes.cend() ? std::nullopt : std::optional(*it);
}

std::optional<QString> FakeApplicationIdentity::identifyWindow(quint32 windowId) const {
    const std::lock_guard lock(m_mutex);
    m_askedWindows.append(windowId);
    const auto it = m_windows.constFind(windowId);
    if (!m_canIdentifyWindows || it == m_windows.cend())
        return std::nullopt;
    return *it;
}

std::optional<bool> FakeApplicationIdentity::copiesThroughCopiers(const QString& id) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_copiesThroughCopiers.constFind(id);
    return it == m_copiesThroughCopiers.cend() ? std::nullopt : std::optional(*it);
}

void FakeApplicationIdentity::setCopiesThroughCopiers(const QString& id, std::optional<bool> copies) {
    const std::lock_guard lock(m_mutex);
    if (copies)
        m_copiesThroughCopiers.insert(id, *copies);
    else
        m_copiesThroughCopiers.remove(id);
}

std::optional<QString> FakeApplicationIdentity::applicationName(const QString& desktopId) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_names.constFind(desktopId);
    return it == m_names.cend() ? std::nullopt : std::optional(*it);
}

std::optional<QString> FakeApplicationIdentity::applicationIcon(const QString& desktopId) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_icons.constFind(desktopId);
    return it == m_icons.cend() ? std::nullopt : std::optional(*it);
}

std::optional<QStringList> FakeApplicationIdentity::launchCommand(const QString& desktopId) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_commands.constFind(desktopId);
    return it == m_commands.cend() ? std::nullopt : std::optional(*it);
}

std::optional<QString> FakeApplicationIdentity::launchFolder(const QString& desktopId) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_folders.constFind(desktopId);
    return it == m_folders.cend() ? std::nullopt : std::optional(*it);
}

void FakeApplicationIdentity::setLaunchFolder(const QString& desktopId, const QString& folder) {
    const std::lock_guard lock(m_mutex);
    if (folder.isEmpty())
        m_folders.remove(desktopId);
    else
        m_folders.insert(desktopId, folder);
}

void FakeApplicationIdentity::setLaunchCommand(const QString& desktopId, const QStringList& command) {
    const std::lock_guard lock(m_mutex);
    if (command.isEmpty())
        m_commands.remove(desktopId);
    else
        m_commands.insert(desktopId, command);
}

void FakeApplicationIdentity::setProcess(qint64 pid, const QString& desktopId) {
    const std::lock_guard lock(m_mutex);
    setOrClear(m_processes, pid, desktopId);
}

void FakeApplicationIdentity::setWindow(quint32 windowId, const QString& desktopId) {
    const std::lock_guard lock(m_mutex);
    setOrClear(m_windows, windowId, desktopId);
}

void FakeApplicationIdentity::setApplicationName(const QString& desktopId, const QString& name) {
    const std::lock_guard lock(m_mutex);
    setOrClear(m_names, desktopId, name);
}

void FakeApplicationIdentity::setApplicationIcon(const QString& desktopId, const QString& icon) {
    const std::lock_guard lock(m_mutex);
    setOrClear(m_icons, desktopId, icon);
}

void FakeApplicationIdentity::setCanIdentifyWindows(bool can) {
    const std::lock_guard lock(m_mutex);
    m_canIdentifyWindows = can;
}

QList<qint64> FakeApplicationIdentity::askedProcesses() const {
    const std::lock_guard lock(m_mutex);
    return m_askedProcesses;
}

QList<quint32> FakeApplicationIdentity::askedWindows() const {
    const std::lock_guard lock(m_mutex);
    return m_askedWindows;
}

} // namespace talvorn::platform
