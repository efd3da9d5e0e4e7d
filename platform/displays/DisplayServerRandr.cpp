/*
 * Reads and changes the display setup of an X server through RandR, with the virtual monitors
 * registered on it. Each public method opens its own connection through connect(), asks for what
 * it needs in blocking round trips and returns a value or a DisplayServerError. The changing
 * methods check their input against the server's answers first, then grab the server for the
 * change itself and ungrab and flush at the end. The X screen must hold each active CRTC and
 * monitor, so it grows before a change that needs room and shrinks after one that frees it.
 */
#include "platform/displays/DisplayServerRandr.h"

#include "platform/displays/RandrOutputProperty.h"

#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbDpms.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <xcb/randr.h>
#include <xcb/xcbext.h>

namespace talvorn::platform {

namespace {

// XCB allocates replies with malloc, so they must go back through free(), not delete. A null reply
// is fine, since unique_ptr skips the deleter then.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Copies only the code out of the X error, so the caller still owns the error and frees it
// afterwards. Code 0 means that no X error was at hand.
DisplayServerError serverError(const QString& message, const xcb_generic_error_t* error = nullptr) {
    return DisplayServerError{error ? int(error->error_code) : 0, message};
}

// Opens the connection and negotiates RandR before any other request of the extension goes out.
// The client names 1.5 as its version and the reply tells what the server speaks.
std::expected<XcbConnection, DisplayServerError> connect(const QString& displayName) {
    std::expected<XcbConnection, XcbConnection::Failure> connection = XcbConnection::open(displayName);
    if (!connection)
        return std::unexpected(serverError(QStringLiteral("The X server could not be reached.")));
    const Reply<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
        connection->get(), xcb_randr_query_version(connection->get(), 1, 5), nullptr));
    // Listing the current resources and asking for the primary output both need 1.3, so a server
    // answering 1.2 is turned away and one answering 1.3 passes.
    if (!version || (version->major_version == 1 && version->minor_version < 3))
        return std::unexpected(
            serverError(QStringLiteral("The X server does not support RandR 1.3 or later.")));
    // The two expected types differ in their error, so the connection is moved out of one into the
    // other.
    return std::move(*connection);
}

// The screen data comes from the setup the server sent at connect time. Its sizes don't follow a
// later resize on the same connection, and the pointer belongs to the connection, so it must not
// be freed or outlive it.
const xcb_screen_t* screenOf(xcb_connection_t* c, xcb_window_t root) {
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0;
         xcb_screen_next(&it)) {
        if (it.data->root == root)
            return it.data;
    }
    return nullptr;
}

// The rotation is a bit mask that can carry reflection bits too, hence the bit tests instead of a
// comparison. A display turned by 90 and reflected still gives 90; reflection alone gives 0.
int degrees(uint16_t rotation) {
    if (rotation & XCB_RANDR_ROTATION_ROTATE_90)
        return 90;
    if (rotation & XCB_RANDR_ROTATION_ROTATE_180)
        return 180;
    if (rotation & XCB_RANDR_ROTATION_ROTATE_270)
        return 270;
    return 0;
}

bool nonDesktop(xcb_connection_t* c, xcb_randr_output_t output, xcb_atom_t property) {
    if (property == XCB_ATOM_NONE)
        return false;
    // The length 1 counts 32-bit units, so at most four bytes come back. An output without the
    // property answers with format 0, which the next test turns into false.
    const Reply<xcb_randr_get_output_property_reply_t> reply(xcb_randr_get_output_property_reply(
        c, xcb_randr_get_output_property(c, output, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1, 0, 0),
        nullptr));
    if (!reply || reply->format != 32 || xcb_randr_get_output_property_data_length(reply.get()) < 4)
        return false;
    return *reinterpret_cast<const uint32_t*>(xcb_randr_get_output_property_data(reply.get())) != 0;
}

// DPMSInfo (request 9): the power level and whether display power management is on. libxcb ships no
// binding here, so the request is sent by hand as the system actions do.
bool displaysAsleep(xcb_connection_t* c) {
    // The extension data is cached by the connection and owned by it, so unlike a reply it is not
    // freed.
    const xcb_query_extension_reply_t* dpms = xcb_get_extension_data(c, &xcbDpmsExtension);
    if (!dpms || !dpms->present)
        return false;
    // The length counts 4-byte units, and this request is just its 4-byte header. libxcb fills in
    // the major opcode while sending, so the struct must stay writable.
    struct {
        uint8_t major;
        uint8_t minor;
        uint16_t length;
    } request{0, 9, 1};
    // xcb_send_request uses the two entries before the vector it is given for itself. The request
    // therefore sits in parts[2] and parts + 2 is passed; a shorter array would let libxcb write
    // outside it.
    iovec parts[3];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    // One part, request 9, and a final 0 saying that a reply is expected, without which there
    // would be nothing to wait for.
    xcb_protocol_request_t protocol{1, &xcbDpmsExtension, 9, 0};
    const unsigned sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &protocol);
    xcb_generic_error_t* error = nullptr;
    const Reply<uint8_t> reply(static_cast<uint8_t*>(xcb_wait_for_reply(c, sequence, &error)));
    // Either the reply or the error is set, and freeing a null error does nothing.
    std::free(error);
    if (!reply)
        return false;
    // The first 8 bytes are the reply header. The level follows in bytes 8 and 9, low byte first,
    // so 3 and 0 give 3; byte 10 tells whether DPMS is enabled.
    const uint16_t level = uint16_t(reply.get()[8] | (reply.get()[9] << 8));
    const bool enabled = reply.get()[10] != 0;
    // Level 0 is on and the higher ones are standby, suspend and off. The level counts only while
    // DPMS is enabled.
    return enabled && level != 0;
}

// The reply is kept next to the copied modes because the output and CRTC arrays read later lie
// inside its memory.
struct Resources {
    Reply<xcb_randr_get_screen_resources_current_reply_t> reply;
    QList<DisplayModeTiming> modes;
};

// Asks for the resources the server already knows, which spares the slow probing of the outputs
// that the plain resources request can set off.
std::expected<Resources, DisplayServerError> resources(xcb_connection_t* c, xcb_window_t root) {
    xcb_generic_error_t* error = nullptr;
    Resources result{
        Reply<xcb_randr_get_screen_resources_current_reply_t>(xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, root), &error)),
        {}};
    if (!result.reply) {
        // Built before the free below, because serverError() reads the code out of the error.
        const DisplayServerError failure =
            serverError(QStringLiteral("The X server did not list its displays."), error);
        std::free(error);
        return std::unexpected(failure);
    }
    const xcb_randr_mode_info_t* infos = xcb_randr_get_screen_resources_current_modes(result.reply.get());
    const int count = xcb_randr_get_screen_resources_current_modes_length(result.reply.get());
    for (int i = 0; i < count; ++i) {
        const xcb_randr_mode_info_t& info = infos[i];
        // Clock and totals are kept because the refresh rate follows from them: 148500000 / (2200
        // * 1125) is 60 Hz. Interlaced and double-scan modes need that figure corrected, hence the
        // two flags.
        result.modes.append(DisplayModeTiming{info.id, info.width, info.height, info.dot_clock, info.htotal,
                                              info.vtotal,
                                              (info.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE) != 0,
                                              (info.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN) != 0});
    }
    return result;
}

// A connection of its own with the server's current resources, as every read and change begins.
struct Listed {
    XcbConnection connection;
    Resources resources;
};

// An error of either step is passed on unchanged. On success the connection moves out together
// with the listing, so the caller can go on asking over the same one.
std::expected<Listed, DisplayServerError> connectAndList(const QString& displayName) {
    std::expected<XcbConnection, DisplayServerError> connection = connect(displayName);
    if (!connection)
        return std::unexpected(connection.error());
    std::expected<Resources, DisplayServerError> listed = resources(connection->get(), connection->root());
    if (!listed)
        return std::unexpected(listed.error());
    return Listed{std::move(*connection), std::move(*listed)};
}

} // namespace

// Nothing is contacted here, so a wrong display name shows up at the first call that connects.
DisplayServerRandr::DisplayServerRandr(QString displayName)
    : m_displayName(std::move(displayName)) {}

// Only a failed connection or listing fails the read. When a later query gets no reply, its field
// keeps the default or its output is left out, and the rest is still returned.
std::expected<DisplayTopology, DisplayServerError> DisplayServerRandr::readTopology() const {
    std::expected<Listed, DisplayServerError> opened = connectAndList(m_displayName);
    if (!opened)
        return std::unexpected(opened.error());
    const XcbConnection* connection = &opened->connection;
    xcb_connection_t* c = connection->get();
    const xcb_window_t root = connection->root();
    Resources* listed = &opened->resources;

    DisplayTopology topology;
    // The same stamp goes into the output and CRTC queries below, which ties them to the
    // configuration listed here.
    topology.configTimestamp = listed->reply->config_timestamp;
    topology.modes = listed->modes;
    if (const Reply<xcb_randr_get_output_primary_reply_t> primary(
            xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, root), nullptr));
        primary)
        topology.primaryOutput = primary->output;
    if (const Reply<xcb_randr_get_screen_size_range_reply_t> range(
            xcb_randr_get_screen_size_range_reply(c, xcb_randr_get_screen_size_range(c, root), nullptr));
        range)
        topology.maximumFramebuffer = QSize(range->max_width, range->max_height);
    // The size comes from the connection setup, which is fresh because the connection was opened
    // for this read.
    if (const xcb_screen_t* screen = screenOf(c, root))
        topology.framebuffer = QSize(screen->width_in_pixels, screen->height_in_pixels);
    topology.asleep = displaysAsleep(c);

    // Both atoms are looked up once, before the loop, since they are the same for each output and
    // a lookup is a round trip.
    const xcb_atom_t edidAtom = connection->existingAtom("EDID");
    const xcb_atom_t nonDesktopAtom = connection->existingAtom("non-desktop");
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(listed->reply.get());
    const int outputCount = xcb_randr_get_screen_resources_current_outputs_length(listed->reply.get());
    for (int i = 0; i < outputCount; ++i) {
        const Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], topology.configTimestamp), nullptr));
        // An output whose state is unknown is skipped like a disconnected one.
        if (!info || info->connection != XCB_RANDR_CONNECTION_CONNECTED)
            continue;
        DisplayOutput output;
        output.id = outputs[i];
        // The name in the reply has no terminating zero, so its length must be passed along.
        output.connector =
            QString::fromLatin1(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                xcb_randr_get_output_info_name_length(info.get()));
        const xcb_randr_mode_t* modes = xcb_randr_get_output_info_modes(info.get());
        for (int m = 0; m < xcb_randr_get_output_info_modes_length(info.get()); ++m)
            output.modes.append(modes[m]);
        // RandR puts the preferred modes first, so this count refers to the front of output.modes
        // and the order of that list must be kept.
        output.preferredModes = info->num_preferred;
        output.crtc = info->crtc;
        // A connected output without a CRTC is switched off. It is still listed, with mode, frame
        // and rotation at their defaults.
        if (info->crtc != XCB_NONE) {
            if (const Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
                    c, xcb_randr_get_crtc_info(c, info->crtc, topology.configTimestamp), nullptr));
                crtc) {
                output.currentMode = crtc->mode;
                // The CRTC's size already takes the rotation into account: a 1920x1080 mode turned
                // by 90 degrees has a 1080x1920 frame.
                output.crtcFrame = QRect(crtc->x, crtc->y, crtc->width, crtc->height);
                output.rotation = degrees(crtc->rotation);
            }
        }
        output.edid = randrOutputProperty(c, output.id, edidAtom);
        output.nonDesktop = nonDesktop(c, output.id, nonDesktopAtom);
        topology.outputs.append(output);
    }
    return topology;
}

// Switches the mode of an output that is already on, keeping its position, rotation and the
// outputs that share its CRTC. Everything up to the grab only reads, so an early return there
// leaves the server as it was.
std::expected<void, DisplayServerError> DisplayServerRandr::setMode(quint32 outputID, quint32 modeID) {
    std::expected<Listed, DisplayServerError> opened = connectAndList(m_displayName);
    if (!opened)
        return std::unexpected(opened.error());
    xcb_connection_t* c = opened->connection.get();
    const xcb_window_t root = opened->connection.root();
    Resources* listed = &opened->resources;
    const xcb_timestamp_t stamp = listed->reply->config_timestamp;

    const Reply<xcb_randr_get_output_info_reply_t> output(
        xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, outputID, stamp), nullptr));
    if (!output || output->crtc == XCB_NONE)
        return std::unexpected(
            serverError(QStringLiteral("The display is not connected or is switched off.")));
    // The server's list covers the modes of all outputs and supplies the size; the output's own
    // list tells whether this display can show it. A mode must be in both, or another display's
    // mode would get through.
    const auto timing = std::find_if(listed->modes.cbegin(), listed->modes.cend(),
                                     [modeID](const DisplayModeTiming& mode) { return mode.id == modeID; });
    const xcb_randr_mode_t* offered = xcb_randr_get_output_info_modes(output.get());
    const int offeredCount = xcb_randr_get_output_info_modes_length(output.get());
    if (timing == listed->modes.cend() ||
        std::find(offered, offered + offeredCount, modeID) == offered + offeredCount)
        return std::unexpected(serverError(QStringLiteral("The display does not offer that mode.")));

    // Every active CRTC, with this one at its new size, must fit in the framebuffer.
    const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(listed->reply.get());
    const int crtcCount = xcb_randr_get_screen_resources_current_crtcs_length(listed->reply.get());
    // Holds the CRTC's present state, since its position, rotation and outputs are sent back with
    // the new mode.
    Reply<xcb_randr_get_crtc_info_reply_t> target;
    QRect bounds;
    for (int i = 0; i < crtcCount; ++i) {
        Reply<xcb_randr_get_crtc_info_reply_t> crtc(
            xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, crtcs[i], stamp), nullptr));
        if (!crtc)
            continue;
        QRect frame(crtc->x, crtc->y, crtc->width, crtc->height);
        if (crtcs[i] == output->crtc) {
            // Mode sizes are given unturned, so at 90 or 270 degrees the sides swap: 2560x1440
            // takes up 1440x2560 of the framebuffer.
            const bool turned = degrees(crtc->rotation) % 180 != 0;
            frame.setSize(turned ? QSize(timing->height, timing->width)
                                 : QSize(timing->width, timing->height));
            // The reply is given away here, so it must not be read after this; the frame was
            // filled from it before.
            target = std::move(crtc);
        } else if (crtc->mode == XCB_NONE) {
            // A CRTC without a mode shows nothing and needs no room.
            continue;
        }
        // The framebuffer starts at the origin, so each box is stretched back to it. QRect's right
        // edge is inclusive: a CRTC at x 1920 and 1280 wide ends at 3199, and the box from 0 to
        // 3199 is 3200 wide.
        bounds = bounds.united(QRect(QPoint(0, 0), frame.bottomRight()));
    }
    // Still empty when the CRTC's query failed or the listing doesn't contain it. Without it there
    // is no position or rotation to send back.
    if (!target)
        return std::unexpected(serverError(QStringLiteral("The display's controller could not be read.")));

    const xcb_screen_t* screen = screenOf(c, root);
    const Reply<xcb_randr_get_screen_size_range_reply_t> range(
        xcb_randr_get_screen_size_range_reply(c, xcb_randr_get_screen_size_range(c, root), nullptr));
    if (!screen || !range)
        return std::unexpected(serverError(QStringLiteral("The X server did not tell its screen size.")));
    const QSize current(screen->width_in_pixels, screen->height_in_pixels);
    // Raised to the server's minimum, as a smaller screen would be refused. The maximum tested
    // next is a 16-bit value, so what passes also fits the casts in resize.
    const QSize wanted(std::max<int>(bounds.width(), range->min_width),
                       std::max<int>(bounds.height(), range->min_height));
    if (wanted.width() > range->max_width || wanted.height() > range->max_height)
        return std::unexpected(serverError(QStringLiteral("The new size does not fit in the X screen.")));
    // The physical size follows the pixels, so the screen keeps its dots per inch.
    const auto millimetres = [screen, current](QSize pixels) {
        // Multiplied before dividing, so integer division costs less than a millimetre: 508 mm at
        // 1920 pixels becomes 2560 * 508 / 1920 = 677 mm. A zero current size gives 0 instead of a
        // division by zero.
        return QSize(
            current.width() > 0 ? pixels.width() * screen->width_in_millimeters / current.width() : 0,
            current.height() > 0 ? pixels.height() * screen->height_in_millimeters / current.height() : 0);
    };
    // Waits until the server has handled the request and returns null on success. An error belongs
    // to the caller, who must free it.
    const auto resize = [c, root, &millimetres](QSize pixels) {
        const QSize mm = millimetres(pixels);
        return xcb_request_check(
            c, xcb_randr_set_screen_size_checked(c, root, uint16_t(pixels.width()), uint16_t(pixels.height()),
                                                 uint32_t(mm.width()), uint32_t(mm.height())));
    };

    // Other clients' requests wait from here on, so none of them can step in between resize and
    // mode change. The steps below record failures in outcome instead of returning, because each
    // path has to reach the ungrab.
    xcb_grab_server(c);
    std::expected<void, DisplayServerError> outcome;
    // Grow first so the CRTC fits while it changes; shrink after, once nothing needs the room.
    const QSize grown(std::max(current.width(), wanted.width()), std::max(current.height(), wanted.height()));
    // Each side takes the larger of the old and new value. Going from 3840x1080 to 2560x1440
    // passes through 3840x1440, which holds both the old and the new layout.
    if (grown != current) {
        if (xcb_generic_error_t* error = resize(grown)) {
            outcome = std::unexpected(
                serverError(QStringLiteral("The X server refused to grow its screen."), error));
            std::free(error);
        }
    }
    if (outcome) {
        // The CRTC's whole state is sent, because this request replaces all of it. Leaving out an
        // output that shares the CRTC would detach it.
        const Reply<xcb_randr_set_crtc_config_reply_t> set(xcb_randr_set_crtc_config_reply(
            c,
            xcb_randr_set_crtc_config(c, output->crtc, XCB_CURRENT_TIME, stamp, target->x, target->y, modeID,
                                      target->rotation, xcb_randr_get_crtc_info_outputs_length(target.get()),
                                      xcb_randr_get_crtc_info_outputs(target.get())),
            nullptr));
        // A refusal comes in two ways: no reply on an X error, or a reply with another status,
        // such as when the configuration has changed since the stamp. Both are reported with code
        // 0.
        if (!set || set->status != XCB_RANDR_SET_CONFIG_SUCCESS)
            outcome = std::unexpected(serverError(QStringLiteral("The X server refused the mode.")));
    }
    // After a failure the screen goes back to the size it had, and after success down to the
    // wanted one. In the example above the last step is from 3840x1440 to 2560x1440.
    const QSize final = outcome ? wanted : current;
    if (final != grown) {
        // An error here doesn't change the outcome: if the mode was set, the display already runs
        // in it and the screen merely stays larger than needed.
        if (xcb_generic_error_t* error = resize(final))
            std::free(error);
    }
    // The ungrab has no reply to wait for and may sit in the output buffer, so the flush sends it
    // out.
    xcb_ungrab_server(c);
    xcb_flush(c);
    return outcome;
}

namespace {

// One monitor as the server lists it. The atom identifies it in requests, while the name is what
// callers pass and receive.
struct Monitor {
    xcb_atom_t atom = XCB_ATOM_NONE;
    QString name;
    QRect frame;
    bool virtualMonitor = false;
};

// The 0 in the request asks for inactive monitors as well. A failed request gives an empty list,
// which callers can't tell from a server without monitors.
QList<Monitor> monitors(xcb_connection_t* c, xcb_window_t root) {
    QList<Monitor> found;
    const Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 0), nullptr));
    if (!reply)
        return found;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        Monitor monitor;
        monitor.atom = it.data->name;
        monitor.frame = QRect(it.data->x, it.data->y, it.data->width, it.data->height);
        // A monitor that no output backs counts as virtual, whichever client registered it.
        // addVirtualMonitor() creates its monitors in just this form.
        monitor.virtualMonitor = xcb_randr_monitor_info_outputs_length(it.data) == 0;
        // When the name can't be read, the monitor stays in the list with an empty one, because
        // its frame still takes up room.
        if (const Reply<xcb_get_atom_name_reply_t> name(
                xcb_get_atom_name_reply(c, xcb_get_atom_name(c, it.data->name), nullptr));
            name)
            monitor.name = QString::fromLatin1(xcb_get_atom_name_name(name.get()),
                                               xcb_get_atom_name_name_length(name.get()));
        found.append(monitor);
    }
    return found;
}

// The framebuffer every screen fits in, from the origin: the active CRTCs and the listed monitors.
QSize neededFramebuffer(xcb_connection_t* c, xcb_window_t root, const QList<Monitor>& listed) {
    // The monitors come from the caller, so removeVirtualMonitor() can leave out the one it has
    // deleted. The CRTCs are read from the server on each call.
    QRect bounds;
    for (const Monitor& monitor : listed)
        bounds = bounds.united(QRect(QPoint(0, 0), monitor.frame.bottomRight()));
    if (const Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
            xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root),
                                                         nullptr));
        resources) {
        const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources.get());
        for (int i = 0; i < xcb_randr_get_screen_resources_current_crtcs_length(resources.get()); ++i) {
            const Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
                c, xcb_randr_get_crtc_info(c, crtcs[i], resources->config_timestamp), nullptr));
            // Uniting with the pixel at the origin stretches the box back to it: a CRTC at x 1920
            // with 1280x1024 needs 3200x1024. With nothing active and no monitors the size stays
            // 0x0.
            if (crtc && crtc->mode != XCB_NONE)
                bounds = bounds.united(
                    QRect(crtc->x, crtc->y, crtc->width, crtc->height).united(QRect(0, 0, 1, 1)));
        }
    }
    return bounds.size();
}

// RRSetMonitor by hand: libxcb-randr 1.15's binding hands libxcb one more part than it fills, and
// libxcb then reads a length from the stack (its assertion fails, or a stray request goes out).
xcb_void_cookie_t setMonitor(xcb_connection_t* c, xcb_window_t root, const xcb_randr_monitor_info_t& info) {
    // Opcode and length are left at 0 because libxcb writes them into this header while sending.
    struct {
        uint8_t major;
        uint8_t minor;
        uint16_t length;
        xcb_window_t window;
    } header{0, XCB_RANDR_SET_MONITOR, 0, root};
    // The first two entries are again left to libxcb. The protocol below counts the two parts
    // after them and marks the request as one without a reply.
    iovec parts[4];
    parts[2].iov_base = &header;
    parts[2].iov_len = sizeof header;
    parts[3].iov_base = const_cast<xcb_randr_monitor_info_t*>(&info);
    // Only the fixed part of the monitor is sent, with no output list behind it, so info.nOutput
    // must be 0. Otherwise the length would not match what the server expects.
    parts[3].iov_len = sizeof info;
    xcb_protocol_request_t protocol{2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
    // Sent as checked, so that the caller can collect an error with xcb_request_check.
    return xcb_void_cookie_t{xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &protocol)};
}

// Returns null on success, else an error the caller frees. The sizes must fit in 16 bits:
// addVirtualMonitor() tests them against the server's maximum, and removeVirtualMonitor() caps
// them at the present size.
xcb_generic_error_t* resizeScreen(xcb_connection_t* c, const xcb_screen_t* screen, QSize pixels) {
    const QSize current(screen->width_in_pixels, screen->height_in_pixels);
    // Scales the physical size with the pixels, so the dots per inch stay about the same: 508 mm
    // at 1920 pixels become 846 mm at 3200.
    const uint32_t mmWidth =
        current.width() > 0 ? uint32_t(pixels.width() * screen->width_in_millimeters / current.width()) : 0;
    const uint32_t mmHeight =
        current.height() > 0 ? uint32_t(pixels.height() * screen->height_in_millimeters / current.height())
                             : 0;
    return xcb_request_check(c,
                             xcb_randr_set_screen_size_checked(c, screen->root, uint16_t(pixels.width()),
                                                               uint16_t(pixels.height()), mmWidth, mmHeight));
}

} // namespace

// Registers a monitor without outputs to the right of everything in use, with its top at y 0, and
// widens the screen when it doesn't fit. All checks and the atom come before the grab, so a
// failure there changes nothing.
std::expected<void, DisplayServerError>
DisplayServerRandr::addVirtualMonitor(const QString& name, QSize pixels, QSize millimetres) {
    std::expected<XcbConnection, DisplayServerError> connection = connect(m_displayName);
    if (!connection)
        return std::unexpected(connection.error());
    xcb_connection_t* c = connection->get();
    const xcb_window_t root = connection->root();
    const xcb_screen_t* screen = screenOf(c, root);
    const Reply<xcb_randr_get_screen_size_range_reply_t> range(
        xcb_randr_get_screen_size_range_reply(c, xcb_randr_get_screen_size_range(c, root), nullptr));
    if (!screen || !range)
        return std::unexpected(serverError(QStringLiteral("The X server did not tell its screen size.")));
    const QSize used = neededFramebuffer(c, root, monitors(c, root));
    // With 1920x1080 in use, a 1280x1024 monitor starts at x 1920 and its inclusive right edge is
    // 3199, so the screen must be 3200 wide. Taking the larger of that and the present size means
    // the screen never shrinks here.
    const QRect frame(used.width(), 0, pixels.width(), pixels.height());
    const QSize wanted(std::max(int(screen->width_in_pixels), frame.right() + 1),
                       std::max(int(screen->height_in_pixels), frame.bottom() + 1));
    if (wanted.width() > range->max_width || wanted.height() > range->max_height)
        return std::unexpected(serverError(QStringLiteral("The new screen does not fit in the X screen.")));
    // monitors() decodes names as Latin-1 too, so a name within that set reads back unchanged and
    // can be found again for removal.
    const QByteArray latin = name.toLatin1();
    // The 0 lets the server create the atom if the name is new, since a monitor is named by an
    // atom and not by text.
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(latin.size()), latin.constData()), nullptr));
    if (!atom)
        return std::unexpected(serverError(QStringLiteral("The X server did not name the screen.")));

    xcb_grab_server(c);
    std::expected<void, DisplayServerError> outcome;
    // Skipped when the screen already has the room, for example when it is wider than what is in
    // use.
    if (wanted != QSize(screen->width_in_pixels, screen->height_in_pixels)) {
        if (xcb_generic_error_t* error = resizeScreen(c, screen, wanted)) {
            outcome = std::unexpected(
                serverError(QStringLiteral("The X server refused to grow its screen."), error));
            std::free(error);
        }
    }
    // The monitor is registered only once the screen is large enough to hold it.
    if (outcome) {
        // Zeroed first, so the new monitor is neither primary nor automatic.
        xcb_randr_monitor_info_t info{};
        info.name = atom->atom;
        // This 0 is what makes monitors() report the entry as virtual, and what setMonitor()
        // relies on.
        info.nOutput = 0;
        info.x = int16_t(frame.x());
        info.y = int16_t(frame.y());
        info.width = uint16_t(frame.width());
        info.height = uint16_t(frame.height());
        info.width_in_millimeters = uint32_t(millimetres.width());
        info.height_in_millimeters = uint32_t(millimetres.height());
        if (xcb_generic_error_t* error = xcb_request_check(c, setMonitor(c, root, info))) {
            outcome = std::unexpected(serverError(QStringLiteral("The X server refused the screen."), error));
            std::free(error);
        }
    }
    xcb_ungrab_server(c);
    xcb_flush(c);
    return outcome;
}

// Deletes the monitor first and then gives back the room that only it needed. Success depends on
// the deletion alone.
std::expected<void, DisplayServerError> DisplayServerRandr::removeVirtualMonitor(const QString& name) {
    std::expected<XcbConnection, DisplayServerError> connection = connect(m_displayName);
    if (!connection)
        return std::unexpected(connection.error());
    xcb_connection_t* c = connection->get();
    const xcb_window_t root = connection->root();
    QList<Monitor> listed = monitors(c, root);
    // Asks for virtual ones only, so a physical monitor of the same name is not deleted.
    const auto monitor = std::find_if(listed.cbegin(), listed.cend(), [&name](const Monitor& m) {
        return m.virtualMonitor && m.name == name;
    });
    if (monitor == listed.cend())
        return std::unexpected(serverError(QStringLiteral("The X server has no such screen.")));
    // Copied out before the removal below, which invalidates the iterator.
    const xcb_atom_t atom = monitor->atom;
    // From here on the list holds just the monitors that stay, which is what the framebuffer is
    // measured from later.
    listed.removeAt(monitor - listed.cbegin());
    xcb_grab_server(c);
    std::expected<void, DisplayServerError> outcome;
    if (xcb_generic_error_t* error = xcb_request_check(c, xcb_randr_delete_monitor_checked(c, root, atom))) {
        outcome = std::unexpected(serverError(QStringLiteral("The X server kept the screen."), error));
        std::free(error);
    }
    const xcb_screen_t* screen = screenOf(c, root);
    const Reply<xcb_randr_get_screen_size_range_reply_t> range(
        xcb_randr_get_screen_size_range_reply(c, xcb_randr_get_screen_size_range(c, root), nullptr));
    // Shrinking is skipped when the deletion failed, since the monitor still needs its room, or
    // when the server's limits are not known.
    if (outcome && screen && range) {
        const QSize needed = neededFramebuffer(c, root, listed);
        const QSize shrunk(std::max<int>(needed.width(), range->min_width),
                           std::max<int>(needed.height(), range->min_height));
        // One smaller side is enough to resize, and the bound keeps the other from growing: with
        // 1920x1200 needed on a 3200x1080 screen the result is 1920x1080. An error leaves the
        // screen larger and is dropped.
        if (shrunk.width() < screen->width_in_pixels || shrunk.height() < screen->height_in_pixels) {
            if (xcb_generic_error_t* error = resizeScreen(
                    c, screen, shrunk.boundedTo(QSize(screen->width_in_pixels, screen->height_in_pixels))))
                std::free(error);
        }
    }
    xcb_ungrab_server(c);
    xcb_flush(c);
    return outcome;
}

// An unreachable server gives an empty list, the same as one without virtual monitors.
QStringList DisplayServerRandr::virtualMonitors() const {
    std::expected<XcbConnection, DisplayServerError> connection = connect(m_displayName);
    if (!connection)
        return {};
    QStringList names;
    for (const Monitor& monitor : monitors(connection->get(), connection->root())) {
        if (monitor.virtualMonitor)
            names.append(monitor.name);
    }
    return names;
}

} // namespace talvorn::platform
