#pragma once

#include "platform/sockets/ListeningSockets.h"

#include <QByteArrayView>
#include <QSet>
#include <chrono>

namespace talvorn::platform {

// The kernel's socket table through one NETLINK_SOCK_DIAG dump per family (nothing under /proc/net
// is read: the kernel walks its whole table for those), owners from the descriptor links of the
// processes under `<root>/proc` that this user may look into, and stopping through a pidfd whose
// process's start time is checked after it was opened.
class ListeningSocketsLinux final : public ListeningSockets {
public:
    explicit ListeningSocketsLinux(QString root = QStringLiteral("/"));

    std::expected<QList<OwnedSocket>, PlatformError> scan() override;
    StopOutcome stop(qint32 pid, quint64 launch) override;
    quint32 userId() const override;

    // How long a process has to quit before it is ended, and to go once ended.
    static constexpr std::chrono::milliseconds quitWait{3000};
    static constexpr std::chrono::milliseconds killWait{1000};

    // One reply buffer of a dump: appends its listening sockets to `into` and says whether the dump is
    // done. Fails on a netlink error message or a malformed message.
    static std::expected<bool, PlatformError> parseReply(QByteArrayView reply, QList<ListeningSocket>& into);
    // An address of `family` (AF_INET, AF_INET6) as the rows show it, from its bytes (4 or 16).
    static QString addressText(int family, QByteArrayView bytes);
    // The processes under `root` whose descriptors point at these socket inodes: /proc/<pid>/fd links
    // "socket:[inode]".
    static QList<std::pair<quint64, SocketOwner>> owners(const QString& root, const QSet<quint64>& inodes,
                                                         std::optional<quint32> onlyUser);

private:
    QString m_root;
};

} // namespace talvorn::platform
