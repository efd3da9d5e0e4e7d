/*
 * Drives the battery settings view with real mouse and key events and checks that what the user
 * changes reaches both the controller's preferences and the stored bytes. The controller and the
 * later `BatteryPreferences::load` calls work on one in-memory store, so the stored side is
 * checked independently of what the controller remembers. The last part runs the other way:
 * preferences set on the controller have to appear in the view.
 */
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/battery/BatteryHistoryController.h"
#include "TALVORN/power/battery/BatterySampling.h"
#include "TALVORN/power/battery/BatterySettingsView.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/power/battery/BatteryTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Answers with a finished future holding a default snapshot, so the controller has a sampler to
// call and nothing to wait for.
class IdleSampler final : public BatterySampling {
public:
    QFuture<BatterySnapshot> snapshot() override { return testing::readyFuture(BatterySnapshot{}); }
};

TEST(BatterySettingsViewTest, EachControlChangesOneFieldOfTheStoredPreferences) {
    testing::MemoryBatteryData settings;
    platform::FakeContinuousClock clock;
    BatteryController controller(BatteryController::Dependencies{
        settings, std::make_shared<IdleSampler>(), nullptr, clock, {}, {}, nullptr,
        std::make_shared<testing::MemoryArchiving>(), false, {}, nullptr});
    BatterySettingsView view(controller);
    view.resize(460, 260);
    view.show();
    EXPECT_FALSE(view.recordRow()->isChecked());
    EXPECT_EQ(view.retentionPicker()->currentText(), QStringLiteral("7 days"));

    QTest::mouseClick(view.recordRow()->control(), Qt::LeftButton);
    EXPECT_TRUE(controller.preferences().recordsHistory);
    EXPECT_TRUE(BatteryPreferences::load(settings).recordsHistory);
    EXPECT_FALSE(controller.history().isRecording()) << "recording waits for a folder";

    view.retentionPicker()->setFocus();
    // One Down moves the picker from 7 days to 30. The stored bytes are kept after it, so the
    // second Down can be shown to leave them as they were.
    QTest::keyClick(view.retentionPicker(), Qt::Key_Down);
    EXPECT_EQ(controller.preferences().retentionDays, 30);
    EXPECT_EQ(BatteryPreferences::load(settings).retentionDays, 30);
    const QByteArray stored = settings.values.value(BatteryPreferences::settingsSuffix);
    QTest::keyClick(view.retentionPicker(), Qt::Key_Down);
    EXPECT_EQ(settings.values.value(BatteryPreferences::settingsSuffix), stored) << "the same choice stores nothing";

    BatteryPreferences outside = controller.preferences();
    // Built from the current preferences, so the record switch must stay on while the picker turns
    // to a value it was not asked for by key.
    outside.retentionDays = 1;
    controller.setPreferences(outside);
    EXPECT_EQ(view.retentionPicker()->currentText(), QStringLiteral("1 day"));
    EXPECT_TRUE(view.recordRow()->isChecked());
    QTest::qWait(400); // the switch slides to its new state
    testing::writeShot(view, QStringLiteral("battery-options"));
}

} // namespace
} // namespace talvorn
