#include "platform/apps/X11ClientStarts.h"

#include "platform/x11/XcbClientProcess.h"

#include <QLoggingCategory>
#include <cstdlib>
#include <memory>
#include <pthread.h>
#include <thread>
#include <xcb/record.h>
#include <xcb/xcb.h>

namespace talvorn::platform {

namespace {

Q_LOGGING_CATEGORY(lcClientStarts, "talvorn.X11ClientStarts", QtWarningMsg)

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The categories of what a recording context delivers.
enum Category : quint8 { clientStarted = 2, clientDied = 3, endOfData = 5 };

bool hasRecord(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* record = xcb_get_extension_data(connection, &xcb_record_id);
    if (!record || !record->present)
        return false;
    const Reply<xcb_record_query_version_reply_t> version(
        xcb_record_query_version_reply(connection, xcb_record_query_version(connection, 1, 13), nullptr), &std::free);
    return version != nullptr;
}

} // namespace

struct X11ClientStarts::Private {
    Listener* listener = nullptr;
    // Requests (creating the context, naming processes, ending the recording) go on one connection;
    // the recording's replies take the other for as long as it lasts.
    xcb_connection_t* control = nullptr;
    xcb_connection_t* data = nullptr;
    xcb_record_context_t context = 0;
    quint32 mask = 0;
    std::thread reader;

    ~Private() {
        if (reader.joinable()) {
            // The server answers with the recording's end, which lets the reader go; a server that is
            // gone ends its reply wait with an error.
            xcb_record_disable_context(control, context);
            xcb_flush(control);
            reader.join();
        }
        if (control && context)
            xcb_record_free_context(control, context);
        for (xcb_connection_t* connection : {data, control})
            if (connection) {
                xcb_flush(connection);
                xcb_disconnect(connection);
            }
    }

    void read(xcb_record_enable_context_cookie_t cookie) {
        for (;;) {
            const Reply<xcb_record_enable_context_reply_t> reply(
                xcb_record_enable_context_reply(data, cookie, nullptr), &std::free);
            if (!reply || reply->category == endOfData)
                return;
            const quint32 base = reply->xid_base;
            if (reply->category == clientStarted && base != 0) {
                // Read as soon as it is told, but never with the server held: a copier that connects,
                // forks and exits at once may be gone by now, and a miss here costs no copy (what still
                // runs is looked at when the copy is read). A reader that stalls or is stopped holds up
                // no other client, only the announcements queued for it.
                listener->clientConnecting(base);
                listener->clientConnected(base, clientProcess(control, base));
            } else if (reply->category == clientDied && base != 0) {
                listener->clientGone(base);
            }
        }
    }
};

std::unique_ptr<X11ClientStarts> X11ClientStarts::open(Listener& listener, const QString& display) {
    auto d = std::make_unique<Private>();
    d->listener = &listener;
    const QByteArray name = display.toLocal8Bit();
    for (xcb_connection_t** connection : {&d->control, &d->data}) {
        *connection = xcb_connect(display.isEmpty() ? nullptr : name.constData(), nullptr);
        if (xcb_connection_has_error(*connection)) {
            qCDebug(lcClientStarts) << "no X server answers";
            return nullptr;
        }
    }
    if (!hasRecord(d->control) || !hasRecord(d->data) || !hasClientProcesses(d->control)) {
        qCDebug(lcClientStarts) << "the X server lacks RECORD or X-Resource";
        return nullptr;
    }
    d->mask = xcb_get_setup(d->control)->resource_id_mask;
    d->context = xcb_generate_id(d->control);
    // Only clients' comings and goings, of every client that connects from now on.
    xcb_record_range_t range{};
    range.client_started = 1;
    range.client_died = 1;
    const xcb_record_client_spec_t clients = XCB_RECORD_CS_FUTURE_CLIENTS;
    const Reply<xcb_generic_error_t> refused(
        xcb_request_check(d->control, xcb_record_create_context_checked(d->control, d->context, 0, 1, 1, &clients, &range)),
        &std::free);
    if (refused) {
        qCDebug(lcClientStarts) << "the X server refused a recording context, error" << refused->error_code;
        d->context = 0;
        return nullptr;
    }
    const xcb_record_enable_context_cookie_t cookie = xcb_record_enable_context(d->data, d->context);
    xcb_flush(d->data);
    Private* raw = d.get();
    d->reader = std::thread([raw, cookie] {
        // Named, so its share of the processor can be told apart from the rest of the program's.
        pthread_setname_np(pthread_self(), "x11-clients");
        raw->read(cookie);
    });
    return std::unique_ptr<X11ClientStarts>(new X11ClientStarts(std::move(d)));
}

X11ClientStarts::X11ClientStarts(std::unique_ptr<Private> d)
    : d(std::move(d)) {}

X11ClientStarts::~X11ClientStarts() = default;

quint32 X11ClientStarts::resourceMask() const {
    return d->mask;
}

} // namespace talvorn::platform
