#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>

class QLocalServer;

namespace talvorn::platform {

// The channel through which a later copy of TALVORN hands its files to the running one. Each copy
// listens on its own Unix socket, named after its process id, in a folder of the user's runtime
// folder that only the user can enter (0700). The listener serves only peers of the same user
// (SO_PEERCRED) and reads one bounded request (ActivationRequest) per connection; the sender checks
// that the socket belongs to the copy it meant.
class ActivationChannel final {
public:
    using Handler = std::function<void(const QStringList& files)>;

    // How long send() keeps trying to reach a copy that is still starting, and then waits for its answer.
    static constexpr std::chrono::milliseconds connectBudget{2000};
    static constexpr std::chrono::milliseconds answerTimeout{2000};
    // A peer that has not sent its whole request by then is dropped.
    static constexpr std::chrono::milliseconds requestTimeout{5000};
    static constexpr int maxOpenConnections = 8;

    static QString socketFolder(const QString& runtimeFolder);
    static QString socketPath(const QString& runtimeFolder, qint64 pid);

    explicit ActivationChannel(QString runtimeFolder);
    ~ActivationChannel();
    ActivationChannel(const ActivationChannel&) = delete;
    ActivationChannel& operator=(const ActivationChannel&) = delete;

    // Starts listening as this process; `handler` runs on the main thread for every accepted request,
    // after the sender has its acknowledgement. A second call only replaces the handler. Main thread.
    std::expected<void, PlatformError> listen(Handler handler);
    bool isListening() const;

    // Hands `files` (absolute paths) to the copy with process id `pid` and waits for its
    // acknowledgement; blocks for up to connectBudget + answerTimeout. Any thread.
    static std::expected<void, PlatformError> send(const QString& runtimeFolder, qint64 pid,
                                                   const QStringList& files);

private:
    void acceptPending();

    QString m_runtimeFolder;
    Handler m_handler;
    std::unique_ptr<QLocalServer> m_server;
    int m_openConnections = 0;
};

} // namespace talvorn::platform
