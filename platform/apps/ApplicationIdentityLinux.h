#pragma once

#include "platform/apps/ApplicationIdentity.h"
#include "platform/apps/ApplicationIdentityFacts.h"
#include "platform/apps/ProcApplicationReader.h"
#include "platform/apps/X11ClientStarts.h"

#include <QHash>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace talvorn::platform {

class DesktopEntryCatalogue;
class DesktopEntryIndex;
class WindowPropertyReader;

// Identifies windows and processes from their X properties, /proc and the installed desktop entries.
//
// Who made a copy (describeCopier), the one model history and clean paste judge copies by.
//
// The facts, asked in this order, the first that answers deciding:
// 1. What was read as the owner window's client connected (catchCopiersAsTheyConnect): for a copier
//    for others (xclip, xsel, a shell), its parents, job and session as they were then; a process
//    already ending is read from the stat it keeps until it is reaped. Taken as it is when it found who
//    ran the copier; waited for only while that client is being read.
// 2. The requestor's connection, while the process the X server names for it runs: it names itself,
//    with the owner window's own declarations, and the systemd scope the desktop started it in, which
//    every process it forks keeps even once it has left its session (xsel's serving process does).
// 3. Once that process is gone (a copier that forked and let its parent exit): the process now holding
//    its connection (the kernel's socket table), else the window's _NET_WM_PID, else what carries on
//    its process group or session, else the window's own properties.
// 4. Whatever 2 or 3 found, the ancestry that still runs around it: its parents while they share its
//    session, the leader and other members of its process group, then its session's leader and on up
//    (the terminal's shell a pipeline was typed in, which still runs when the pipeline's first command
//    and the copier's parent have exited), each process taken only when it started before the one it
//    ran and still runs after it was read.
//
// When a source misses, the next is asked, within bounds: 1 not announced yet → 2, and 1 again for up
// to announcedWait once 2-4 found no one who ran it; 2 ending as it is asked → waited for up to
// endingWait, then 3; the connection held by different programs → up to holdersSettleWait for the
// one the copy replaced to quit, then what runs around each of them, the copy made by none of them by
// name; nothing at all → no answer.
//
// The rule history and clean paste judge by, which no timing can break: a copy is kept when its maker
// is identified and is not excluded, or when no excluded application could have made it.
// - Identified: an application named by the copy's own window or process, or a copier for others
//   (xclip, xsel) whose starters 1-4 found; the copy is left out when it or any of its starters is
//   excluded.
// - Not identified: a copier for others whose starters have ended with nothing that lasts to tell them
//   (startersUnknown), or an owner nothing names. Such a copy may be any program's that copies through
//   such copiers; an installed application with windows copies through them and is identified by them.
//   So it is left out while an excluded id may copy through copiers (copiesThroughCopiers: a script, a
//   terminal entry, a program run by its name), and kept while every exclusion is a windowed one.
// The catch (1) and the looks at what lasts (the scope, the entry the tree was started from, the
// connection's holders, the job and session) only turn more copies into identified ones; a miss never
// lets an excluded tool's copy through. What can't have both: while a script is excluded, an ordinary
// copier typed in a terminal whose job has ended before it was caught is not told from the script's
// and is left out too, and history says which exclusion made it so.
class ApplicationIdentityLinux final : public ApplicationIdentity, private X11ClientStarts::Listener {
public:
    // `windows`: null without an X server (windows are then not identified).
    ApplicationIdentityLinux(std::shared_ptr<const DesktopEntryIndex> index, ProcApplicationReader processes,
                             std::shared_ptr<const WindowPropertyReader> windows);
    ~ApplicationIdentityLinux() override;

    bool canIdentifyWindows() const override { return m_windows != nullptr; }
    std::optional<QString> identifyProcess(qint64 pid) const override;
    std::optional<QString> identifyWindow(quint32 windowId) const override;
    // The copier's id as describeCopier tells it (nothing for a copy made by none of several holders by
    // name). A copier once named is remembered for copierMemory, so contents carried on after it exited
    // (a cleaned copy, whose copier quit on losing the clipboard) still name it.
    std::optional<QString> identifyCopier(std::optional<qint64> pid, quint32 window) const override;
    // By the model above: the copier credited to the nearest installed application among it and what
    // ran it, with every one of them as its starters.
    std::optional<CopierIdentity> describeCopier(std::optional<qint64> pid, quint32 window) const override;
    // Reads what ran each copier (xclip, xsel …) as it connects to the X server, while what ran it
    // still runs: describeCopier then tells it once they have all exited. False when the server can't
    // announce its clients (no RECORD or X-Resource); copies are then judged by what still runs when
    // they are read. `display` empty: $DISPLAY.
    bool catchCopiersAsTheyConnect(const QString& display = {});
    // A program that copies for whoever runs it: xclip, xsel, wl-copy, a shell.
    static bool copiesForOthers(const QString& program);
    static constexpr int ancestryDepth = 64;
    std::optional<bool> copiesThroughCopiers(const QString& id) const override;
    std::optional<QString> applicationName(const QString& desktopId) const override;
    std::optional<QString> applicationIcon(const QString& desktopId) const override;
    std::optional<QStringList> launchCommand(const QString& desktopId) const override;
    std::optional<QString> launchFolder(const QString& desktopId) const override;

    // The decision, from the facts alone, first answer wins:
    // 1. the window's _GTK_APPLICATION_ID, 2. its _KDE_NET_WM_DESKTOP_FILE, 3. the Flatpak, then Snap
    //    application it runs in — each the application's own declaration, trusted even when no entry
    //    is installed under it (the installed spelling is preferred when only letter case differs);
    // 4. the id of the systemd unit the desktop launched it in, 5. WM_CLASS (class, then instance)
    //    against StartupWMClass and ids, 6. the executable against Exec and TryExec — each only when an
    //    entry of that id is installed.
    static std::optional<QString> resolve(const ApplicationIdentityFacts& facts,
                                          const DesktopEntryCatalogue& entries);

    // How long a named copier is remembered after its process ended.
    static constexpr std::chrono::seconds copierMemory{60};
    // How long the connecting process of a copier is waited for when it is exiting as it is asked
    // about (a copier whose parent exits right after taking the clipboard): it tells nothing of itself
    // then, and what survives it can be asked only once it has ended.
    static constexpr std::chrono::milliseconds endingWait{1000};
    // How long the holders of a gone client's connection are given to settle when they name different
    // programs: the copier a new copy replaced quits on losing the clipboard just then, and each that
    // ends is looked past. Holders that all stay that long are not told apart.
    static constexpr std::chrono::milliseconds holdersSettleWait{400};

    // For a client whose process `gone` has ended (a copier that connected, forked and let its parent
    // exit, as `echo secret | xclip` does): the live processes that may hold its connection now. The
    // kernel tells which processes hold the client end of each connection; one that no live client's
    // process holds, or one held beside a process's own, belongs to a client whose process is gone.
    // A connection every process has let go of is closing (a copier that just quit) and is no one's.
    // Nothing when that cannot be told: the server's connections or the socket table cannot be read,
    // a connection is held only where this user cannot look, or fewer such connections are found than
    // clients whose process is gone. A gone client the server has listed for `keptClientAge` is one it
    // keeps without a connection (a desktop picture set by feh, xsetroot or an earlier run of ours) and
    // is not counted among them.
    std::optional<QList<qint64>> connectionHolders(qint64 gone) const;
    static constexpr std::chrono::milliseconds keptClientAge{2000};

    // How long a look at a copier waits for what was read as its client connected: while that read
    // goes on, and when it has not been announced yet (the server announces on another connection).
    static constexpr std::chrono::milliseconds caughtWait{1000};
    static constexpr std::chrono::milliseconds announcedWait{250};
    // How many connected clients' copiers are kept at most; the oldest are let go first.
    static constexpr int caughtLimit = 512;

private:
    // The id, else the executable's name, of a live process, with the window's facts beside it.
    std::optional<QString> identifyLive(qint64 pid, quint32 window) const;
    // The one application every holder of a gone client's connection is, by their processes alone;
    // of holders that are all copiers (xclip, xsel), the youngest. When they differ otherwise (the
    // copier is not told from another program's leftover copier): an empty id, with what ran each of
    // them as the starters. Nothing when no holder is found.
    std::optional<CopierIdentity> identifyConnectionHolder(qint64 gone) const;
    // A live process as the walk over what ran a copier reads it.
    struct Visited {
        qint64 pid = 0;
        ProcApplicationReader::Stat stat;
        QString id;
        bool application = false;
        bool generic = false;
        // An interpreter whose script nothing read tells (no script argument, no -c), and which leads
        // no session as a terminal's shell does: a script's process caught as it ends, or a subshell.
        bool nameless = false;
    };
    std::optional<Visited> visit(qint64 pid) const;
    // `connected`: the process the server named for the copier's client, when it is not the copier
    // (one that forked), or nothing.
    CopierIdentity walkStarters(const Visited& copier, std::optional<qint64> connected = std::nullopt) const;
    std::optional<CopierIdentity> describeLive(qint64 pid, quint32 window,
                                               std::optional<qint64> connected = std::nullopt) const;
    std::optional<CopierIdentity> describeFromWhatRuns(std::optional<qint64> pid, quint32 window) const;

    // What was read of a copier as its client connected.
    void clientConnecting(quint32 base) override;
    void clientConnected(quint32 base, std::optional<qint64> pid) override;
    void clientGone(quint32 base) override;
    // The copier read as the owner window's client connected, when that client was made by `pid`;
    // `wait`: also waits a moment for a client not announced yet.
    std::optional<CopierIdentity> caughtCopier(qint64 pid, quint32 window, bool wait) const;

    std::shared_ptr<const DesktopEntryIndex> m_index;
    ProcApplicationReader m_processes;
    std::shared_ptr<const WindowPropertyReader> m_windows;
    struct Remembered {
        CopierIdentity copier;
        std::chrono::steady_clock::time_point at;
    };
    mutable std::mutex m_copiersMutex;
    mutable QHash<qint64, Remembered> m_copiers;
    // When each gone client other than the one asked about was first seen listed.
    mutable std::mutex m_goneClientsMutex;
    mutable QHash<qint64, std::chrono::steady_clock::time_point> m_goneClientsSince;
    // By the client's id base: the process that made it, and what ran that process as it connected
    // (nothing while it is read, or when it was no copier or had exited already).
    struct Caught {
        qint64 pid = 0;
        bool pending = true;
        std::optional<CopierIdentity> copier;
        std::chrono::steady_clock::time_point at;
        std::optional<std::chrono::steady_clock::time_point> gone;
    };
    mutable std::mutex m_caughtMutex;
    mutable std::condition_variable m_caughtChanged;
    QHash<quint32, Caught> m_caught;
    // Last: its thread, which calls in, ends before the rest goes.
    std::unique_ptr<X11ClientStarts> m_clientStarts;
};

} // namespace talvorn::platform
