#include "platform/x11/BackBuffer.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace talvorn::platform {

bool prefaultPages(const void* start, std::size_t bytes) {
    if (!start || bytes == 0)
        return false;
    // madvise takes whole pages: the range is widened to the pages it touches.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(start) + bytes;
    return ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
}

bool prefaultPagesFromTheEnd(const void* start, std::size_t bytes, std::size_t chunkBytes) {
    if (!start || bytes == 0)
        return false;
    const auto* first = static_cast<const char*>(start);
    const std::size_t chunk = std::max<std::size_t>(chunkBytes, 1);
    for (std::size_t end = bytes; end > 0;) {
        const std::size_t begin = end > chunk ? end - chunk : 0;
        if (!prefaultPages(first + begin, end - begin))
            return false;
        end = begin;
    }
    return true;
}

void prepareBackBuffer(QWidget& window) {
    QBackingStore* store = window.isWindow() ? window.backingStore() : nullptr;
    if (!store)
        return;
    // What the first paint would do first, at the size it would do it at.
    if (store->size() != window.size())
        store->resize(window.size());
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    if (!image || image->isNull())
        return;
    // If Qt frees or remakes the buffer meanwhile, the pages asked for are either gone (the kernel says
    // so, and nothing happens) or another mapping's, which are only backed a little early. The paint
    // fills the buffer from its top row down; in small chunks, the address space's lock, which the main
    // thread's own allocations wait for, is held only a moment at a time.
    std::thread([start = image->constBits(), bytes = static_cast<std::size_t>(image->sizeInBytes())] {
        prefaultPagesFromTheEnd(start, bytes, 64 * 1024);
    }).detach();
}

} // namespace talvorn::platform
