#pragma once

#include "platform/apps/WindowPropertyReader.h"

#include <QHash>
#include <mutex>

struct xcb_connection_t;

namespace talvorn::platform {

// Reads window properties with plain requests on a connection it is given (the session's shared one);
// it neither owns the connection nor reads its events.
class WindowPropertyReaderXcb final : public WindowPropertyReader {
public:
    // `connection` must outlive the reader.
    explicit WindowPropertyReaderXcb(xcb_connection_t* connection);

    std::optional<QString> stringProperty(quint32 window, const QString& name) const override;
    std::optional<WindowClass> wmClass(quint32 window) const override;
    // The process the X server sees at the other end of the window's client connection (X-Resource
    // extension): right even for a sandboxed client whose _NET_WM_PID counts in its own pid namespace,
    // and nothing for a client on another machine. Only a server without that extension is asked for
    // _NET_WM_PID, and then only when WM_CLIENT_MACHINE names this machine.
    std::optional<qint64> pid(quint32 window) const override;
    std::optional<qint64> declaredPid(quint32 window) const override;
    // X-Resource for every client's process; the kernel's socket table for the connections that end at
    // the socket this reader's own connection reaches.
    std::optional<ClientConnections> clientConnections() const override;
    std::optional<QSet<quint64>> openEnds(const QSet<quint64>& ends) const override;

    // Longest property value read; longer values are cut.
    static constexpr quint32 maxPropertyBytes = 64 * 1024;

private:
    quint32 atom(const QString& name) const;
    std::optional<qint64> serverSidePid(quint32 window) const;

    xcb_connection_t* m_connection;
    mutable std::mutex m_mutex;
    mutable QHash<QString, quint32> m_atoms;
};

} // namespace talvorn::platform
