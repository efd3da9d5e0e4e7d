#pragma once

#include "platform/previews/WindowPreviews.h"

#include <QByteArray>
#include <QString>
#include <future>
#include <memory>
#include <mutex>

class QThreadPool;

namespace talvorn::platform {

// Window pictures through the X Composite extension, on an X connection of its own that only one
// worker thread uses. While pictures are kept, every top-level window is redirected (automatically:
// the server keeps painting the screen), so each one keeps its contents in an off-screen pixmap even
// where other windows cover it; where a compositing manager runs, it already redirects them and
// nothing is asked. A capture finds the window manager's frame around the client, names its pixmap,
// reads it and scales it.
//
// Without the Composite extension nothing can be captured.
class WindowPreviewsXcb final : public WindowPreviews {
public:
    // Connects to `displayName` (empty: $DISPLAY) on its worker thread at `beginConnecting` or when
    // first asked for anything, whichever comes first. Main thread.
    explicit WindowPreviewsXcb(const QString& displayName = {});
    ~WindowPreviewsXcb() override;

    // Queues the connection ahead of every task; once.
    void beginConnecting() const;

    bool canCapture() const override;
    std::unique_ptr<Keeping> keepPictures() override;
    void capture(quint32 window, QSize size, QObject* context,
                 std::function<void(std::optional<QImage>)> done) override;

    struct Connection;

private:
    class Held;
    void release();

    std::shared_ptr<Connection> m_connection;
    // Live handles; main thread.
    int m_keeping = 0;
    QByteArray m_displayName;
    // Set once the worker has connected (or failed to).
    std::shared_ptr<std::promise<void>> m_opened;
    std::shared_future<void> m_connected;
    mutable std::once_flag m_connecting;
    std::unique_ptr<QThreadPool> m_worker;
};

} // namespace talvorn::platform
