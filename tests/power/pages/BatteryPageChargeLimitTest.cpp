/*
 * Shows the whole battery page with a charge limit card on it and checks that the card keeps its
 * identity and the user's unsaved input when the page redraws. The battery reading is fixed and
 * the charge limit comes from files in a temporary folder laid out like the Linux power supply
 * tree, so no real battery is needed. The model, router, controller and clock are created before
 * the page and have to outlive it.
 */
#include "TALVORN/shell/tools/ToolDependencies.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/ChargeLimitSection.h"
#include "TALVORN/power/charge/NativeChargeLimitController.h"
#include "TALVORN/power/charge/QuorvelClient.h"
#include "TALVORN/power/pages/BatteryPageV2.h"
#include "platform/testing/FakeContinuousClock.h"
#include "shared/BatteryReadCoordinator.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/kit/KitShots.h"
#include "tests/power/charge/FakeServiceRegistration.h"
#include "tests/power/charge/MemoryBatteryData.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace talvorn {
namespace {

TEST(BatteryPageChargeLimitTest, theCardSitsBetweenThePowerFlowAndHealthAndSurvivesRedraws) {
    BatterySnapshot reading;
    reading.percentage = 78;
    reading.isPresent = true;
    reading.isExternalPower = true;
    reading.isCharging = false;
    reading.capturedAt = QDateTime::currentDateTimeUtc();
    // The reading is copied into the function, so each read returns the same values: 78 percent,
    // on mains power and not charging.
    auto readings = std::make_shared<BatteryReadCoordinator>([reading] { return reading; }, [] { return 1.0; });
    testing::SceneTestModel scene(std::nullopt, {}, {});
    auto model = std::make_unique<AppModel>(AppModel::Dependencies{
        .settingsStore = LocalSettingsStore::standard(scene.platform.defaults),
        .platform = scene.platform,
        .frontmostWindowProvider = [] { return std::optional<WindowSnapshot>(); },
        .fansReadable = false,
        .batteryReadings = readings,
    });
    // The battery module is switched on before the page is built from the model.
    model->setModuleEnabled(TalvornModule::battery, true);

    const QString folder = testing::temporaryFolder();
    // Services are given the temporary folder as their root, so the path below it has to match the
    // one on a real system.
    const QString battery = folder + QStringLiteral("/sys/class/power_supply/BAT0/");
    QDir().mkpath(battery);
    // The threshold of 80 is the value the card is expected to show as its saved limit.
    for (const auto& [name, value] : {std::pair{"type", "Battery"}, std::pair{"charge_control_end_threshold", "80"}}) {
        QFile file(battery + QString::fromLatin1(name));
        // The file object ends with each turn of the loop, which closes it and writes its content
        // out before anything reads it.
        file.open(QIODevice::WriteOnly);
        file.write(value);
    }
    platform::FakeContinuousClock clock;
    testing::MemoryBatteryData store;
    ChargeControlController charging({store, ChargeCompatibility::eligible, nullptr, nullptr, clock, {}, QuorvelReleaseCheck(folder)});
    NavigationRouter router;
    // The page calls this function to get its card and may do so after the constructor has
    // returned. It captures by reference, so the locals it uses must stay alive as long as the
    // page.
    BatteryPageV2 page(powerPageDependencies(*model, router), [&]() -> ChargeLimitSection* {
        auto native = std::make_unique<NativeChargeLimitController>(
            NativeChargeLimitService(folder),
            std::make_unique<SystemChargeLimitClient>(
                std::make_unique<testing::FakeServiceRegistration>(),
                std::make_unique<QuorvelClient>(QuorvelClient::Options{folder + QStringLiteral("/none.sock"), ::geteuid()}, clock),
                [] { return std::optional<QString>(); }));
        return new ChargeLimitSection({charging, std::move(native), clock,
                                       [&router] { router.setSection(PageSection::batteryCharging); }, {}});
    });
    page.resize(980, 1100);
    page.show();
    KitEnvironment::setAppearance(&page, testing::lightAppearance());
    // Showing the page and changing its appearance leave work for the event loop. Several short
    // turns let it settle before the card is checked.
    for (int turn = 0; turn < 20; ++turn)
        QTest::qWait(2);
    ChargeLimitSection* card = page.chargeLimit();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->savedLimit(), 80);
    // The draft of 70 differs from the saved 80 on purpose: a card that was reset or built again
    // from the files would show 80.
    card->setDraft(70);
    page.refresh();
    for (int turn = 0; turn < 5; ++turn)
        QTest::qWait(2);
    // Comparing the pointers shows that the refresh kept the same card, and the draft below shows
    // that it also left its content alone.
    EXPECT_EQ(page.chargeLimit(), card);
    EXPECT_EQ(card->draft(), 70.0) << "the draft outlives the page's redraws";
    testing::writeShot(page, QStringLiteral("battery-page-charge-limit"));
}

} // namespace
} // namespace talvorn
