#include "platform/apps/ApplicationIdentityLinux.h"

#include "platform/apps/DesktopEntryCatalogue.h"
#include "platform/apps/DesktopEntryIndex.h"
#include "platform/apps/WindowPropertyReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What ran a copier only ends, it is never found later: what one look found holds for every later
// look at the same copy. A copier credited only as itself takes the application another look
// credited it to.
void takeFindings(CopierIdentity& into, const CopierIdentity& other) {
    if (!other.id.isEmpty()
        && (into.id.isEmpty() || (into.id == into.starters.value(0) && other.id != other.starters.value(0))))
        into.id = other.id;
    for (const QString& starter : other.starters)
        if (!into.starters.contains(starter))
            into.starters.append(starter);
    into.startersUnknown = into.startersUnknown && other.startersUnknown;
}

// A program that runs a script it is given (a shell, Python, Perl …), not one with windows of its own
// such as a Java or Electron runtime.
bool runsScripts(const QString& program) {
    static const QRegularExpression interpreters(QStringLiteral(
        "^(sh|bash|dash|zsh|ksh|mksh|fish|tcsh|csh|busybox|python[0-9.]*|pypy[0-9.]*|perl[0-9.]*|ruby[0-9.]*|"
        "node|nodejs|lua[0-9.]*|php[0-9.]*|tclsh[0-9.]*)$"));
    return interpreters.match(program).hasMatch();
}

// A file that starts as a script does ("#!"). Opened without waiting: an entry may name a FIFO.
bool isScript(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    char start[2] = {};
    const bool script = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::read(fd, start, 2) == 2
                        && start[0] == '#' && start[1] == '!';
    ::close(fd);
    return script;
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
    if (auto copier = describeCopier(pid, window); copier && !copier->id.isEmpty())
        return copier->id;
    return std::nullopt;
}

bool ApplicationIdentityLinux::copiesForOthers(const QString& program) {
    static const QSet<QString> programs{
        QStringLiteral("xclip"), QStringLiteral("xsel"),  QStringLiteral("wl-copy"), QStringLiteral("xcopy"),
        QStringLiteral("sh"),    QStringLiteral("bash"),  QStringLiteral("dash"),    QStringLiteral("zsh"),
        QStringLiteral("fish"),  QStringLiteral("ksh"),   QStringLiteral("mksh"),    QStringLiteral("tcsh"),
        QStringLiteral("csh"),   QStringLiteral("busybox"), QStringLiteral("env"),   QStringLiteral("setsid"),
        QStringLiteral("nohup")};
    return programs.contains(program);
}

std::optional<ApplicationIdentityLinux::Visited> ApplicationIdentityLinux::visit(qint64 pid) const {
    // Held first: what is read under the pid is this process's only if it still runs after the reads.
    const std::optional<ProcApplicationReader::Hold> held = m_processes.hold(pid);
    if (!held)
        return std::nullopt;
    const std::optional<ProcApplicationReader::Stat> stat = m_processes.stat(pid);
    const std::optional<ApplicationIdentityFacts> facts = m_processes.read(pid);
    if (!stat || !facts || !held->stillRuns())
        return std::nullopt;
    const std::optional<QString> application = resolve(*facts, *m_index->catalogue());
    const QString program = QFileInfo(facts->executable).fileName();
    if (!application && program.isEmpty())
        return std::nullopt;
    // A script no entry names is known by its file ("pass"), not by its interpreter ("bash"): it is
    // what the user leaves out.
    QString name = application.value_or(program);
    const bool command = facts->commandLine.contains(QStringLiteral("-c"));
    if (!application && runsScripts(program) && !command)
        if (const QString script = QFileInfo(DesktopEntry::scriptArgument(facts->commandLine)).fileName();
            !script.isEmpty() && !script.contains(QLatin1Char(' ')))
            name = script;
    const bool nameless = !application && runsScripts(program) && name == program && !command && stat->session != pid;
    return Visited{pid, *stat, name, application.has_value(), !application && copiesForOthers(program), nameless};
}

CopierIdentity ApplicationIdentityLinux::walkStarters(const Visited& copier, std::optional<qint64> connected) const {
    CopierIdentity result(copier.id, {copier.id});
    std::optional<QString> credited = copier.application ? std::optional(copier.id) : std::nullopt;
    const auto take = [&](const Visited& starter, bool ranIt) {
        if (!result.starters.contains(starter.id))
            result.starters.append(starter.id);
        if (!credited && ranIt && starter.application)
            credited = starter.id;
    };
    // A process that ran another started before it: a younger one under the same pid is a later
    // process given that pid. Fixture trees tell no start times.
    const auto startedBefore = [](const Visited& earlier, const Visited& later) {
        return earlier.stat.startTime == 0 || later.stat.startTime == 0 || earlier.stat.startTime <= later.stat.startTime;
    };
    // The entry the copier's tree was started from lasts in its environment when all that ran it has
    // exited (a tool started from its entry that pipes to xclip and quits): one more that ran it.
    if (copier.generic)
        if (const std::optional<QString> file = m_processes.launchedDesktopFile(copier.pid))
            if (const std::optional<QString> id = declaredId(*file)) {
                const QString entry = m_index->catalogue()->idIgnoringCase(*id).value_or(*id);
                if (!result.starters.contains(entry))
                    result.starters.append(entry);
            }
    QSet<qint64> seen{copier.pid};
    Visited current = copier;
    bool reached = false;
    // A job the copier was left in by what ran it, which it did not lead itself: a script or a
    // pipeline ran it, and what that was no longer tells. The job's or the session's leader goes on
    // past it, but it only started the job.
    bool jobEnded = false;
    bool untold = false;
    for (int step = 0; step < ancestryDepth; ++step) {
        const ProcApplicationReader::Stat& stat = current.stat;
        std::optional<Visited> next;
        // Its parent is who ran it while the two share a session (or it leads its own, as a terminal's
        // shell does). An orphan is given to init or a reaper of another session, which ran nothing.
        if (stat.parent > 1 && !seen.contains(stat.parent))
            if (auto parent = visit(stat.parent);
                parent && startedBefore(*parent, current)
                && (parent->stat.session == stat.session || stat.session == current.pid))
                next = parent;
        if (!next) {
            // Left by its parent: the job it was started in goes on in the process group's leader and the
            // other processes of the group (a script still running beside its helper), then the session's
            // leader (the shell of the terminal it was typed in).
            if (current.pid == copier.pid)
                for (const qint64 member : m_processes.groupMembers(stat.group)) {
                    if (member == stat.group || seen.contains(member))
                        continue;
                    seen.insert(member);
                    // Left out with it, never credited: a group may gather unrelated programs.
                    if (auto other = visit(member); other && !other->generic) {
                        take(*other, false);
                        reached = true;
                    }
                }
            for (const qint64 leader : {stat.group, stat.session}) {
                if (leader <= 1 || seen.contains(leader))
                    continue;
                // Left in a job it was not started as: whatever ran it inside the job (a script run
                // without job control) has exited, whether or not the job's leader still runs.
                if (current.pid == copier.pid && leader == stat.group && leader != connected.value_or(copier.pid))
                    jobEnded = true;
                if (auto found = visit(leader); found && startedBefore(*found, current)) {
                    next = found;
                    break;
                }
            }
        }
        if (!next)
            break;
        // A shell that tells no script may be any script's, read as it ended: it names no maker.
        untold = untold || next->nameless;
        seen.insert(next->pid);
        take(*next, true);
        reached = true;
        current = *next;
    }
    result.id = credited.value_or(copier.id);
    result.startersUnknown = copier.generic && (!reached || jobEnded || untold);
    qCDebug(lcCopierIdentity) << "copier" << copier.pid << copier.id << "was run by" << result.starters
                              << (result.startersUnknown ? "and nothing that still runs tells who ran it" : "");
    return result;
}

std::optional<CopierIdentity> ApplicationIdentityLinux::describeLive(qint64 pid, quint32 window,
                                                                     std::optional<qint64> connected) const {
    const std::optional<QString> id = identifyLive(pid, window);
    if (!id)
        return std::nullopt;
    // Ended while it was read: what it was named before, if anything, tells more than its name alone.
    std::optional<Visited> copier = visit(pid);
    if (!copier)
        return std::nullopt;
    // The owner window's own declarations name the copier before its process does.
    if (copier->id != *id) {
        copier->id = *id;
        copier->application = true;
        copier->generic = false;
    }
    return walkStarters(*copier, connected);
}

std::optional<CopierIdentity> ApplicationIdentityLinux::describeCopier(std::optional<qint64> pid, quint32 window) const {
    const auto keep = [this](qint64 key, const CopierIdentity& copier) {
        // Contents carried on under its pid (a cleaned copy, on our own window) are told by it too.
        const std::lock_guard lock(m_copiersMutex);
        m_copiers.insert(key, {copier, std::chrono::steady_clock::now()});
    };
    // How long each look took, for profiling the waits: QT_LOGGING_RULES="talvorn.CopierIdentity.debug=true".
    QElapsedTimer looking;
    looking.start();
    // What ran a copier for others, read as its client connected, is all the ancestry that still
    // runs could tell and more (what has exited since): taken as it is, without the slower looks at
    // what carries on a gone client's connection. Waited for only while it is being read.
    if (pid && window)
        if (const std::optional<CopierIdentity> caught = caughtCopier(*pid, window, false)) {
            qCDebug(lcCopierIdentity) << "copier of client" << *pid << "was run by" << caught->starters
                                      << "as it connected; told in" << looking.nsecsElapsed() / 1000 << "µs";
            keep(*pid, *caught);
            return caught;
        }
    std::optional<CopierIdentity> copier = describeFromWhatRuns(pid, window);
    qCDebug(lcCopierIdentity) << "copier of client" << pid.value_or(0) << "told by what runs in"
                              << looking.nsecsElapsed() / 1000 << "µs";
    if (!pid || !window)
        return copier;
    // A client not announced yet when what still runs tells nothing of who ran it: the announcement
    // comes on another connection, and may be read after the copy.
    if (copier && !copier->startersUnknown && !copier->id.isEmpty())
        return copier;
    const std::optional<CopierIdentity> caught = caughtCopier(*pid, window, true);
    if (!caught)
        return copier;
    CopierIdentity merged = copier.value_or(*caught);
    takeFindings(merged, *caught);
    qCDebug(lcCopierIdentity) << "copier of client" << *pid << "was run by" << caught->starters << "as it connected";
    keep(*pid, merged);
    return merged;
}

void ApplicationIdentityLinux::clientConnecting(quint32 base) {
    const std::lock_guard lock(m_caughtMutex);
    const auto now = std::chrono::steady_clock::now();
    m_caught.removeIf([now](const auto& item) { return item.value().gone && now - *item.value().gone > copierMemory; });
    if (m_caught.size() >= caughtLimit) {
        const auto oldest = std::min_element(m_caught.begin(), m_caught.end(),
                                             [](const Caught& a, const Caught& b) { return a.at < b.at; });
        m_caught.erase(oldest);
    }
    // Its ids are a new client's now, whatever an earlier one with them was.
    m_caught.insert(base, Caught{0, true, std::nullopt, now, std::nullopt});
}

void ApplicationIdentityLinux::clientConnected(quint32 base, std::optional<qint64> pid) {
    std::optional<CopierIdentity> copier;
    // Only a copier for others needs what ran it read now; any other program names itself.
    if (pid) {
        std::optional<Visited> connected = visit(*pid);
        // Ending already (a copier that forks at once): its stat still tells what ran it while it
        // waits to be reaped, and the name it ran under whether it copies for others.
        if (!connected)
            if (const auto ending = m_processes.stat(*pid, true); ending && copiesForOthers(ending->command))
                connected = Visited{*pid, *ending, ending->command, false, true, false};
        if (connected && connected->generic) {
            CopierIdentity walked = walkStarters(*connected);
            // Its parent had exited already: this tells no more than a later look.
            qCDebug(lcCopierIdentity) << "client" << base << "made by copier" << *pid << "run by" << walked.starters
                                      << (walked.startersUnknown ? "and nothing that still runs tells who ran it" : "");
            if (!walked.startersUnknown)
                copier = std::move(walked);
        } else {
            qCDebug(lcCopierIdentity) << "client" << base << "made by" << *pid << (connected ? "" : ", which has ended");
        }
    }
    {
        const std::lock_guard lock(m_caughtMutex);
        if (const auto found = m_caught.find(base); found != m_caught.end()) {
            found->pid = pid.value_or(0);
            found->pending = false;
            found->copier = std::move(copier);
        }
    }
    m_caughtChanged.notify_all();
}

void ApplicationIdentityLinux::clientGone(quint32 base) {
    const std::lock_guard lock(m_caughtMutex);
    if (const auto found = m_caught.find(base); found != m_caught.end() && !found->gone)
        found->gone = std::chrono::steady_clock::now();
}

std::optional<CopierIdentity> ApplicationIdentityLinux::caughtCopier(qint64 pid, quint32 window, bool wait) const {
    if (!m_clientStarts)
        return std::nullopt;
    const quint32 base = window & ~m_clientStarts->resourceMask();
    const auto now = std::chrono::steady_clock::now();
    std::unique_lock lock(m_caughtMutex);
    // A client still being read is waited for; one not announced yet only when what runs tells
    // nothing: the announcement comes on another connection, and may be read after the copy.
    const auto ready = [&] {
        const auto found = m_caught.constFind(base);
        return found == m_caught.cend() ? !wait : !found->pending;
    };
    m_caughtChanged.wait_until(lock, now + (m_caught.contains(base) ? caughtWait : announcedWait), ready);
    if (const auto found = m_caught.constFind(base); found != m_caught.cend())
        return !found->pending && found->pid == pid ? found->copier : std::nullopt;
    // Contents carried on by a client that connected before the announcements began (our own, for a
    // cleaned copy) name the copier's process, not its window.
    for (const Caught& caught : m_caught)
        if (!caught.pending && caught.pid == pid && caught.copier)
            return caught.copier;
    return std::nullopt;
}

bool ApplicationIdentityLinux::catchCopiersAsTheyConnect(const QString& display) {
    if (m_clientStarts)
        return true;
    m_clientStarts = X11ClientStarts::open(*this, display);
    return m_clientStarts != nullptr;
}

std::optional<CopierIdentity> ApplicationIdentityLinux::describeFromWhatRuns(std::optional<qint64> pid, quint32 window) const {
    using Clock = std::chrono::steady_clock;
    const auto remembered = [this](qint64 key) -> std::optional<CopierIdentity> {
        const std::lock_guard lock(m_copiersMutex);
        const auto found = m_copiers.constFind(key);
        if (found == m_copiers.cend() || Clock::now() - found->at > copierMemory)
            return std::nullopt;
        return found->copier;
    };
    const auto remember = [this](std::optional<qint64> key, const std::optional<CopierIdentity>& copier) {
        if (!key || !copier)
            return copier;
        const std::lock_guard lock(m_copiersMutex);
        const auto now = Clock::now();
        m_copiers.removeIf([now](const auto& item) { return now - item.value().at > copierMemory; });
        CopierIdentity kept = *copier;
        if (const auto earlier = m_copiers.constFind(*key); earlier != m_copiers.cend())
            takeFindings(kept, earlier->copier);
        m_copiers.insert(*key, {kept, now});
        return std::optional(kept);
    };

    // A process that is ending still runs for a moment after /proc stops telling its executable (a
    // copier that quits on losing the clipboard, just as its copy is cleaned): then only what it was
    // named before tells. What survives a fork is never asked about a process that still runs, only
    // once it has ended: a copier whose parent exits right after taking the clipboard is asked about
    // while that parent is being taken down, and its forked child tells only then.
    if (pid && m_processes.isLive(*pid)) {
        if (auto copier = describeLive(*pid, window))
            return remember(pid, copier);
        if (auto copier = remembered(*pid))
            return copier;
        // It may have ended since it was looked at.
        const bool ending = m_processes.isExiting(*pid) || !m_processes.isLive(*pid);
        const bool ended = ending && m_processes.waitForAnyToEnd({*pid}, endingWait);
        qCDebug(lcCopierIdentity) << "copier" << *pid << "runs and tells nothing;" << (ending ? "ending," : "not ending,")
                                  << (ended ? "ended" : "not ended");
        if (!ended)
            return std::nullopt;
    }
    if (pid)
        if (auto copier = remembered(*pid))
            return copier;
    // What the kernel tells: the process that carries on the gone client's connection. Held by
    // several programs, it names none, and the window's word and what carries on its job decide.
    std::optional<CopierIdentity> unnamed;
    if (pid && window) {
        QElapsedTimer holding;
        holding.start();
        std::optional<CopierIdentity> copier = identifyConnectionHolder(*pid);
        qCDebug(lcCopierIdentity) << "holders of" << *pid << "looked at in" << holding.nsecsElapsed() / 1000 << "µs";
        if (copier) {
            if (!copier->id.isEmpty())
                return remember(pid, copier);
            unnamed = std::move(copier);
        }
    }
    // The owner window's own word on its process, where that process still runs.
    if (m_windows && window)
        if (const auto declared = m_windows->declaredPid(window); declared && m_processes.isLive(*declared))
            return remember(pid, describeLive(*declared, window, pid));
    if (pid && !unnamed)
        if (const auto survivor = m_processes.survivorOf(*pid))
            return remember(pid, describeLive(*survivor, window, pid));
    if (window)
        if (auto id = identifyWindow(window))
            return remember(pid, CopierIdentity(*id, {*id}));
    // Remembered too: a cleaned copy carried on under its pid is judged by what ran its holders.
    return remember(pid, unnamed);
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

std::optional<CopierIdentity> ApplicationIdentityLinux::identifyConnectionHolder(qint64 gone) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + holdersSettleWait;
    for (;;) {
        const std::optional<QList<qint64>> holders = connectionHolders(gone);
        if (!holders)
            return std::nullopt;
        std::optional<QString> agreed;
        bool differ = false;
        // By the process alone: the owner window's class would make every holder look the same.
        QList<Visited> visited;
        for (const qint64 holder : *holders) {
            const std::optional<QString> id = identifyLive(holder, 0);
            differ = differ || !id || (agreed && *agreed != *id);
            if (id)
                agreed = id;
            if (auto seen = visit(holder))
                visited.append(*seen);
        }
        // Copiers such as xclip and xsel fork as they copy: of several, the youngest made this copy and
        // the others are left over from earlier ones (one serving the primary selection stays for good).
        const bool allCopiers = visited.size() == holders->size() && !visited.isEmpty()
                                && std::all_of(visited.cbegin(), visited.cend(), [](const Visited& v) {
                                       return v.generic && v.stat.startTime != 0;
                                   });
        if (allCopiers) {
            // Start times tell hundredths of a second; within one, the later pid is the later fork.
            const auto youngest = std::max_element(visited.cbegin(), visited.cend(), [](const Visited& a, const Visited& b) {
                return std::pair(a.stat.startTime, a.pid) < std::pair(b.stat.startTime, b.pid);
            });
            qCDebug(lcCopierIdentity) << "holders of" << gone << "are all copiers; the youngest is" << youngest->pid;
            return walkStarters(*youngest, gone);
        }
        qCDebug(lcCopierIdentity) << "holders of" << gone << "name" << (differ ? QStringLiteral("different programs") : *agreed);
        if (!differ) {
            if (visited.size() != holders->size())
                return CopierIdentity(*agreed, {*agreed});
            // One program: what ran any of them counts.
            CopierIdentity merged = walkStarters(visited.first(), gone);
            for (qsizetype i = 1; i < visited.size(); ++i) {
                const CopierIdentity other = walkStarters(visited[i], gone);
                for (const QString& starter : other.starters)
                    if (!merged.starters.contains(starter))
                        merged.starters.append(starter);
                merged.startersUnknown = merged.startersUnknown || other.startersUnknown;
            }
            return merged;
        }
        // Different programs hold such connections. The copier a new copy replaced quits on losing the
        // clipboard just then: once one of them has ended the rest are looked at again. Holders that all
        // stay are not told apart: the copy is none of theirs by name, and what ran any of them counts.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !m_processes.waitForAnyToEnd(*holders, left)) {
            CopierIdentity unnamed;
            for (const Visited& holder : visited)
                for (const QString& starter : walkStarters(holder, gone).starters)
                    if (!unnamed.starters.contains(starter))
                        unnamed.starters.append(starter);
            unnamed.startersUnknown = true;
            qCDebug(lcCopierIdentity) << "holders of" << gone << "are not told apart; what runs around them:" << unnamed.starters;
            return unnamed;
        }
    }
}

std::optional<bool> ApplicationIdentityLinux::copiesThroughCopiers(const QString& id) const {
    const std::shared_ptr<const DesktopEntryCatalogue> entries = m_index->catalogue();
    const DesktopEntry* entry = entries->find(id);
    if (!entry)
        if (const std::optional<QString> spelled = entries->idIgnoringCase(id))
            entry = entries->find(*spelled);
    if (!entry || !entry->isApplication || entry->hidden) {
        // A program run by its name has no window the identity could tie its copies to.
        if (QStandardPaths::findExecutable(id).isEmpty())
            return std::nullopt;
        return true;
    }
    if (entry->terminal || runsScripts(QFileInfo(entry->program).fileName()))
        return true;
    QString program = entry->programPaths.value(0);
    if (program.isEmpty() && !entry->program.isEmpty())
        program = QFileInfo(entry->program).isAbsolute() ? entry->program : QStandardPaths::findExecutable(entry->program);
    return !program.isEmpty() && isScript(program);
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

std::optional<QString> ApplicationIdentityLinux::launchFolder(const QString& desktopId) const {
    const std::shared_ptr<const DesktopEntryCatalogue> entries = m_index->catalogue();
    const DesktopEntry* entry = entries->find(desktopId);
    if (!entry || !entry->isApplication || entry->hidden || entry->workingDirectory.isEmpty())
        return std::nullopt;
    return entry->workingDirectory;
}

} // namespace talvorn::platform
