#pragma once

#include "TALVORN/automation/taskbridge/TaskCommandInbox.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

// The inbox on its own serial executor: calls run one at a time, in the order they were asked, off the
// main thread. Owned by shared pointers held on the main thread only (the controller and its workers),
// so the executor is never torn down from one of its own jobs.
class TaskCommandInboxActor final {
public:
    explicit TaskCommandInboxActor(QString directory)
        : m_inbox(std::move(directory)) {
        m_pool.setMaxThreadCount(1);
    }
    ~TaskCommandInboxActor() { m_pool.waitForDone(); }

    const QString& directory() const { return m_inbox.directory(); }

    template <class Call> auto run(Call call) -> QFuture<std::invoke_result_t<Call, TaskCommandInbox&>> {
        return QtConcurrent::run(&m_pool, [this, call = std::move(call)]() mutable { return call(m_inbox); });
    }

private:
    QThreadPool m_pool;
    TaskCommandInbox m_inbox;
};

} // namespace talvorn
