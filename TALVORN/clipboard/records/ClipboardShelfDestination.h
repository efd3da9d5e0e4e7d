#pragma once

#include <functional>

namespace talvorn {

class ShelfHandOff;

// The Shelf as the clipboard's hand-off reaches it: its hand-off, how to switch the Shelf module on,
// and how to bring the main window to the Shelf page once items were added. Filled in by the
// application model.
struct ClipboardShelfDestination {
    ShelfHandOff* shelf = nullptr;
    std::function<void()> enable;
    std::function<void()> showShelf;
};

} // namespace talvorn
