#pragma once

#include "TALVORN/files/duplicates/DuplicateFileReader.h"
#include "TALVORN/files/duplicates/DuplicateReadSupport.h"

#include <algorithm>
#include <atomic>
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
// bytes fit the content limit, so a scan cut by that limit does not read much past it. A reader whose
// size's files can be read apart shares them out, and a worker with no size left to take helps read
// them: a dozen sizes of similar cost on eight readers took two rounds, the second with most readers
// already gone.
class ReadAheadPool final {
public:
    // `prepare` puts a size's files in the order they are read, on the thread that takes the size:
    // sorting thousands of paths by their text was a scan's longest step between walk and reads.
    using Prepare = std::function<void(QList<DuplicateFile>&)>;
    ReadAheadPool(FileOps& ops, std::vector<QList<DuplicateFile>*> sizes, Prepare prepare, int rootFd, qint64 budget,
                  int threads, std::stop_token scanStop)
        : m_ops(ops), m_sizes(std::move(sizes)), m_prepare(std::move(prepare)), m_rootFd(rootFd), m_budget(budget),
          m_ahead(m_sizes.size()), m_forward(std::move(scanStop), Forward{m_stop}) {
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
    // calling `waiting` every 0.15 s meanwhile; none when no worker took them, and none read when a
    // worker found them past the content limit: the caller then prepares and reads them itself.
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

    // Runs `each` over `count` items with `reader` on the calling thread and the workers that are
    // free; returns when every item is done and no worker still holds the share.
    void share(DuplicateFileReader& reader, qsizetype count, const DuplicateFileReader::Item& each) {
        Share shared{&each, count};
        {
            const std::lock_guard lock(m_lock);
            m_shares.push_back(&shared);
        }
        const qsizetype mine = run(shared, reader);
        std::unique_lock lock(m_lock);
        std::erase(m_shares, &shared);
        shared.done += mine;
        m_changed.wait(lock, [&] { return shared.done == count && shared.helpers == 0; });
    }
    DuplicateFileReader::Sharing sharing(DuplicateFileReader& reader) {
        return [this, &reader](qsizetype count, const DuplicateFileReader::Item& each) { share(reader, count, each); };
    }

private:
    struct Forward {
        std::stop_source target;
        void operator()() const { std::stop_source(target).request_stop(); }
    };
    struct Share {
        const DuplicateFileReader::Item* each;
        qsizetype count;
        std::atomic<qsizetype> next = 0;
        qsizetype done = 0; // guarded by the lock, as is the rest
        int helpers = 0;
    };

    static qsizetype run(Share& shared, DuplicateFileReader& reader) {
        qsizetype ran = 0;
        for (qsizetype i = shared.next++; i < shared.count; i = shared.next++, ++ran)
            (*shared.each)(reader, i);
        return ran;
    }

    void work() {
        DuplicateFileReader reader(m_ops, m_stop.get_token());
        const DuplicateFileReader::Sharing sharing = this->sharing(reader);
        std::unique_lock lock(m_lock);
        while (!m_stop.stop_requested()) {
            while (m_next < m_ahead.size() && m_ahead[m_next].state != ReadAhead::State::open)
                ++m_next;
            if (m_spent || m_next >= m_ahead.size()) {
                // Nothing of its own left to take: it helps with what others share, then ends.
                const auto open = std::find_if(m_shares.begin(), m_shares.end(), [](const Share* s) { return s->next < s->count; });
                if (open == m_shares.end())
                    return;
                Share& shared = **open;
                ++shared.helpers;
                lock.unlock();
                const qsizetype ran = run(shared, reader);
                lock.lock();
                shared.done += ran;
                --shared.helpers;
                m_changed.notify_all();
                continue;
            }
            const size_t index = m_next++;
            ReadAhead& entry = m_ahead[index];
            entry.state = ReadAhead::State::taken;
            QList<DuplicateFile>& files = *m_sizes[index];
            const qint64 bytes = qint64(files.size()) * files.first().stamp.size;
            if (m_budget - m_claimed < bytes) {
                m_spent = true;
                entry.state = ReadAhead::State::done; // left empty: the scanning thread reads it
                m_changed.notify_all();
                continue;
            }
            m_claimed += bytes;
            lock.unlock();
            m_prepare(files);
            auto reads = reader.readGroup(files, m_rootFd, m_budget, {}, sharing);
            lock.lock();
            entry.reads = std::move(reads);
            entry.state = ReadAhead::State::done;
            m_changed.notify_all();
        }
    }

    FileOps& m_ops;
    const std::vector<QList<DuplicateFile>*> m_sizes; // each touched only by the thread that takes it
    const Prepare m_prepare;
    const int m_rootFd;
    const qint64 m_budget;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<ReadAhead> m_ahead;
    std::vector<Share*> m_shares; // open to helpers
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
