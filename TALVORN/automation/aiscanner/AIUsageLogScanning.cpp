#include "TALVORN/automation/aiscanner/AIUsageLogScanning.h"

#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

AIUsageLogScanning::AIUsageLogScanning(std::shared_ptr<AIUsageScanner> scanner) : m_scanner(std::move(scanner)) {}

void AIUsageLogScanning::scan(const QDateTime& now, QObject* context, std::function<void(Usage)> done) {
    QPointer<QObject> asker(context);
    (void)QtConcurrent::run([scanner = m_scanner, now, asker, done = std::move(done)]() mutable {
        Usage usage = scanner->scan(now);
        if (!asker)
            return;
        // Queued even when the asker lives on this thread: never from within the call.
        QMetaObject::invokeMethod(
            asker.data(),
            [asker, done = std::move(done), usage = std::move(usage)]() mutable {
                if (asker)
                    done(std::move(usage));
            },
            Qt::QueuedConnection);
    });
}

void AIUsageLogScanning::stopWatching() {
    // The scanner takes its own lock, so a scan still running finishes before the watch ends.
    (void)QtConcurrent::run([scanner = m_scanner] { scanner->stopWatching(); });
}

} // namespace talvorn
