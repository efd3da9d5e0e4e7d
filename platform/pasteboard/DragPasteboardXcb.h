#pragma once

#include "platform/pasteboard/DragPasteboard.h"

#include <chrono>
#include <memory>

namespace talvorn::platform {

// The XdndSelection's owner changes through XFixes, on a connection of its own watched from the main
// thread; the contents by a selection request of our own on a short-lived connection on a worker
// thread, so a source that never answers costs the deadline there and nothing here.
class DragPasteboardXcb final : public DragPasteboard {
    struct Private;

public:
    static constexpr std::chrono::milliseconds readDeadline{400};

    // The connection with its watch on the owner asked for: on any thread, since it is mostly waiting for
    // the server's answers. Empty when no X server answers or it lacks XFixes.
    class Connection {
    private:
        friend class DragPasteboardXcb;
        std::shared_ptr<Private> m_state;
    };
    static Connection connect();
    // Watches the connection from the thread of the event loop. Null for an empty connection.
    static std::unique_ptr<DragPasteboardXcb> open(Connection connection);
    static std::unique_ptr<DragPasteboardXcb> open() { return open(connect()); }
    ~DragPasteboardXcb() override;

    quint64 changeCount() const override;
    quint64 changeCountAt(quint32 serverTime) const override;
    void read(Reply done) override;

private:
    explicit DragPasteboardXcb(std::shared_ptr<Private> state);
    std::shared_ptr<Private> m_private;
};

} // namespace talvorn::platform
