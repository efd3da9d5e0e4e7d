#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace talvorn {

// Tells when a folder's entries change: files written, created, removed or renamed in it, and the
// folder itself removed or moved. Main thread; events arrive through the event loop.
class CaptureFolderWatcher final : public QObject {
    Q_OBJECT

public:
    // Nothing when the folder cannot be watched (inotify refused it); the caller then lives without
    // live updates.
    static std::unique_ptr<CaptureFolderWatcher> watch(const QString& folder, QObject* parent = nullptr);
    ~CaptureFolderWatcher() override;

signals:
    void changed();

private:
    CaptureFolderWatcher(int fd, QObject* parent);
    void drain();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace talvorn
