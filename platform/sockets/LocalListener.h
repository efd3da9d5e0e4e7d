#pragma once

#include "platform/PlatformError.h"
#include "platform/sockets/LocalStream.h"

#include <QObject>
#include <QString>
#include <expected>
#include <memory>
#include <sys/types.h>

class QSocketNotifier;

namespace talvorn::platform {

// A listening AF_UNIX stream socket at a path, served by the event loop of the thread that made it.
// The socket file is readable and writable by its owner alone (0600) from before the first peer could
// connect; whether that is enough depends on the folder it lies in, which the caller chooses. On
// destruction it stops listening and removes its socket file, unless that file is no longer its own.
class LocalListener final : public QObject {
    Q_OBJECT

public:
    enum class Existing {
        // A socket file nobody listens on any more is replaced; a live one, or anything that is not a
        // socket, is left alone and listening fails.
        replaceStale,
        // Whatever file lies at the path is replaced: for a caller that knows, by a lock of its own,
        // that any listener there is gone or an impostor.
        replace,
    };

    // Fails with a sentence that names the path.
    static std::expected<std::unique_ptr<LocalListener>, PlatformError>
    listen(const QString& path, Existing existing = Existing::replaceStale, QObject* parent = nullptr);
    ~LocalListener() override;
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    const QString& path() const { return m_path; }
    // The next connection waiting, or none; `newConnection` comes again while some wait.
    std::unique_ptr<LocalStream> nextPendingConnection();

signals:
    void newConnection();

private:
    LocalListener(int descriptor, QString path, dev_t device, ino_t inode, QObject* parent);

    int m_fd = -1;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace talvorn::platform
