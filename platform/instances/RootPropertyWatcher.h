#pragma once

#include <QByteArrayList>
#include <functional>
#include <memory>

namespace talvorn::platform {

class XcbEventDispatcher;

// Watches properties of the X root window on the shared X connection and reports their changes on
// the main thread, merged: any number of changes within one turn of the event loop give one call.
// The window manager rewrites _NET_ACTIVE_WINDOW when an application comes to the front and
// _NET_CLIENT_LIST when windows appear or go, which is how a session tells that applications were
// activated, launched or quit. Once the connection is lost no change is reported any more.
class RootPropertyWatcher final {
public:
    // Main thread only.
    RootPropertyWatcher(std::shared_ptr<XcbEventDispatcher> x, const QByteArrayList& properties,
                        std::function<void()> onChanged);
    ~RootPropertyWatcher();

    RootPropertyWatcher(const RootPropertyWatcher&) = delete;
    RootPropertyWatcher& operator=(const RootPropertyWatcher&) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace talvorn::platform
