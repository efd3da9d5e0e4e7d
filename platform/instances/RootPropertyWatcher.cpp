/*
 * Turns property changes on the X root window into queued callbacks. The constructor resolves the
 * names to atoms and subscribes; each event then passes through noteChange, which drops other
 * atoms and posts a zero-delay timer that runs the callback.
 */
#include "platform/instances/RootPropertyWatcher.h"

#include "platform/x11/XcbEventDispatcher.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace talvorn::platform {

struct RootPropertyWatcher::State {
    std::vector<xcb_atom_t> atoms;
    std::function<void()> onChanged;
    // Guards the merged delivery: the queued call finds the watcher gone after destruction.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    bool deliveryPending = false;
    // Declared last, so destroyed first, while the atoms and context that noteChange uses still
    // exist.
    std::unique_ptr<XcbEventDispatcher::Subscription> subscription;

    void noteChange(const xcb_property_notify_event_t& notify) {
        if (deliveryPending || std::ranges::find(atoms, notify.atom) == atoms.end())
            return;
        deliveryPending = true;
        QTimer::singleShot(0, context.get(), [this] {
            // Cleared before the callback, so a change noted while it runs queues another delivery
            // instead of being lost.
            deliveryPending = false;
            if (onChanged)
                onChanged();
        });
    }
};

RootPropertyWatcher::RootPropertyWatcher(std::shared_ptr<XcbEventDispatcher> x,
                                         const QByteArrayList& properties, std::function<void()> onChanged)
    : m_state(std::make_unique<State>()) {
    m_state->onChanged = std::move(onChanged);
    // Without a live connection the watcher stays inert: no subscription, no calls.
    if (!x || x->isLost())
        return;
    for (const QByteArray& property : properties) {
        if (const xcb_atom_t atom = x->connection().internAtom(property.constData()); atom != XCB_ATOM_NONE)
            m_state->atoms.push_back(atom);
    }
    State* state = m_state.get();
    m_state->subscription = x->subscribe(XcbEventDispatcher::Subscriber{
        .filters = {XcbEventDispatcher::Filter::propertyChange(x->root())},
        .onEvent =
            [state](const xcb_generic_event_t& event) {
                state->noteChange(reinterpret_cast<const xcb_property_notify_event_t&>(event));
            },
        .onConnectionLost = {},
    });
}

// Defined here because unique_ptr needs the complete State to delete it.
RootPropertyWatcher::~RootPropertyWatcher() = default;

} // namespace talvorn::platform
