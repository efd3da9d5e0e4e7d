#include "platform/apps/ApplicationIdentityLinux.h"

#include "platform/apps/DesktopEntryCatalogue.h"
#include "platform/apps/DesktopEntryIndex.h"
#include "platform/apps/WindowPropertyReader.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

namespace talvorn::platform {

namespace {

// Why a copier was or was not named, look by look: QT_LOGGING_RULES="talvorn.CopierIdentity.debug=true".
Q_LOGGING_CATEGORY(lcCopierIdentity, "talvorn.CopierIdentity", QtWarningMsg)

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
    // copier that quits on losing the clipboard, just as its copy is cleaned): then only what it was
    // named before tells. What survives a fork is never asked about a process that still runs, only
    // once it has ended: a copier whose parent exits right after taking the clipboard is asked about
    // while that parent is being taken down, and its forked child tells only then.
    if (pid && m_processes.isLive(*pid)) {
        if (auto id = identifyLive(*pid, window))
            return remember(pid, id);
        if (auto id = remembered(*pid))
            return id;
        // It may have ended since it was looked at.
        const bool ending = m_processes.isExiting(*pid) || !m_processes.isLive(*pid);
        const bool ended = ending && m_processes.waitForAnyToEnd({*pid}, endingWait);
        qCDebug(lcCopierIdentity) << "copier" << *pid << "runs and tells nothing;" << (ending ? "ending," : "not ending,")
                                  << (ended ? "ended" : "not ended");
        if (!ended)
            return std::nullopt;
    }
    if (pid)
        if (auto id = remembered(*pid))
            return id;
    // What the kernel tells: the process that carries on the gone client's connection.
    if (pid && window)
        if (auto id = identifyConnectionHolder(*pid))
            return remember(pid, id);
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

std::optional<QList<qint64>> ApplicationIdentityLinux::connectionHolders(qint64 gone) const {
    if (!m_windows || m_processes.isLive(gone))
        return std::nullopt;
    const std::optional<WindowPropertyReader::ClientConnections> connections = m_windows->clientConnections();
    if (!connections || !connections->processes.contains(gone))
        return std::nullopt;
    // How many clients each live process made; how many clients' processes are gone.
    QHash<qint64, int> made;
    int goneClients = 0;
    {
        const auto now = std::chrono::steady_clock::now();
        const std::lock_guard lock(m_goneClientsMutex);
        QHash<qint64, std::chrono::steady_clock::time_point> since;
        for (const qint64 process : connections->processes) {
            if (m_processes.isLive(process)) {
                ++made[process];
                continue;
            }
            if (process != gone) {
                since.insert(process, m_goneClientsSince.value(process, now));
                // Kept by the server for longer than any copier takes to let go: it has no connection.
                if (now - since.value(process) >= keptClientAge)
                    continue;
            }
            ++goneClients;
        }
        m_goneClientsSince = std::move(since);
    }
    const QHash<quint64, QList<qint64>> holders = m_processes.socketHolders(connections->clientEnds);
    // Looked for only after the holders: a connection let go of before then is closing.
    QSet<quint64> unheld;
    for (const quint64 end : connections->clientEnds)
        if (holders.value(end).isEmpty())
            unheld.insert(end);
    const std::optional<QSet<quint64>> open = unheld.isEmpty() ? QSet<quint64>() : m_windows->openEnds(unheld);
    QSet<qint64> candidates;
    QHash<qint64, int> held;
    int unaccounted = 0, closing = 0;
    for (const quint64 end : connections->clientEnds) {
        const QList<qint64> holding = holders.value(end);
        if (holding.isEmpty()) {
            // Held by another user's process, or by one that is letting go of it this moment: it may be
            // the gone client's. Let go of by all: a client that quit, whatever the server still lists.
            if (!open || open->contains(end)) {
                qCDebug(lcCopierIdentity) << "holders of" << gone << ": connection" << end << "is held where this user cannot look";
                return std::nullopt;
            }
            ++closing;
            continue;
        }
        bool accounted = false;
        for (const qint64 process : holding) {
            ++held[process];
            accounted = accounted || made.contains(process);
        }
        if (!accounted) {
            ++unaccounted;
            for (const qint64 process : holding)
                candidates.insert(process);
        }
    }
    // A client's process that holds more connections than it made holds another's too (a copier
    // that forked, then connected again itself).
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const int own = made.value(it.key());
        if (own > 0 && it.value() > own) {
            unaccounted += it.value() - own;
            candidates.insert(it.key());
        }
    }
    // A closing connection may be a gone client's (a copier that quit), never one a process carries on.
    qCDebug(lcCopierIdentity) << "holders of" << gone << ":" << goneClients << "gone clients," << unaccounted
                              << "connections no live client accounts for," << closing << "closing; candidates"
                              << candidates.values();
    if (candidates.isEmpty() || unaccounted + closing < goneClients)
        return std::nullopt;
    QList<qint64> sorted(candidates.cbegin(), candidates.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

std::optional<QString> ApplicationIdentityLinux::identifyConnectionHolder(qint64 gone) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + holdersSettleWait;
    for (;;) {
        const std::optional<QList<qint64>> holders = connectionHolders(gone);
        if (!holders)
            return std::nullopt;
        std::optional<QString> agreed;
        bool differ = false;
        for (const qint64 holder : *holders) {
            // By the process alone: the owner window's class would make every holder look the same.
            const std::optional<QString> id = identifyLive(holder, 0);
            differ = differ || !id || (agreed && *agreed != *id);
            if (id)
                agreed = id;
        }
        qCDebug(lcCopierIdentity) << "holders of" << gone << "name" << (differ ? QStringLiteral("different programs") : *agreed);
        if (!differ)
            return agreed;
        // Different programs hold such connections. The copier a new copy replaced quits on losing the
        // clipboard just then: once one of them has ended the rest are looked at again. Holders that all
        // stay are not told apart.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !m_processes.waitForAnyToEnd(*holders, left))
            return std::nullopt;
    }
}

std::optional<QString> ApplicationIdentityLinux::applicationName(const QString& desktopId) const {
    const std::shared_ptr<const DesktopEntryCatalogue> entries = m_index->catalogue();
    const DesktopEntry* entry = entries->find(desktopId);
    if (!entry)
        return std::nullopt;
    return entry->displayName();
}

std::optional<QString> ApplicationIdentityLinux::applicationIcon(const QString& desktopId) const {
    const std::shared_ptr<const DesktopEntryCatalogue> entries = m_index->catalogue();
    const DesktopEntry* entry = entries->find(desktopId);
    if (!entry || entry->icon.isEmpty())
        return std::nullopt;
    return entry->icon;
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
