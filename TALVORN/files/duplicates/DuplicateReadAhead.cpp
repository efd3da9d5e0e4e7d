/*
 * Re-examines many files in parallel and gives reader threads descriptor tables of their own. The
 * calling thread works beside the ones it starts, and all draw indices from one atomic counter, so
 * each outcome slot has a single writer and needs no lock.
 */
#include "TALVORN/files/duplicates/DuplicateReadAhead.h"

#include "TALVORN/files/duplicates/DuplicateReadSupport.h"

#include <algorithm>
#include <atomic>
#include <sched.h>
#include <unistd.h>

namespace talvorn::duplicates {

std::vector<std::expected<void, DuplicateFailure>> checkAll(FileOps& ops, const std::vector<const DuplicateFile*>& files,
                                                              int rootFd, int threads, std::stop_token stop) {
    std::vector<std::expected<void, DuplicateFailure>> outcomes(files.size());
    std::atomic<size_t> next = 0;
    const auto work = [&] {
        DuplicateFileReader reader(ops, stop);
        // A stop request leaves the remaining slots as success, so callers look at their own stop
        // token before using an outcome.
        for (size_t i = next++; i < files.size() && !stop.stop_requested(); i = next++) {
            if (auto checked = reader.checkInPlace(*files[i], rootFd); !checked)
                outcomes[i] = std::unexpected(checked.error());
        }
    };
    std::vector<std::thread> workers;
    // Starts at 1 because the caller works too: 8 threads for 3 files start 2.
    for (int i = 1; i < std::min<qsizetype>(threads, qsizetype(files.size())); ++i)
        workers.emplace_back([&] {
            ownDescriptorTable(rootFd);
            work();
        });
    work();
    for (std::thread& worker : workers)
        worker.join();
    return outcomes;
}

int readerThreads(int asked) {
    if (asked > 0)
        return asked;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

void ownDescriptorTable(int keep) {
    if (::unshare(CLONE_FILES) != 0)
        return;
    constexpr unsigned first = 3; // standard input, output and error stay as they are
    if (keep < 0 || unsigned(keep) < first) {
        (void)::close_range(first, ~0U, 0);
        return;
    }
    // With keep at 10 this closes 3 to 9, the next call 11 upward.
    if (unsigned(keep) > first)
        (void)::close_range(first, unsigned(keep) - 1, 0);
    (void)::close_range(unsigned(keep) + 1, ~0U, 0);
}

} // namespace talvorn::duplicates
