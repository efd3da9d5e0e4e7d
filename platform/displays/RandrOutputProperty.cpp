#include "platform/displays/RandrOutputProperty.h"

#include <cstdlib>
#include <memory>

namespace talvorn::platform {

QByteArray randrOutputProperty(xcb_connection_t* connection, xcb_randr_output_t output, xcb_atom_t property) {
    if (property == XCB_ATOM_NONE)
        return {};
    // 256 32-bit units: an EDID with three extension blocks.
    const std::unique_ptr<xcb_randr_get_output_property_reply_t, decltype(&std::free)> reply(
        xcb_randr_get_output_property_reply(
            connection,
            xcb_randr_get_output_property(connection, output, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256, 0, 0),
            nullptr),
        &std::free);
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(reply.get())),
                      xcb_randr_get_output_property_data_length(reply.get()));
}

} // namespace talvorn::platform
