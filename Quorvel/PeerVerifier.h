#pragma once

#include <QString>
#include <QStringList>
#include <expected>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace quorvel {

// The second barrier of admission (the first is PeerAuthority): the client executables named in a root-owned configuration file
// ("AllowedClient=/usr/bin/TALVORN", one a line). A peer is accepted when SO_PEERCRED names a process
// whose /proc/<pid>/exe is the same file (device and inode) as an allowed client, whose /proc/<pid>/status
// names the same user, and whose start time did not change while it was checked; the same check runs
// again before every request. Where the kernel hands out a pidfd for the peer (SO_PEERPIDFD), the
// process behind the pid is pinned by it: a pid recycled while /proc was read fails the check.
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
    // Who is at the other end of a connected socket: its pid and user, or none when that cannot be
    // established. Tests give their own, to stand for processes of other users.
    struct Credentials {
        pid_t pid = 0;
        uid_t uid = 0;
    };
    using CredentialsReader = std::function<std::optional<Credentials>(int socket)>;

    PeerVerifier(QStringList allowedClients, uid_t owner, QString procRoot = QStringLiteral("/proc"),
                 CredentialsReader credentials = {});

    // The kernel's word on the peer (SO_PEERCRED, checked against /proc/<pid>/status and, where the
    // kernel has it, pinned by SO_PEERPIDFD).
    static std::optional<Credentials> socketCredentials(int socket, const QString& procRoot = QStringLiteral("/proc"));
    // Only the user SO_PEERCRED names, for counting the refusals of a peer that failed the check.
    static std::optional<uid_t> socketUser(int socket);
    // The effective user of a /proc/<pid>/status text; none for a text that does not name one.
    static std::optional<uid_t> effectiveUserFromStatus(const QByteArray& text);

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
    CredentialsReader m_credentials;
};

} // namespace quorvel
