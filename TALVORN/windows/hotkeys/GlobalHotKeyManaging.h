#pragma once

#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/vocabulary/WindowArrangement.h"

#include <QMap>
#include <functional>

template <typename T> class QFuture;

namespace talvorn {

// How the application model holds the window-arrangement hot keys, so a test or another
// implementation can be handed in. Main thread only.
class GlobalHotKeyManaging {
public:
    // What a press of a window hot key runs, on the main thread. It starts the arrangement and answers
    // a future that finishes when the arrangement has ended (QtFuture::makeReadyFuture() for work that
    // is already done). The service may cancel that future when the window keys are given up or the
    // arrangement overran its deadline; the handler may watch for it (QPromise::isCanceled) and stop
    // early, and nothing else is done on its behalf.
    using ActionHandler = std::function<QFuture<void>(WindowArrangement arrangement)>;

    virtual ~GlobalHotKeyManaging() = default;

    virtual ActionHandler actionHandler() const = 0;
    // Keys are grabbed only while a handler is installed: a key whose press would do nothing stays
    // free for other programs.
    virtual void setActionHandler(ActionHandler handler) = 0;

    // Registers the window shortcuts and answers a state for every one of the arrangements: what the
    // registry reported for those in the map, inactive for the others (and for all while no handler
    // is installed). Keys whose grab does not change stay held.
    virtual QMap<WindowArrangement, GlobalHotKeyRegistrationState>
    apply(const QMap<WindowArrangement, KeyboardShortcut>& shortcuts) = 0;
    // Gives up every window hot key and asks a running arrangement to cancel.
    virtual void unregisterAll() = 0;
};

} // namespace talvorn
