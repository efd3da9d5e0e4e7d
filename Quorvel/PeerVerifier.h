#pragma once

#include <QString>
#include <QStringList>
#include <expected>
#include <optional>
#include <sys/types.h>

namespace quorvel {

// The second barrier of admission (the first is PeerAuthority): the client executables named in a root-owned configuration file
// ("AllowedClient=/usr/bin/TALVORN", one a line). A peer is accepted when SO_PEERCRED names a process
// whose /proc/<pid>/exe is the same file (device and inode) as an allowed client, and whose start time
// did not change while it was checked; the same check runs again before every request.
class PeerVerifier final {
public:
    struct Peer {
        pid_t pid = 0;
        uid_t uid = 0;
        unsigned long long startTime = 0;
    };

    // Reads the configuration, which must be a regular file (not a symbolic link) owned by `owner` and not
    // writable by group or others; every allowed client must be an absolute path. Fails with a sentence.
    static std::expected<PeerVerifier, QString> fromConfiguration(const QString& path, uid_t owner,
                                                                  const QString& procRoot = QStringLiteral("/proc"));
    PeerVerifier(QStringList allowedClients, uid_t owner, QString procRoot = QStringLiteral("/proc"));

    const QStringList& allowedClients() const { return m_allowed; }

    // Checks the process at the other end of a connected Unix socket.
    std::optional<Peer> verify(int socket) const;
    // Checks a process again: same start time, same executable.
    bool stillValid(const Peer& peer) const;
    bool executableAllowed(pid_t pid) const;
    // Field 22 of a /proc/<pid>/stat line. The process name in it is the peer's own choice and may hold
    // spaces, parentheses and new lines; nothing for a line that does not parse.
    static std::optional<unsigned long long> startTimeFromStat(const QByteArray& text);

private:
    std::optional<unsigned long long> startTime(pid_t pid) const;
    bool clientTrusted(const QString& path) const;

    QStringList m_allowed;
    uid_t m_owner;
    QString m_procRoot;
};

} // namespace quorvel
