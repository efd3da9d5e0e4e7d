/*
 * Puts a sleep diary controller on fakes, so that a test decides the time, the battery reading,
 * the system events and what is stored. make() hands over lambdas that read clock and battery from
 * the fixture at each call, which lets a test change both after the controller exists. They and
 * the event pointer refer to this object, so it must outlive the controller and stay where it is.
 */
#pragma once

#include "TALVORN/power/sleep/SleepDiagnosticsController.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePowerAssertions.h"
#include "platform/testing/FakePowerEvents.h"
#include "tests/power/keepawake/PowerTestFixture.h"

#include <QJsonDocument>

namespace talvorn::testing {

// The diary on fakes: Keep Awake switched on, a wall clock the test moves, a battery reading the test
// sets, and scripted system events and blockers.
struct SleepDiaryFakes {
    AwakeOnFakes awake;
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    platform::FakePowerEvents systemEvents;
    std::shared_ptr<platform::FakePowerAssertions> assertions =
        std::make_shared<platform::FakePowerAssertions>();
    QDateTime clock = QDateTime(QDate(2026, 5, 10), QTime(12, 0), Qt::UTC);
    std::optional<BatterySnapshot> battery;
    QTimeZone zone{"Europe/Berlin"};

    std::unique_ptr<SleepDiagnosticsController> make() {
        return std::make_unique<SleepDiagnosticsController>(SleepDiagnosticsController::Dependencies{
            defaults, *awake.controller, [this] { return battery; }, &systemEvents, assertions, true,
            [this] { return clock; }, zone});
    }
    // Counts in whole milliseconds: 1.5 adds 1500 ms, and a negative value moves the clock back.
    void advance(double seconds) { clock = clock.addMSecs(qint64(seconds * 1000)); }
    // Dates the reading back from the current clock: with an age of 30 at 12:00:00 it stands at
    // 11:59:30. The diary sees it only once a test assigns it to battery.
    BatterySnapshot reading(int percentage, double ageSeconds, std::optional<bool> external = true) const {
        BatterySnapshot snapshot;
        snapshot.percentage = percentage;
        snapshot.isExternalPower = external;
        snapshot.capturedAt = clock.addMSecs(-qint64(ageSeconds * 1000));
        return snapshot;
    }
    std::optional<QVariant> stored() const {
        return defaults->value(QString(SleepDiagnosticsController::storageKey));
    }
    // Nothing stored and unreadable bytes both give an empty journal; stored() tells them apart.
    SleepDiagnosticJournal storedJournal() const {
        const auto value = stored();
        return value
                   ? SleepDiagnosticJournal::fromJson(value->toByteArray()).value_or(SleepDiagnosticJournal{})
                   : SleepDiagnosticJournal{};
    }
};

inline QList<SleepDiagnosticEvent::Kind> kinds(const SleepDiagnosticJournal& journal) {
    QList<SleepDiagnosticEvent::Kind> result;
    for (const auto& event : journal.events)
        result.append(event.kind);
    return result;
}

} // namespace talvorn::testing
