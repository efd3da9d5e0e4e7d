#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace talvorn::platform {

// Tells of every X client as it connects, so what ran its process can be read while that still runs:
// a copier such as xclip or xsel connects, forks and lets its parent exit, and the script that ran it
// may exit with it, long before its copy is read.
//
// The server's RECORD extension announces each new client and each one that goes, and nothing else
// (no request, event or input is recorded); X-Resource names the client's process. The announcements
// come on a thread of the watcher's own, which sleeps in the server's reply between them, so watching
// costs nothing while no client connects.
class X11ClientStarts final {
public:
    // Called on the watcher's thread, one client at a time, in the order the server announces them.
    // The server goes on serving every client meanwhile (it is never grabbed): what a client's process
    // was is read as soon as it is told, and may be gone by then.
    class Listener {
    public:
        virtual ~Listener() = default;
        // The client whose ids begin at `base` has connected; its process follows. Called before the
        // server is asked about it, so a look at that client made meanwhile can wait for what follows.
        virtual void clientConnecting(quint32 base) = 0;
        // The process that made it, as the server names it: nothing for a client on another machine.
        virtual void clientConnected(quint32 base, std::optional<qint64> pid) = 0;
        // The client's connection has closed; its ids may be given to a later client.
        virtual void clientGone(quint32 base) = 0;
    };

    // Nothing when no X server answers or it lacks RECORD or X-Resource. `display` empty: $DISPLAY.
    // `listener` must outlive the watcher.
    static std::unique_ptr<X11ClientStarts> open(Listener& listener, const QString& display = {});
    // Stops the announcements and waits for the thread, which the server's last reply ends.
    ~X11ClientStarts();

    // The bits of an X id that number the client's own ids: an id without them is its client's base.
    quint32 resourceMask() const;

    struct Private;

private:
    explicit X11ClientStarts(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace talvorn::platform
