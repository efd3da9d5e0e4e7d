/*
 * Runs MouseAcceleration against fake pointer devices and a change journal kept in a fake settings
 * store. Applying flattens each readable profile that isn't flat yet and notes its former value in
 * the journal; restoring writes the noted values back and drops an entry once its device has taken
 * the value. The fixture shares devices, store and journal between both steps, so a test can
 * disturb a device in between and see what survives.
 */
#include "TALVORN/devices/input/MouseAcceleration.h"
#include "TALVORN/devices/input/PointerSettingChange.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePointerDevices.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Device = platform::FakePointerDevices::Device;

const QList<quint8> adaptive{1, 0};
const QList<quint8> flat{0, 1};
const QString applied = PointerSettingChange::legacyAccelerationAppliedKey;

class MouseAccelerationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The mouse has two profile flags and the touchpad three, so flattening has to keep each
        // list's length: {0, 0, 1} becomes {0, 1, 0}, not {0, 1}. The flat list in the touchpad's
        // third place is another property, not its acceleration profile.
        m_devices.add(Device{{10, QStringLiteral("Logitech Mouse"), false}, adaptive, std::nullopt});
        m_devices.add(Device{{11, QStringLiteral("SynPS/2 Touchpad"), true}, QList<quint8>{0, 0, 1}, flat});
    }
    void apply() { MouseAcceleration::apply(m_devices, m_journal); }
    void restore() { MouseAcceleration::restoreOriginal(m_devices, m_journal); }
    // Needs a device that is present and has a profile: a missing id would dereference null, and
    // an empty optional makes value() throw.
    QList<quint8> profile(qint32 id) { return m_devices.device(id)->accelerationProfile.value(); }
    bool noted() const { return !m_journal.entries(PointerSettingChange::accelerationKind).isEmpty(); }
    QStringList notedDevices() const {
        QStringList names;
        for (const PeerChange& entry : m_journal.entries(PointerSettingChange::accelerationKind))
            names << entry.object;
        return names;
    }

    platform::FakePointerDevices m_devices;
    platform::FakeDefaults m_defaults;
    // Holds a pointer to m_defaults, so it has to stay declared after it: members are destroyed in
    // reverse order, and the store must outlive the journal.
    PeerChangeJournal m_journal{&m_defaults};
};

TEST_F(MouseAccelerationTest, MakesEveryDeviceFlatAndPutsBackWhatEachHad) {
    apply();
    EXPECT_EQ(profile(10), flat);
    EXPECT_EQ(profile(11), (QList<quint8>{0, 1, 0}));
    EXPECT_TRUE(noted());

    restore();
    EXPECT_EQ(profile(10), adaptive);
    EXPECT_EQ(profile(11), (QList<quint8>{0, 0, 1}));
    EXPECT_FALSE(noted());
}

TEST_F(MouseAccelerationTest, ApplyingAgainKeepsTheFirstSavedValueAndFlattensAgain) {
    apply();
    // Something else turned acceleration back on meanwhile.
    m_devices.device(10)->accelerationProfile = adaptive;
    // Differs from both the first value and the flat one, so the restored {0, 0, 1} can only come
    // from the first save.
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
    EXPECT_FALSE(noted());
    restore();
    EXPECT_TRUE(m_devices.writes().isEmpty());

    m_devices.setUnsupportedReason(QStringLiteral("No X11 session."));
    apply();
    EXPECT_FALSE(noted());
}

TEST_F(MouseAccelerationTest, RestoresOnlySavedValuesAndLeavesOtherDevicesAlone) {
    // Applied by an older build whose saved values are lost: nothing is guessed from its flag alone.
    m_defaults.setValue(applied, true);
    {
        // A second journal on the same store acts as a fresh start that finds only the flag, with
        // no entry to restore from.
        PeerChangeJournal next(&m_defaults);
        next.addAdapter(std::make_shared<PointerSettingChange>(PointerSettingChange::Setting::acceleration, m_devices));
        EXPECT_TRUE(next.entries().isEmpty());
        MouseAcceleration::restoreOriginal(m_devices, next);
    }
    EXPECT_TRUE(m_devices.writes().isEmpty());

    // A device plugged in after the change has no saved value and keeps its own.
    apply();
    m_devices.add(Device{{12, QStringLiteral("Trackball"), false}, flat, std::nullopt});
    restore();
    EXPECT_EQ(m_devices.device(12)->accelerationProfile, flat);
}

TEST_F(MouseAccelerationTest, KeepsWhatCouldNotBeRestoredForTheNextAttempt) {
    apply();
    // Two ways to fail, a refused write and an absent device; both entries have to stay.
    m_devices.device(10)->refusesWrites = true;
    m_devices.unplug(11);
    restore();
    EXPECT_EQ(notedDevices(), (QStringList{QStringLiteral("Logitech Mouse"), QStringLiteral("SynPS/2 Touchpad")}));

    m_devices.device(10)->refusesWrites = false;
    restore();
    EXPECT_EQ(profile(10), adaptive);
    EXPECT_EQ(notedDevices(), QStringList{QStringLiteral("SynPS/2 Touchpad")});

    // The touchpad comes back with a new id; its saved value follows its name.
    m_devices.add(Device{{21, QStringLiteral("SynPS/2 Touchpad"), true}, QList<quint8>{0, 1, 0}, flat});
    restore();
    EXPECT_EQ(profile(21), (QList<quint8>{0, 0, 1}));
    EXPECT_FALSE(noted());
}

} // namespace
} // namespace talvorn
