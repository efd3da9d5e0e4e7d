#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace talvorn::platform {

// Reads what a client published on its X window, for identifying the application. Answers nothing for
// a window that is gone or a property that is not set. May be called from any thread.
class WindowPropertyReader {
public:
    struct WindowClass {
        QString instance;
        QString className;
    };

    virtual ~WindowPropertyReader() = default;

    // A text property (UTF8_STRING or STRING) by its atom name, e.g. "_GTK_APPLICATION_ID".
    virtual std::optional<QString> stringProperty(quint32 window, const QString& name) const = 0;
    // WM_CLASS.
    virtual std::optional<WindowClass> wmClass(quint32 window) const = 0;
    // The process on this machine that owns the window.
    virtual std::optional<qint64> pid(quint32 window) const = 0;
    // The process the window's client says it is (_NET_WM_PID, when WM_CLIENT_MACHINE is this one):
    // what a client that forked after connecting can still tell about itself.
    virtual std::optional<qint64> declaredPid(quint32 window) const = 0;

    // The server's local connections, for telling who holds a client's connection once the process
    // that made it is gone: the process the server names for each client (one entry per client, the
    // server's own included), and the socket inode of the client end of each local connection.
    struct ClientConnections {
        QList<qint64> processes;
        QSet<quint64> clientEnds;
    };
    // Nothing when the server or the kernel cannot tell.
    virtual std::optional<ClientConnections> clientConnections() const = 0;
    // Which of these client ends the kernel still has: a connection whose client end is gone was let go
    // by every process and is closing (a copier that quit), though the server may list it a moment
    // longer. Nothing when the kernel cannot tell.
    virtual std::optional<QSet<quint64>> openEnds(const QSet<quint64>& ends) const = 0;
};

} // namespace talvorn::platform
