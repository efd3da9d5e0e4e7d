/*
 * Builds the settings form once, in the constructor, and from then on moves its controls to match
 * the controller's preferences. A user's choice goes from the control through a small lambda to
 * the controller, either directly or through the StatisticsChoices helpers and the two picker
 * classes. The controller's signals then run refresh(), which reads everything back. The two
 * halves meet in m_rows and m_pickers, which are looked up by exact text, so a title or picker
 * name changed in the constructor must be changed in refresh() too.
 */
#include "TALVORN/statistics/views/StatisticsSettingsView.h"

#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/views/StatisticsChoices.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// `value` is what options.sections holds; `title` is what the user reads and, after "Show ", the
// key of the row in m_rows.
struct Section {
    const char* value;
    const char* title;
};
// The entry {"disk", "Disk Activity"} gives the row "Show Disk Activity" and puts "disk" in the
// options. A title can be reworded here alone, since both users build the key from it, but a
// changed value no longer matches the sections already chosen.
constexpr Section sections[] = {{"cpu", "CPU"},         {"memory", "Memory"},   {"network", "Network"},
                                {"disk", "Disk Activity"}, {"storage", "Storage"}, {"power", "Power"},
                                {"hardware", "System & Hardware"}};

// The box has no parent yet; the caller hands it to a V3OptionRow. Each entry's value becomes the
// item data, which the handlers and findData() work with instead of the index.
QComboBox* makePicker(const QString& name, const QList<StatisticsRows::Entry>& entries) {
    auto* box = new QComboBox;
    box->setAccessibleName(name);
    box->setObjectName(name);
    // The sensor and interface pickers start empty and get their entries from fill(), so the width
    // has to follow the contents.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const StatisticsRows::Entry& entry : entries)
        box->addItem(entry.label, entry.value);
    return box;
}

// Fills a picker whose entries follow the readings, keeping the user's view of it steady.
void fill(QComboBox* box, const QList<StatisticsRows::Entry>& entries, const QVariant& selected) {
    // Keeps currentIndexChanged quiet during the rebuild. The view's own handler listens to
    // `activated`, which Qt emits for a user's choice and not for a change made in code.
    const QSignalBlocker blocker(box);
    // Equal counts are established first, so indexing `entries` in the loop stays in range; the
    // loop stops at the first label or value that differs.
    bool same = box->count() == entries.size();
    for (int i = 0; same && i < box->count(); ++i)
        same = box->itemText(i) == entries[i].label && box->itemData(i) == entries[i].value;
    // refresh() runs on every new snapshot, so an unchanged list is left alone: clearing it would
    // disturb a popup the user has open.
    if (!same) {
        box->clear();
        for (const StatisticsRows::Entry& entry : entries)
            box->addItem(entry.label, entry.value);
    }
    // findData() gives -1 for a selection that is not listed, and the maximum turns that into 0,
    // the first entry, instead of a blank box. An empty box stays without a current item. The
    // stored preference is not touched.
    box->setCurrentIndex(std::max(0, box->findData(selected)));
}

} // namespace

// The controller is held by reference and must outlive the view. Every row and picker has to be
// registered before the refresh() at the end.
StatisticsSettingsView::StatisticsSettingsView(StatisticsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("statisticsSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);

    // Puts a divider before each row but the first, so three rows get two dividers. Rows are
    // registered by accessible name, so that name must be set before they are passed here.
    const auto addRows = [this](V3OptionGroup* group, const QList<V3OptionRow*>& rows) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i > 0)
                group->addContent(new KitDivider);
            group->addContent(rows[i]);
            m_rows.insert(rows[i]->accessibleName(), rows[i]);
        }
    };
    // The row is found by `title` and its box by `name`, and the two may differ: the row "Update
    // every" holds the picker "Update interval".
    const auto pickerRow = [this](const QString& title, const std::optional<QString>& hint, const QString& name,
                                  const QList<StatisticsRows::Entry>& entries,
                                  std::function<void(const QVariant&)> picked) {
        QComboBox* box = makePicker(name, entries);
        m_pickers.insert(name, box);
        // Passes the item's data, not its index, so the handler does not depend on the order of a
        // list that fill() may have rebuilt.
        connect(box, &QComboBox::activated, this, [box, picked = std::move(picked)](int index) { picked(box->itemData(index)); });
        auto* row = new V3OptionRow(title, hint, box);
        row->setAccessibleName(title);
        return row;
    };
    // The switch starts off whatever the preferences say; refresh() sets its real state before the
    // constructor returns.
    const auto switchRow = [this](const QString& title, const std::optional<QString>& hint,
                                  std::function<void(bool)> toggled) {
        V3OptionRow* row = V3OptionRow::withSwitch(title, hint, false);
        row->setAccessibleName(title);
        connect(row, &V3OptionRow::toggled, this, std::move(toggled));
        return row;
    };
    // Turns a change of one option into a switch handler. The inner lambda captures `on` and
    // `change` by reference, so it must not be kept after changeOptions() returns.
    const auto option = [this](std::function<void(StatisticsOptions&, bool)> change) {
        return [this, change = std::move(change)](bool on) {
            StatisticsChoices::changeOptions(m_controller, [&](StatisticsOptions& options) { change(options, on); });
        };
    };
    // The pointer to member lets one helper serve the Fahrenheit, sensor and SMART switches, each
    // naming the field it sets.
    const auto hardware = [this](bool platform::HardwarePreferences::*member) {
        return [this, member](bool on) {
            StatisticsChoices::changeHardware(m_controller, [&](platform::HardwarePreferences& choice) { choice.*member = on; });
        };
    };

    auto* measurements = new V3OptionGroup(QStringLiteral("Measurements"), std::nullopt);
    addRows(measurements,
            {pickerRow(QStringLiteral("Update every"), std::nullopt, QStringLiteral("Update interval"),
                       {{QStringLiteral("1 second"), 1}, {QStringLiteral("2 seconds"), 2}, {QStringLiteral("5 seconds"), 5}},
                       [this](const QVariant& value) {
                           // Copies the record as it is at the moment of the choice, so the other
                           // fields keep their latest values when the whole record is written
                           // back.
                           StatisticsPreferences preferences = m_controller.preferences();
                           preferences.intervalSeconds = value.toLongLong();
                           m_controller.setPreferences(preferences);
                       }),
             switchRow(QStringLiteral("Slower on battery"), QStringLiteral("At least 5 seconds between updates."),
                       [this](bool on) {
                           StatisticsPreferences preferences = m_controller.preferences();
                           preferences.slowOnBattery = on;
                           m_controller.setPreferences(preferences);
                       }),
             switchRow(QStringLiteral("Keep recent history"), QStringLiteral("Kept in memory only."),
                       option([](StatisticsOptions& options, bool on) { options.recentHistoryEnabled = on; })),
             pickerRow(QStringLiteral("Recent history"), std::nullopt, QStringLiteral("Keep recent samples"),
                       {{QStringLiteral("1 minute"), 1}, {QStringLiteral("5 minutes"), 5}, {QStringLiteral("15 minutes"), 15}},
                       [this](const QVariant& value) {
                           StatisticsPreferences preferences = m_controller.preferences();
                           preferences.historyMinutes = value.toLongLong();
                           m_controller.setPreferences(preferences);
                       })});
    layout->addWidget(measurements);

    auto* show = new V3OptionGroup(QStringLiteral("Show"), std::nullopt);
    QList<V3OptionRow*> showRows{
        pickerRow(QStringLiteral("Data units"), std::nullopt, QStringLiteral("Data units"),
                  {{QStringLiteral("Binary (KiB, MiB)"), QStringLiteral("binary")},
                   {QStringLiteral("Decimal (kB, MB)"), QStringLiteral("decimal")}},
                  [this](const QVariant& value) {
                      StatisticsChoices::changeOptions(m_controller,
                                                       [&value](StatisticsOptions& options) { options.units = value.toString(); });
                  }),
        switchRow(QStringLiteral("Network in bits per second"), std::nullopt,
                  option([](StatisticsOptions& options, bool on) { options.networkBits = on; })),
        switchRow(QStringLiteral("Temperatures in Fahrenheit"), std::nullopt,
                  hardware(&platform::HardwarePreferences::fahrenheit))};
    for (const Section& section : sections) {
        // A QString captured by value, because the handler runs long after this loop has ended.
        const QString value = QLatin1String(section.value);
        showRows.append(switchRow(QStringLiteral("Show ") + QLatin1String(section.title), std::nullopt,
                                  option([value](StatisticsOptions& options, bool on) {
                                      // Removing first keeps a section from being listed twice.
                                      // Switching on "cpu" when the list is "cpu", "disk" leaves
                                      // "disk", "cpu"; switching it off leaves "disk".
                                      options.sections.removeAll(value);
                                      if (on)
                                          options.sections.append(value);
                                  })));
    }
    addRows(show, showRows);
    layout->addWidget(show);

    auto* hardwareGroup = new V3OptionGroup(QStringLiteral("Hardware"),
                                            QStringLiteral("Drive health is read every 5 minutes and may wake a sleeping drive."));
    // The sensor picker is created without entries, since they depend on the controller's state;
    // refresh() fills it. The interface picker below works the same way.
    addRows(hardwareGroup,
            {switchRow(QStringLiteral("Read hardware sensors"), std::nullopt, hardware(&platform::HardwarePreferences::sensors)),
             pickerRow(QStringLiteral("Temperature sensor"), std::nullopt, StatisticsSensorPicker::title, {},
                       [this](const QVariant& id) { StatisticsSensorPicker::choose(m_controller, id.toString()); }),
             switchRow(QStringLiteral("Read drive health (SMART)"), std::nullopt, hardware(&platform::HardwarePreferences::smart))});
    layout->addWidget(hardwareGroup);

    auto* network = new V3OptionGroup(QStringLiteral("Network"),
                                      QStringLiteral("Automatic follows the interface of the default route. Pick one to "
                                                     "measure a VPN on its own."));
    addRows(network, {pickerRow(QStringLiteral("Interface"), std::nullopt, StatisticsInterfacePicker::title, {},
                                [this](const QVariant& name) { StatisticsInterfacePicker::choose(m_controller, name.toString()); })});
    layout->addWidget(network);
    // Takes up the spare height, so the groups stay together at the top.
    layout->addStretch(1);

    connect(&m_controller, &StatisticsController::preferencesChanged, this, &StatisticsSettingsView::refresh);
    // The sensor and interface lists can change with a reading although no preference did, so
    // snapshots refresh the view as well.
    connect(&m_controller, &StatisticsController::snapshotChanged, this, &StatisticsSettingsView::refresh);
    // Must come after all groups are built: a lookup of an unregistered name gives a null pointer,
    // which refresh() would dereference.
    refresh();
}

// Writes the controller's state into the controls, one way. It reads the effective options and
// hardware choices instead of the raw fields, so the switches show what is in force.
void StatisticsSettingsView::refresh() {
    const StatisticsPreferences& preferences = m_controller.preferences();
    const StatisticsOptions options = preferences.effectiveOptions();
    const platform::HardwarePreferences hardware = options.effectiveHardware();
    // For pickers with a fixed list, which need no comparison of entries. An interval of 5 selects
    // the third item; one of 3 is not offered, so findData() gives -1 and "1 second" is shown.
    const auto choose = [](QComboBox* box, const QVariant& value) {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(std::max(0, box->findData(value)));
    };
    choose(m_pickers.value(QStringLiteral("Update interval")), QVariant::fromValue(preferences.intervalSeconds));
    choose(m_pickers.value(QStringLiteral("Keep recent samples")), QVariant::fromValue(preferences.historyMinutes));
    choose(m_pickers.value(QStringLiteral("Data units")), options.units);
    // A choice that was never made counts as on.
    const bool history = options.recentHistoryEnabled.value_or(true);
    m_rows.value(QStringLiteral("Slower on battery"))->setChecked(preferences.slowOnBattery);
    m_rows.value(QStringLiteral("Keep recent history"))->setChecked(history);
    // The length can't be picked while no history is kept, but its value stays in the preferences
    // and is still shown.
    m_rows.value(QStringLiteral("Recent history"))->setEnabled(history);
    m_rows.value(QStringLiteral("Network in bits per second"))->setChecked(options.networkBits);
    m_rows.value(QStringLiteral("Temperatures in Fahrenheit"))->setChecked(hardware.fahrenheit);
    // Builds the same "Show " key as the constructor did from the same table.
    for (const Section& section : sections)
        m_rows.value(QStringLiteral("Show ") + QLatin1String(section.title))
            ->setChecked(options.sections.contains(QLatin1String(section.value)));
    m_rows.value(QStringLiteral("Read hardware sensors"))->setChecked(hardware.sensors);
    m_rows.value(QStringLiteral("Read drive health (SMART)"))->setChecked(hardware.smart);
    fill(m_pickers.value(StatisticsSensorPicker::title), StatisticsSensorPicker::entries(m_controller),
         StatisticsSensorPicker::selection(m_controller));
    fill(m_pickers.value(StatisticsInterfacePicker::title), StatisticsInterfacePicker::entries(m_controller),
         preferences.networkInterface);
}

} // namespace talvorn
