#pragma once

#include "TALVORN/files/duplicates/DuplicateFileReader.h"
#include "TALVORN/files/duplicates/DuplicateReadSupport.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace talvorn {

class FileOps;

namespace duplicates {

// Gives the calling thread a descriptor table of its own, for a reader thread made for one scan and
// joined at its end: every open and close takes the table's lock, and readers sharing one table spent
// more time queued on it than reading. Of the process's descriptors the copy keeps only `keep` (the
// scanned folder) and the standard three, so it holds no pipe or socket of the rest of the program
// open behind its back; what the thread opens afterwards is its own, and it closes that itself. When
// the system refuses, the thread goes on sharing the table, with the same results.
void ownDescriptorTable(int keep);

// What a worker read for the files of one size, in their order: each file's digest, the bytes it
// read, and the file its bytes were found equal to.
struct ReadAhead {
    enum class State { open, taken, done };
    std::vector<DuplicateFileReader::GroupRead> reads;
    State state = State::open;
};

// Workers that read the sizes' files ahead of the scanning thread, which stays the only one deciding:
// a size's outcome follows from its files' bytes alone, so the scanning thread accounts a worker's
// bytes as if it had read them itself. Work is claimed in candidate order and only while the claimed
// bytes fit the content limit, so a scan cut by that limit does not read much past it.
class ReadAheadPool final {
public:
    ReadAheadPool(FileOps& ops, std::vector<const QList<DuplicateFile>*> sizes, int rootFd, qint64 budget, int threads,
                  std::stop_token scanStop)
        : m_ops(ops), m_sizes(std::move(sizes)), m_rootFd(rootFd), m_budget(budget), m_ahead(m_sizes.size()),
          m_forward(std::move(scanStop), Forward{m_stop}) {
        for (int i = 0; i < threads; ++i)
            m_workers.emplace_back([this] {
                ownDescriptorTable(m_rootFd);
                work();
            });
    }
    ~ReadAheadPool() {
        m_stop.request_stop();
        for (std::thread& worker : m_workers)
            worker.join();
    }
    ReadAheadPool(const ReadAheadPool&) = delete;
    ReadAheadPool& operator=(const ReadAheadPool&) = delete;

    // The work done ahead for the files of the `index`th size, waiting while a worker has them and
    // calling `waiting` every 0.15 s meanwhile; none when no worker took them.
    std::optional<ReadAhead> take(size_t index, const std::function<void()>& waiting) {
        std::unique_lock lock(m_lock);
        ReadAhead& entry = m_ahead[index];
        if (entry.state == ReadAhead::State::open) {
            entry.state = ReadAhead::State::taken; // no worker starts it now
            return std::nullopt;
        }
        while (entry.state != ReadAhead::State::done) {
            if (!m_changed.wait_for(lock, reportInterval, [&] { return entry.state == ReadAhead::State::done; }) && waiting) {
                lock.unlock();
                waiting();
                lock.lock();
            }
        }
        return std::move(entry);
    }

private:
    struct Forward {
        std::stop_source target;
        void operator()() const { std::stop_source(target).request_stop(); }
    };

    bool claim(qint64 bytes) {
        const std::lock_guard lock(m_lock);
        if (m_spent || m_budget - m_claimed < bytes) {
            m_spent = true;
            return false;
        }
        m_claimed += bytes;
        return true;
    }

    void work() {
        DuplicateFileReader reader(m_ops, m_stop.get_token());
        for (;;) {
            size_t index = 0;
            {
                const std::lock_guard lock(m_lock);
                while (m_next < m_ahead.size() && m_ahead[m_next].state != ReadAhead::State::open)
                    ++m_next;
                if (m_spent || m_next >= m_ahead.size() || m_stop.stop_requested())
                    return;
                index = m_next++;
                m_ahead[index].state = ReadAhead::State::taken;
            }
            const QList<DuplicateFile>& files = *m_sizes[index];
            if (!claim(qint64(files.size()) * files.first().stamp.size)) {
                const std::lock_guard lock(m_lock);
                m_ahead[index].state = ReadAhead::State::done; // left empty: the scanning thread reads it
                m_changed.notify_all();
                return;
            }
            auto reads = reader.readGroup(files, m_rootFd, m_budget, {});
            {
                const std::lock_guard lock(m_lock);
                m_ahead[index].reads = std::move(reads);
                m_ahead[index].state = ReadAhead::State::done;
            }
            m_changed.notify_all();
        }
    }

    FileOps& m_ops;
    const std::vector<const QList<DuplicateFile>*> m_sizes;
    const int m_rootFd;
    const qint64 m_budget;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<ReadAhead> m_ahead;
    size_t m_next = 0;
    qint64 m_claimed = 0;
    bool m_spent = false;
    std::stop_source m_stop;
    std::stop_callback<Forward> m_forward;
    std::vector<std::thread> m_workers;
};

// Whether each file is still as recorded, in its folder, looked at by `threads` readers at once; in
// the files' order. Every file was verified through its descriptor as it was read: this catches a
// file changed or replaced since, which its stamp in the folder shows without opening it.
std::vector<std::expected<void, DuplicateFailure>> checkAll(FileOps& ops, const std::vector<const DuplicateFile*>& files,
                                                              int rootFd, int threads, std::stop_token stop);


// Readers for `asked` (0: one per core, at most 8).
int readerThreads(int asked);

} // namespace duplicates
} // namespace talvorn
