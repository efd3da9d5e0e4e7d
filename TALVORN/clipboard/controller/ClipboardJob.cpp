#include "TALVORN/clipboard/controller/ClipboardJob.h"

#include <QCoreApplication>

namespace talvorn {

void ClipboardJob::finish() {
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}

void ClipboardJob::Wait::await_suspend(std::coroutine_handle<> resume) const {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(job.get(), &ClipboardJob::finished, job.get(), [connection, resume] {
        QObject::disconnect(*connection);
        // Resumed after the signal returns: the waiter may drop the last reference to the job.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [resume] { resume.resume(); }, Qt::QueuedConnection);
    });
}

} // namespace talvorn
