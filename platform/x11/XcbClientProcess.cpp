/*
 * Turns a window id into a process id with one X-Resource query. Sending and reading are separate
 * functions, so a batching caller can do its own waiting between them.
 */
#include "XcbClientProcess.h"

#include <cstdlib>
#include <memory>

namespace talvorn::platform {

xcb_res_query_client_ids_cookie_t requestClientProcess(xcb_connection_t* connection, xcb_window_t window) {
    xcb_res_client_id_spec_t wanted{};
    wanted.client = window;
    wanted.mask = XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID;
    return xcb_res_query_client_ids(connection, 1, &wanted);
}

std::optional<qint64> clientProcessIn(const xcb_res_query_client_ids_reply_t* reply) {
    if (!reply)
        return std::nullopt;
    for (auto value = xcb_res_query_client_ids_ids_iterator(reply); value.rem > 0;
         xcb_res_client_id_value_next(&value)) {
        // A process id is one 32-bit value, 4 bytes long; an entry of another kind or size is
        // passed over before its value is read.
        if ((value.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0 || value.data->length != 4)
            continue;
        const qint64 pid = *xcb_res_client_id_value_value(value.data);
        if (pid > 0)
            return pid;
    }
    return std::nullopt;
}

std::optional<qint64> clientProcess(xcb_connection_t* connection, xcb_window_t window) {
    // The extension is checked first because xcb shuts down the whole connection when a request
    // needs an extension the server lacks.
    if (window == XCB_WINDOW_NONE || !hasClientProcesses(connection))
        return std::nullopt;
    const std::unique_ptr<xcb_res_query_client_ids_reply_t, decltype(&std::free)> reply(
        xcb_res_query_client_ids_reply(connection, requestClientProcess(connection, window), nullptr),
        &std::free);
    return clientProcessIn(reply.get());
}

bool hasClientProcesses(xcb_connection_t* connection) {
    // xcb caches this reply and owns it, so it must not be freed.
    const xcb_query_extension_reply_t* resource = xcb_get_extension_data(connection, &xcb_res_id);
    return resource && resource->present;
}

} // namespace talvorn::platform
