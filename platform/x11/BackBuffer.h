#pragma once

#include <cstddef>

class QWidget;

namespace talvorn::platform {

// Has the kernel back the `bytes` at `start` with memory now, as writing each page would, without
// writing anything: the pages keep what they hold. False when the kernel refused (too old, or a range
// that is not mapped writable); nothing is changed then.
bool prefaultPages(const void* start, std::size_t bytes);

// A top-level window's first frame fills its whole back buffer, which is new memory: every page of it
// stops the paint for a page fault (over a thousand for a large window). This makes the buffer at the
// window's size now and has its pages backed on a thread of its own, while the window manager maps the
// window and the paint has not begun. Call it after the window is shown; main thread only. A window
// with no native back buffer in memory (another platform's) is left alone, and a buffer Qt makes again
// at another size is only made without the head start.
void prepareBackBuffer(QWidget& window);

} // namespace talvorn::platform
