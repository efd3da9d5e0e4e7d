/*
 * Checks reading and changing a pointer device's libinput settings through X input properties,
 * with a second X client playing the driver. LibinputLikeDevice puts the properties on a real
 * device over its own connection and syncs before PointerDevicesXcb opens another one, so they are
 * in place when the class under test looks. Its destructor takes them away again, which keeps the
 * shared test server as it was found. The last test passes a null connection and so needs no X
 * server.
 */
#include "platform/input/PointerDevicesXcb.h"

#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <xcb/xinput.h>

namespace talvorn::platform {

namespace {

// The test server's pointer has no libinput driver: another client gives one of its devices the
// driver's properties, as the driver would, and takes them away afterwards.
class LibinputLikeDevice {
public:
    explicit LibinputLikeDevice(testing::OtherXClient& client)
        : m_client(client) {
        xcb_connection_t* c = client.connection();
        // The reply owns the memory the iterator walks, so the id and name are copied out before
        // it is freed below.
        auto* reply = xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr);
        for (auto it = xcb_input_xi_query_device_infos_iterator(reply); it.rem > 0; xcb_input_xi_device_info_next(&it)) {
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER) {
                m_id = it.data->deviceid;
                // The name in the reply has no terminating zero, so its length has to be passed
                // along.
                m_name = QString::fromUtf8(xcb_input_xi_device_info_name(it.data),
                                           xcb_input_xi_device_info_name_length(it.data));
                break;
            }
        }
        std::free(reply);
        set("libinput Accel Profile Enabled", {1, 0});
        set("libinput Click Method Enabled", {1, 0});
        set("libinput Tapping Enabled", {0});
        client.sync();
    }
    ~LibinputLikeDevice() {
        // Only the atoms that set() recorded are deleted; the device's other properties stay
        // untouched.
        for (const xcb_atom_t property : m_properties)
            xcb_input_xi_delete_property(m_client.connection(), xcb_input_device_id_t(m_id), property);
        m_client.sync();
    }

    qint32 id() const { return m_id; }
    const QString& name() const { return m_name; }

private:
    void set(const char* name, QList<quint8> flags) {
        xcb_connection_t* c = m_client.connection();
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
        m_properties.append(atom->atom);
        // xcb reads the items in whole 4-byte units.
        const auto count = quint32(flags.size());
        // The item count is taken before the padding: {1, 0} grows from 2 to (2 + 3) / 4 * 4 = 4
        // bytes, yet the server still stores 2 items.
        flags.resize((flags.size() + 3) / 4 * 4);
        xcb_input_xi_change_property(c, xcb_input_device_id_t(m_id), XCB_PROP_MODE_REPLACE, 8, atom->atom,
                                     XCB_ATOM_INTEGER, count, flags.constData());
        std::free(atom);
    }

    // Held by reference and used in the destructor, so the client must outlive this object.
    testing::OtherXClient& m_client;
    // Stays 0 when the server lists no slave pointer, which the test checks before going on.
    qint32 m_id = 0;
    QString m_name;
    QList<xcb_atom_t> m_properties;
};

} // namespace

TEST(PointerDevicesX11Test, ReadsAndChangesADevicesLibinputSettings) {
    TALVORN_REQUIRE_X_SERVER();
    testing::OtherXClient client;
    LibinputLikeDevice touchpad(client);
    ASSERT_GT(touchpad.id(), 0);
    auto x = XcbEventDispatcher::open(*testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    PointerDevicesXcb devices(*x);
    ASSERT_TRUE(devices.canConfigure()) << devices.unsupportedReason().toStdString();

    const auto list = devices.devices();
    ASSERT_OK(list);
    EXPECT_TRUE(list->contains(PointerDevice{touchpad.id(), touchpad.name(), true}));

    // A failed read and an absent property both become an empty list, so either one fails the
    // comparisons below instead of being dereferenced.
    auto flags = [](const std::expected<std::optional<QList<quint8>>, PlatformError>& read) {
        return read ? read->value_or(QList<quint8>{}) : QList<quint8>{};
    };
    EXPECT_EQ(flags(devices.accelerationProfile(touchpad.id())), (QList<quint8>{1, 0}));
    ASSERT_OK(devices.setAccelerationProfile(touchpad.id(), {0, 1}));
    EXPECT_EQ(flags(devices.accelerationProfile(touchpad.id())), (QList<quint8>{0, 1}));
    ASSERT_OK(devices.setClickMethod(touchpad.id(), {0, 1}));
    EXPECT_EQ(flags(devices.clickMethod(touchpad.id())), (QList<quint8>{0, 1}));

    // A device that is not there is a sentence, not a value.
    EXPECT_FALSE(devices.accelerationProfile(4000).has_value());
    EXPECT_FALSE(devices.setAccelerationProfile(4000, {0, 1}).has_value());
}

TEST(PointerDevicesXcbTest, RefusesEverythingWithOneSentenceWithoutAConnection) {
    PointerDevicesXcb devices(nullptr);
    EXPECT_FALSE(devices.canConfigure());
    const auto list = devices.devices();
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error().message, devices.unsupportedReason());
}

} // namespace talvorn::platform
