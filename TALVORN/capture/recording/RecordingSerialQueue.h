#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace talvorn {

// A serial queue: one thread of its own, named after its label, running what it is given one at a
// time in order. Destroying it runs what is queued, then ends the thread; destroyed from its own thread
// (its last owner released inside one of its tasks) it lets the thread end by itself.
class RecordingSerialQueue final {
public:
    static std::shared_ptr<RecordingSerialQueue> make(std::string label);
    ~RecordingSerialQueue();
    RecordingSerialQueue(const RecordingSerialQueue&) = delete;
    RecordingSerialQueue& operator=(const RecordingSerialQueue&) = delete;

    const std::string& label() const { return m_label; }
    void async(std::function<void()> task);

private:
    explicit RecordingSerialQueue(std::string label);
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> tasks;
        bool stopping = false;
    };
    static void run(std::shared_ptr<Shared> shared, std::string label);

    std::string m_label;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace talvorn
