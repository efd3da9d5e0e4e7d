/*
 * Fills three cards, for GPU, sensors and fans, from the controller's latest snapshot and
 * preferences, and places the drive health view below them. Controller signals go to an
 * InSightRefresh, which runs refresh; that rebuilds each card's rows from scratch and hands them
 * over with show. The two charts and the sensor list are created once and lent to the rows
 * whenever there is something to draw. User choices travel the other way, through row callbacks
 * that write to the controller and do not touch the widgets directly.
 */
#include "TALVORN/statistics/views/StatisticsHardwareView.h"

#include "TALVORN/kit/InSightRefresh.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/views/HardwareHistoryChart.h"
#include "TALVORN/statistics/views/SensorDetailsList.h"
#include "TALVORN/statistics/views/StatisticsCard.h"
#include "TALVORN/statistics/views/StatisticsChoices.h"
#include "TALVORN/statistics/views/StatisticsDriveHealthView.h"
#include "TALVORN/statistics/views/StatisticsFormat.h"
#include "TALVORN/statistics/views/StatisticsRows.h"

#include <QLocale>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The value is already on a 0 to 100 scale and is only rounded and given its sign: 41.7 reads
// "42%".
QString percent(std::optional<double> value) {
    return value ? QLocale().toString(*value, 'f', 0) + QLatin1Char('%') : QStringLiteral("Unavailable");
}

QString rpm(std::optional<double> value) {
    return value ? QLocale().toString(*value, 'f', 0) + QStringLiteral(" RPM") : QStringLiteral("Unavailable");
}

// Explains why a reading is missing. The available state gives an empty string, so callers test
// for it first and supply their own content. With no default label, a compiler that warns about
// unhandled enum values can point out a newly added state.
QString stateText(platform::HardwareReadState state) {
    switch (state) {
    case platform::HardwareReadState::unsupported:
        return QStringLiteral("Not exposed by this device");
    case platform::HardwareReadState::failed:
        return QStringLiteral("Read failed. Try Refresh");
    case platform::HardwareReadState::disabled:
        return QStringLiteral("Collection is off");
    case platform::HardwareReadState::available:
        break;
    }
    return {};
}

} // namespace

StatisticsHardwareView::StatisticsHardwareView(StatisticsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_gpu(new StatisticsRows(12))
    , m_sensors(new StatisticsRows(12))
    , m_fans(new StatisticsRows(12))
    , m_gpuChart(new HardwareHistoryChart(this))
    , m_sensorChart(new HardwareHistoryChart(this))
    , m_sensorList(new SensorDetailsList(this))
    , m_drives(new StatisticsDriveHealthView(controller)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->addWidget(statisticsCard(QStringLiteral("GPU"), m_gpu, QStringLiteral("statisticsGPU")));
    layout->addWidget(statisticsCard(QStringLiteral("Sensors"), m_sensors, QStringLiteral("statisticsSensors")));
    layout->addWidget(statisticsCard(QStringLiteral("Fans"), m_fans, QStringLiteral("statisticsFans")));
    layout->addWidget(m_drives);
    // These three are children of the view but sit in no layout yet. Left visible, they would
    // appear over its top left corner until a refresh passes them to a card as a row.
    m_gpuChart->hide();
    m_sensorChart->hide();
    m_sensorList->hide();
    // Below the fold of the dashboard, it is brought up to date when it is scrolled to.
    auto* inSight = new InSightRefresh(*this, [this] { refresh(); });
    using Signal = void (StatisticsController::*)();
    // Snapshot, history and preferences each affect what the cards show, so all three signals lead
    // to the same request. The InSightRefresh is the receiver, so the connections end when it is
    // destroyed.
    for (const Signal signal : {Signal(&StatisticsController::snapshotChanged), &StatisticsController::historyChanged,
                                &StatisticsController::preferencesChanged})
        connect(&m_controller, signal, inSight, &InSightRefresh::request);
    // Fills the cards once directly, so they have content before the controller's first signal.
    refresh();
}

void StatisticsHardwareView::refresh() {
    refreshGPU();
    refreshSensors();
    refreshFans();
}

// Builds the GPU card from top to bottom: the processor picker, the reading or the reason there is
// none, then the measuring time. The picker is added before the reading is looked up, so the user
// can still switch processor when the chosen one has no reading.
void StatisticsHardwareView::refreshGPU() {
    const auto& snapshot = m_controller.snapshot();
    const StatisticsOptions options = m_controller.preferences().effectiveOptions();
    StatisticsRows::Builder rows;
    // Without hardware data there is neither a device to pick nor a capture time to show, so the
    // card is one line of text.
    if (!snapshot || !snapshot->hardware) {
        rows.text(QStringLiteral("unavailable"), QStringLiteral("GPU measurements are unavailable."));
        m_gpu->show(rows.items);
        return;
    }
    const platform::HardwareSnapshot& hardware = *snapshot->hardware;
    const std::optional<quint64> chosen = m_controller.selectedGPU();
    if (!hardware.gpu.devices.isEmpty()) {
        QList<StatisticsRows::Entry> entries;
        bool listed = false;
        for (const platform::GPUReading& device : hardware.gpu.devices) {
            entries.append({device.name, QVariant::fromValue(device.id)});
            listed = listed || (chosen && device.id == *chosen);
        }
        // A chosen GPU that is no longer listed gets an entry of its own, so the picker can still
        // show the current choice. With devices 1 and 2 and a choice of 7, the entries are 1, 2
        // and an unavailable 7, and 7 stays selected.
        if (chosen && !listed)
            entries.append({QStringLiteral("Selected GPU (unavailable)"), QVariant::fromValue(*chosen)});
        // With no choice made, the picker shows the first device. Calling first() relies on the
        // check above that the list is not empty.
        const quint64 shown = chosen.value_or(hardware.gpu.devices.first().id);
        // The id travels through the QVariant as a quint64, matching the entries, and is read back
        // with toULongLong.
        rows.picker(QStringLiteral("gpuPicker"), QStringLiteral("Graphics processor"), entries, QVariant::fromValue(shown),
                    [this](const QVariant& id) { m_controller.selectGPU(id.toULongLong()); });
    }
    const std::optional<platform::GPUReading> reading = hardware.selectedGPUReading();
    // The state is tested before stateText is asked, because that has no words for the available
    // state: there the devices were read, but the selected one gave no reading.
    if (!reading) {
        rows.text(QStringLiteral("state"), hardware.gpu.state == platform::HardwareReadState::available
                                               ? QStringLiteral("The selected GPU is unavailable.")
                                               : stateText(hardware.gpu.state));
    } else {
        rows.row(QStringLiteral("utilization"), QStringLiteral("GPU utilization"), percent(reading->utilization), true);
        // An unset history preference counts as on.
        if (options.recentHistoryEnabled.value_or(true)) {
            // The chart follows the id of the reading shown above it, not the stored choice, which
            // may be empty. The last argument is the Fahrenheit flag of the sensor chart and is
            // left off for a GPU.
            m_gpuChart->setHistory(m_controller.history(), HardwareHistoryChart::GPU{reading->id}, false);
            rows.widget(QStringLiteral("gpuChart"), m_gpuChart);
        }
        if (reading->poweredOff)
            rows.notice(QStringLiteral("poweredOff"), QStringLiteral("power"), QStringLiteral("This GPU is powered off."));
        // Rows added from here until rows.end() belong to the collapsible details; each group
        // needs its matching end, or the captions that follow would land inside it.
        rows.group(QStringLiteral("details"), QStringLiteral("GPU details"));
        const platform::HardwarePreferences choices = options.effectiveHardware();
        rows.row(QStringLiteral("renderer"), QStringLiteral("Renderer"), percent(reading->renderer));
        rows.row(QStringLiteral("tiler"), QStringLiteral("Tiler"), percent(reading->tiler));
        rows.row(QStringLiteral("memoryUsed"), QStringLiteral("Driver-reported memory in use"),
                 StatisticsFormat::byteCount(reading->memoryUsed, options.units));
        rows.row(QStringLiteral("memoryAllocated"), QStringLiteral("Driver-reported allocated memory"),
                 StatisticsFormat::byteCount(reading->memoryAllocated, options.units));
        rows.row(QStringLiteral("temperature"), QStringLiteral("Driver temperature"),
                 platform::formatTemperature(reading->temperature, choices.fahrenheit));
        // A missing clock leaves its row out, whereas the percentages and byte counts above keep
        // theirs and read "Unavailable".
        if (reading->coreMHz)
            rows.row(QStringLiteral("clock"), QStringLiteral("Core clock"),
                     QLocale().toString(*reading->coreMHz) + QStringLiteral(" MHz"));
        rows.caption(QStringLiteral("device"), QStringLiteral("DRM \u00B7 Device ") + QString::number(reading->id));
        rows.end();
        rows.caption(QStringLiteral("caption"),
                     QStringLiteral("Driver utilization is not a percentage of memory used. Unified GPU memory "
                                    "overlaps system memory; do not add the two."));
    }
    // Added whether or not a reading was found. The GPU and the sensors carry separate capture
    // times, so each card shows its own.
    rows.caption(QStringLiteral("measured"), StatisticsFormat::measured(hardware.gpu.capturedAt));
    m_gpu->show(rows.items);
}

// Builds the Sensors card in one of three forms: readings when collection is on and hardware data
// exists, a notice when it is on but nothing has arrived, and another notice when it is off.
void StatisticsHardwareView::refreshSensors() {
    const auto& snapshot = m_controller.snapshot();
    const StatisticsOptions options = m_controller.preferences().effectiveOptions();
    const platform::HardwarePreferences choices = options.effectiveHardware();
    StatisticsRows::Builder rows;
    // The switch comes first in every form of the card, since it is the way to turn collection
    // back on. Its callback changes only the sensors field and leaves the other hardware choices
    // as they are.
    rows.toggle(QStringLiteral("sensors"), QStringLiteral("Read hardware sensors"), choices.sensors, [this](bool on) {
        StatisticsChoices::changeHardware(m_controller, [on](platform::HardwarePreferences& choice) { choice.sensors = on; });
    });
    // The switch is tested along with the data, so readings still held in the snapshot disappear
    // from this card once collection is off.
    if (snapshot && snapshot->hardware && choices.sensors) {
        const platform::HardwareSnapshot& hardware = *snapshot->hardware;
        // The picker stands outside the test for a primary sensor, so another one can be chosen
        // when the selected temperature is missing.
        rows.picker(QStringLiteral("sensorPicker"), StatisticsSensorPicker::title,
                    StatisticsSensorPicker::entries(m_controller), StatisticsSensorPicker::selection(m_controller),
                    [this](const QVariant& id) { StatisticsSensorPicker::choose(m_controller, id.toString()); });
        if (const auto primary = hardware.primarySensor()) {
            rows.row(QStringLiteral("primary"), primary->name, platform::formatTemperature(primary->value, choices.fahrenheit),
                     true);
            if (options.recentHistoryEnabled.value_or(true)) {
                // The history is asked for by sensor id and Celsius unit, whatever the user
                // prefers to read; the Fahrenheit choice is passed separately.
                m_sensorChart->setHistory(m_controller.history(),
                                          HardwareHistoryChart::Sensor{primary->id, platform::SensorUnit::celsius},
                                          choices.fahrenheit);
                rows.widget(QStringLiteral("sensorChart"), m_sensorChart);
            }
        } else {
            rows.notice(QStringLiteral("noPrimary"), QStringLiteral("thermometer.medium"),
                        QStringLiteral("Selected temperature unavailable. Choose another sensor or try Refresh."));
        }
        // The full list depends on the state of the whole sensor read, not on the primary sensor:
        // the headline may be missing while the list is still shown, and the other way round.
        if (hardware.sensors.state == platform::HardwareReadState::available) {
            m_sensorList->setSensors(hardware.sensors.values, choices.fahrenheit);
            rows.widget(QStringLiteral("sensorList"), m_sensorList);
        } else {
            rows.caption(QStringLiteral("state"), stateText(hardware.sensors.state));
        }
        rows.caption(QStringLiteral("caption"),
                     QStringLiteral("Temperature zones are hardware sensors, not a one-to-one list of CPU cores. "
                                    "Readings update every 5 seconds, or 10 seconds on battery."));
        rows.caption(QStringLiteral("measured"), StatisticsFormat::measured(hardware.sensors.capturedAt));
    } else if (choices.sensors) {
        rows.notice(QStringLiteral("unavailable"), QStringLiteral("exclamationmark.triangle"),
                    QStringLiteral("Sensor data is unavailable. Try Refresh."));
    } else {
        rows.notice(QStringLiteral("off"), QStringLiteral("pause.circle"),
                    QStringLiteral("Collection is off. Turn on hardware sensors to resume readings."));
    }
    m_sensors->show(rows.items);
}

// Builds the Fans card. Fan readings are part of the sensor snapshot, so they share its state and
// the sensors switch has no counterpart here.
void StatisticsHardwareView::refreshFans() {
    const auto& snapshot = m_controller.snapshot();
    const bool sensors = m_controller.preferences().effectiveOptions().effectiveHardware().sensors;
    StatisticsRows::Builder rows;
    // The state of the sensor read decides whether fans are shown. The switch only selects the
    // message in the other case: try a refresh, or turn the sensors on.
    if (snapshot && snapshot->hardware && snapshot->hardware->sensors.state == platform::HardwareReadState::available) {
        const platform::SensorSnapshot& readings = snapshot->hardware->sensors;
        for (const platform::FanReading& fan : readings.fans) {
            // The id forms the prefix of every row key, which keeps the rows of different fans
            // apart. Ids are shown one higher: fan 0 uses "fan0" and "fan0-minimum" but is titled
            // "Fan 1".
            const QString key = QStringLiteral("fan") + QString::number(fan.id);
            rows.group(key, QStringLiteral("Fan ") + QString::number(fan.id + 1), rpm(fan.rpm));
            rows.row(key + QStringLiteral("-minimum"), QStringLiteral("Minimum"), rpm(fan.minimum));
            rows.row(key + QStringLiteral("-maximum"), QStringLiteral("Maximum"), rpm(fan.maximum));
            rows.row(key + QStringLiteral("-target"), QStringLiteral("Target"), rpm(fan.target));
            rows.row(key + QStringLiteral("-mode"), QStringLiteral("Mode"), fan.mode.value_or(QStringLiteral("Not exposed")));
            rows.end();
        }
        // An absent count means the computer does not tell, while zero means it reports having
        // none. A positive count adds no text.
        if (!readings.fanCount)
            rows.text(QStringLiteral("count"), QStringLiteral("Fan information is not exposed by this computer."));
        else if (*readings.fanCount == 0)
            rows.text(QStringLiteral("count"), QStringLiteral("No fans reported by this computer."));
        rows.caption(QStringLiteral("caption"),
                     QStringLiteral("Read-only. TALVORN does not change the current fan control mode or speed here."));
    } else {
        rows.text(QStringLiteral("unavailable"), sensors ? QStringLiteral("Fan readings are unavailable. Try Refresh.")
                                                         : QStringLiteral("Turn on hardware sensors to read fan information."));
    }
    m_fans->show(rows.items);
}

} // namespace talvorn
