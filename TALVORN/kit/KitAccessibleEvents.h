#pragma once

#include <functional>

class QAccessibleEvent;

namespace talvorn {

// Where the widgets that draw their own items (the launcher's rows, the sidebar's highlight) tell
// assistive technologies of a change: Qt's bridge, which drops every event while no screen reader
// listens, and the one listener set (a test recording what a reader would hear). Main thread.
struct KitAccessibleEvents {
    using Listener = std::function<void(QAccessibleEvent&)>;

    // Whether anyone listens: nothing need be worked out for an event nobody hears.
    static bool wanted();
    static void send(QAccessibleEvent& event);
    // Replaces the listener; an empty one removes it.
    static void setListener(Listener listener);
};

} // namespace talvorn
