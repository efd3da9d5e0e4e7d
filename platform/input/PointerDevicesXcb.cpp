/*
 * Finds the session's mice and touchpads over XInput 2 and reads or changes their libinput
 * properties on a shared X connection. The constructor turns the property names into atoms once;
 * after that the public getters and setters pass a Property index to read() or write(), which look
 * the atom up in m_atoms. Each operation first goes through unavailable(), so a missing, lost or
 * too old server becomes an error before any request is sent. Requests are synchronous: the caller
 * waits for the server's answer.
 */
#include "platform/input/PointerDevicesXcb.h"

#include "platform/x11/XcbEventDispatcher.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace talvorn::platform {

namespace {

// Replies and errors from xcb are allocated with malloc, so they have to go back through free and
// not delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The order must match the Property enum, because the constructor stores the atom of entry i in
// m_atoms[i] and read() and write() index by the enum.
constexpr std::array propertyNames{
    "libinput Accel Profile Enabled",
    "libinput Click Method Enabled",
    "libinput Tapping Enabled",
    "libinput Natural Scrolling Enabled",
};

// More flags than any driver has: a longer answer is not a setting we know.
constexpr quint32 maxFlags = 8;

PlatformError lost() {
    return {QStringLiteral("The connection to the X server was lost, so TALVORN cannot change mouse and "
                           "touchpad settings until it starts again.")};
}

PlatformError deviceGone(qint32 device) {
    return {QStringLiteral("The input device %1 is no longer connected.").arg(device)};
}

} // namespace

PointerDevicesXcb::PointerDevicesXcb(std::shared_ptr<XcbEventDispatcher> x)
    : m_x(std::move(x)) {
    // Each early return leaves m_usable false, which is what makes every later call fail with a
    // reason.
    if (!m_x || m_x->isLost())
        return;
    xcb_connection_t* c = m_x->get();
    // Announced once for the connection, as the global input's is.
    const XcbEventDispatcher::InputExtension& input = m_x->input();
    if (!input.present || input.major < 2)
        return;
    // All requests go out before the first reply is awaited, so the names together cost about one
    // round trip instead of one each.
    std::array<xcb_intern_atom_cookie_t, propertyCount> cookies{};
    for (int i = 0; i < propertyCount; ++i)
        cookies[std::size_t(i)] = xcb_intern_atom(c, 1, quint16(qstrlen(propertyNames[std::size_t(i)])),
                                                  propertyNames[std::size_t(i)]);
    for (int i = 0; i < propertyCount; ++i) {
        const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(c, cookies[std::size_t(i)], nullptr));
        // Only if exists: no atom means no driver in this server knows the setting.
        m_atoms[i] = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    m_usable = true;
}

PointerDevicesXcb::~PointerDevicesXcb() = default;

bool PointerDevicesXcb::canConfigure() const {
    // m_usable is set only after m_x was found non-null, so the short circuit also guards the
    // dereference. A connection lost later turns the answer to false.
    return m_usable && !m_x->isLost();
}

QString PointerDevicesXcb::unsupportedReason() const {
    // Null is tested first because the next test dereferences m_x. A lost connection comes before
    // the version check, since a connection already lost at construction also leaves m_usable
    // false and would otherwise be blamed on XInput.
    if (!m_x)
        return QStringLiteral("TALVORN could not connect to the X server, so mouse and touchpad settings cannot "
                              "be changed.");
    if (m_x->isLost())
        return lost().message;
    if (!m_usable)
        return QStringLiteral("The X server has no XInput 2, so mouse and touchpad settings cannot be changed.");
    return {};
}

std::optional<PlatformError> PointerDevicesXcb::unavailable() const {
    if (canConfigure())
        return std::nullopt;
    return PlatformError{unsupportedReason()};
}

std::expected<QList<PointerDevice>, PlatformError> PointerDevicesXcb::devices() const {
    if (const auto error = unavailable())
        return std::unexpected(*error);
    xcb_connection_t* c = m_x->get();
    const Reply<xcb_input_xi_query_device_reply_t> reply(
        xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!reply)
        return std::unexpected(PlatformError{QStringLiteral("The X server did not list its input devices.")});

    // Pairs a device with its pending property request, so that the second loop can match the
    // reply to the device.
    struct Candidate {
        PointerDevice device;
        xcb_input_xi_list_properties_cookie_t properties;
    };
    QList<Candidate> candidates;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem > 0;
         xcb_input_xi_device_info_next(&it)) {
        // Master pointers merge the input of the physical devices, and keyboards have another
        // type; slave pointers are the ones that stand for a device.
        if (it.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER)
            continue;
        PointerDevice device;
        device.id = it.data->deviceid;
        device.name = QString::fromUtf8(xcb_input_xi_device_info_name(it.data),
                                        xcb_input_xi_device_info_name_length(it.data));
        // Only sends the request. The replies are collected in the next loop, so many devices do
        // not mean many waits in a row.
        candidates.append({device, xcb_input_xi_list_properties(c, it.data->deviceid)});
    }
    QList<PointerDevice> devices;
    for (Candidate& candidate : candidates) {
        const Reply<xcb_input_xi_list_properties_reply_t> properties(
            xcb_input_xi_list_properties_reply(c, candidate.properties, nullptr));
        // A device unplugged since the query gives no reply; it is left out and the others are
        // still listed.
        if (!properties)
            continue;
        const xcb_atom_t* atoms = xcb_input_xi_list_properties_properties(properties.get());
        const int count = xcb_input_xi_list_properties_properties_length(properties.get());
        bool configurable = false;
        for (int i = 0; i < count; ++i) {
            // An unknown setting is stored as XCB_ATOM_NONE in m_atoms, so without this skip an
            // empty atom in the list would match it.
            if (atoms[i] == XCB_ATOM_NONE)
                continue;
            if (atoms[i] == m_atoms[accelProfile] || atoms[i] == m_atoms[clickMethodProperty]
                || atoms[i] == m_atoms[naturalScrollingProperty])
                configurable = true;
            // Tapping marks a touchpad but does not make the device configurable: one that has
            // only this property is not listed.
            if (atoms[i] == m_atoms[tapping])
                candidate.device.isTouchpad = true;
        }
        if (configurable)
            devices.append(candidate.device);
    }
    return devices;
}

std::expected<std::optional<QList<quint8>>, PlatformError> PointerDevicesXcb::read(qint32 device,
                                                                                  Property property) const {
    if (const auto error = unavailable())
        return std::unexpected(*error);
    // A setting the server has no atom for counts as "the device has no such setting", not as an
    // error.
    if (m_atoms[property] == XCB_ATOM_NONE)
        return std::optional<QList<quint8>>();
    xcb_connection_t* c = m_x->get();
    xcb_generic_error_t* error = nullptr;
    // The length is counted in 4-byte units, so asking for 8 can bring back up to 32 one-byte
    // items. The num_items test below is therefore what holds the result to 8 flags.
    const Reply<xcb_input_xi_get_property_reply_t> reply(xcb_input_xi_get_property_reply(
        c,
        xcb_input_xi_get_property(c, xcb_input_device_id_t(device), 0, m_atoms[property], XCB_ATOM_ANY, 0,
                                  maxFlags),
        &error));
    std::free(error);
    // No reply means either a broken connection or an error for this device, so the connection is
    // checked before the device is blamed.
    if (!reply) {
        if (m_x->isLost())
            return std::unexpected(lost());
        return std::unexpected(deviceGone(device));
    }
    // A device without the property answers with no type.
    if (reply->type == XCB_ATOM_NONE || reply->format != 8 || reply->num_items == 0 ||
        reply->num_items > maxFlags)
        return std::optional<QList<quint8>>();
    const auto* items = static_cast<const quint8*>(xcb_input_xi_get_property_items(reply.get()));
    QList<quint8> flags;
    // Any non-zero byte becomes 1, so flags compare equal whatever value the server used for "on".
    for (quint32 i = 0; i < reply->num_items; ++i)
        flags.append(items[i] ? 1 : 0);
    return std::optional(flags);
}

std::expected<void, PlatformError> PointerDevicesXcb::write(qint32 device, Property property,
                                                           const QList<quint8>& flags) {
    if (const auto error = unavailable())
        return std::unexpected(*error);
    // Empty and over-long lists are refused before anything is sent; 1 to 8 flags pass.
    if (m_atoms[property] == XCB_ATOM_NONE || flags.isEmpty() || quint32(flags.size()) > maxFlags)
        return std::unexpected(PlatformError{
            QStringLiteral("The input device %1 does not offer that setting.").arg(device)});
    xcb_connection_t* c = m_x->get();
    // xcb copies the items padded to whole 4-byte units, so the buffer it reads from must be that long.
    QByteArray items(qsizetype((flags.size() + 3) / 4 * 4), '\0');
    std::copy(flags.cbegin(), flags.cend(), items.begin());
    // The driver validates the value when the property changes and refuses with an error, which the
    // checked request brings back.
    const Reply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_input_xi_change_property_checked(c, xcb_input_device_id_t(device), XCB_PROP_MODE_REPLACE, 8,
                                                m_atoms[property], XCB_ATOM_INTEGER, quint32(flags.size()),
                                                items.constData())));
    // Must come before the error test: xcb_request_check also returns null on a broken connection,
    // which would otherwise look like success.
    if (m_x->isLost())
        return std::unexpected(lost());
    if (error)
        return std::unexpected(PlatformError{
            QStringLiteral("The input device %1 refused the setting (X error %2).").arg(device).arg(error->error_code)});
    return {};
}

std::expected<std::optional<QList<quint8>>, PlatformError> PointerDevicesXcb::accelerationProfile(qint32 device) const {
    return read(device, accelProfile);
}

std::expected<void, PlatformError> PointerDevicesXcb::setAccelerationProfile(qint32 device,
                                                                            const QList<quint8>& flags) {
    return write(device, accelProfile, flags);
}

std::expected<std::optional<QList<quint8>>, PlatformError> PointerDevicesXcb::clickMethod(qint32 device) const {
    return read(device, clickMethodProperty);
}

std::expected<void, PlatformError> PointerDevicesXcb::setClickMethod(qint32 device, const QList<quint8>& flags) {
    return write(device, clickMethodProperty, flags);
}

std::expected<std::optional<QList<quint8>>, PlatformError> PointerDevicesXcb::naturalScrolling(qint32 device) const {
    return read(device, naturalScrollingProperty);
}

std::expected<void, PlatformError> PointerDevicesXcb::setNaturalScrolling(qint32 device, const QList<quint8>& flags) {
    return write(device, naturalScrollingProperty, flags);
}

} // namespace talvorn::platform
