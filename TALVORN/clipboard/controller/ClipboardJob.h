#pragma once

#include <QObject>
#include <coroutine>
#include <memory>

namespace talvorn {

// The handle of one running clipboard job, or of the picker's delivery: whoever started it may cancel
// it, and anyone may wait for its end. Cancelling only asks: the work notices at its next check.
// Main thread only.
class ClipboardJob final : public QObject {
    Q_OBJECT

public:
    ClipboardJob() = default;

    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    bool isFinished() const { return m_finished; }
    // Emits finished once; later calls do nothing.
    void finish();

    // co_await on a job waits until it has finished.
    struct Wait {
        std::shared_ptr<ClipboardJob> job;
        bool await_ready() const { return !job || job->isFinished(); }
        void await_suspend(std::coroutine_handle<> resume) const;
        void await_resume() const noexcept {}
    };

signals:
    void finished();

private:
    bool m_cancelled = false;
    bool m_finished = false;
};

inline ClipboardJob::Wait operator co_await(std::shared_ptr<ClipboardJob> job) {
    return ClipboardJob::Wait{std::move(job)};
}

} // namespace talvorn
