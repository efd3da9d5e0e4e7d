#pragma once

#include <cstddef>

class QWidget;

namespace talvorn::platform {

// Has the kernel back the `bytes` at `start` with memory now, as writing each page would, without
// writing anything: the pages keep what they hold. False when the kernel refused (too old, or a range
// that is not mapped writable); nothing is changed then.
bool prefaultPages(const void* start, std::size_t bytes);

// The same, `chunkBytes` at a time and the last chunk first, for memory another thread is about to
// write from its start: that thread then meets the backing once, where the two cross, instead of
// catching up with it page after page and waiting for each page to be backed (on a busy machine a
// wait for the backing thread's turn on a processor as well). Stops at the first chunk the kernel
// refuses, keeping what is backed by then, and says so.
bool prefaultPagesFromTheEnd(const void* start, std::size_t bytes, std::size_t chunkBytes);

// A top-level window's first frame fills its whole back buffer, which is new memory: every page of it
// stops the paint for a page fault (over a thousand for a large window). This makes the buffer at the
// window's size now and has its pages backed on a thread of its own, from the end, while the window
// manager maps the window and the paint has not begun. Call it after the window is shown; main thread
// only. A window with no native back buffer in memory (another platform's) is left alone, and a buffer
// Qt makes again at another size is only made without the head start.
void prepareBackBuffer(QWidget& window);

} // namespace talvorn::platform
