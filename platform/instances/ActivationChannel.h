#pragma once

#include "platform/PlatformError.h"
#include "platform/instances/ActivationReply.h"
#include "platform/instances/ActivationRequest.h"

#include <QString>
#include <chrono>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {

class LocalListener;
class LocalStream;

// One copy of TALVORN per user session, whatever the executable's path, and the channel through which
// a later copy hands its files to it.
//
// Everything lives in "<runtime>/TALVORN", a folder only the user can enter (0700, owned by the user,
// in a runtime folder nobody else can write to): the lock file "instance.lock", which the running copy
// holds with flock() for as long as it lives (the kernel lets go when the process ends, however it
// ends), and the socket "activation.socket", on which only the holder listens. The listener serves
// only peers of the same user (SO_PEERCRED) and reads one bounded request per connection; the sender
// checks the socket's owner the same way. A request that carries a command is answered with the
// command's ActivationReply once the running copy has performed it, instead of the plain acknowledgement.
class ActivationChannel final {
public:
    using Handler = std::function<void(const ActivationRequest& request)>;
    // Answers the later copy; only the first call counts.
    using Reply = std::function<void(const ActivationReply& reply)>;
    using CommandHandler = std::function<void(const ActivationRequest& request, Reply reply)>;

    enum class Claim {
        // This process holds the lock: it is the copy that runs.
        thisCopyRuns,
        // Another copy holds it and acknowledged the request.
        handedToRunningCopy,
    };

    // How long a later copy waits for the running copy's acknowledgement.
    static constexpr std::chrono::milliseconds defaultAnswerTimeout{10000};
    // A peer that has not sent its whole request this long after it connected is dropped. A later copy
    // sends its request as soon as it connects, so only a peer that holds a connection idle, or stalls
    // in the middle of a frame, waits this long; each connection's deadline is its own, so no number of
    // them holds up another.
    static constexpr std::chrono::milliseconds requestTimeout{2000};
    // Every connection is read from the moment it is accepted. At most this many are open at once (well
    // under a session's descriptor limit); one more closes the oldest that has not sent its whole
    // request yet, since a later copy sends at once and is the newest: however many idle or stalled
    // connections another process of this user holds, a verb is read as it arrives.
    static constexpr int maxOpenConnections = 256;
    // Connections taken from the listener before the ones already open are read again: far fewer than
    // the open connections, so one that has just connected outlives many turns of a flood.
    static constexpr int acceptedPerTurn = 16;

    static QString folder(const QString& runtimeFolder);
    static QString lockPath(const QString& runtimeFolder);
    static QString socketPath(const QString& runtimeFolder);

    explicit ActivationChannel(QString runtimeFolder,
                               std::chrono::milliseconds answerTimeout = defaultAnswerTimeout);
    // Stops listening before it lets go of the lock, so the socket file it removes is never a later
    // holder's.
    ~ActivationChannel();
    ActivationChannel(const ActivationChannel&) = delete;
    ActivationChannel& operator=(const ActivationChannel&) = delete;

    // Takes the session's lock, or hands `request` (absolute paths) to the copy that holds it. While
    // that copy holds the lock, waits up to the answer timeout for its acknowledgement (it may still
    // be starting); when it lets go of the lock meanwhile, this process takes it and runs. Fails with
    // a sentence when the folder is not safe to use or the running copy did not answer. Blocks; any
    // thread, one call at a time.
    std::expected<Claim, PlatformError> claim(const ActivationRequest& request);
    bool holdsClaim() const { return m_holdsLock; }
    // The running copy's answer to the command of the request the last claim handed over; none when
    // that request had no command.
    const std::optional<ActivationReply>& commandReply() const { return m_commandReply; }

    // Starts listening; only the holder of the claim may. `handler` runs on the main thread for every
    // accepted request, after the sender has its acknowledgement. A second call only replaces the
    // handler. Main thread.
    std::expected<void, PlatformError> listen(Handler handler);
    bool isListening() const;
    // Serves the requests that carry a command, on the main thread, before the later copy has its
    // answer; it waits for `reply` up to its answer timeout. Without one, such a request is answered
    // with a failure. Main thread.
    void setCommandHandler(CommandHandler handler) { m_commandHandler = std::move(handler); }

    // The process id recorded by the copy that holds the lock, while one other than this process
    // holds it.
    std::optional<qint64> otherHolder() const;

private:
    enum class Attempt { answered, refused, noAnswer, lockTaken };

    std::expected<bool, PlatformError> openLock();
    std::expected<bool, PlatformError> tryLock();
    std::expected<Claim, PlatformError> handOver(const QByteArray& bytes, bool expectsCommandReply);
    void acceptPending();
    void serve(std::unique_ptr<LocalStream> socket);
    void makeRoom();

    QString m_runtimeFolder;
    std::chrono::milliseconds m_answerTimeout;
    int m_lock = -1;
    bool m_holdsLock = false;
    Handler m_handler;
    CommandHandler m_commandHandler;
    std::optional<ActivationReply> m_commandReply;
    // The open connections, oldest first, each with whether its request has been read whole (only
    // those still being read are closed to make room). Declared before the listener, whose sockets
    // leave this list as they are destroyed with it.
    struct OpenConnection {
        LocalStream* socket = nullptr;
        bool requestRead = false;
    };
    std::deque<OpenConnection> m_open;
    std::unique_ptr<LocalListener> m_server;
};

} // namespace talvorn::platform
