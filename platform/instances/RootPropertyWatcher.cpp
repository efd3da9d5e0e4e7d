#include "platform/instances/RootPropertyWatcher.h"

#include "platform/x11/XcbConnection.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>
#include <vector>

namespace talvorn::platform {

struct RootPropertyWatcher::State {
    explicit State(XcbConnection connection)
        : connection(std::move(connection)) {}

    XcbConnection connection;
    std::vector<xcb_atom_t> atoms;
    std::function<void()> onChanged;
    std::unique_ptr<QSocketNotifier> notifier;
    // Guards the merged delivery: the queued call finds the watcher gone after destruction.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    bool deliveryPending = false;

    void drain() {
        bool changed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection.get())) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                for (xcb_atom_t atom : atoms)
                    changed = changed || notify->atom == atom;
            }
            std::free(event);
        }
        if (!changed || deliveryPending)
            return;
        deliveryPending = true;
        QTimer::singleShot(0, context.get(), [this] {
            deliveryPending = false;
            if (onChanged)
                onChanged();
        });
    }
};

std::unique_ptr<RootPropertyWatcher> RootPropertyWatcher::start(const QString& displayName,
                                                                const QByteArrayList& properties,
                                                                std::function<void()> onChanged) {
    auto connection = XcbConnection::open(displayName);
    if (!connection)
        return nullptr;
    auto state = std::make_unique<State>(*std::move(connection));

    for (const QByteArray& property : properties) {
        if (const xcb_atom_t atom = state->connection.internAtom(property.constData()); atom != XCB_ATOM_NONE)
            state->atoms.push_back(atom);
    }
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(state->connection.get(), state->connection.root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(state->connection.get());

    state->onChanged = std::move(onChanged);
    state->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(state->connection.get()),
                                                        QSocketNotifier::Read);
    State* raw = state.get();
    QObject::connect(state->notifier.get(), &QSocketNotifier::activated, state->context.get(),
                     [raw] { raw->drain(); });
    return std::unique_ptr<RootPropertyWatcher>(new RootPropertyWatcher(std::move(state)));
}

RootPropertyWatcher::RootPropertyWatcher(std::unique_ptr<State> state)
    : m_state(std::move(state)) {}

RootPropertyWatcher::~RootPropertyWatcher() = default;

} // namespace talvorn::platform
