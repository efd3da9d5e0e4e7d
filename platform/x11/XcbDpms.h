#pragma once

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace talvorn::platform {

// The X protocol's DPMS extension, which libxcb ships no header for here. One object for the whole
// program: libxcb keeps what the server said of an extension by this object's address.
inline xcb_extension_t xcbDpmsExtension = {"DPMS", 0};

} // namespace talvorn::platform
