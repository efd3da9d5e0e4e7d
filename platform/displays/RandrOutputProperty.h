#pragma once

#include <QByteArray>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace talvorn::platform {

// One property of a RandR output as its bytes (the EDID a display sent), empty when the output has
// none or it is not made of bytes. Internal to the X11 backends, like XcbConnection.h.
QByteArray randrOutputProperty(xcb_connection_t* connection, xcb_randr_output_t output, xcb_atom_t property);

} // namespace talvorn::platform
