/*
 * Builds the alert settings page and keeps its controls in step with the statistics preferences. A
 * user's change goes through write, which copies the current preferences, alters the copy and
 * hands it to the controller; the controller's signals lead back to the refresh methods, which set
 * the controls from what is stored. Raised alerts and the notification permission come from the
 * alerts controller on signals of their own. The rule switches listen to clicks and the steppers
 * are muted while refresh sets them, so showing a stored value does not write it back.
 */
#include "TALVORN/statistics/views/StatisticsAlertsView.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3Row.h"
#include "TALVORN/statistics/core/StatisticsAlertsController.h"
#include "TALVORN/statistics/core/StatisticsController.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

namespace talvorn {

namespace {

struct DurationChoice {
    const char* title;
    qint64 seconds;
};
// A position in this table is also an index in the duration picker: the constructor adds the
// titles in this order and looks the seconds up by the activated index, so index 1 stores 30. The
// preferences hold the seconds and not the index, so entries can be reordered without changing
// what a stored setting means.
constexpr std::array<DurationChoice, 4> durations{
    {{"10 seconds", 10}, {"30 seconds", 30}, {"1 minute", 60}, {"2 minutes", 120}}};

// These limits bound both the stepper and the rule taken from the preferences. They are qint64
// because std::clamp needs one type for its three arguments and the rule's limit has that type.
constexpr qint64 lowestCelsius = 40;
constexpr qint64 highestCelsius = 120;

const QString automaticSensor = QStringLiteral("Automatic (first CPU temperature zone)");

// Hour and minute in the user's locale; some locales' short format carries seconds too.
QString timeText(const QDateTime& date) {
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // Both separators are tried, so "HH:mm:ss" becomes "HH:mm" and "HH.mm.ss" becomes "HH.mm". A
    // format without seconds passes through unchanged.
    format.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
    return QLocale().toString(date.time(), format);
}

} // namespace

// refresh and both temperature setters go through this function, so they agree on the limit: a
// stored 130 is shown as 120, and 120 is what goes back into the options the next time the rule is
// switched or stepped.
TemperatureAlertPreferences
StatisticsAlertsView::workingTemperature(const StatisticsAlertPreferences& alerts) {
    if (!alerts.temperature)
        return TemperatureAlertPreferences{false, 90};
    return TemperatureAlertPreferences{
        alerts.temperature->enabled, std::clamp(alerts.temperature->celsius, lowestCelsius, highestCelsius)};
}

// The first match wins: an error hides everything else, then comes the off state, and the
// permission counts only while notifications are on. With a denied permission the hint points to
// the desktop's settings when the switch is on, but is just the line about alerts showing below
// when it is off.
QString StatisticsAlertsView::notificationStatus(const StatisticsAlertsController& alerts, bool isOn) {
    if (alerts.error())
        return *alerts.error();
    if (!isOn)
        return QStringLiteral("Alerts always show below.");
    switch (alerts.permission()) {
    case StatisticsNotificationPermission::notDetermined:
        return QStringLiteral("The desktop asks once whether TALVORN may notify you.");
    case StatisticsNotificationPermission::denied:
        return QStringLiteral("Turn on TALVORN's notifications in the desktop's notification settings.");
    // An unchecked permission shares the text of an allowed one, so the hint asks nothing of the
    // user until a check gives another answer.
    case StatisticsNotificationPermission::unchecked:
    case StatisticsNotificationPermission::allowed:
        break;
    }
    return QStringLiteral("Silent, and they follow Do Not Disturb.");
}

// Both controllers are kept by reference and must outlive the view. The widgets are built first,
// the signals connected next and the refreshes run last, because the refreshes use the widget
// pointers set on the way.
StatisticsAlertsView::StatisticsAlertsView(StatisticsController& statistics, std::function<void()> turnOn,
                                           AdaptiveColor tint, QWidget* parent)
    : QWidget(parent)
    , m_statistics(statistics)
    , m_alerts(statistics.alerts())
    , m_turnOn(std::move(turnOn))
    , m_tint(std::move(tint)) {
    setObjectName(QStringLiteral("statisticsAlerts"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(new KitText(
        QStringLiteral("TALVORN tells you when something stays wrong for a while. Short spikes don't count."),
        V3Palette::body(), KitSystemColors::secondaryLabel()));

    m_banner = new QWidget;
    m_banner->setObjectName(QStringLiteral("alertsSamplingOff"));
    m_banner->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the banner's own object name, so the background and the rounded corners
    // do not spread to the widgets inside it. The two names must stay the same.
    m_banner->setStyleSheet(
        QStringLiteral("#alertsSamplingOff { background: rgba(127, 127, 127, 30); border-radius: 12px; }"));
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 12, 12, 12);
    bannerRow->setSpacing(8);
    bannerRow->addWidget(new SymbolTile(QStringLiteral("pause.circle"), 15, KitSystemColors::secondaryLabel(),
                                        QSizeF(20, 20)));
    bannerRow->addWidget(new KitText(QStringLiteral("Alerts work while System sampling is on."),
                                     V3Palette::body(), KitSystemColors::label()),
                         1);
    auto* turnOnButton = new KitBorderedButton(QStringLiteral("Turn On"));
    turnOnButton->setObjectName(QStringLiteral("alertsTurnOn"));
    connect(turnOnButton, &QAbstractButton::clicked, this, [this] {
        // The caller may pass an empty function; calling one would throw std::bad_function_call,
        // so the click then does nothing.
        if (m_turnOn)
            m_turnOn();
    });
    bannerRow->addWidget(turnOnButton);
    column->addWidget(m_banner);

    auto* rules = new V3OptionGroup(QStringLiteral("Tell me when"), std::nullopt);
    // The two functions only say which fields the switch and the stepper edit; makeRule wraps them
    // in write. This level runs from 50 to 100 in steps of 5.
    m_cpu = makeRule(
        QStringLiteral("The processor stays busy"), 50, 100, 5,
        [](StatisticsAlertPreferences& a, bool on) { a.cpu = on; },
        [](StatisticsAlertPreferences& a, int value) { a.cpuPercent = value; });
    rules->addContent(m_cpu.row);
    rules->addContent(new KitDivider);
    m_memory = V3OptionRow::withSwitch(QStringLiteral("Memory runs short"), std::nullopt, false);
    connect(m_memory, &V3OptionRow::toggled, this,
            [this](bool on) { write([on](StatisticsAlertPreferences& a) { a.memoryPressure = on; }); });
    rules->addContent(m_memory);
    rules->addContent(new KitDivider);
    m_thermal =
        V3OptionRow::withSwitch(QStringLiteral("The computer gets too hot"),
                                QStringLiteral("The system starts slowing it down to cool it"), false);
    connect(m_thermal, &V3OptionRow::toggled, this,
            [this](bool on) { write([on](StatisticsAlertPreferences& a) { a.thermal = on; }); });
    rules->addContent(m_thermal);
    rules->addContent(new KitDivider);
    m_temperature = makeRule(
        QStringLiteral("A sensor goes above a temperature"), int(lowestCelsius), int(highestCelsius), 5,
        [](StatisticsAlertPreferences& a, bool on) {
            // Starting from the working rule keeps the limit when only the switch changes. With no
            // rule stored, switching on gives an enabled rule at 90 °C.
            TemperatureAlertPreferences rule = workingTemperature(a);
            rule.enabled = on;
            a.temperature = rule;
        },
        [](StatisticsAlertPreferences& a, int value) {
            TemperatureAlertPreferences rule = workingTemperature(a);
            // The type is spelled out because the stepper delivers an int while the limits are
            // qint64, and std::clamp could not deduce one type from both.
            rule.celsius = std::clamp<qint64>(value, lowestCelsius, highestCelsius);
            a.temperature = rule;
        });
    rules->addContent(m_temperature.row);
    m_sensor = new QComboBox;
    m_sensor->setObjectName(QStringLiteral("alertsSensor"));
    m_sensor->setAccessibleName(QStringLiteral("Temperature sensor"));
    // QComboBox emits activated only for a choice by the user, so the setCurrentIndex call in
    // refreshSensors does not come back here as a write.
    connect(m_sensor, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= m_sensorIDs.size())
            return;
        // The sensor is not part of the alert rule. It is stored in the hardware choices, the same
        // sensorID that StatisticsSensorPicker writes, so a choice made here also changes the one
        // shown there. That is why this path does not use write, which reaches only the alerts.
        StatisticsPreferences preferences = m_statistics.preferences();
        StatisticsOptions options = preferences.effectiveOptions();
        platform::HardwarePreferences hardware = options.effectiveHardware();
        hardware.sensorID = m_sensorIDs[index];
        options.hardware = hardware;
        preferences.advanced = options.normalized();
        m_statistics.setPreferences(preferences);
    });
    m_sensorRow = new V3OptionRow(QStringLiteral("Sensor"), std::nullopt, m_sensor);
    rules->addContent(m_sensorRow);
    rules->addContent(new KitDivider);
    m_storage = makeRule(
        QStringLiteral("A disk is almost full"), 1, 30, 1,
        [](StatisticsAlertPreferences& a, bool on) { a.storage = on; },
        [](StatisticsAlertPreferences& a, int value) { a.storagePercent = value; });
    rules->addContent(m_storage.row);
    column->addWidget(rules);

    auto* how = new V3OptionGroup(QStringLiteral("How"),
                                  QStringLiteral("One alert per problem. Once it's over, the same alert "
                                                 "waits at least 15 minutes before it can come back."));
    QStringList titles;
    for (const DurationChoice& choice : durations)
        titles.append(QString::fromLatin1(choice.title));
    m_duration = new KitPicker(titles);
    m_duration->setObjectName(QStringLiteral("alertsDuration"));
    m_duration->setAccessibleName(QStringLiteral("Only after it lasts"));
    connect(m_duration, &KitPicker::activated, this, [this](int index) {
        // The range is checked before the cast to size_t, where -1 would turn into a huge index.
        if (index >= 0 && index < int(durations.size()))
            write([seconds = durations[size_t(index)].seconds](StatisticsAlertPreferences& a) {
                a.durationSeconds = seconds;
            });
    });
    how->addContent(new V3OptionRow(QStringLiteral("Only after it lasts"), std::nullopt, m_duration));
    how->addContent(new KitDivider);
    auto* notificationControl = new QWidget;
    auto* notificationLine = new QHBoxLayout(notificationControl);
    notificationLine->setContentsMargins(0, 0, 0, 0);
    notificationLine->setSpacing(8);
    m_allow = new KitBorderedButton(QStringLiteral("Allow\u2026"));
    m_allow->setObjectName(QStringLiteral("alertsAllow"));
    connect(m_allow, &QAbstractButton::clicked, this, [this] { m_alerts.checkPermission(true); });
    notificationLine->addWidget(m_allow);
    m_notificationSwitch = new KitSwitch;
    m_notificationSwitch->setAccessibleName(QStringLiteral("Also as a notification"));
    connect(m_notificationSwitch, &QAbstractButton::clicked, this,
            [this](bool on) { write([on](StatisticsAlertPreferences& a) { a.notifications = on; }); });
    notificationLine->addWidget(m_notificationSwitch);
    // The single space is only a first hint; refreshNotifications replaces it with the current
    // status.
    m_notificationRow =
        new V3OptionRow(QStringLiteral("Also as a notification"), QStringLiteral(" "), notificationControl);
    how->addContent(m_notificationRow);
    column->addWidget(how);

    auto* recent = new QWidget;
    auto* recentColumn = new QVBoxLayout(recent);
    recentColumn->setContentsMargins(0, 0, 0, 0);
    recentColumn->setSpacing(8);
    auto* header = new QHBoxLayout;
    QFont headerFont = V3Palette::heading();
    headerFont.setPixelSize(KitFont::make(15, QFont::Normal).pixelSize());
    auto* heading = new KitText(QStringLiteral("Recent"), headerFont, KitSystemColors::label());
    heading->setHeading(true);
    header->addWidget(heading, 1);
    auto* clear = new QToolButton;
    clear->setObjectName(QStringLiteral("alertsClear"));
    clear->setText(QStringLiteral("Clear\u2026"));
    clear->setAutoRaise(true);
    connect(clear, &QAbstractButton::clicked, this, &StatisticsAlertsView::requestClear);
    m_clear = clear;
    header->addWidget(clear);
    recentColumn->addLayout(header);
    // The list gets a holder with a layout of its own, so refreshRecent can empty and refill it
    // without touching the heading and the Clear button.
    m_recentHolder = new QWidget;
    m_recent = new QVBoxLayout(m_recentHolder);
    m_recent->setContentsMargins(0, 0, 0, 0);
    recentColumn->addWidget(m_recentHolder);
    column->addWidget(recent);
    column->addStretch();

    // New readings arrive through snapshotChanged and need only the sensor list brought up to
    // date, so that signal skips the full refresh. Permission and error changes both lead to the
    // notification row, since its hint depends on both.
    connect(&m_statistics, &StatisticsController::preferencesChanged, this, &StatisticsAlertsView::refresh);
    connect(&m_statistics, &StatisticsController::monitoringStateChanged, this,
            &StatisticsAlertsView::refresh);
    connect(&m_statistics, &StatisticsController::snapshotChanged, this,
            &StatisticsAlertsView::refreshSensors);
    connect(&m_alerts, &StatisticsAlertsController::eventsChanged, this,
            &StatisticsAlertsView::refreshRecent);
    connect(&m_alerts, &StatisticsAlertsController::permissionChanged, this,
            &StatisticsAlertsView::refreshNotifications);
    connect(&m_alerts, &StatisticsAlertsController::errorChanged, this,
            &StatisticsAlertsView::refreshNotifications);
    // The signals report later changes only, so the first state is read here. refresh covers the
    // settings, the sensors and the notification row but not the recent alerts, hence the second
    // call.
    refresh();
    refreshRecent();
}

// Builds one rule with a level: the stepper and the switch side by side in an option row. The
// returned pointers let refresh set the parts later; until then the stepper stands at its minimum
// and the level text is blank.
StatisticsAlertsView::RuleRow
StatisticsAlertsView::makeRule(const QString& title, int minimum, int maximum, int step,
                               std::function<void(StatisticsAlertPreferences&, bool)> setOn,
                               std::function<void(StatisticsAlertPreferences&, int)> setValue) {
    RuleRow rule;
    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    rule.stepper = new KitStepper(minimum, maximum, step, minimum);
    rule.stepper->setAccessibleName(title + QStringLiteral(", level"));
    // The outer lambda keeps its own copy of setValue, because the parameter is gone once makeRule
    // returns. The inner one may refer to that copy, since write runs the change before it
    // returns.
    connect(rule.stepper, &KitStepper::valueChanged, this, [this, setValue](int value) {
        write([&setValue, value](StatisticsAlertPreferences& a) { setValue(a, value); });
    });
    line->addWidget(rule.stepper);
    rule.toggle = new KitSwitch;
    rule.toggle->setAccessibleName(title);
    connect(rule.toggle, &QAbstractButton::clicked, this,
            [this, setOn](bool on) { write([&setOn, on](StatisticsAlertPreferences& a) { setOn(a, on); }); });
    line->addWidget(rule.toggle);
    rule.row = new V3OptionRow(title, QStringLiteral(" "), control);
    // The row's hint doubles as the level text, which showRule fills while the rule is on and
    // empties while it is off.
    rule.level = rule.row->hintText();
    return rule;
}

// Applies one change to the alert options. It starts from the controller's current preferences at
// the time of the call, so settings changed elsewhere in the meantime are kept. The options are
// normalised after the change, so what the controller receives can differ from the value the
// control sent.
void StatisticsAlertsView::write(const std::function<void(StatisticsAlertPreferences&)>& change) {
    StatisticsPreferences preferences = m_statistics.preferences();
    StatisticsOptions options = preferences.effectiveOptions();
    change(options.alerts);
    preferences.advanced = options.normalized();
    m_statistics.setPreferences(preferences);
}

void StatisticsAlertsView::refresh() {
    m_banner->setVisible(!m_statistics.isEnabled());
    const StatisticsAlertPreferences alerts = m_statistics.preferences().effectiveOptions().alerts;
    const TemperatureAlertPreferences temperature = workingTemperature(alerts);
    // Shows one rule without writing it. An off rule loses its stepper and its level text, but its
    // value is still set, so the stepper is right when the rule is switched on again.
    const auto showRule = [](const RuleRow& rule, bool on, qint64 value, const QString& level) {
        rule.toggle->setChecked(on);
        // The stepper's valueChanged leads to write, so without the block setting a value here
        // could store it again and set off another refresh. A limit clamped from 130 to 120 for
        // display would then replace the stored one merely by being shown.
        rule.stepper->blockSignals(true);
        rule.stepper->setValue(int(value));
        rule.stepper->blockSignals(false);
        rule.stepper->setVisible(on);
        rule.level->setText(on ? level : QString());
        rule.stepper->setAccessibleDescription(on ? level : QString());
    };
    showRule(m_cpu, alerts.cpu, alerts.cpuPercent, QStringLiteral("Above %1 %").arg(alerts.cpuPercent));
    showRule(m_temperature, temperature.enabled, temperature.celsius,
             // At the limit itself the alert comes, as its notification says ("at or above").
             QStringLiteral("At or above %1 \u00B0C").arg(temperature.celsius));
    showRule(m_storage, alerts.storage, alerts.storagePercent,
             QStringLiteral("Less than %1 % free").arg(alerts.storagePercent));
    m_memory->setChecked(alerts.memoryPressure);
    m_thermal->setChecked(alerts.thermal);
    m_sensorRow->setVisible(temperature.enabled);
    // The preferences hold seconds, so the picker's index is found by comparing: 60 selects index
    // 2, "1 minute".
    for (size_t i = 0; i < durations.size(); ++i) {
        if (durations[i].seconds == alerts.durationSeconds)
            m_duration->setCurrentIndex(int(i));
    }
    refreshSensors();
    refreshNotifications();
}

void StatisticsAlertsView::refreshSensors() {
    // The temperature sensors of the latest reading, each labelled by that reading's name.
    QStringList ids{QString()};
    // The two lists run in parallel, with the automatic choice at index 0. m_sensorIDs later turns
    // a picked index back into an id, so whatever is added to one list must be added to the other.
    QStringList labels{automaticSensor};
    const auto& snapshot = m_statistics.snapshot();
    if (snapshot && snapshot->hardware) {
        for (const platform::SensorReading& reading : snapshot->hardware->sensors.values) {
            // Readings in other units are passed over, and of several readings with the same id
            // the first is kept, so an id stands for one index.
            if (reading.unit == platform::SensorUnit::celsius && !ids.contains(reading.id)) {
                ids.append(reading.id);
                labels.append(reading.name);
            }
        }
    }
    const QString chosen = m_statistics.preferences().effectiveOptions().effectiveHardware().sensorID;
    // A chosen sensor that the reading lacks gets an entry at the end, so the choice stays visible
    // and indexOf below finds it. With Celsius sensors a and b and x chosen, the ids are
    // automatic, a, b, x and index 3 is selected.
    if (!ids.contains(chosen)) {
        ids.append(chosen);
        labels.append(QStringLiteral("Unavailable Sensor"));
    }
    // This runs for each new snapshot. Refilling only when the ids differ spares the combo box a
    // clear, which would drop its current item, while the same sensors keep reporting.
    if (ids != m_sensorIDs || m_sensor->count() != labels.size()) {
        m_sensorIDs = ids;
        m_sensor->clear();
        m_sensor->addItems(labels);
    }
    m_sensor->setCurrentIndex(int(m_sensorIDs.indexOf(chosen)));
}

void StatisticsAlertsView::refreshNotifications() {
    const bool on = m_statistics.preferences().effectiveOptions().alerts.notifications;
    m_notificationSwitch->setChecked(on);
    m_notificationRow->hintText()->setText(notificationStatus(m_alerts, on));
    // The button is offered only while notifications are wanted and the permission is still open.
    // It is disabled during a check, so a second click cannot start another.
    m_allow->setVisible(on && m_alerts.permission() == StatisticsNotificationPermission::notDetermined);
    m_allow->setEnabled(!m_alerts.isCheckingPermission());
}

// Rebuilds the whole list from the controller's events instead of patching it, so clearing and
// adding alerts take the same path. With no events, the Clear button is hidden and a placeholder
// takes the list's place.
void StatisticsAlertsView::refreshRecent() {
    emptyLayout(m_recent);
    const QList<StatisticsAlertEvent>& events = m_alerts.events();
    m_clear->setVisible(!events.isEmpty());
    if (events.isEmpty()) {
        m_recent->addWidget(new V2Empty(QStringLiteral("checkmark.shield"),
                                        QStringLiteral("Nothing yet. Alerts from this session show here.")));
        return;
    }
    auto* list = new V3List;
    for (const StatisticsAlertEvent& event : events) {
        // The text is made here and copied into the lambda, which therefore does not depend on the
        // loop's event when the row calls it.
        const QString time = timeText(event.date);
        list->addRow(new V3Row(event.title, event.message, QStringLiteral("bell.fill"),
                               m_tint, std::nullopt, [time](bool) {
                                   return new KitText(time, V3Palette::detail(),
                                                      KitSystemColors::secondaryLabel());
                               }));
    }
    m_recent->addWidget(list);
}

QStringList StatisticsAlertsView::recentTitles() const {
    QStringList titles;
    for (const StatisticsAlertEvent& event : m_alerts.events())
        titles.append(event.title);
    return titles;
}

// Asks before clearing. The request is dropped when there is nothing to clear or when a
// confirmation is already open, so repeated clicks do not stack dialogs.
void StatisticsAlertsView::requestClear() {
    if (m_confirmation || m_alerts.events().isEmpty())
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Clear recent alerts?"),
                                QStringLiteral("Clear recent alerts?"), QMessageBox::NoButton, this);
    box->setInformativeText(
        QStringLiteral("Only this list is cleared. Your alert settings stay as they are."));
    QPushButton* confirm = box->addButton(QStringLiteral("Clear Alerts"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("alertsConfirmClear"));
    box->addButton(QMessageBox::Cancel);
    // Cancel is the default button, so pressing Enter straight away keeps the alerts.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the answer is handled here. Closing the dialog in any way other
    // than the confirm button leaves the events alone; confirming empties them in the controller,
    // whose eventsChanged signal is connected to refreshRecent.
    connect(box, &QMessageBox::finished, this, [this, box, confirm] {
        if (box->clickedButton() == confirm)
            m_alerts.setEvents({});
    });
    // This is a QPointer, and the box deletes itself on closing, so the pointer becomes null again
    // and the next request can open a new dialog.
    m_confirmation = box;
    box->open();
}

void StatisticsAlertsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears, so the flag limits this permission check
    // to the first one. The constructor makes no check, so a page that is never shown does not
    // cause one.
    if (!m_checkedOnce) {
        m_checkedOnce = true;
        m_alerts.checkPermission(false);
    }
}

} // namespace talvorn
