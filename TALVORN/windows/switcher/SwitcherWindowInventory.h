#pragma once

#include "TALVORN/windows/switcher/SwitcherWindow.h"
#include "TALVORN/windows/switcher/SwitcherWindowCommand.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class WindowSystem;
struct WindowDescription;
} // namespace platform

// The switcher's inventory of other applications' windows: lists them in switcher order with an
// identifier that stays the same from one listing to the next, remembers which window was focused
// last (the X window the window manager named active), and brings a chosen window forward or runs a
// window command on it.
//
// An entry is one X window of one process run: when the process behind the id was relaunched (its
// start time changed) the window is a new one. Main thread: every read is one batch to the X server
// with a short deadline, so a listing never waits on an application.
class SwitcherWindowInventory final {
public:
    static constexpr int activationChecks = 40;
    static constexpr std::chrono::milliseconds activationInterval{50};

    // `uptime`: monotonic nanoseconds (the recency clock, shared with the own windows). `ownPid`:
    // this process, whose windows are listed by the own-window registry instead.
    SwitcherWindowInventory(platform::WindowSystem& windows, std::function<quint64()> uptime, qint64 ownPid);
    ~SwitcherWindowInventory();

    // Every normal window and dialog of the other processes, in switcher order (most recently
    // focused first, then front to back); new windows get entries, closed ones lose them.
    QList<SwitcherWindow> listWindows();
    // Stamps the window as focused now; its identifier, or none for a window of this process or one
    // that is not a listed kind of window.
    std::optional<QUuid> recordFocus(quint32 window);
    // The same for a window already read.
    std::optional<QUuid> recordFocus(const platform::WindowDescription& window);
    // Forgets every window: identifiers are new after this.
    void forget();
    std::optional<quint32> windowID(const QUuid& id) const;

    // Brings the window forward with the focus and watches, for about two seconds, that it became the
    // active window, asking again at fixed moments. `done` gets none on success, or the message for
    // the user; it is never called once `context` is gone or the activation was cancelled.
    void activate(const QUuid& id, QObject* context, std::function<void(std::optional<QString>)> done);
    void cancelActivation();
    // Runs the command; none when it was carried out, else the message for the user.
    std::optional<QString> perform(SwitcherWindowCommand command, const QUuid& id);

    // The switcher's order: larger recency, then nearer the front, then (same application name) the
    // identifier's text, else the application names.
    static bool comesBefore(const SwitcherWindow& a, const SwitcherWindow& b);

private:
    // Why windows cannot be reached here: the window system's own sentence (no X11 session, no EWMH
    // window manager), never a permission to grant.
    QString unmanageable() const;

    struct Entry {
        quint32 window = 0;
        qint64 pid = 0;
        quint64 recency = 0;
        std::optional<QDateTime> launchDate;
    };
    struct Activation;

    QUuid identifier(quint32 window, qint64 pid, const std::optional<QDateTime>& launchDate);
    void check(const std::shared_ptr<Activation>& activation);

    platform::WindowSystem& m_windows;
    std::function<quint64()> m_uptime;
    qint64 m_ownPid;
    QHash<QUuid, Entry> m_entries;
    quint64 m_activationGeneration = 0;
};

} // namespace talvorn
