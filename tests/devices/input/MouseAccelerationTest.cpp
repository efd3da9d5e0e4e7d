#include "TALVORN/devices/input/MouseAcceleration.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePointerDevices.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Device = platform::FakePointerDevices::Device;

const QList<quint8> adaptive{1, 0};
const QList<quint8> flat{0, 1};
const QString applied = QString::fromLatin1(MouseAcceleration::appliedKey);
const QString original = QString::fromLatin1(MouseAcceleration::originalKey);

class MouseAccelerationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_devices.add(Device{{10, QStringLiteral("Logitech Mouse"), false}, adaptive, std::nullopt});
        m_devices.add(Device{{11, QStringLiteral("SynPS/2 Touchpad"), true}, QList<quint8>{0, 0, 1}, flat});
    }
    void apply() { MouseAcceleration::apply(m_devices, m_defaults); }
    void restore() { MouseAcceleration::restoreOriginal(m_devices, m_defaults); }
    QList<quint8> profile(qint32 id) { return m_devices.device(id)->accelerationProfile.value(); }

    platform::FakePointerDevices m_devices;
    platform::FakeDefaults m_defaults;
};

TEST_F(MouseAccelerationTest, MakesEveryDeviceFlatAndPutsBackWhatEachHad) {
    apply();
    EXPECT_EQ(profile(10), flat);
    EXPECT_EQ(profile(11), (QList<quint8>{0, 1, 0}));
    EXPECT_EQ(m_defaults.boolean(applied), true);

    restore();
    EXPECT_EQ(profile(10), adaptive);
    EXPECT_EQ(profile(11), (QList<quint8>{0, 0, 1}));
    EXPECT_FALSE(m_defaults.value(applied).has_value());
    EXPECT_FALSE(m_defaults.value(original).has_value());
}

TEST_F(MouseAccelerationTest, ApplyingAgainKeepsTheFirstSavedValueAndFlattensAgain) {
    apply();
    // Something else turned acceleration back on meanwhile.
    m_devices.device(10)->accelerationProfile = adaptive;
    m_devices.device(11)->accelerationProfile = QList<quint8>{1, 0, 0};
    apply();
    EXPECT_EQ(profile(10), flat);
    restore();
    EXPECT_EQ(profile(11), (QList<quint8>{0, 0, 1})) << "the value saved first is the user's";
}

TEST_F(MouseAccelerationTest, ChangesAndStoresNothingWhenAllIsFlatOrUnreadable) {
    m_devices.device(10)->accelerationProfile = flat;
    m_devices.device(11)->unreadable = true;
    apply();
    EXPECT_TRUE(m_devices.writes().isEmpty());
    EXPECT_FALSE(m_defaults.value(applied).has_value());
    restore();
    EXPECT_TRUE(m_devices.writes().isEmpty());

    m_devices.setUnsupportedReason(QStringLiteral("No X11 session."));
    apply();
    EXPECT_FALSE(m_defaults.value(applied).has_value());
}

TEST_F(MouseAccelerationTest, RestoresOnlySavedValuesAndLeavesOtherDevicesAlone) {
    // Applied in an earlier run whose saved values are lost: nothing is guessed.
    m_defaults.setValue(applied, true);
    restore();
    EXPECT_TRUE(m_devices.writes().isEmpty());
    EXPECT_FALSE(m_defaults.value(applied).has_value());

    // A device plugged in after the change has no saved value and keeps its own.
    apply();
    m_devices.add(Device{{12, QStringLiteral("Trackball"), false}, flat, std::nullopt});
    restore();
    EXPECT_EQ(m_devices.device(12)->accelerationProfile, flat);
}

TEST_F(MouseAccelerationTest, KeepsWhatCouldNotBeRestoredForTheNextAttempt) {
    apply();
    m_devices.device(10)->refusesWrites = true;
    m_devices.unplug(11);
    restore();
    EXPECT_EQ(m_defaults.boolean(applied), true);
    EXPECT_EQ(m_defaults.value(original)->toMap().keys(),
              (QStringList{QStringLiteral("Logitech Mouse"), QStringLiteral("SynPS/2 Touchpad")}));

    m_devices.device(10)->refusesWrites = false;
    restore();
    EXPECT_EQ(profile(10), adaptive);
    EXPECT_EQ(m_defaults.value(original)->toMap().keys(), QStringList{QStringLiteral("SynPS/2 Touchpad")});

    // The touchpad comes back with a new id; its saved value follows its name.
    m_devices.add(Device{{21, QStringLiteral("SynPS/2 Touchpad"), true}, QList<quint8>{0, 1, 0}, flat});
    restore();
    EXPECT_EQ(profile(21), (QList<quint8>{0, 0, 1}));
    EXPECT_FALSE(m_defaults.value(applied).has_value());
    EXPECT_FALSE(m_defaults.value(original).has_value());
}

} // namespace
} // namespace talvorn
