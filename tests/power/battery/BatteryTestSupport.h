#pragma once

#include "TALVORN/power/battery/BatteryArchiving.h"
#include "TALVORN/power/battery/BatterySettingsStore.h"
#include "TALVORN/vocabulary/StatisticsNotificationDelivering.h"
#include "tests/power/charge/MemoryBatteryData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QHash>
#include <QPromise>
#include <functional>

namespace talvorn::testing {

// From the source folder the build names: __FILE__ is relative to the build folder where the compiler
// cache rewrites paths, and the tests run in another folder.
inline QString powerSupplyFixtures() {
    // The macro has to be a string literal, because it is joined with the path at compile time.
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/power_supply");
}

inline QString batteryExportFixtures() {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/battery_export");
}

// Turns the event loop until `done` holds or five seconds passed; answers whether it holds.
inline bool turnUntil(const std::function<bool()>& done) {
    // `done` runs before the first turn and once more at the end, so a condition that already
    // holds costs nothing and one that comes true in the last turn still counts. It is called many
    // times and should have no side effects.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // `processEvents` returns as soon as nothing is pending, so without this pause the loop
        // would spin at full speed.
        QThread::msleep(1);
    }
    return done();
}

// The future shares its state with the promise and outlives it. `finish` has to come before the
// promise goes out of scope, because a promise destroyed unfinished cancels its future.
template <typename T> QFuture<T> readyFuture(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// Keeps the file in memory; each answer waits until the test releases it when `holdAnswers` is set.
class MemoryArchiving final : public BatteryArchiving {
public:
    QFuture<std::expected<QList<BatteryHistoryPoint>, StatisticsArchiveError>>
    openFolder(const QByteArray& bookmark) override {
        // Counted before the checks, so refused attempts are included.
        ++opens;
        if (failOpen || !folders.contains(bookmark))
            return readyFuture<std::expected<QList<BatteryHistoryPoint>, StatisticsArchiveError>>(
                std::unexpected(StatisticsArchiveError::invalidFolder(QStringLiteral("No such folder."))));
        // Set on success alone: a refused open leaves the folder that was open before as the
        // target of later saves.
        current = bookmark;
        return readyFuture<std::expected<QList<BatteryHistoryPoint>, StatisticsArchiveError>>(folders.value(bookmark));
    }
    // Needs a successful `openFolder` first, since an empty `current` is answered like a lost
    // disk. The list replaces what the folder held; nothing is merged.
    QFuture<std::expected<void, StatisticsArchiveError>> save(const QList<BatteryHistoryPoint>& points) override {
        ++saves;
        if (failSave || current.isEmpty())
            return readyFuture<std::expected<void, StatisticsArchiveError>>(
                std::unexpected(StatisticsArchiveError::unavailable(QStringLiteral("The disk is gone."))));
        folders.insert(current, points);
        return readyFuture<std::expected<void, StatisticsArchiveError>>({});
    }
    // Forgets which folder is open but keeps its points, so the same bookmark can be opened again.
    // The promise is built by hand because `readyFuture` needs a value to add and `void` has none.
    QFuture<void> closeFolder() override {
        current.clear();
        QPromise<void> promise;
        promise.start();
        promise.finish();
        return promise.future();
    }

    // The test puts a bookmark in here before opening it, with an empty list for an empty folder;
    // a bookmark without an entry is refused.
    QHash<QByteArray, QList<BatteryHistoryPoint>> folders;
    QByteArray current;
    bool failOpen = false;
    bool failSave = false;
    int opens = 0;
    int saves = 0;
};

// Records alerts instead of showing them. The two flags fail permission and delivery separately.
class RecordingNotifications final : public StatisticsNotificationDelivering {
public:
    QFuture<std::expected<StatisticsNotificationPermission, StatisticsNotificationError>> requestPermission(bool) override {
        if (permissionFails)
            return readyFuture<std::expected<StatisticsNotificationPermission, StatisticsNotificationError>>(
                std::unexpected(StatisticsNotificationError{QStringLiteral("No service.")}));
        return readyFuture<std::expected<StatisticsNotificationPermission, StatisticsNotificationError>>(
            StatisticsNotificationPermission::allowed);
    }
    QFuture<std::expected<void, StatisticsNotificationError>> deliver(const StatisticsAlertEvent& event) override {
        if (deliveryFails)
            return readyFuture<std::expected<void, StatisticsNotificationError>>(
                std::unexpected(StatisticsNotificationError{QStringLiteral("Refused.")}));
        // Reached after the failure check, so the list holds just the events whose delivery was
        // reported as successful.
        delivered.append(event);
        return readyFuture<std::expected<void, StatisticsNotificationError>>({});
    }
    QList<StatisticsAlertEvent> delivered;
    bool deliveryFails = false;
    bool permissionFails = false;
};

} // namespace talvorn::testing
