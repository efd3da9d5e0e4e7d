#pragma once

#include "shared/DriveHealthLogReply.h"

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <sys/types.h>

namespace talvorn {
class HelperFrameReader;
}

namespace talvorn::platform {

// Asks TALVORN's installed helper, Quorvel, for an NVMe disk's health log: the helper is root and may
// send the controller the admin command, the application may not. One kept connection, opened on the
// first read and again after any failure; each read waits at most `limit` (the helper asks polkit
// about a new connection first). The helper is believed only at a trusted socket place whose peer is
// `helperUser` (shared with the application's other helper clients). Blocking: for the statistics
// sampler's executor only; reads from several threads take turns.
class NVMeHealthHelperClient final {
public:
    struct Options {
        QString socketPath = QStringLiteral("/run/talvorn/quorvel.sock");
        uid_t helperUser = 0;
        std::chrono::milliseconds limit{3000};
        // After a helper that is missing or did not answer, reads give its reason again for this long
        // without asking: a refused connection costs the helper a polkit check.
        std::chrono::milliseconds quietAfterFailure{30000};
    };

    explicit NVMeHealthHelperClient(Options options);
    ~NVMeHealthHelperClient();
    NVMeHealthHelperClient(const NVMeHealthHelperClient&) = delete;
    NVMeHealthHelperClient& operator=(const NVMeHealthHelperClient&) = delete;

    // The helper's reply for the disk, or why no helper answered (not installed, not trusted, silent).
    std::expected<DriveHealthLogReply, QString> read(const QString& disk);

private:
    std::expected<void, QString> connectIfNeeded();
    void disconnect();

    Options m_options;
    std::mutex m_mutex;
    int m_fd = -1;
    std::uint32_t m_nextCallId = 1;
    std::unique_ptr<HelperFrameReader> m_reader;
    QString m_lastFailure;
    QElapsedTimer m_sinceFailure;
};

} // namespace talvorn::platform
