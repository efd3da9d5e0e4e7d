#pragma once

#include <QtGlobal>
#include <optional>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace talvorn::platform {

// Which local process made an X client, asked of the server through X-Resource. The server knows
// the client by the id range its windows were made in, and only for clients on this machine;
// _NET_WM_PID is whatever the client chose to say, so this is preferred wherever it answers.
//
// Internal to the X11 backends, like XcbConnection.h.

// The request for `window`'s client process, for callers that batch it with other requests.
xcb_res_query_client_ids_cookie_t requestClientProcess(xcb_connection_t* connection, xcb_window_t window);

// The process id in a reply to that request; none when the server could not name one.
std::optional<qint64> clientProcessIn(const xcb_res_query_client_ids_reply_t* reply);

// Asks and waits. None when the extension is missing, the window is none, or no process was named.
std::optional<qint64> clientProcess(xcb_connection_t* connection, xcb_window_t window);

// Whether the server offers X-Resource at all; without it every question would fail.
bool hasClientProcesses(xcb_connection_t* connection);

} // namespace talvorn::platform
