#include "platform/apps/ApplicationIdentityLinux.h"

#include "platform/apps/DesktopEntryCatalogue.h"
#include "platform/apps/DesktopEntryIndex.h"
#include "platform/apps/WindowPropertyReader.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace talvorn::platform {

namespace {

// A declared id, as written by the program itself: KDE's property may carry ".desktop" or a path.
std::optional<QString> declaredId(const std::optional<QString>& value) {
    if (!value)
        return std::nullopt;
    QString id = value->trimmed();
    if (id.contains(QLatin1Char('/')))
        id = QFileInfo(id).fileName();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_+-][A-Za-z0-9._+-]{0,254}$"));
    if (!form.match(id).hasMatch())
        return std::nullopt;
    return id;
}

} // namespace

ApplicationIdentityLinux::ApplicationIdentityLinux(std::shared_ptr<const DesktopEntryIndex> index,
                                                   ProcApplicationReader processes,
                                                   std::shared_ptr<const WindowPropertyReader> windows)
    : m_index(std::move(index))
    , m_processes(std::move(processes))
    , m_windows(std::move(windows)) {}

ApplicationIdentityLinux::~ApplicationIdentityLinux() = default;

std::optional<QString> ApplicationIdentityLinux::resolve(const ApplicationIdentityFacts& facts,
                                                         const DesktopEntryCatalogue& entries) {
    for (const std::optional<QString>& declared :
         {facts.gtkApplicationId, facts.kdeDesktopFile, facts.flatpakId, facts.snapId}) {
        if (const std::optional<QString> id = declaredId(declared))
            return entries.idIgnoringCase(*id).value_or(*id);
    }
    if (facts.launchedUnitId && entries.find(*facts.launchedUnitId))
        return facts.launchedUnitId;
    for (const std::optional<QString>& windowClass : {facts.windowClassName, facts.windowClassInstance}) {
        if (windowClass) {
            if (auto id = entries.matchWindowClass(*windowClass))
                return id;
        }
    }
    return entries.matchProcess(facts.executable, facts.commandLine);
}

std::optional<QString> ApplicationIdentityLinux::identifyProcess(qint64 pid) const {
    const std::optional<ApplicationIdentityFacts> facts = m_processes.read(pid);
    if (!facts)
        return std::nullopt;
    return resolve(*facts, *m_index->catalogue());
}

std::optional<QString> ApplicationIdentityLinux::identifyWindow(quint32 windowId) const {
    if (!m_windows || windowId == 0)
        return std::nullopt;
    ApplicationIdentityFacts facts;
    if (const std::optional<qint64> pid = m_windows->pid(windowId)) {
        if (auto process = m_processes.read(*pid))
            facts = std::move(*process);
    }
    facts.gtkApplicationId = m_windows->stringProperty(windowId, QStringLiteral("_GTK_APPLICATION_ID"));
    facts.kdeDesktopFile = m_windows->stringProperty(windowId, QStringLiteral("_KDE_NET_WM_DESKTOP_FILE"));
    if (const auto windowClass = m_windows->wmClass(windowId)) {
        facts.windowClassInstance = windowClass->instance;
        facts.windowClassName = windowClass->className;
    }
    return resolve(facts, *m_index->catalogue());
}

std::optional<QString> ApplicationIdentityLinux::identifyLive(qint64 pid, quint32 window) const {
    std::optional<ApplicationIdentityFacts> facts = m_processes.read(pid);
    if (!facts)
        return std::nullopt;
    if (m_windows && window) {
        facts->gtkApplicationId = m_windows->stringProperty(window, QStringLiteral("_GTK_APPLICATION_ID"));
        facts->kdeDesktopFile = m_windows->stringProperty(window, QStringLiteral("_KDE_NET_WM_DESKTOP_FILE"));
        if (const auto windowClass = m_windows->wmClass(window)) {
            facts->windowClassInstance = windowClass->instance;
            facts->windowClassName = windowClass->className;
        }
    }
    if (auto id = resolve(*facts, *m_index->catalogue()))
        return id;
    const QString name = QFileInfo(facts->executable).fileName();
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

std::optional<QString> ApplicationIdentityLinux::identifyCopier(std::optional<qint64> pid, quint32 window) const {
    using Clock = std::chrono::steady_clock;
    const auto remembered = [this](qint64 key) -> std::optional<QString> {
        const std::lock_guard lock(m_copiersMutex);
        const auto found = m_copiers.constFind(key);
        if (found == m_copiers.cend() || Clock::now() - found->at > copierMemory)
            return std::nullopt;
        return found->id;
    };
    const auto remember = [this](std::optional<qint64> key, const std::optional<QString>& id) {
        if (!key || !id)
            return id;
        const std::lock_guard lock(m_copiersMutex);
        const auto now = Clock::now();
        m_copiers.removeIf([now](const auto& item) { return now - item.value().at > copierMemory; });
        m_copiers.insert(*key, {*id, now});
        return id;
    };

    // A process that is ending still runs for a moment after /proc stops telling its executable (a
    // copier that quits on losing the clipboard, just as its copy is cleaned): then it is as gone.
    if (pid && m_processes.isLive(*pid))
        if (auto id = identifyLive(*pid, window))
            return remember(pid, id);
    if (pid)
        if (auto id = remembered(*pid))
            return id;
    // The owner window's own word on its process, where that process still runs.
    if (m_windows && window)
        if (const auto declared = m_windows->declaredPid(window); declared && m_processes.isLive(*declared))
            return remember(pid, identifyLive(*declared, window));
    if (pid)
        if (const auto survivor = m_processes.survivorOf(*pid))
            return remember(pid, identifyLive(*survivor, window));
    if (window)
        return remember(pid, identifyWindow(window));
    return std::nullopt;
}

std::optional<QString> ApplicationIdentityLinux::applicationName(const QString& desktopId) const {
    const std::shared_ptr<const DesktopEntryCatalogue> entries = m_index->catalogue();
    const DesktopEntry* entry = entries->find(desktopId);
    if (!entry)
        return std::nullopt;
    return entry->displayName();
}

std::optional<QStringList> ApplicationIdentityLinux::launchCommand(const QString& desktopId) const {
    const std::shared_ptr<const DesktopEntryCatalogue> entries = m_index->catalogue();
    const DesktopEntry* entry = entries->find(desktopId);
    if (!entry || !entry->isApplication || entry->hidden)
        return std::nullopt;
    std::optional<QStringList> command = DesktopEntry::splitExec(entry->exec);
    if (!command || command->isEmpty())
        return std::nullopt;
    QString program = command->first();
    // The index found the entry's program on its own search path; any other first word (env before
    // the program) is looked up on the session's.
    if (!QFileInfo(program).isAbsolute())
        program = program == entry->program && !entry->programPaths.isEmpty()
                      ? entry->programPaths.first()
                      : QStandardPaths::findExecutable(program);
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return std::nullopt;
    (*command)[0] = program;
    return command;
}

} // namespace talvorn::platform
