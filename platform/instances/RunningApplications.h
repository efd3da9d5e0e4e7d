#pragma once

#include "platform/PlatformError.h"
#include "platform/instances/ActivationReply.h"
#include "platform/instances/ActivationRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn::platform {

// The identifier of every copy of TALVORN.
inline QString talvornApplicationIdentifier() {
    return QStringLiteral("app.talvorn.mac");
}

// What claiming the single instance came to.
enum class InstanceClaim {
    // This process is the one copy of the session and goes on.
    thisCopyRuns,
    // The running copy acknowledged this process's request; this process ends.
    handedToRunningCopy,
};

struct RunningApplication {
    qint64 pid = 0;
    // The application's identity: "app.talvorn.mac" for copies of TALVORN, the desktop-file id or
    // executable name for other programs.
    QString identifier;
    QString name;
    QString executable;
    std::optional<QDateTime> launchDate;
    bool terminated = false;
};

// What one report of changed applications covers. A backend that cannot tell the two apart reports
// both.
struct ApplicationChanges {
    // Applications were launched or quit (on X11: the window manager's client list changed).
    bool launchedOrQuit = true;
    // Another application came forward (the active window changed).
    bool frontmostChanged = true;
};

// The applications running in this session, and the channel through which a second copy of TALVORN
// hands its files to the first and brings it forward.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    virtual RunningApplication current() const = 0;
    // Other live copies of TALVORN of this user: processes of this program, and the session's running
    // copy wherever its executable lies.
    virtual QList<RunningApplication> copiesOfThisApplication() const = 0;
    // Every live application of this user. May be called from any thread: it reads files of every
    // process, which callers do off the main thread.
    virtual QList<RunningApplication> all() const = 0;
    // The application that owns the active window, when the session can tell.
    virtual std::optional<RunningApplication> frontmost() const = 0;

    // One copy per user session, whatever the executable's path: claims the session for this process,
    // or hands `request` to the copy that runs (file URLs and paths relative to this process's working
    // folder are made absolute first) and waits up to 10 seconds for its acknowledgement while that copy
    // lives. A sentence when the running copy did not answer or the session's lock cannot be used
    // safely; the process must then end without running. Blocks; once, at launch.
    virtual std::expected<InstanceClaim, PlatformError> claimSingleInstance(const ActivationRequest& request) = 0;
    // Starts accepting the requests of later copies; only after this process claimed the session.
    // `onActivated` runs on the main thread.
    virtual std::expected<void, PlatformError>
    listenForActivation(std::function<void(const ActivationRequest& request)> onActivated) = 0;

    // Answers the later copy that sent a command; only the first call counts.
    using CommandReply = std::function<void(const ActivationReply& reply)>;
    // Requests that carry a command go to `onCommand` instead of the activation handler, on the main
    // thread; the later copy waits (up to 10 seconds) for `reply`, which may come later. Without a
    // handler such a request is answered with a failure.
    virtual void setOnCommand(std::function<void(const ActivationRequest& request, CommandReply reply)> onCommand) = 0;
    // The running copy's answer to the command of the request claimSingleInstance handed over; none
    // when the request had no command or the running copy did not give one.
    virtual std::optional<ActivationReply> commandReply() const = 0;

    // Called on the main thread, merged, after applications were activated, launched or quit.
    // An empty handler stops the watching.
    virtual void setOnApplicationsChanged(std::function<void()> handler) = 0;
    // The same reports, saying what changed, so a reader of the running set need not rescan it on
    // every focus change. Replaces the handler of setOnApplicationsChanged; an empty handler stops the
    // watching. Until a backend tells the kinds apart, every report covers both.
    virtual void setOnApplicationChanges(std::function<void(ApplicationChanges changes)> handler) {
        if (!handler) {
            setOnApplicationsChanged({});
            return;
        }
        setOnApplicationsChanged([handler = std::move(handler)] { handler(ApplicationChanges{}); });
    }
};

} // namespace talvorn::platform
