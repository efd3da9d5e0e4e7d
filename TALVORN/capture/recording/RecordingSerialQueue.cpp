/*
 * Runs tasks in order on a thread that belongs to the queue. async() appends under the mutex and
 * wakes the thread, and run() takes them from the front. The mutex, the tasks and the stop flag
 * sit in a block the thread also holds, so the loop never touches the queue object and can outlast
 * it.
 */
#include "TALVORN/capture/recording/RecordingSerialQueue.h"

#include <pthread.h>

namespace talvorn {

std::shared_ptr<RecordingSerialQueue> RecordingSerialQueue::make(std::string label)
{
    return std::shared_ptr<RecordingSerialQueue>(new RecordingSerialQueue(std::move(label)));
}

RecordingSerialQueue::RecordingSerialQueue(std::string label)
    : m_label(std::move(label))
    , m_shared(std::make_shared<Shared>())
{
    m_thread = std::thread(&RecordingSerialQueue::run, m_shared, m_label);
}

RecordingSerialQueue::~RecordingSerialQueue()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
    }
    m_shared->wake.notify_all();
    // A thread cannot join itself, so a queue destroyed inside its own task lets go of the thread
    // instead.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void RecordingSerialQueue::async(std::function<void()> task)
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->tasks.push_back(std::move(task));
    }
    m_shared->wake.notify_one();
}

void RecordingSerialQueue::run(std::shared_ptr<Shared> shared, std::string label)
{
    // The system keeps 15 characters of a thread's name: the label's last part says what it holds.
    const auto dot = label.rfind('.');
    ::pthread_setname_np(::pthread_self(), label.substr(dot == std::string::npos ? 0 : dot + 1).substr(0, 15).c_str());
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->tasks.empty(); });
            // Stopping alone does not end the loop: with two tasks still queued, both run before
            // the empty list returns.
            if (shared->tasks.empty())
                return;
            task = std::move(shared->tasks.front());
            shared->tasks.pop_front();
        }
        // Called with the mutex released, so a task can itself call async() on this queue.
        task();
    }
}

} // namespace talvorn
