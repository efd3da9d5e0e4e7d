/*
 * Drives the power, system, network-detail, settings and interface-picker views with hand-built
 * readings and checks the row keys, texts and stored settings that come out. The three reading
 * views are fed directly through setValue and read back through their rows() by key, with
 * FakeDefaults holding which groups are open. The settings views run against a real controller
 * over a scripted sampler, so a change travels from control to stored preferences and back to the
 * control. Expected texts are US English, so a locale must be in force before a view formats
 * anything: the English guard or the Statistics harness sets it. Some tests also lay out a view
 * and write a picture of it.
 */
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/statistics/views/StatisticsChoices.h"
#include "TALVORN/statistics/views/StatisticsNetworkDetails.h"
#include "TALVORN/statistics/views/StatisticsPowerView.h"
#include "TALVORN/statistics/views/StatisticsRows.h"
#include "TALVORN/statistics/views/StatisticsSettingsView.h"
#include "TALVORN/statistics/views/StatisticsSystemView.h"
#include "platform/appearance/Appearance.h"
#include "tests/statistics/views/StatisticsViewsHarness.h"

#include <QAbstractButton>
#include <QComboBox>

namespace talvorn {
namespace {

using statisticsviews::Statistics;

const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// Holds the US English default locale for one test and puts the C locale back on scope exit, even
// when an assertion ends the test early. Declare it before the view: QLocale objects made without
// a locale take the default in force at that moment, and texts such as "12,345" depend on it.
struct English {
    English() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~English() { QLocale::setDefault(QLocale::c()); }
};

// Walks one view through no reading, no battery, discharging, charging, external power without
// charging, and a reading with nearly every field unset. The same view is reused, so rows left
// over from an earlier state would also fail the checks.
TEST(StatisticsSystemViewsTest, PowerRowsFollowWhatTheBatteryReported) {
    English english;
    StatisticsPowerView view;
    view.setValue(std::nullopt, false);
    EXPECT_EQ(view.rows()->keys(), QStringList{QStringLiteral("unavailable")});

    BatterySnapshot desktop;
    desktop.capturedAt = at;
    desktop.isPresent = false;
    desktop.isExternalPower = true;
    view.setValue(desktop, false);
    // The whole key list is compared, order included, so a machine without a battery must show no
    // charge, capacity or electrical rows. The text of "measured" is not checked, only its
    // presence.
    EXPECT_EQ(view.rows()->keys(),
              (QStringList{QStringLiteral("source"), QStringLiteral("noBattery"), QStringLiteral("measured")}));
    EXPECT_EQ(view.rows()->text(QStringLiteral("source")), QStringLiteral("External power"));

    BatterySnapshot battery;
    battery.capturedAt = at;
    battery.isPresent = true;
    battery.isCharging = false;
    battery.isExternalPower = false;
    battery.percentage = 85;
    battery.minutesRemaining = 135;
    battery.voltageMillivolts = 12000;
    battery.currentMilliamps = -1500;
    // Zero design capacity is a reported value, so its row reads "0 mAh", but it cannot divide the
    // full-charge capacity of 4800, so the "ratio" row must be left out.
    battery.designCapacity = 0;
    battery.fullChargeCapacity = 4800;
    view.setValue(battery, false);
    // This reference is kept across the later setValue calls, so the view has to update this rows
    // object in place; replacing it would leave the reference dangling.
    StatisticsRows& rows = *view.rows();
    EXPECT_EQ(rows.text(QStringLiteral("charge")), QStringLiteral("85%"));
    EXPECT_EQ(rows.text(QStringLiteral("status")), QStringLiteral("On battery"));
    EXPECT_EQ(rows.text(QStringLiteral("remaining")), QStringLiteral("2 hr, 15 min"));
    EXPECT_FALSE(rows.contains(QStringLiteral("untilFull")));
    EXPECT_FALSE(rows.contains(QStringLiteral("ratio")));
    EXPECT_EQ(rows.text(QStringLiteral("design")), QStringLiteral("0 mAh"));
    // Power is derived from voltage and current: 12000 mV times -1500 mA is 12 V times -1.5 A, or
    // -18.0 W. The negative sign marks discharge and must survive the formatting.
    EXPECT_EQ(rows.text(QStringLiteral("power")), QStringLiteral("-18.0 W"));
    EXPECT_EQ(rows.text(QStringLiteral("voltage")), QStringLiteral("12.00 V"));
    EXPECT_EQ(rows.text(QStringLiteral("current")), QStringLiteral("-1500 mA"));
    EXPECT_EQ(rows.text(QStringLiteral("temperature")), QStringLiteral("Unavailable"));
    EXPECT_LT(rows.keys().indexOf(QStringLiteral("temperatureCaption")), rows.keys().indexOf(QStringLiteral("powerCaption")));

    // Charging shows the time to full; on external power without charging, no time at all.
    battery.isCharging = true;
    battery.isExternalPower = true;
    battery.minutesRemaining = 90;
    battery.designCapacity = 5000;
    battery.temperatureCelsius = 30;
    // Without a current there is nothing to multiply, so the power row disappears while the
    // voltage row, which needs only its own field, stays.
    battery.currentMilliamps.reset();
    // The second argument selects Fahrenheit: 30 °C becomes 30 × 9 / 5 + 32 = 86.0 °F. With a
    // nonzero design capacity the ratio now appears, 4800 / 5000 = 96.0%.
    view.setValue(battery, true);
    EXPECT_EQ(rows.text(QStringLiteral("untilFull")), QStringLiteral("1 hr, 30 min"));
    EXPECT_EQ(rows.text(QStringLiteral("ratio")), QStringLiteral("96.0%"));
    EXPECT_EQ(rows.text(QStringLiteral("temperature")), QStringLiteral("86.0 \u00B0F"));
    EXPECT_FALSE(rows.contains(QStringLiteral("power")));
    EXPECT_TRUE(rows.contains(QStringLiteral("voltage")));
    EXPECT_FALSE(rows.contains(QStringLiteral("temperatureCaption")));
    battery.isCharging = false;
    // minutesRemaining is still 90 here, so the missing time rows follow from the power state and
    // not from a missing number.
    view.setValue(battery, false);
    EXPECT_FALSE(rows.contains(QStringLiteral("untilFull")));
    EXPECT_FALSE(rows.contains(QStringLiteral("remaining")));
    // These fields fill the remaining optional values for the picture only; no expectation below
    // reads them.
    battery.health = QStringLiteral("Good");
    battery.cycles = 312;
    battery.adapterRatedWatts = 65;
    battery.remainingCapacity = 4000;
    view.setValue(battery, false);
    statisticsviews::fitHeight(view, 520);
    talvorn::testing::writeShot(view, QStringLiteral("statistics-power"));

    // Absent presence counts as present.
    BatterySnapshot unknown;
    unknown.capturedAt = at;
    view.setValue(unknown, false);
    // An unset power source is worded as unavailable instead of being taken for battery power. The
    // charge row exists although isPresent is unset, which tells this case apart from the explicit
    // false of the desktop above.
    EXPECT_EQ(rows.text(QStringLiteral("source")), QStringLiteral("Power source unavailable"));
    EXPECT_EQ(rows.text(QStringLiteral("charge")), QStringLiteral("Unavailable"));
}

// Covers formatting of a sparse and a fuller system reading, and the open state of a group
// outliving the view. The defaults are declared before the views because the views are given a
// pointer to them.
TEST(StatisticsSystemViewsTest, TheSystemCardRemembersItsGroupsAndShowsTheMachine) {
    English english;
    platform::FakeDefaults defaults;
    StatisticsSystemView view(&defaults);
    view.setValue(std::nullopt, QStringLiteral("binary"));
    EXPECT_EQ(view.rows()->keys(), QStringList{QStringLiteral("unavailable")});

    SystemStatistics system;
    // Two days, three minutes and 40 seconds: the text drops the seconds and also leaves out the
    // zero hours, giving "2 days, 3 min".
    system.uptime = 2 * 86400 + 180 + 40;
    system.information.logicalCores = 8;
    system.information.operatingSystem = QStringLiteral("Debian GNU/Linux 12 (bookworm), kernel 6.1.0");
    // CPU use is a fraction where 1.0 means 100%, so a value above one is legitimate and must not
    // be capped: 2.0 reads "200.0%".
    system.ownCPU = 2.0;
    system.sampleMilliseconds = 1.25;
    system.ownFootprint = 150'000'000;
    view.setValue(system, QStringLiteral("decimal"));
    StatisticsRows& rows = *view.rows();
    EXPECT_EQ(rows.text(QStringLiteral("thermal")), QStringLiteral("Unavailable"));
    EXPECT_EQ(rows.text(QStringLiteral("lowPower")), QStringLiteral("Off"));
    EXPECT_EQ(rows.text(QStringLiteral("uptime")), QStringLiteral("2 days, 3 min"));
    // Missing values are handled in two ways: an unknown physical core count removes its row,
    // while an unknown model keeps the row and says "Unavailable".
    EXPECT_FALSE(rows.contains(QStringLiteral("physical")));
    EXPECT_EQ(rows.text(QStringLiteral("model")), QStringLiteral("Unavailable"));
    EXPECT_TRUE(rows.contains(QStringLiteral("noGPU")));
    EXPECT_EQ(rows.text(QStringLiteral("ownCPU")), QStringLiteral("200.0%"));
    EXPECT_EQ(rows.text(QStringLiteral("ownFootprint")), QStringLiteral("150 MB"));
    EXPECT_EQ(rows.text(QStringLiteral("ownRead")), QStringLiteral("Unavailable"));
    EXPECT_EQ(rows.text(QStringLiteral("duration")), QStringLiteral("1.3 ms"));
    EXPECT_FALSE(rows.isOpen(QStringLiteral("hardware")));

    // A real click goes through the same path as the user's, so it must both open the group and
    // write the stored key checked next.
    static_cast<QAbstractButton*>(rows.control(QStringLiteral("hardware")))->click();
    EXPECT_EQ(defaults.boolean(StatisticsSystemView::hardwareKey), true);
    platform::GPUInformation gpu;
    gpu.id = 1;
    gpu.name = QStringLiteral("Iris Xe");
    gpu.unified = true;
    gpu.lowPower = true;
    gpu.removable = true;
    // The GPU's id becomes part of its row keys, hence "gpu-1-kind". Having a GPU in the list also
    // has to remove the "noGPU" row shown for the earlier reading.
    system.information.gpus = {gpu};
    system.information.physicalCores = 4;
    system.information.model = QStringLiteral("ThinkPad X1 Carbon Gen 11");
    system.information.processor = QStringLiteral("13th Gen Intel(R) Core(TM) i7-1365U");
    system.thermal = platform::ThermalLevel::fair;
    system.lowPowerMode = true;
    // Under a minute the uptime still shows a unit, "0 min", rather than an empty text.
    system.uptime = 45;
    view.setValue(system, QStringLiteral("binary"));
    EXPECT_EQ(rows.text(QStringLiteral("gpu-1-kind")), QStringLiteral("Low-power GPU \u00B7 Removable"));
    EXPECT_EQ(rows.text(QStringLiteral("physical")), QStringLiteral("4"));
    EXPECT_FALSE(rows.contains(QStringLiteral("noGPU")));
    EXPECT_EQ(rows.text(QStringLiteral("uptime")), QStringLiteral("0 min"));
    // The group was opened before this second setValue, so refreshing the values must not close it
    // again.
    EXPECT_TRUE(rows.isOpen(QStringLiteral("hardware")));

    // A new card opens the group the user left open.
    StatisticsSystemView again(&defaults);
    again.setValue(system, QStringLiteral("binary"));
    EXPECT_TRUE(again.rows()->isOpen(QStringLiteral("hardware")));
    EXPECT_FALSE(again.rows()->isOpen(QStringLiteral("ownUsage")));
    again.rows()->setOpen(QStringLiteral("ownUsage"), true);
    statisticsviews::fitHeight(again, 560);
    talvorn::testing::writeShot(again, QStringLiteral("statistics-system"));
}

// Checks that interfaces are told apart by index and name together, that the list is capped, and
// that the bit setting touches rates only.
TEST(StatisticsSystemViewsTest, NetworkDetailsListEachInterfaceWithItsOwnRate) {
    English english;
    platform::FakeDefaults defaults;
    StatisticsNetworkDetails view(&defaults);
    StatisticsSnapshot snapshot;
    snapshot.capturedAt = at;
    // The first two counters share the name eth0 and differ only in index, 1 and 2, so a key made
    // from the name alone would merge them. The other names carry the loop number, which is one
    // less than the counter's index.
    for (quint32 index = 0; index < 130; ++index) {
        platform::NetworkCounter counter;
        counter.name = index < 2 ? QStringLiteral("eth0") : QStringLiteral("veth%1").arg(index);
        counter.index = index + 1;
        counter.received = 1536;
        counter.sent = 2048;
        counter.packetsReceived = 12345;
        snapshot.interfaces.append(counter);
    }
    // Only the second eth0 has a rate; the first must show dashes and not borrow it through the
    // shared name. 1,250,000 bytes per second divided by 1,048,576 gives 1.2 MiB/s.
    snapshot.interfaceRates.insert(QStringLiteral("2:eth0"), NetworkRate{1'250'000, 125});
    StatisticsOptions options;
    view.setValue(snapshot, options);
    StatisticsRows& rows = *view.rows();
    EXPECT_FALSE(rows.isOpen(QStringLiteral("interfaces")));
    EXPECT_EQ(rows.text(QStringLiteral("1:eth0-rates")), QStringLiteral("\u2014 / \u2014"));
    EXPECT_EQ(rows.text(QStringLiteral("2:eth0-rates")), QStringLiteral("1.2 MiB/s / 125 B/s"));
    EXPECT_EQ(rows.text(QStringLiteral("1:eth0-bytes")), QStringLiteral("1.5 KiB / 2 KiB"));
    EXPECT_EQ(rows.text(QStringLiteral("1:eth0-packets")), QStringLiteral("12,345 / Unavailable"));
    EXPECT_EQ(rows.text(QStringLiteral("1:eth0-drops")), QStringLiteral("Unavailable"));
    // At most 128 interfaces are listed. Loop number 127 has index 128 and is the last one kept;
    // index 129 is cut off.
    EXPECT_TRUE(rows.contains(QStringLiteral("128:veth127-name")));
    EXPECT_FALSE(rows.contains(QStringLiteral("129:veth128-name")));
    options.networkBits = true;
    view.setValue(snapshot, options);
    // Bits are eight times the bytes, in steps of 1000: 1,250,000 × 8 is 10 Mbit/s and 125 × 8 is
    // 1 kbit/s. The byte totals keep their binary units.
    EXPECT_EQ(rows.text(QStringLiteral("2:eth0-rates")), QStringLiteral("10 Mbit/s / 1 kbit/s"));
    EXPECT_EQ(rows.text(QStringLiteral("2:eth0-bytes")), QStringLiteral("1.5 KiB / 2 KiB"));

    static_cast<QAbstractButton*>(rows.control(QStringLiteral("interfaces")))->click();
    EXPECT_EQ(defaults.boolean(StatisticsNetworkDetails::openKey), true);
    StatisticsNetworkDetails again(&defaults);
    snapshot.interfaces.resize(3);
    again.setValue(snapshot, options);
    EXPECT_TRUE(again.rows()->isOpen(QStringLiteral("interfaces")));
    statisticsviews::fitHeight(again, 560);
    talvorn::testing::writeShot(again, QStringLiteral("statistics-network-details"));
    // With no interfaces the group header and the caption remain, and the rows of the three
    // earlier interfaces must be gone.
    snapshot.interfaces.clear();
    again.setValue(snapshot, options);
    EXPECT_EQ(again.rows()->keys(), (QStringList{QStringLiteral("interfaces"), QStringLiteral("caption")}));
}

// Rows and pickers are looked up by their visible titles, so rewording a title in the view means
// changing it here too.
TEST(StatisticsSystemViewsTest, SettingsShowTheDefaultsAndEachControlWritesOneField) {
    Statistics s;
    StatisticsSettingsView view(s.controller);
    const auto checked = [&view](const char* title) { return view.row(QLatin1String(title))->isChecked(); };
    EXPECT_TRUE(checked("Keep recent history"));
    EXPECT_TRUE(checked("Slower on battery"));
    EXPECT_FALSE(checked("Network in bits per second"));
    EXPECT_FALSE(checked("Temperatures in Fahrenheit"));
    for (const char* section : {"Show CPU", "Show Memory", "Show Network", "Show Disk Activity", "Show Storage",
                                "Show Power", "Show System & Hardware"})
        EXPECT_TRUE(checked(section)) << section;
    EXPECT_TRUE(checked("Read hardware sensors"));
    EXPECT_FALSE(checked("Read drive health (SMART)"));
    EXPECT_EQ(view.picker(QStringLiteral("Data units"))->currentText(), QStringLiteral("Binary (KiB, MiB)"));
    EXPECT_EQ(view.picker(QStringLiteral("Update interval"))->currentText(), QStringLiteral("2 seconds"));
    EXPECT_EQ(view.picker(QStringLiteral("Keep recent samples"))->currentText(), QStringLiteral("5 minutes"));

    // The first option written stores the whole effective options with that field alone changed.
    const auto flip = [&view](const char* title) {
        V3OptionRow* row = view.row(QLatin1String(title));
        // Emits the signal without changing the row itself. A later checked() that sees the new
        // state therefore shows that the choice was stored and that the view refreshed the row
        // from it.
        Q_EMIT row->toggled(!row->isChecked());
    };
    flip("Network in bits per second");
    StatisticsOptions expected;
    expected.networkBits = true;
    EXPECT_EQ(s.controller.preferences().advanced, expected.normalized());
    EXPECT_TRUE(checked("Network in bits per second"));

    flip("Keep recent history");
    // Turning history off disables its length row but keeps the chosen 5 minutes, so turning it
    // back on restores the earlier choice.
    EXPECT_FALSE(view.row(QStringLiteral("Recent history"))->isEnabled());
    EXPECT_EQ(s.controller.preferences().historyMinutes, 5);
    EXPECT_EQ(s.controller.preferences().advanced->recentHistoryEnabled, false);
    flip("Keep recent history");
    EXPECT_TRUE(view.row(QStringLiteral("Recent history"))->isEnabled());

    QComboBox* interval = view.picker(QStringLiteral("Update interval"));
    // Emitting activated does not move the combo box's own index, so the new current text has to
    // come from the view following the stored preference.
    interval->activated(0);
    EXPECT_EQ(s.controller.preferences().intervalSeconds, 1);
    EXPECT_EQ(interval->currentText(), QStringLiteral("1 second"));

    // All seven sections start out on, as checked above, so one flip each must leave the stored
    // set empty. An empty set has to stay empty and not fall back to the defaults.
    for (const char* section : {"Show CPU", "Show Memory", "Show Network", "Show Disk Activity", "Show Storage",
                                "Show Power", "Show System & Hardware"})
        flip(section);
    EXPECT_TRUE(s.controller.preferences().effectiveOptions().sections.isEmpty());
    flip("Temperatures in Fahrenheit");
    EXPECT_TRUE(s.controller.preferences().effectiveOptions().effectiveHardware().fahrenheit);
    // Sensors and Fahrenheit sit in the same nested hardware options; writing one must leave the
    // other as it was.
    EXPECT_TRUE(s.controller.preferences().effectiveOptions().effectiveHardware().sensors);

    view.picker(QStringLiteral("Data units"))->activated(1);
    EXPECT_EQ(s.controller.preferences().effectiveOptions().units, QStringLiteral("decimal"));
    statisticsviews::fitHeight(view, 600);
    talvorn::testing::writeShot(view, QStringLiteral("statistics-settings"));
}

// Follows the picker from a saved interface that is absent, through a reading that brings others,
// to new choices. The preference is saved before the view is built, so the picker must pick it up
// at construction.
TEST(StatisticsSystemViewsTest, TheInterfaceChoiceListsWhatIsPresentAndKeepsTheSavedOne) {
    Statistics s;
    StatisticsPreferences preferences = s.controller.preferences();
    preferences.networkInterface = QStringLiteral("wg-home");
    s.controller.setPreferences(preferences);
    StatisticsSettingsView view(s.controller);
    QComboBox* picker = view.picker(StatisticsInterfacePicker::title);
    // Before a reading with interfaces: automatic and the saved one, unavailable.
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->currentText(), QStringLiteral("wg-home (unavailable)"));

    QList<platform::NetworkCounter> counters;
    // The names carry a duplicate and mixed case on purpose. The list shows en2 once and sorts by
    // character code: uppercase Wlan0 comes first, and en10 precedes en2 because '1' sorts before
    // '2'.
    for (const char* name : {"en2", "en10", "Wlan0", "en2"}) {
        platform::NetworkCounter counter;
        counter.name = QLatin1String(name);
        counter.index = quint32(counters.size() + 1);
        counters.append(counter);
    }
    s.sampler.next.interfaces = counters;
    // read returns only once the new reading is in the controller's history, so the items can be
    // inspected straight away.
    s.read(1);
    QStringList labels;
    for (int i = 0; i < picker->count(); ++i)
        labels.append(picker->itemText(i));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Automatic (default route)"), QStringLiteral("Wlan0"),
                                   QStringLiteral("en10"), QStringLiteral("en2"), QStringLiteral("wg-home (unavailable)")}));
    EXPECT_EQ(picker->currentText(), QStringLiteral("wg-home (unavailable)"));
    // Index 2 counts the automatic entry at 0 and Wlan0 at 1, so it selects en10.
    picker->activated(2);
    EXPECT_EQ(s.controller.preferences().networkInterface, QStringLiteral("en10"));
    picker->activated(0);
    EXPECT_EQ(s.controller.preferences().networkInterface, QString());
    // A name the preferences cannot hold is stored as automatic.
    StatisticsInterfacePicker::choose(s.controller, QStringLiteral("an-interface-name-too-long"));
    EXPECT_EQ(s.controller.preferences().networkInterface, QString());
    // The choice was made through the static function and not through this picker, so its index
    // shows that it follows the controller.
    EXPECT_EQ(picker->currentIndex(), 0);
}

} // namespace
} // namespace talvorn
