#include "TALVORN/app/kit/KitEnvironment.h"
#include "TALVORN/app/kit/KitText.h"
#include "TALVORN/app/kit/V2Hero.h"
#include "TALVORN/app/kit/V3Page.h"
#include "TALVORN/app/kit/V3SheetFrame.h"
#include "TALVORN/app/mainwindow/DestinationPageRow.h"
#include "TALVORN/app/mainwindow/NavigationRouter.h"
#include "TALVORN/power/flow/PowerFlowView.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/lidawake/LidAwakeController.h"
#include "TALVORN/power/pages/BatteryPageV2.h"
#include "TALVORN/power/pages/KeepAwakePageV2.h"
#include "TALVORN/power/pages/LidAwakeStatus.h"
#include "TALVORN/power/pages/PowerPageText.h"
#include "TALVORN/power/pages/SystemPageV2.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeKeepAwake.h"
#include "platform/testing/FakePowerEvents.h"
#include "platform/testing/FakePowerSource.h"
#include "platform/testing/FakeProcessExits.h"
#include "platform/testing/FakeSystemReadings.h"
#include "platform/testing/FakeUserProcesses.h"
#include "shared/BatteryReadCoordinator.h"
#include "tests/app/entry/scenes/SceneTestModel.h"
#include "tests/app/kit/KitShots.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

namespace talvorn {
namespace {

void settle() {
    for (int turn = 0; turn < 10; ++turn)
        QTest::qWait(1);
}

template <typename T> T* findNamed(QWidget& root, const QString& name) {
    return root.findChild<T*>(name);
}

QStringList heroTitles(QWidget& root) {
    QStringList titles;
    // V2Hero has no meta-object of its own, so it is told apart from other surfaces by its C++ type.
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (const auto* hero = dynamic_cast<V2Hero*>(widget))
            titles.append(hero->titleView()->text());
    }
    return titles;
}

BatterySnapshot laptopOnBattery() {
    BatterySnapshot snapshot;
    snapshot.percentage = 72;
    snapshot.isCharging = false;
    snapshot.isPresent = true;
    snapshot.isExternalPower = false;
    snapshot.minutesRemaining = 125;
    snapshot.voltageMillivolts = 11'500;
    snapshot.currentMilliamps = -1'000;
    snapshot.cycles = 212;
    snapshot.temperatureCelsius = 31;
    snapshot.designCapacity = 5000;
    snapshot.fullChargeCapacity = 4600;
    snapshot.capturedAt = QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC);
    return snapshot;
}

// The application model on fakes, with keep-awake's power facilities and a scripted battery.
struct PowerPages : ::testing::Test {
    platform::FakeContinuousClock* clock = nullptr;
    testing::SceneTestModel app{std::nullopt, {}, [this](platform::Platform& platform) {
                                    platform::Power power;
                                    power.keepAwake = std::make_unique<platform::FakeKeepAwake>();
                                    power.events = std::make_unique<platform::FakePowerEvents>();
                                    power.source = std::make_unique<platform::FakePowerSource>();
                                    auto fakeClock = std::make_unique<platform::FakeContinuousClock>();
                                    clock = fakeClock.get();
                                    power.clock = std::move(fakeClock);
                                    power.processExits = std::make_unique<platform::FakeProcessExits>();
                                    power.processes = std::make_shared<platform::FakeUserProcesses>();
                                    power.readings = std::make_shared<platform::FakeSystemReadings>();
                                    platform.power = std::make_unique<platform::Power>(std::move(power));
                                }};
    NavigationRouter router;

    void SetUp() override {
        app.model->setModuleEnabled(TalvornModule::awake, true);
        settle();
    }
    KeepAwakeController& awake() { return *app.model->keepAwakeController(); }
    void shoot(QWidget& page, const QString& name) {
        page.resize(980, 900);
        page.show();
        KitEnvironment::setAppearance(&page, testing::lightAppearance());
        settle();
        testing::writeShot(page, name);
    }
};

TEST_F(PowerPages, thePowerPagesAreInThePageTable) {
    for (const TalvornDestination destination : {TalvornDestination::keepAwake, TalvornDestination::battery,
                                                 TalvornDestination::system})
        EXPECT_TRUE(hasDestinationPage(destination));
}

TEST_F(PowerPages, keepAwakeFollowsItsSessions) {
    KeepAwakePageV2 page(*app.model, router);
    shoot(page, QStringLiteral("keep-awake-idle"));
    EXPECT_TRUE(heroTitles(page).contains(QStringLiteral("Your computer sleeps as usual")));
    const auto ids = [&page] {
        QStringList list;
        for (const V3SectionItem& item : page.sections())
            list.append(item.id);
        return list;
    };
    EXPECT_EQ(ids(), (QStringList{"stay", "auto", "options"}));

    auto* halfHour = findNamed<QAbstractButton>(page, QStringLiteral("quick-30 min"));
    ASSERT_NE(halfHour, nullptr);
    halfHour->click();
    settle();
    ASSERT_EQ(awake().sessions().size(), 1);
    EXPECT_EQ(ids(), (QStringList{"stay", "running", "auto", "options"}));
    EXPECT_TRUE(heroTitles(page).contains(QStringLiteral("Your computer stays awake")));
    shoot(page, QStringLiteral("keep-awake-running"));

    KeepAwakeRule rule;
    rule.name = QStringLiteral("Presentations");
    rule.trigger = KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}};
    ASSERT_TRUE(app.model->keepAwakeTriggers()->saveRule(rule));
    settle();
    shoot(page, QStringLiteral("keep-awake-rules"));

    auto* stop = findNamed<QAbstractButton>(page, QStringLiteral("stopButton"));
    ASSERT_NE(stop, nullptr);
    stop->click();
    settle();
    EXPECT_TRUE(awake().sessions().isEmpty());
    EXPECT_EQ(ids(), (QStringList{"stay", "auto", "options"}));
}

TEST_F(PowerPages, theEditorSheetStartsItsDraftAndCloses) {
    KeepAwakePageV2 page(*app.model, router);
    shoot(page, QStringLiteral("keep-awake-page"));
    page.openSessionEditor(KeepAwakeSessionKind::until);
    settle();
    ASSERT_EQ(page.sheet(), KeepAwakePageV2::newSheet);
    EXPECT_EQ(page.draft().lengthChoice, KeepAwakeSessionKind::until);
    page.draft().lengthChoice = KeepAwakeSessionKind::duration;
    page.page()->refreshSheetActions();
    settle();
    if (V3SheetFrame* frame = page.page()->sheetFrame()) {
        frame->resize(720, 820);
        testing::writeShot(*frame, QStringLiteral("keep-awake-editor"));
    }
    page.draft().start(awake());
    settle();
    EXPECT_EQ(awake().sessions().size(), 1);
    EXPECT_EQ(page.sheet(), std::nullopt) << "a session that starts closes the editor";

    awake().setRequestedSessionKind(KeepAwakeSessionKind::file);
    settle();
    EXPECT_EQ(page.sheet(), KeepAwakePageV2::newSheet);
    EXPECT_EQ(page.draft().lengthChoice, KeepAwakeSessionKind::file);
    EXPECT_EQ(awake().requestedSessionKind(), std::nullopt) << "the page takes the request";

    router.showSection(PageSection::awakeOptions);
    settle();
    EXPECT_EQ(page.sheet(), KeepAwakePageV2::optionsSheet);
    EXPECT_EQ(router.section(), std::nullopt);
    if (V3SheetFrame* frame = page.page()->sheetFrame()) {
        frame->resize(720, 820);
        testing::writeShot(*frame, QStringLiteral("keep-awake-options"));
    }
}

TEST_F(PowerPages, batteryShowsItsReadingAndWhereThePowerGoes) {
    auto readings = std::make_shared<BatteryReadCoordinator>([] { return laptopOnBattery(); }, [] { return 1.0; });
    testing::SceneTestModel battery(std::nullopt, {}, {});
    // The page reads the model's shared battery reading; this model has the scripted one.
    auto model = std::make_unique<AppModel>(AppModel::Dependencies{
        .settingsStore = LocalSettingsStore::standard(battery.platform.defaults),
        .platform = battery.platform,
        .safeMode = std::nullopt,
        .watchdog = nullptr,
        .frontmostWindowProvider = [] { return std::optional<WindowSnapshot>(); },
        .hotKeyService = nullptr,
        .regionRegistry = nullptr,
        .fansReadable = false,
        .windowActionService = {},
        .edgeSnapService = {},
        .batteryReadings = readings,
    });
    model->setModuleEnabled(TalvornModule::battery, false);
    BatteryPageV2 page(*model, router);
    shoot(page, QStringLiteral("battery-off"));
    EXPECT_TRUE(heroTitles(page).contains(QStringLiteral("Battery monitoring is off")));
    auto* turnOn = findNamed<QAbstractButton>(page, QStringLiteral("turnOnButton"));
    ASSERT_NE(turnOn, nullptr);
    turnOn->click();
    settle();
    ASSERT_TRUE(page.snapshot().has_value());
    EXPECT_TRUE(heroTitles(page).contains(laptopOnBattery().statusText()));
    auto* flow = findNamed<PowerFlowView>(page, QStringLiteral("powerFlow"));
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->accessibleName(), QStringLiteral("Power in: Battery 11.5 W. Power used: Whole computer 11.5 W."));
    shoot(page, QStringLiteral("battery-page"));
    flow->pointAt(QPointF(40, 130));
    settle();
    EXPECT_EQ(flow->hovered(), QStringLiteral("Battery"));
    testing::writeShot(*flow, QStringLiteral("power-flow-hover"));
    EXPECT_NE(findNamed<QAbstractButton>(page, QStringLiteral("moreDetailButton")), nullptr);
}

TEST_F(PowerPages, systemOffersSamplingAndMeasures) {
    app.model->setModuleEnabled(TalvornModule::statistics, false);
    SystemPageV2 page(*app.model, router);
    shoot(page, QStringLiteral("system-off"));
    EXPECT_TRUE(heroTitles(page).contains(QStringLiteral("System sampling is off")));
    findNamed<QAbstractButton>(page, QStringLiteral("turnOnButton"))->click();
    settle();
    EXPECT_TRUE(heroTitles(page).contains(QStringLiteral("Measuring\u2026")));
    shoot(page, QStringLiteral("system-page"));
    router.showSection(PageSection::systemFans);
    settle();
    EXPECT_EQ(router.section(), std::nullopt);
}

TEST_F(PowerPages, lidStatusFollowsTheController) {
    LidAwakeController& lid = *app.model->lidAwake();
    LidAwakeStatus status(lid);
    EXPECT_TRUE(status.noteText().startsWith(QStringLiteral("Works while a session runs.")));
    EXPECT_TRUE(status.buttonTitle().isEmpty());
    awake().setLidClosed(true);
    awake().startSession(KeepAwakeLength::indefinitely());
    settle();
    EXPECT_TRUE(lid.wanted());
    EXPECT_EQ(status.buttonTitle(), QStringLiteral("Install Service")) << "no helper client: the service is needed";
    lid.enableService();
    EXPECT_EQ(status.noteText(), QStringLiteral("Available in the installed TALVORN only."));
    EXPECT_TRUE(status.buttonTitle().isEmpty());
    awake().endAllSessions();
    settle();
    EXPECT_FALSE(lid.wanted());
    EXPECT_EQ(lid.state().kind, LidAwakeState::Kind::off);
}

TEST(PowerPageTextTest, batteryTimeLeftAndHealth) {
    BatterySnapshot s;
    s.isExternalPower = false;
    s.isCharging = true;
    EXPECT_EQ(PowerPageText::timeLeft(s, 80), QStringLiteral("Time left isn't known yet."));
    s.isExternalPower = true;
    s.percentage = 79;
    EXPECT_EQ(PowerPageText::timeLeft(s, 80), QStringLiteral("Held at 80 % by your charge limit."));
    EXPECT_EQ(PowerPageText::timeLeft(s, std::nullopt), QStringLiteral("Charging. No time estimate yet."));
    s.percentage = 78;
    s.isCharging = false;
    EXPECT_EQ(PowerPageText::timeLeft(s, 80), QStringLiteral("On power. No time estimate yet."));
    s.percentage = 100;
    EXPECT_EQ(PowerPageText::timeLeft(s, 100), QStringLiteral("On power. No time estimate yet.")) << "a limit of 100 never holds";
    s.isExternalPower = false;
    for (const auto& [minutes, charging, text] :
         {std::tuple{59, false, "About 59 min left."}, std::tuple{60, false, "About 1 h 0 min left."},
          std::tuple{125, true, "About 2 h 5 min until full."}}) {
        s.minutesRemaining = minutes;
        s.isCharging = charging;
        EXPECT_EQ(PowerPageText::timeLeft(s, std::nullopt), QString::fromLatin1(text));
    }
    BatterySnapshot h;
    EXPECT_EQ(PowerPageText::health(h), QStringLiteral("\u2014"));
    h.health = QStringLiteral("Good");
    h.designCapacity = 0;
    h.fullChargeCapacity = 10;
    EXPECT_EQ(PowerPageText::health(h), QStringLiteral("Good"));
    h.designCapacity = 5000;
    h.fullChargeCapacity = 4625;
    EXPECT_EQ(PowerPageText::health(h), QStringLiteral("93%")) << "92.5 rounds away from zero";
}

TEST(PowerPageTextTest, loadSummaryAndOverview) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(PowerPageText::loadSummary(std::nullopt, QStringLiteral("make")), QStringLiteral("Measuring\u2026"));
    EXPECT_EQ(PowerPageText::loadSummary(0.29, QStringLiteral("make")), QStringLiteral("Mostly idle"));
    EXPECT_EQ(PowerPageText::loadSummary(0.3, std::nullopt), QStringLiteral("Working"));
    EXPECT_EQ(PowerPageText::loadSummary(0.7, std::nullopt), QStringLiteral("Under heavy load"));
    EXPECT_EQ(PowerPageText::loadSummary(0.3, QStringLiteral("make")), QStringLiteral("make is using the most CPU"));
    EXPECT_EQ(PowerPageText::overviewLine(std::nullopt, std::nullopt, std::nullopt),
              QStringLiteral("CPU \u2014 \u00B7 Memory \u2014"));
    EXPECT_EQ(PowerPageText::overviewLine(0.42, 0.61, PowerPageText::Thermal::serious),
              QStringLiteral("CPU 42% \u00B7 Memory 61% \u00B7 Heat Serious"));
    EXPECT_EQ(PowerPageText::overviewLine(0.42, 0.61, PowerPageText::Thermal::nominal), QStringLiteral("CPU 42% \u00B7 Memory 61%"));
    QLocale::setDefault(QLocale::c());
}

} // namespace
} // namespace talvorn
