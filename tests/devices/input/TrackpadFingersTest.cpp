/*
 * Tests that touchpads are switched to the click finger method while a session runs and get their
 * own method back afterwards. The fixture holds a mouse and a touchpad with the same click method,
 * so only the kind of device can explain a difference between them. The count of writes shows that
 * repeated calls do nothing.
 */
#include "TALVORN/devices/input/TrackpadFingers.h"
#include "platform/testing/FakePointerDevices.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Device = platform::FakePointerDevices::Device;

const QList<quint8> buttonAreas{1, 0};

class TrackpadFingersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_devices.add(Device{{10, QStringLiteral("Mouse"), false}, QList<quint8>{1, 0}, buttonAreas});
        m_devices.add(Device{{11, QStringLiteral("Touchpad"), true}, QList<quint8>{1, 0}, buttonAreas});
    }
    QList<quint8> method(qint32 id) { return m_devices.device(id)->clickMethod.value(); }

    platform::FakePointerDevices m_devices;
};

TEST_F(TrackpadFingersTest, TurnsTouchpadsToClickFingerOnceAndBack) {
    {
        TrackpadFingers fingers(m_devices);
        fingers.start();
        // A second start must not take click finger for the touchpad's original method, or stop()
        // would restore the wrong one.
        fingers.start();
        EXPECT_EQ(method(11), TrackpadFingers::clickFinger());
        EXPECT_EQ(method(10), buttonAreas) << "a mouse is no touchpad";
        EXPECT_EQ(m_devices.writes().size(), 1);

        fingers.stop();
        EXPECT_EQ(method(11), buttonAreas);
        fingers.stop();
        EXPECT_EQ(m_devices.writes().size(), 2);

        // Started once more so that the destructor at the end of the block has something to put
        // back.
        fingers.start();
    }
    // Going away puts the session's setting back too.
    EXPECT_EQ(method(11), buttonAreas);
}

TEST_F(TrackpadFingersTest, LeavesAMethodChosenMeanwhileOrAlreadySet) {
    // This touchpad had click finger before the start, so stop() must not move it to anything
    // else.
    m_devices.add(Device{{12, QStringLiteral("Second touchpad"), true}, std::nullopt, TrackpadFingers::clickFinger()});
    TrackpadFingers fingers(m_devices);
    fingers.start();
    // Stands for the user picking another method during the session; stop() may only undo a value
    // that is still the one it wrote.
    m_devices.device(11)->clickMethod = QList<quint8>{0, 0};
    fingers.stop();
    EXPECT_EQ(method(11), (QList<quint8>{0, 0}));
    EXPECT_EQ(method(12), TrackpadFingers::clickFinger());
}

} // namespace
} // namespace talvorn
