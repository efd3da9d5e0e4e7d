/*
 * Checks the way from battery attribute files to a finished snapshot, and the cache that shares
 * one reading between callers. Recorded folders are read with a fixed clock and compared with
 * their expected results, while other tests add UPower facts or replace the function that reads a
 * single attribute. The last two tests drive the coordinator with a made-up uptime and count how
 * often it really reads, once with a read held up on another thread.
 */
#include "TALVORN/power/battery/BatteryController.h"
#include "shared/BatteryReadCoordinator.h"
#include "shared/BatterySysfsReader.h"
#include "shared/JsonFields.h"
#include "tests/power/battery/BatteryTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>
#include <condition_variable>
#include <mutex>

namespace talvorn {
namespace {

// The reader stamps its snapshots with this time instead of the real one, which lets a whole
// snapshot be compared with a stored file.
const QDateTime fixtureTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);

QString stateName(MonitoringState state) {
    switch (state) {
    case MonitoringState::off: return QStringLiteral("off");
    case MonitoringState::waiting: return QStringLiteral("waiting");
    case MonitoringState::sleeping: return QStringLiteral("sleeping");
    case MonitoringState::unavailable: return QStringLiteral("unavailable");
    case MonitoringState::noBattery: return QStringLiteral("noBattery");
    case MonitoringState::monitoring: return QStringLiteral("monitoring");
    }
    // The switch has no default, so a compiler can warn when a new state isn't named. This line is
    // reached only by a value outside the listed states.
    return QString();
}

BatterySnapshot readFixture(const QString& scenario, const std::optional<BatteryUPowerFacts>& upower = std::nullopt) {
    return BatterySysfsReader(testing::powerSupplyFixtures() + QLatin1Char('/') + scenario, [] { return fixtureTime; })
        .read(upower);
}

class BatteryScenarioTest : public ::testing::TestWithParam<QString> {};

TEST_P(BatteryScenarioTest, ReadsTheExpectedSnapshotStatusAndState) {
    const QString folder = testing::powerSupplyFixtures() + QLatin1Char('/') + GetParam();
    QFile file(folder + QStringLiteral("/expected.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject expected = QJsonDocument::fromJson(file.readAll()).object();
    const auto expectedSnapshot = BatterySnapshot::fromJson(expected.value(QStringLiteral("snapshot")).toObject());
    ASSERT_OK(expectedSnapshot);

    const BatterySnapshot actual = readFixture(GetParam());
    // The JSON texts are compared first because a failure then prints both snapshots in readable
    // form. The comparison below covers the objects themselves.
    EXPECT_EQ(QJsonDocument(actual.toJson()).toJson(QJsonDocument::Compact).toStdString(),
              QJsonDocument(expectedSnapshot->toJson()).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_EQ(actual, *expectedSnapshot);
    EXPECT_EQ(actual.statusText(), expected.value(QStringLiteral("statusText")).toString());
    EXPECT_EQ(stateName(BatteryController::readingState(actual)), expected.value(QStringLiteral("monitoringState")).toString());
}

QList<QString> scenarios() {
    // Sorted by name, so the tests keep the same order on every machine.
    return QDir(testing::powerSupplyFixtures()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BatteryScenarioTest, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // hyphens in folder names are replaced.
                             QString name = info.param;
                             name.replace(QLatin1Char('-'), QLatin1Char('_'));
                             return name.toStdString();
                         });

// The table is filled from disk, and a wrong fixture path would give an empty list and no scenario
// tests. The minimum count catches that.
TEST(BatteryReadingTest, EveryScenarioFolderIsInTheTable) { EXPECT_GE(scenarios().size(), 20); }

TEST(BatteryReadingTest, IntegerRuleAcceptsOnlyWholeSignedNumbers) {
    // One newline at the end is allowed, but a carriage return, a leading space or a second line
    // isn't. The largest and smallest 64-bit values pass, and one above the largest is refused,
    // not wrapped.
    const struct {
        const char* text;
        std::optional<qint64> value;
    } cases[] = {
        {"42\n", 42}, {"+7\n", 7}, {"-612000\n", -612000}, {"0", 0}, {"9223372036854775807\n", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808\n", std::numeric_limits<qint64>::min()}, {"9223372036854775808\n", std::nullopt},
        {"12.5\n", std::nullopt}, {"\n", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt}, {"12\r\n", std::nullopt},
        {"1\n2\n", std::nullopt}, {" 3\n", std::nullopt}, {"abc", std::nullopt}, {"1e3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BatterySysfsReader::parseInteger(QByteArrayView(c.text)), c.value) << c.text;
}

TEST(BatteryReadingTest, UPowerAddsTheTimeLeftAndTemperatureTheDriverLacks) {
    BatteryUPowerFacts facts;
    facts.hasBattery = true;
    facts.onBattery = true;
    facts.timeToEmptySeconds = 7500;
    facts.temperature = 31.6;
    const BatterySnapshot s = readFixture(QStringLiteral("acpi-unsigned-current-discharging"), facts);
    // 7500 seconds are 125 minutes, and 31.6 degrees round to 32. The current comes from the
    // fixture, as the facts give none.
    EXPECT_EQ(s.minutesRemaining, 125);
    EXPECT_EQ(s.temperatureCelsius, 32);
    EXPECT_EQ(s.currentMilliamps, -612);
}

TEST(BatteryReadingTest, UPowerStandsInWhenSysfsListsNoBattery) {
    BatteryUPowerFacts facts;
    facts.hasBattery = true;
    facts.onBattery = false;
    facts.nativePath = QStringLiteral("BAT0");
    facts.isPresent = true;
    facts.state = 1;
    facts.percentage = 62.5;
    facts.voltage = 12.0;
    facts.energyRate = 18.0;
    facts.energyFullWh = 48.0;
    facts.energyWh = 30.0;
    facts.timeToFullSeconds = 1800;
    facts.chargeCycles = -1;
    const BatterySnapshot s = readFixture(QStringLiteral("empty-class"), facts);
    EXPECT_EQ(s.percentage, 63);
    EXPECT_EQ(s.isCharging, true);
    EXPECT_EQ(s.isExternalPower, true);
    // UPower gives power and energy, so charge is worked out through the voltage: 18 W / 12 V is
    // 1500 mA, 48 Wh / 12 V is 4000 mAh and 30 Wh / 12 V is 2500 mAh. The 62.5 percent round up to
    // 63.
    EXPECT_EQ(s.currentMilliamps, 1500);
    EXPECT_EQ(s.fullChargeCapacity, 4000);
    EXPECT_EQ(s.remainingCapacity, 2500);
    EXPECT_EQ(s.capacitySource, QStringLiteral("UPower · EnergyFull"));
    EXPECT_EQ(s.minutesRemaining, 30);
    // A cycle count of -1 means unknown and must not show up as a number.
    EXPECT_FALSE(s.cycles.has_value());
    EXPECT_EQ(s.statusText(), QStringLiteral("Charging"));
}

TEST(BatteryReadingTest, AnAttributeThatFailsWithEioIsAbsentAndTheRestStays) {
    const QString root = testing::powerSupplyFixtures() + QStringLiteral("/laptop-charging-charge-units");
    const BatterySysfsReader reader(root, [] { return fixtureTime; }, [](const QString& path) -> std::optional<QByteArray> {
        // Returning nullopt stands for a failed read of these two files; the others go through the
        // real read function.
        if (path.endsWith(QLatin1String("/voltage_now")) || path.endsWith(QLatin1String("/status")))
            return std::nullopt;
        return BatterySysfsReader::readAttributeFile(path);
    });
    const BatterySnapshot s = reader.read();
    EXPECT_FALSE(s.voltageMillivolts.has_value());
    EXPECT_FALSE(s.isCharging.has_value());
    EXPECT_EQ(s.currentMilliamps, 1500);
    EXPECT_EQ(s.percentage, 63);
    EXPECT_EQ(s.statusText(), QStringLiteral("Battery status unavailable"));
}

TEST(BatteryReadingTest, AFifoNamedLikeAnAttributeIsRefusedWithoutHanging) {
    const QString folder = testing::temporaryFolder();
    const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/capacity"));
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here. The reader therefore has to refuse it without waiting.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(BatterySysfsReader::readAttributeFile(QString::fromLocal8Bit(fifo)).has_value());
    EXPECT_LT(timer.elapsed(), 2000);
}

// A read that the driver holds up must not hold the main thread: invalidate returns at once and the
// event loop keeps turning, and the reading under way is not served from the cache afterwards.
TEST(BatteryReadingTest, WhileAReadIsBlockedTheEventLoopTurnsAndInvalidateReturns) {
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> reads = 0;
    std::atomic<bool> blocking = true;
    const QString root = testing::powerSupplyFixtures() + QStringLiteral("/full-on-ac");
    const BatterySysfsReader reader(root, [] { return fixtureTime; }, [&](const QString& path) -> std::optional<QByteArray> {
        // Holds the read inside the capacity file until release is set, like a driver that doesn't
        // answer.
        if (blocking && path.endsWith(QLatin1String("/capacity"))) {
            std::unique_lock guard(lock);
            released.wait(guard, [&] { return release; });
        }
        return BatterySysfsReader::readAttributeFile(path);
    });
    // The uptime never moves from 100, so a cached reading can't grow too old. Only invalidate can
    // cause the second read counted at the end.
    auto coordinator = std::make_shared<BatteryReadCoordinator>(
        [&] {
            ++reads;
            return reader.read();
        },
        [] { return 100.0; });
    QFuture<BatterySnapshot> pending = QtConcurrent::run([coordinator] { return coordinator->snapshot(1.0); });
    QElapsedTimer waited;
    waited.start();
    // Invalidate has to come while a read is under way. The count rises just before reading
    // starts, and the read can't finish while the gate is closed. The limit of 5 seconds keeps a
    // failure from hanging the test.
    while (reads.load() == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents();
    ASSERT_EQ(reads.load(), 1);

    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    QElapsedTimer timer;
    timer.start();
    coordinator->invalidate();
    EXPECT_LT(timer.elapsed(), 100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(turned);
    // The read must still be held up here, or the short times above would prove nothing.
    EXPECT_FALSE(pending.isFinished());

    blocking = false;
    {
        // The flag changes under the lock the reader waits with, so the wake-up can't fall between
        // its check and its wait.
        std::lock_guard guard(lock);
        release = true;
    }
    released.notify_all();
    pending.waitForFinished();
    EXPECT_EQ(pending.result().percentage, 100);
    coordinator->snapshot(1.0);
    // The first reading finished after invalidate, so it went to its own caller but wasn't kept;
    // this call had to read again.
    EXPECT_EQ(reads.load(), 2);
}

TEST(BatteryReadingTest, CachedReadingIsSharedWithinTheAgeAndDroppedByInvalidate) {
    int reads = 0;
    double uptime = 10;
    BatteryReadCoordinator coordinator(
        [&] {
            ++reads;
            return BatterySnapshot{};
        },
        [&] { return uptime; });
    coordinator.snapshot(1);
    uptime = 10.5;
    // The cached reading was taken at 10 and is 0.5 old, within the age of 1, so it is shared.
    coordinator.snapshot(1);
    EXPECT_EQ(reads, 1);
    // An age of 0 doesn't accept a reading that is 0.5 old, so a new one is taken at 10.5.
    coordinator.snapshot(0);
    EXPECT_EQ(reads, 2);
    coordinator.invalidate();
    coordinator.snapshot(1);
    EXPECT_EQ(reads, 3);
    // The cached reading now seems to come from the future, with an age of 9 - 10.5 = -1.5. That
    // is below the limit of 1 but must still count as stale.
    uptime = 9; // the clock ran back
    coordinator.snapshot(1);
    EXPECT_EQ(reads, 4);
}

} // namespace
} // namespace talvorn
