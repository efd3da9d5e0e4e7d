/*
 * Checks what the battery dashboard shows for a given reading, through its static formatting
 * functions and through widgets that are actually built. A fake sampler hands a prepared snapshot
 * to a real BatteryController, and the view on top of that controller is searched by object name
 * for its cards, texts and gauge. Sleep and wake arrive as fake power events, and the time comes
 * from a fake clock. The sampler's snapshot has to be in place before monitoring is enabled,
 * because enabling is what leads to the reading that the view then displays.
 */
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/TalvornMetric.h"
#include "TALVORN/vocabulary/MonitoringStatusView.h"
#include "TALVORN/power/battery/BatteryAlertsView.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/battery/BatteryDashboardView.h"
#include "TALVORN/power/battery/BatteryHistoryView.h"
#include "TALVORN/power/battery/BatterySampling.h"
#include "TALVORN/power/chargepages/BatteryChargingView.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakePowerEvents.h"
#include "tests/power/battery/BatteryTestSupport.h"
#include "tests/power/chargepages/ChargePagesFixture.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Returns whatever next holds at the moment of the call, so a test chooses the reading by
// assigning next before the controller samples.
class SnapshotSampler final : public BatterySampling {
public:
    QFuture<BatterySnapshot> snapshot() override { return testing::readyFuture(next); }
    BatterySnapshot next;
};

// A discharging laptop whose values feed the expected texts: 12456 mV times -612 mA is -7.62 W,
// 4382 of 5000 mAh is 87.6 %, and 3580 of 4382 mAh is 81.7 %. The reported level of 80 differs
// from that last ratio on purpose of comparison, so the two figures cannot be mixed up unnoticed.
// The adapter rating stays unset. Changing a number here changes expectations in several tests.
BatterySnapshot laptop(const QDateTime& at) {
    BatterySnapshot s;
    s.capturedAt = at;
    s.isPresent = true;
    s.percentage = 80;
    s.isCharging = false;
    s.isExternalPower = false;
    s.minutesRemaining = 125;
    s.voltageMillivolts = 12456;
    s.currentMilliamps = -612;
    s.temperatureCelsius = 31;
    s.health = QStringLiteral("Good");
    s.cycles = 123;
    s.designCapacity = 5000;
    s.fullChargeCapacity = 4382;
    s.remainingCapacity = 3580;
    s.capacitySource = QStringLiteral("BAT0 · charge_full");
    return s;
}

class BatteryDashboardViewTest : public ::testing::Test {
protected:
    // Texts such as "5,000 mAh" and "12.46 V" need US separators, so the default locale is fixed.
    // The clock is set before laptop() takes its capture time from it.
    BatteryDashboardViewTest() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        clock.setWall(QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC));
        sampler->next = laptop(clock.wallNow());
    }
    // The default locale belongs to the whole process, so it goes back to the system's for the
    // tests that run afterwards.
    ~BatteryDashboardViewTest() override { QLocale::setDefault(QLocale::system()); }

    // One pass over the event queue can post work that only a later pass delivers, hence several
    // passes.
    void settle() {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    // Waits only until the controller holds a snapshot; settle() then lets queued updates reach
    // the view. A failed ASSERT leaves read() alone and not the calling test, so callers assert
    // again before they use a widget.
    void read() {
        controller.setEnabled(true, false);
        ASSERT_TRUE(testing::turnUntil([&] { return controller.snapshot().has_value(); }));
        settle();
    }
    // Searches all descendants of the view and gives nullptr when none has both the type and the
    // name, which is how the tests prove that a card is absent.
    template <typename T> static T* find(const QWidget& view, const QString& name) { return view.findChild<T*>(name); }
    // Uses the lookup result unchecked, so the metric has to be on the page; callers first assert
    // that the charge card exists.
    static QString metric(const QWidget& view, const char* name) {
        return find<TalvornMetric>(view, QString::fromLatin1(name))->value()->text();
    }
    static QString detail(const QWidget& view, const char* name) {
        return find<TalvornMetric>(view, QString::fromLatin1(name))->detail()->text();
    }

    testing::MemoryBatteryData settings;
    platform::FakeContinuousClock clock;
    std::shared_ptr<SnapshotSampler> sampler = std::make_shared<SnapshotSampler>();
    platform::FakePowerEvents events;
    // Declared last because it is built from the members above: they are initialised before it and
    // destroyed after it, so the pointer to events stays valid for the controller's whole life.
    BatteryController controller{BatteryController::Dependencies{
        settings, sampler, &events, clock, [] { return 5000.0; }, {}, nullptr,
        std::make_shared<testing::MemoryArchiving>(), false, {}, nullptr}};
};

// Each page has to survive the round trip through its raw value. The collected list is compared as
// a whole, so the order of allBatteryPages() counts too.
TEST(BatteryPageTest, RawValuesAreExactlyTheFourTitles) {
    QStringList raws;
    for (BatteryPage page : allBatteryPages()) {
        raws.append(batteryPageRawValue(page));
        EXPECT_EQ(batteryPageFromRawValue(batteryPageRawValue(page)), page);
    }
    EXPECT_EQ(raws, (QStringList{"Overview", "History", "Alerts", "Charging"}));
    // Matching is case-sensitive, and unknown or empty text gives no page instead of a default
    // one.
    EXPECT_EQ(batteryPageFromRawValue(QStringLiteral("history")), std::nullopt);
    EXPECT_EQ(batteryPageFromRawValue(QString()), std::nullopt);
}

TEST_F(BatteryDashboardViewTest, FiguresFollowTheirRules) {
    BatterySnapshot s = laptop(clock.wallNow());
    using V = BatteryDashboardView;
    EXPECT_EQ(V::voltageText(s), QStringLiteral("12.46 V"));
    EXPECT_EQ(V::currentText(s), QStringLiteral("-612 mA"));
    EXPECT_EQ(V::batteryFlowText(s), QStringLiteral("-7.6 W"));
    EXPECT_EQ(V::batteryFlowDetail(s), QStringLiteral("Power leaving the battery"));
    EXPECT_EQ(V::capacityHealthText(s), QStringLiteral("88%"));
    EXPECT_EQ(V::capacityChargeText(s), QStringLiteral("81.7%"));
    EXPECT_EQ(V::capacityText(s.designCapacity), QStringLiteral("5,000 mAh"));

    struct Estimate {
        std::optional<int> minutes;
        std::optional<bool> charging;
        std::optional<QString> text;
    };
    // Below 60 minutes the hours are left out; from 60 on both parts appear, even "0 min", and 125
    // splits into 2 hr 5 min. An unknown charging state reads as "remaining", and without minutes
    // there is no text at all, charging or not.
    for (const Estimate& e : {Estimate{45, false, QStringLiteral("About 45 min remaining")},
                              Estimate{60, false, QStringLiteral("About 1 hr 0 min remaining")},
                              Estimate{125, true, QStringLiteral("About 2 hr 5 min until full")},
                              Estimate{125, std::nullopt, QStringLiteral("About 2 hr 5 min remaining")},
                              Estimate{std::nullopt, true, std::nullopt}}) {
        s.minutesRemaining = e.minutes;
        s.isCharging = e.charging;
        EXPECT_EQ(V::timeEstimateText(s), e.text);
    }
    // The snapshot still carries the last row of the loop, where isCharging is true. Reordering
    // the rows would change this expectation.
    EXPECT_EQ(V::statusSymbol(s), QStringLiteral("bolt.fill"));
    s.isCharging.reset();
    EXPECT_EQ(V::statusSymbol(s), QStringLiteral("battery.100"));

    // A measured zero is a value of its own: it gives "0.0 W" without a sign, unlike a current
    // that is missing.
    s.currentMilliamps = 0;
    EXPECT_EQ(V::batteryFlowText(s), QStringLiteral("0.0 W"));
    EXPECT_EQ(V::batteryFlowDetail(s), QStringLiteral("No reported battery flow"));
    // Watts need both voltage and current, but the direction comes from the sign of the current
    // alone, so the detail text survives a missing voltage.
    s.currentMilliamps = 900;
    s.voltageMillivolts.reset();
    EXPECT_EQ(V::batteryFlowText(s), QStringLiteral("Unavailable"));
    EXPECT_EQ(V::batteryFlowDetail(s), QStringLiteral("Power entering the battery"));
    s.currentMilliamps.reset();
    EXPECT_EQ(V::batteryFlowDetail(s), QStringLiteral("No current measurement"));

    // A design capacity of zero cannot be divided by and yields the dash. With 4000 the ratio is
    // 4382 / 4000 = 1.0955, shown as 110%.
    s.designCapacity = 0;
    EXPECT_EQ(V::capacityHealthText(s), QStringLiteral("—"));
    s.designCapacity = 4000;
    EXPECT_EQ(V::capacityHealthText(s), QStringLiteral("110%")); // never clamped
    // 4400 is more than the full charge of 4382, so this ratio is withheld, whereas the health
    // figure may pass 100. A full charge of zero ends the same way.
    s.remainingCapacity = 4400;
    EXPECT_EQ(V::capacityChargeText(s), QStringLiteral("Unavailable"));
    s.fullChargeCapacity = 0;
    EXPECT_EQ(V::capacityChargeText(s), QStringLiteral("Unavailable"));
    s.isExternalPower.reset();
    EXPECT_EQ(V::powerSourceText(s), QStringLiteral("Unknown"));
}

// The view is built before any reading exists, so the cards can only appear if it follows the
// controller's changes by itself.
TEST_F(BatteryDashboardViewTest, TheOverviewShowsOnlyTheHeaderUntilAReadingIsMonitored) {
    BatteryDashboardView view(controller, BatteryPage::overview);
    view.resize(720, 1200);
    // isVisible() is true only when the ancestors are shown as well, so the checks on the
    // collapsible part depend on this call.
    view.show();
    EXPECT_NE(find<MonitoringStatusView>(view, "status"), nullptr);
    EXPECT_EQ(find<QWidget>(view, "chargeCard"), nullptr);

    read();
    ASSERT_EQ(controller.monitoringState(), MonitoringState::monitoring);
    // Has to be an ASSERT: the lookups below dereference their results and would crash if the
    // cards were absent.
    ASSERT_NE(find<QWidget>(view, "chargeCard"), nullptr);
    EXPECT_NE(find<QWidget>(view, "energyCard"), nullptr);
    EXPECT_NE(find<QWidget>(view, "healthCard"), nullptr);
    EXPECT_EQ(find<KitText>(view, "charge")->text(), QStringLiteral("80%"));
    EXPECT_EQ(find<KitText>(view, "timeEstimate")->text(), QStringLiteral("About 2 hr 5 min remaining"));
    EXPECT_EQ(find<QProgressBar>(view, "chargeGauge")->accessibleDescription(), QStringLiteral("80 percent"));
    EXPECT_EQ(metric(view, "batteryFlow"), QStringLiteral("-7.6 W"));
    EXPECT_EQ(metric(view, "powerSource"), QStringLiteral("Battery"));
    EXPECT_EQ(metric(view, "adapterRating"), QStringLiteral("Unavailable"));
    EXPECT_EQ(metric(view, "capacityHealth"), QStringLiteral("88%"));
    EXPECT_EQ(find<KitText>(view, "source:Design capacity")->text(), QStringLiteral("5,000 mAh"));
    EXPECT_EQ(find<KitText>(view, "source:Battery condition")->text(), QStringLiteral("Good"));
    // The explanation starts collapsed.
    EXPECT_FALSE(find<QWidget>(view, "readingsDifferDetails")->isVisible());
    // The details widget exists while collapsed and is merely hidden, so the click toggles its
    // visibility.
    find<QToolButton>(view, "readingsDiffer")->click();
    EXPECT_TRUE(find<QWidget>(view, "readingsDifferDetails")->isVisible());
    EXPECT_EQ(find<KitText>(view, "capacitySource")->text(), QStringLiteral("Capacity source: BAT0 · charge_full"));
    QTest::qWait(100);
    testing::writeShot(view, QStringLiteral("battery-overview"));

    // Asleep: the header alone, explaining why.
    events.send(platform::PowerEvent::sleep);
    settle();
    ASSERT_TRUE(controller.isSleeping());
    EXPECT_EQ(find<QWidget>(view, "chargeCard"), nullptr);
    EXPECT_EQ(find<MonitoringStatusView>(view, "status")->state(), MonitoringState::sleeping);
}

// Only the capacities are filled in, which separates figures derived from them from those that
// need a reported level, current or charging state.
TEST_F(BatteryDashboardViewTest, MissingReadingsShowPlaceholdersAndDropTheGauge) {
    BatterySnapshot s;
    s.capturedAt = clock.wallNow();
    s.isPresent = true;
    s.designCapacity = 5000;
    s.fullChargeCapacity = 4000;
    s.remainingCapacity = 2000;
    // Replaces the fixture's laptop reading, and must happen before read() starts the sampling.
    sampler->next = s;
    BatteryDashboardView view(controller, BatteryPage::overview);
    view.resize(720, 1200);
    view.show();
    read();
    ASSERT_NE(find<QWidget>(view, "chargeCard"), nullptr);
    EXPECT_EQ(find<KitText>(view, "charge")->text(), QStringLiteral("Unavailable"));
    // Without a percentage there is no gauge widget at all, rather than one standing at zero.
    EXPECT_EQ(find<QProgressBar>(view, "chargeGauge"), nullptr);
    EXPECT_EQ(find<KitText>(view, "timeEstimate")->text(), QStringLiteral("Time estimate unavailable"));
    EXPECT_EQ(find<QLabel>(view, "statusSymbol")->property("symbol").toString(), QStringLiteral("battery.100"));
    EXPECT_EQ(find<KitText>(view, "source:Charge level")->text(), QStringLiteral("Unavailable"));
    // 2000 / 4000 gives 50.0%, although the reported charge level one row earlier is unavailable:
    // neither figure stands in for the other.
    EXPECT_EQ(find<KitText>(view, "source:Capacity-based charge")->text(), QStringLiteral("50.0%"));
    EXPECT_EQ(find<KitText>(view, "source:Battery condition")->text(), QStringLiteral("Unavailable"));
    EXPECT_EQ(metric(view, "cycles"), QStringLiteral("Unavailable"));
    EXPECT_EQ(metric(view, "temperature"), QStringLiteral("Unavailable"));
    EXPECT_EQ(detail(view, "batteryFlow"), QStringLiteral("No current measurement"));
    EXPECT_EQ(find<KitText>(view, "capacitySource"), nullptr);
}

// Each view is a temporary that lives until the end of its statement, so the hosted page is still
// alive while qobject_cast inspects it.
TEST_F(BatteryDashboardViewTest, TheHistoryAndAlertsPagesAreHosted) {
    EXPECT_NE(qobject_cast<BatteryHistoryView*>(BatteryDashboardView(controller, BatteryPage::history).pageView()), nullptr);
    EXPECT_NE(qobject_cast<BatteryAlertsView*>(BatteryDashboardView(controller, BatteryPage::alerts).pageView()), nullptr);
    // No third argument is passed here, and the charging page is then not created; the test
    // further down passes one and gets a page.
    EXPECT_EQ(BatteryDashboardView(controller, BatteryPage::charging).pageView(), nullptr);
}

class BatteryDashboardChargingTest : public testing::ChargePagesFixture {
protected:
    testing::MemoryBatteryData settings;
    std::shared_ptr<SnapshotSampler> sampler = std::make_shared<SnapshotSampler>();
    platform::FakePowerEvents events;
    platform::FakeContinuousClock batteryClock;
    // Called battery because the base fixture already supplies a controller, the one that is
    // handed to the charging page.
    BatteryController battery{BatteryController::Dependencies{
        settings, sampler, &events, batteryClock, [] { return 5000.0; }, {}, nullptr,
        std::make_shared<testing::MemoryArchiving>(), false, {}, nullptr}};
};

// Follows one flag through off, on, asleep, awake and off again: it is true only while monitoring
// is enabled and the machine is awake. The test does not turn the event loop between a change and
// its check, so the page's facts have to be up to date as soon as the call returns.
TEST_F(BatteryDashboardChargingTest, TheChargingPageLearnsWhetherMonitoringRuns) {
    make();
    sampler->next = laptop(batteryClock.wallNow());
    BatteryDashboardView view(battery, BatteryPage::charging, controller.get());
    auto* page = qobject_cast<BatteryChargingView*>(view.pageView());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->facts().monitoringEnabled); // off
    battery.setEnabled(true, false);
    EXPECT_TRUE(page->facts().monitoringEnabled);
    events.send(platform::PowerEvent::sleep); // on, but asleep
    EXPECT_FALSE(page->facts().monitoringEnabled);
    events.send(platform::PowerEvent::wake);
    EXPECT_TRUE(page->facts().monitoringEnabled);
    battery.setEnabled(false, false);
    EXPECT_FALSE(page->facts().monitoringEnabled);
}

} // namespace
} // namespace talvorn
