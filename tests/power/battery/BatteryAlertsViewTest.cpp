#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/power/battery/BatteryAlertsView.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/battery/BatterySampling.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/power/battery/BatteryTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Answers at once with whatever the test's function returns at that moment. The function must be
// set before the first read, since calling an empty std::function throws.
class SnapshotSampler final : public BatterySampling {
public:
    QFuture<BatterySnapshot> snapshot() override { return testing::readyFuture(next()); }
    std::function<BatterySnapshot()> next;
};

// The controller refers to the members above it and the view refers to the controller, so their
// order matters: they are built from top to bottom and destroyed in reverse.
class BatteryAlertsViewTest : public ::testing::Test {
protected:
    BatteryAlertsViewTest() {
        sampler->next = [this] {
            BatterySnapshot s;
            // Taken from the same fake clock the controller uses, so the reading counts as fresh.
            s.capturedAt = clock.wallNow();
            s.isPresent = true;
            s.percentage = 15;
            s.isExternalPower = false;
            s.temperatureCelsius = temperature;
            return s;
        };
        view.resize(520, 900);
        view.show();
    }

    // The page rebuilds on the next turn of the event loop after a change.
    void settle() {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    // Gives nullptr when no such widget exists, which is how the tests show that a row was left
    // out. Look a widget up again after a rebuild instead of keeping the old pointer.
    template <typename T> T* find(const char* name) const { return view.findChild<T*>(QString::fromLatin1(name)); }
    V3OptionRow* row(const char* name) const { return find<V3OptionRow>(name); }
    void flip(const char* name) {
        QTest::mouseClick(row(name)->control(), Qt::LeftButton);
        settle();
    }

    std::optional<int> temperature;
    testing::MemoryBatteryData settings;
    platform::FakeContinuousClock clock;
    std::shared_ptr<SnapshotSampler> sampler = std::make_shared<SnapshotSampler>();
    std::shared_ptr<testing::RecordingNotifications> notifications = std::make_shared<testing::RecordingNotifications>();
    // There is no source of power events here, and the uptime stands still at 5000 s.
    BatteryController controller{BatteryController::Dependencies{
        settings, sampler, nullptr, clock, [] { return 5000.0; }, {}, notifications,
        std::make_shared<testing::MemoryArchiving>(), false, {}, nullptr}};
    BatteryAlertsView view{controller};
};

TEST_F(BatteryAlertsViewTest, TogglesShowTheirSteppersAndChangeOneFieldEach) {
    EXPECT_EQ(find<KitStepper>("lowPercentage"), nullptr);
    const BatteryPreferences before = controller.preferences();
    flip("lowAlert");
    BatteryPreferences expected = before;
    expected.lowAlert = true;
    // Comparing the whole record shows that the click changed this field and left the others
    // alone.
    EXPECT_EQ(controller.preferences(), expected);
    KitStepper* low = find<KitStepper>("lowPercentage");
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->value(), 20);
    low->setValue(25);
    settle();
    EXPECT_EQ(controller.preferences().lowPercentage, 25);

    flip("chargedAlert");
    ASSERT_NE(find<KitStepper>("chargedPercentage"), nullptr);
    EXPECT_EQ(find<KitStepper>("chargedPercentage")->minimum(), 50);
}

TEST_F(BatteryAlertsViewTest, WithoutACurrentTemperatureTheToggleIsOffLimitsAndTheNoteExplains) {
    EXPECT_FALSE(row("temperatureAlert")->isEnabled());
    EXPECT_NE(find<KitText>("temperatureNote"), nullptr);
    EXPECT_EQ(find<KitStepper>("temperatureCelsius"), nullptr);

    // Set before monitoring starts, because switching on takes the reading that brings the
    // temperature to the page.
    temperature = 33;
    controller.setEnabled(true, false);
    settle();
    EXPECT_TRUE(row("temperatureAlert")->isEnabled());
    EXPECT_EQ(find<KitText>("temperatureNote"), nullptr);
    flip("temperatureAlert");
    ASSERT_NE(find<KitStepper>("temperatureCelsius"), nullptr);
    EXPECT_TRUE(find<KitStepper>("temperatureCelsius")->isEnabled());
}

TEST_F(BatteryAlertsViewTest, PermissionRowAndRecentAlerts) {
    EXPECT_EQ(find<KitText>("permission")->text(), QStringLiteral("Permission: Not checked"));
    notifications->permissionFails = true;
    QTest::mouseClick(find<KitBorderedButton>("allow"), Qt::LeftButton);
    // The answer arrives through the event loop, so the test keeps it turning until the check is
    // over and only then lets the page rebuild.
    ASSERT_TRUE(testing::turnUntil([&] { return !controller.isCheckingPermission(); }));
    settle();
    ASSERT_NE(find<KitText>("notificationError"), nullptr);
    EXPECT_EQ(find<KitText>("notificationError")->text(), BatteryController::permissionFailedMessage);
    ASSERT_NE(find<KitBorderedButton>("allow"), nullptr) << "still something to allow";

    notifications->permissionFails = false;
    // The allow button asked for permission; this one checks again, and its success also has to
    // remove the earlier error.
    QTest::mouseClick(find<KitBorderedButton>("check"), Qt::LeftButton);
    ASSERT_TRUE(testing::turnUntil([&] { return !controller.isCheckingPermission(); }));
    settle();
    EXPECT_EQ(find<KitText>("permission")->text(), QStringLiteral("Permission: Allowed"));
    EXPECT_EQ(find<KitText>("notificationError"), nullptr);
    EXPECT_EQ(find<KitBorderedButton>("allow"), nullptr) << "nothing left to allow once the service shows ours";

    // The alert has to be on before the first reading. That reading is 15%, under the default
    // limit of 20, and so yields exactly one event.
    flip("lowAlert");
    controller.setEnabled(true, false);
    settle();
    ASSERT_EQ(controller.events().size(), 1);
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("event")).size(), 1);
    QTest::qWait(300); // the switches slide to their states
    testing::writeShot(view, QStringLiteral("battery-alerts"));
}

} // namespace
} // namespace talvorn
