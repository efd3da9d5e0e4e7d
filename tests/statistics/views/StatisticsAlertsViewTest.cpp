/*
 * Drives the alerts settings with simulated clicks and keys and checks both what is saved and what
 * the view shows afterwards. The Alerts fixture joins the real store and controllers to fakes for
 * the clock, the sampling, the lifecycle events and the notification permission. A change goes
 * from the view to the controller, and saved() reads it back from there. Readings and permission
 * answers arrive as finished futures but are taken up later, so the tests wait for their effect
 * with waitUntil.
 */
#include "TALVORN/statistics/views/StatisticsAlertsView.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/statistics/core/StatisticsAlertsController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/core/StatisticsPreferencesStore.h"

#include <QTest>
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPromise>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using talvorn::testing::waitUntil;

// One reading with a processor sensor, a drive sensor and a fan, then nothing new.
class OneReading final : public StatisticsSampling {
public:
    explicit OneReading(platform::FakeContinuousClock& clock)
        : m_clock(clock) {}
    QFuture<std::optional<RawStatisticsSample>> sample(bool, StatisticsScope, platform::HardwarePreferences,
                                                       std::shared_ptr<std::atomic_bool>) override {
        // The arguments are ignored: whatever scope is asked for, the answer holds the same
        // sensors.
        RawStatisticsSample sample;
        sample.capturedAt = m_clock.wallNow();
        // The uptime comes in seconds from the same fake clock as the date, not from the machine.
        sample.uptime = std::chrono::duration<double>(m_clock.continuousNow()).count();
        platform::HardwareSnapshot hardware;
        hardware.sensors.state = platform::HardwareReadState::available;
        // The third value is in volts and must stay out of the temperature picker, although its
        // name begins with CPU like the first. The values carry the sample's own time, so they are
        // as recent as the sample.
        hardware.sensors.values = {
            platform::SensorReading{QStringLiteral("Tab1"), QStringLiteral("CPU Package"),
                                    platform::SensorUnit::celsius, 55, sample.capturedAt},
            platform::SensorReading{QStringLiteral("Tcd2"), QStringLiteral("Storage Composite"),
                                    platform::SensorUnit::celsius, 41, sample.capturedAt},
            platform::SensorReading{QStringLiteral("Vxy3"), QStringLiteral("CPU Core Voltage"),
                                    platform::SensorUnit::volts, 1.1, sample.capturedAt}};
        sample.hardware = hardware;
        return QtFuture::makeReadyFuture(std::optional<RawStatisticsSample>(sample));
    }

private:
    // Held by reference, so the clock must outlive the sampler; Alerts sees to that by declaring
    // the clock first.
    platform::FakeContinuousClock& m_clock;
};

// Drops the handler it is given, so no lifecycle event reaches the controller from here.
class NoMonitor final : public StatisticsLifecycleMonitoring {
public:
    void setHandler(std::function<void(Event)>) override {}
    void start() override {}
    void stop() override {}
};

// Plays the desktop's permission question. A request without a prompt reports the present answer;
// one with a prompt counts itself and turns the answer to allowed, which later requests then
// report as well. So prompts tells how often the user would have been asked.
class UndecidedNotifications final : public StatisticsNotificationDelivering {
public:
    StatisticsNotificationPermission answer = StatisticsNotificationPermission::notDetermined;
    int prompts = 0;
    QFuture<std::expected<StatisticsNotificationPermission, StatisticsNotificationError>>
    requestPermission(bool prompt) override {
        if (prompt) {
            ++prompts;
            answer = StatisticsNotificationPermission::allowed;
        }
        return QtFuture::makeReadyFuture(
            std::expected<StatisticsNotificationPermission, StatisticsNotificationError>(answer));
    }
    QFuture<std::expected<void, StatisticsNotificationError>> deliver(const StatisticsAlertEvent&) override {
        // A default-built std::expected with a void value holds success, so deliveries do not fail
        // in these tests.
        return QtFuture::makeReadyFuture(std::expected<void, StatisticsNotificationError>());
    }
};

// Members are built in the order they are declared, and several are handed ones that stand above
// them: the sampler gets the clock, the controller gets the store, sampler, monitor, clock and
// alerts. Moving one below its user would hand over an object that is not built yet.
struct Alerts {
    platform::FakeContinuousClock clock;
    platform::FakeDefaults defaults;
    StatisticsPreferencesStore store{defaults};
    OneReading sampler{clock};
    NoMonitor monitor;
    UndecidedNotifications notifications;
    StatisticsAlertsController alerts{notifications};
    StatisticsController controller{{store, sampler, monitor, clock, alerts}};
    int turnOns = 0;

    // Returned by value and read afresh at each call, so an assertion sees the latest change and
    // not an older copy.
    StatisticsAlertPreferences saved() const { return controller.preferences().effectiveOptions().alerts; }
};

TEST(StatisticsAlertsViewTest, RulesShowTheDefaultsAndEachChangeSavesAWholeRecord) {
    Alerts a;
    // The callback merely counts, so the banner's button can be tried while sampling stays off.
    StatisticsAlertsView view(a.controller, [&a] { ++a.turnOns; }, KitSystemColors::accent());
    EXPECT_TRUE(view.banner()->isVisibleTo(&view)) << "sampling is off";
    EXPECT_FALSE(view.cpuRule().toggle->isChecked());
    EXPECT_FALSE(view.cpuRule().stepper->isVisibleTo(&view));
    EXPECT_EQ(view.durationPicker()->currentText(), QStringLiteral("30 seconds"));
    EXPECT_FALSE(view.sensorRow()->isVisibleTo(&view));
    // Nothing has been saved yet: what the view has shown so far are defaults.
    EXPECT_FALSE(a.controller.preferences().advanced);

    view.cpuRule().toggle->click();
    ASSERT_TRUE(a.controller.preferences().advanced) << "the first change saves the options";
    EXPECT_TRUE(a.saved().cpu);
    EXPECT_EQ(view.cpuRule().level->text(), QStringLiteral("Above 90 %"));
    view.cpuRule().stepper->setValue(45);
    EXPECT_EQ(a.saved().cpuPercent, 50) << "the processor rule stays within 50…100";
    view.storageRule().toggle->click();
    // 31 is saved as 30, and the label agrees with the saved figure, not with the one asked for.
    view.storageRule().stepper->setValue(31);
    EXPECT_EQ(a.saved().storagePercent, 30);
    EXPECT_EQ(view.storageRule().level->text(), QStringLiteral("Less than 30 % free"));

    view.temperatureRule().toggle->click();
    // Asserted, not merely expected, because the next line dereferences the optional.
    ASSERT_TRUE(a.saved().temperature);
    EXPECT_EQ(*a.saved().temperature, (TemperatureAlertPreferences{true, 90}));
    EXPECT_TRUE(view.sensorRow()->isVisibleTo(&view));
    EXPECT_EQ(view.temperatureRule().level->text(), QStringLiteral("At or above 90 \u00B0C"))
        << "the alert comes at the limit itself, as its notification says";

    // A level typed in: shown as typed, taken on Return, clamped into the rule's range.
    KitStepper* level = view.temperatureRule().stepper;
    // A stepper that saved at each key would pass on a level of 7 before the 5 was typed.
    QTest::keyClicks(level, QStringLiteral("75"));
    EXPECT_EQ(a.saved().temperature->celsius, 90) << "nothing is saved while typing";
    QTest::keyClick(level, Qt::Key_Return);
    EXPECT_EQ(a.saved().temperature->celsius, 75);
    EXPECT_EQ(view.temperatureRule().level->text(), QStringLiteral("At or above 75 \u00B0C"));
    QTest::keyClicks(view.temperatureRule().stepper, QStringLiteral("9"));
    QTest::keyClick(view.temperatureRule().stepper, Qt::Key_Escape);
    QTest::keyClicks(view.temperatureRule().stepper, QStringLiteral("200"));
    // Qt keeps the keypad's Enter apart from Return, so both keys are tried for taking the value.
    QTest::keyClick(view.temperatureRule().stepper, Qt::Key_Enter);
    EXPECT_EQ(a.saved().temperature->celsius, 120) << "Escape dropped the 9; 200 is clamped to the top";

    // Found by its object name, which the view must keep for this line to work.
    view.banner()->findChild<QAbstractButton*>(QStringLiteral("alertsTurnOn"))->click();
    EXPECT_EQ(a.turnOns, 1);
}

TEST(StatisticsAlertsViewTest, AStoredTemperatureBeyondItsRangeShowsAtTheLimit) {
    StatisticsAlertPreferences alerts;
    alerts.temperature = TemperatureAlertPreferences{true, 150};
    // workingTemperature is static, so neither a view nor a controller is needed. A stored 150
    // comes back as 120, and preferences without a temperature rule give one that is off, at 90.
    EXPECT_EQ(StatisticsAlertsView::workingTemperature(alerts).celsius, 120);
    EXPECT_EQ(StatisticsAlertsView::workingTemperature({}), (TemperatureAlertPreferences{false, 90}));
}

TEST(StatisticsAlertsViewTest, TheSensorPickerLabelsEachSensorFromItsLatestReading) {
    Alerts a;
    StatisticsAlertsView view(a.controller, {}, KitSystemColors::accent());
    a.controller.setEnabled(true);
    a.controller.refresh(true);
    // The reading is taken up some time after refresh returns. The snapshot is tested before its
    // hardware, since it may still be empty while waiting.
    ASSERT_TRUE(waitUntil([&] { return a.controller.snapshot() && a.controller.snapshot()->hardware; }));
    QComboBox* picker = view.sensorPicker();
    ASSERT_EQ(picker->count(), 3) << "automatic and the two temperatures; the voltage is no temperature";
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Automatic (first CPU temperature zone)"));
    EXPECT_EQ(picker->itemText(1), QStringLiteral("CPU Package"));
    EXPECT_EQ(picker->itemText(2), QStringLiteral("Storage Composite"));
    picker->setCurrentIndex(2);
    // setCurrentIndex alone does not send activated, so the user's choice is played by hand. What
    // is saved is the sensor's id, Tcd2, not the label shown in the list.
    emit picker->activated(2);
    EXPECT_EQ(a.controller.preferences().effectiveOptions().effectiveHardware().sensorID,
              QStringLiteral("Tcd2"));
    EXPECT_FALSE(view.banner()->isVisibleTo(&view));
}

TEST(StatisticsAlertsViewTest, NotificationsAskOnceAndRecentAlertsClearOnConfirmation) {
    Alerts a;
    auto* view = new StatisticsAlertsView(a.controller, {}, KitSystemColors::accent());
    auto host = testing::shotHost(view, 720);
    host->show();
    EXPECT_EQ(view->notificationRow()->hintText()->text(), QStringLiteral("Alerts always show below."));
    EXPECT_FALSE(view->allowButton()->isVisibleTo(view));
    // Turning the switch on must look up the permission without a prompt. A prompt would have
    // turned the fake's answer to allowed, and the wait for notDetermined below would fail.
    view->notificationSwitch()->click();
    ASSERT_TRUE(
        waitUntil([&] { return a.alerts.permission() == StatisticsNotificationPermission::notDetermined; }));
    EXPECT_TRUE(view->allowButton()->isVisibleTo(view));
    EXPECT_EQ(view->notificationRow()->hintText()->text(),
              QStringLiteral("The desktop asks once whether TALVORN may notify you."));

    EXPECT_FALSE(view->clearButton()->isVisibleTo(view));
    // One time serves both events, so they lie exactly a minute apart, newest first, which is also
    // the order the titles are expected in.
    const QDateTime now = QDateTime::currentDateTime();
    a.alerts.setEvents({StatisticsAlertEvent{
                            QUuid::createUuid(), QStringLiteral("cpu"), now, QStringLiteral("Processor busy"),
                            QStringLiteral("The processor has stayed above 90 % for 30 seconds.")},
                        StatisticsAlertEvent{QUuid::createUuid(), QStringLiteral("memory"), now.addSecs(-60),
                                             QStringLiteral("Memory runs short"),
                                             QStringLiteral("Memory pressure is high.")}});
    EXPECT_EQ(view->recentTitles(),
              (QStringList{QStringLiteral("Processor busy"), QStringLiteral("Memory runs short")}));
    EXPECT_TRUE(view->clearButton()->isVisibleTo(view));
    // Sized anew now that two alerts are listed, and at least 1000 high.
    host->resize(720, std::max(host->sizeHint().height(), 1000));
    // The shots want the knob at rest at 1. The result is not checked, so the test goes on even if
    // the knob has not arrived in the time allowed.
    waitUntil([&] { return view->notificationSwitch()->knobPosition() >= 1.0; }, 2000); // the switch's slide
    KitEnvironment::setAppearance(host.get(), testing::darkAppearance());
    testing::writeShot(*host, QStringLiteral("statistics-alerts-dark"));
    KitEnvironment::setAppearance(host.get(), testing::lightAppearance());
    testing::writeShot(*host, QStringLiteral("statistics-alerts-light"));

    // The desktop's answer has already come when the controller attaches to it; the button still
    // waits for it to be taken up.
    view->allowButton()->click();
    EXPECT_TRUE(a.alerts.isCheckingPermission()) << "the answer was taken up inside the click";
    // Disabled while the answer is pending, which keeps a second click from asking again.
    EXPECT_FALSE(view->allowButton()->isEnabled());
    ASSERT_TRUE(
        waitUntil([&] { return a.alerts.permission() == StatisticsNotificationPermission::allowed; }));
    EXPECT_FALSE(a.alerts.isCheckingPermission());
    EXPECT_EQ(a.notifications.prompts, 1);
    EXPECT_FALSE(view->allowButton()->isVisibleTo(view));

    // requestClear returns with the question still open, so the box can be found among the view's
    // children and answered by its button's object name.
    view->requestClear();
    auto* box = view->findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    box->findChild<QAbstractButton*>(QStringLiteral("alertsConfirmClear"))->click();
    EXPECT_TRUE(waitUntil([&] { return a.alerts.events().isEmpty(); }));
    // This flag was set by the click on the notification switch above.
    EXPECT_TRUE(a.saved().notifications) << "clearing the list leaves the settings";
}

} // namespace
} // namespace talvorn
