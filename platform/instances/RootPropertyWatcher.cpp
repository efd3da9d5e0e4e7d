#include "platform/instances/RootPropertyWatcher.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace talvorn::platform {

namespace {

struct ConnectionDeleter {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

} // namespace

struct RootPropertyWatcher::State {
    std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection;
    std::vector<xcb_atom_t> atoms;
    std::function<void()> onChanged;
    std::unique_ptr<QSocketNotifier> notifier;
    // Guards the merged delivery: the queued call finds the watcher gone after destruction.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    bool deliveryPending = false;

    void drain()
    {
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
                                                                std::function<void()> onChanged)
{
    const QByteArray name = displayName.toLocal8Bit();
    int screenNumber = 0;
    auto state = std::make_unique<State>();
    state->connection.reset(xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber));
    if (!state->connection || xcb_connection_has_error(state->connection.get()))
        return nullptr;

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(state->connection.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return nullptr;
    const xcb_window_t root = screens.data->root;

    for (const QByteArray& property : properties) {
        const auto cookie = xcb_intern_atom(state->connection.get(), 0, property.size(), property.constData());
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(state->connection.get(), cookie, nullptr)) {
            state->atoms.push_back(reply->atom);
            std::free(reply);
        }
    }
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(state->connection.get(), root, XCB_CW_EVENT_MASK, &mask);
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
    : m_state(std::move(state))
{
}

RootPropertyWatcher::~RootPropertyWatcher() = default;

} // namespace talvorn::platform
