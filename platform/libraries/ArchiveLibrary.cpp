#include "platform/libraries/ArchiveLibrary.h"

#include "platform/libraries/SystemLibrary.h"

#include <QCoreApplication>
#include <atomic>
#include <mutex>

namespace talvorn::platform {

std::expected<const ArchiveFunctions*, PlatformError> archiveLibrary() {
    // Asked for once per archive and per entry by some callers: once loaded, no lock is taken.
    static std::atomic<const ArchiveFunctions*> published = nullptr;
    if (const ArchiveFunctions* functions = published.load(std::memory_order_acquire))
        return functions;

    static std::mutex loading;
    static ArchiveFunctions table;
    const std::lock_guard lock(loading);
    if (const ArchiveFunctions* functions = published.load(std::memory_order_relaxed))
        return functions;
    // Every libarchive 3 keeps this interface version in its file name.
    auto library = SystemLibrary::open({"libarchive.so.13"},
                                       QCoreApplication::translate("ArchiveLibrary", "reading and writing archives"));
    if (!library)
        return std::unexpected(library.error());
    ArchiveFunctions functions;
#define TALVORN_ARCHIVE_RESOLVE(name) library->resolve(functions.name, #name);
    TALVORN_ARCHIVE_FUNCTIONS(TALVORN_ARCHIVE_RESOLVE)
#undef TALVORN_ARCHIVE_RESOLVE
    if (auto complete = library->finish(); !complete)
        return std::unexpected(complete.error());
    table = functions;
    published.store(&table, std::memory_order_release);
    return &table;
}

} // namespace talvorn::platform
