#pragma once

#include <QByteArrayList>
#include <QString>

#include <functional>
#include <memory>

namespace talvorn::platform {

// Watches properties of the X root window on a connection of its own and reports their changes on
// the main thread, merged: any number of changes within one turn of the event loop give one call.
// The window manager rewrites _NET_ACTIVE_WINDOW when an application comes to the front and
// _NET_CLIENT_LIST when windows appear or go, which is how a session tells that applications were
// activated, launched or quit.
class RootPropertyWatcher final {
public:
    // Nothing when no X server answers on `displayName` (empty: $DISPLAY). Main thread only.
    static std::unique_ptr<RootPropertyWatcher> start(const QString& displayName, const QByteArrayList& properties,
                                                      std::function<void()> onChanged);
    ~RootPropertyWatcher();

    RootPropertyWatcher(const RootPropertyWatcher&) = delete;
    RootPropertyWatcher& operator=(const RootPropertyWatcher&) = delete;

    struct State;

private:
    explicit RootPropertyWatcher(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace talvorn::platform
