#pragma once

#include <QString>
#include <QStringList>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace quorvel {

// The second barrier of admission (the first is PeerAuthority): the client executables named in a root-owned configuration file
// ("AllowedClient=/usr/bin/TALVORN", one a line). A peer is accepted when SO_PEERCRED names a process
// whose /proc/<pid>/status names the same user and whose /proc/<pid>/exe is the same file (device and
// inode) as an allowed client; the executable check runs again before every request. The
// peer's pidfd (SO_PEERPIDFD, else pidfd_open) is held for as long as the connection: a check that ends
// with that process still alive was about that very process, so each /proc file is read once. Without a
// pidfd (kernels before 5.3) the start time, read before and after, keeps a recycled pid out.
class PeerVerifier final {
public:
    // An open pidfd of the peer, shared by the copies of its credentials and closed with the last one;
    // null where the kernel offers none.
    using ProcessHandle = std::shared_ptr<const int>;

    struct Peer {
        pid_t pid = 0;
        uid_t uid = 0;
        unsigned long long startTime = 0;
        ProcessHandle process = {};
    };

    // Reads the configuration, which must be a regular file (not a symbolic link) owned by `owner` and not
    // writable by group or others; every allowed client must be an absolute path. Fails with a sentence.
    static std::expected<PeerVerifier, QString> fromConfiguration(const QString& path, uid_t owner,
                                                                  const QString& procRoot = QStringLiteral("/proc"));
    // Who is at the other end of a connected socket, as the kernel says at once: its pid and user, and a
    // handle on the process. Tests give their own reader, to stand for processes of other users.
    struct Credentials {
        pid_t pid = 0;
        uid_t uid = 0;
        ProcessHandle process = {};
    };
    using CredentialsReader = std::function<std::optional<Credentials>(int socket)>;

    PeerVerifier(QStringList allowedClients, uid_t owner, QString procRoot = QStringLiteral("/proc"),
                 CredentialsReader credentials = {});

    // One SO_PEERCRED and the peer's pidfd, believed when /proc/<pid>/status names the same user: the one
    // file read before a connection is counted against its user's places.
    static std::optional<Credentials> socketCredentials(int socket, const QString& procRoot = QStringLiteral("/proc"));
    // The effective user of a /proc/<pid>/status text; none for a text that does not name one.
    static std::optional<uid_t> effectiveUserFromStatus(const QByteArray& text);

    const QStringList& allowedClients() const { return m_allowed; }

    // The credentials of the process at the other end of a connected Unix socket.
    std::optional<Credentials> credentials(int socket) const { return m_credentials(socket); }
    // Checks the process the credentials name: its executable is an allowed client.
    std::optional<Peer> verify(const Credentials& credentials) const;
    // Checks a process again: still the same process, same executable.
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
