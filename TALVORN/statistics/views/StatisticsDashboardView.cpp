/*
 * Builds a dashboard page of system measurements and keeps it in step with a controller that holds
 * the latest snapshot, the recent history and the preferences. The constructor makes the cards
 * once and registers their changing texts, rows and charts under string names, which the update
 * methods later use to find them. Controller signals then drive the page: sections and charts are
 * asked to refresh, and their callbacks read the controller again when they run, so they draw its
 * current data. Changes made by the user go back as edited preferences or a clear request to the
 * controller. The same data can be written to CSV files from the export menu.
 */
#include "TALVORN/statistics/views/StatisticsDashboardView.h"

#include "TALVORN/kit/DSCard.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/InSightRefresh.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/ExportFormatting.h"
#include "TALVORN/statistics/views/DiskActivityView.h"
#include "TALVORN/statistics/core/HardwareSampleExport.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/views/StatisticsExports.h"
#include "TALVORN/statistics/views/StatisticsFormat.h"
#include "TALVORN/statistics/views/StatisticsHardwareView.h"
#include "TALVORN/statistics/views/StatisticsHistoryChart.h"
#include "TALVORN/statistics/views/StatisticsNetworkDetails.h"
#include "TALVORN/statistics/views/StatisticsPowerView.h"
#include "TALVORN/statistics/views/StatisticsSystemView.h"
#include "TALVORN/vocabulary/MonitoringStatusView.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QHBoxLayout>
#include <QLocale>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

const QString emDash = QStringLiteral("\u2014");
// These are the names updateSections tests for, and the list showAllSections writes into the
// preferences. A section added to one place has to be added to the other, or the button will not
// bring it back.
const QStringList allSections{QStringLiteral("cpu"),     QStringLiteral("memory"),  QStringLiteral("network"),
                              QStringLiteral("disk"),    QStringLiteral("storage"), QStringLiteral("power"),
                              QStringLiteral("hardware")};

// The colour is a local static, so it is built on the first call and not while the program loads;
// callers share that one instance by reference.
const AdaptiveColor& teal() {
    static const AdaptiveColor color{QColor(48, 176, 199), QColor(64, 200, 224), QColor(0, 130, 153),
                                     QColor(93, 230, 255)};
    return color;
}

// Installs the layout on the owner, which then owns it. updateCPU and updateStorage fetch it again
// through layout() and cast it to QVBoxLayout, so the widgets they fill must get their layout from
// here.
QVBoxLayout* column(QWidget* owner, int spacing, int margin = 0) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

// The text has no parent yet; it gains one, and with it an owner, when the caller adds it to a
// layout that sits on a widget.
KitText* label(const QString& value, qreal pixels = 13, QFont::Weight weight = QFont::Normal,
               const AdaptiveColor& color = KitSystemColors::label()) {
    auto* text = new KitText(value, KitFont::make(pixels, weight), color);
    return text;
}

// A figure read again with every sample, on one line: a narrower figure keeps the room of the widest, so
// a new reading redraws the figure without laying the page out again.
KitText* figure(const QString& value, qreal pixels = 13, QFont::Weight weight = QFont::Normal,
                Qt::Alignment alignment = Qt::AlignRight) {
    KitText* text = label(value, pixels, weight);
    text->setMaxLines(1);
    text->setKeepsWidestWidth(true);
    text->setAlignment(alignment);
    return text;
}

KitText* caption(const QString& value) {
    return label(value, 11, QFont::Normal, KitSystemColors::secondaryLabel());
}

// A titled card of the dashboard; the content is inset by 6 points inside the card's own padding.
QWidget* titledCard(const QString& title, QWidget* content, const QString& objectName) {
    auto* inner = new QWidget;
    QVBoxLayout* layout = column(inner, 10);
    layout->addWidget(label(title, 15, QFont::DemiBold, teal()));
    layout->addWidget(content);
    auto* card = new DSCard(inner, 16);
    card->setObjectName(objectName);
    return card;
}

// A large value over its title, as every section opens.
QWidget* metricHeader(KitText* value, const QString& title) {
    auto* header = new QWidget;
    QVBoxLayout* layout = column(header, 3);
    layout->addWidget(value);
    layout->addWidget(caption(title));
    return header;
}

// Makes the arrow button for a part that folds out. It starts unchecked and turns its own arrow on
// each toggle, but knows nothing of the part it opens: the caller hides that part at first,
// because toggled is not sent for the starting state, and connects toggled to its setVisible.
QToolButton* disclosure(const QString& title) {
    auto* button = new QToolButton;
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setArrowType(Qt::RightArrow);
    button->setText(title);
    QObject::connect(button, &QToolButton::toggled, button,
                     [button](bool open) { button->setArrowType(open ? Qt::DownArrow : Qt::RightArrow); });
    return button;
}

// The locale's short time with its seconds, no date: "3:04:05 PM", "15:04:05".
QString timeWithSeconds(const QTime& time) {
    // Seconds are put into the locale's own pattern so that its order, separators and AM/PM mark
    // survive: "HH:mm" becomes "HH:mm:ss" and "h:mm AP" becomes "h:mm:ss AP". A pattern that
    // already has "ss" is left as it is, which avoids showing the seconds twice.
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("ss")))
        format.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return QLocale().toString(time, format);
}

// A preference that was never set counts as on. The header caption and the charts both ask here,
// so they cannot disagree about whether history is shown.
bool historyShown(const StatisticsOptions& options) {
    return options.recentHistoryEnabled.value_or(true);
}

} // namespace

// The order of the steps matters. The build methods fill m_texts, m_rows, m_cards and m_charts;
// the refreshes are then attached to those widgets; the signals are connected; and the first
// updates run last, since they look up what the earlier steps registered. The controller is held
// by reference and is used again in the destructor, so it has to outlive this view.
StatisticsDashboardView::StatisticsDashboardView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_defaults(dependencies.defaults)
    , m_chooseFile(std::move(dependencies.chooseFile)) {
    setObjectName(QStringLiteral("statisticsDashboard"));
    QVBoxLayout* page = column(this, 20);
    const auto& snapshot = m_controller.snapshot();
    m_status = new MonitoringStatusView(
        TalvornModule::statistics, m_controller.monitoringState(), false,
        snapshot ? std::optional<QDateTime>(snapshot->capturedAt.toLocalTime()) : std::nullopt,
        [this] { m_controller.refresh(true); });
    page->addWidget(m_status);
    auto* header = new QWidget;
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(0, 0, 0, 0);
    // Registered with an empty text; updateStatus writes the real caption at the end of the
    // constructor and again after later changes.
    m_caption = value(QStringLiteral("caption"), caption({}));
    headerLine->addWidget(m_caption, 1);
    auto* exportButton = new QToolButton;
    exportButton->setObjectName(QStringLiteral("statisticsExport"));
    exportButton->setText(QStringLiteral("Export"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    m_exportMenu = new QMenu(exportButton);
    for (const auto& [what, label] : {std::pair{Export::snapshot, QStringLiteral("Export Current Snapshot\u2026")},
                                      std::pair{Export::history, QStringLiteral("Export History\u2026")},
                                      std::pair{Export::diskActivity, QStringLiteral("Export Disk Activity\u2026")},
                                      std::pair{Export::hardwareHistory, QStringLiteral("Export Hardware History\u2026")}}) {
        QAction* action = m_exportMenu->addAction(label);
        connect(action, &QAction::triggered, this, [this, what] { exportFile(what); });
        // Kept under the enum's integer value so that updateExports can switch the entries on and
        // off one by one.
        m_exportActions.insert(int(what), action);
    }
    m_exportMenu->addSeparator();
    m_clear = m_exportMenu->addAction(QStringLiteral("Clear Recent History\u2026"));
    connect(m_clear, &QAction::triggered, this, &StatisticsDashboardView::confirmClear);
    exportButton->setMenu(m_exportMenu);
    headerLine->addWidget(exportButton, 0, Qt::AlignVCenter);
    page->addWidget(header);

    // CPU and Memory side by side where two 280-point cards fit, else one above the other.
    auto* pair = new QWidget;
    auto* grid = new EqualGrid(280, 16, 2, pair);
    m_cards.insert(QStringLiteral("cpu"), buildCPU());
    m_cards.insert(QStringLiteral("memory"), buildMemory());
    grid->addWidget(m_cards.value(QStringLiteral("cpu")));
    grid->addWidget(m_cards.value(QStringLiteral("memory")));
    // The container of the two cards is stored as a card too, although "pair" is no section name.
    // updateSections hides it when neither card is shown, so an empty grid does not leave a gap
    // between its neighbours.
    m_cards.insert(QStringLiteral("pair"), pair);
    page->addWidget(pair);
    m_cards.insert(QStringLiteral("network"), buildNetwork());
    page->addWidget(m_cards.value(QStringLiteral("network")));
    // This view is given the controller itself, as m_hardware is below, and gets no refresh
    // callback here. For these two the dashboard decides on visibility alone, while m_system and
    // m_power have their values handed to them.
    m_cards.insert(QStringLiteral("disk"), new DiskActivityView(m_controller));
    page->addWidget(m_cards.value(QStringLiteral("disk")));
    m_cards.insert(QStringLiteral("storage"), buildStorage());
    page->addWidget(m_cards.value(QStringLiteral("storage")));
    auto* hardware = new QWidget;
    hardware->setObjectName(QStringLiteral("statisticsHardware"));
    QVBoxLayout* hardwareColumn = column(hardware, 20);
    m_hardware = new StatisticsHardwareView(m_controller);
    m_system = new StatisticsSystemView(m_defaults);
    hardwareColumn->addWidget(m_hardware);
    hardwareColumn->addWidget(m_system);
    m_cards.insert(QStringLiteral("hardware"), hardware);
    page->addWidget(hardware);
    m_power = new StatisticsPowerView;
    m_cards.insert(QStringLiteral("power"), m_power);
    page->addWidget(m_power);
    m_hidden = buildHiddenNotice();
    page->addWidget(m_hidden);
    page->addStretch(1);

    // From here on the callbacks are tied to widgets that already exist. Each one fills its
    // section from the snapshot it is given, and reads the preferences when it runs, so a change
    // of units needs no new callback.
    refreshWhenSeen(*m_cards.value(QStringLiteral("cpu")),
                    [this](const StatisticsSnapshot& snapshot) { updateCPU(snapshot); });
    refreshWhenSeen(*m_cards.value(QStringLiteral("memory")),
                    [this](const StatisticsSnapshot& snapshot) { updateMemory(snapshot); });
    refreshWhenSeen(*m_cards.value(QStringLiteral("network")), [this](const StatisticsSnapshot& snapshot) {
        updateNetwork(snapshot);
        m_networkDetails->setValue(snapshot, m_controller.preferences().effectiveOptions());
    });
    refreshWhenSeen(*m_cards.value(QStringLiteral("storage")),
                    [this](const StatisticsSnapshot& snapshot) { updateStorage(snapshot); });
    // The refresh is attached to m_system and not to the hardware card around it, because
    // m_hardware, the other half of that card, takes nothing from this callback.
    refreshWhenSeen(*m_system, [this](const StatisticsSnapshot& snapshot) {
        m_system->setValue(snapshot.system, m_controller.preferences().effectiveOptions().units);
    });
    refreshWhenSeen(*m_power, [this](const StatisticsSnapshot& snapshot) {
        m_power->setValue(snapshot.battery, m_controller.preferences().effectiveOptions().effectiveHardware().fahrenheit);
    });
    // Runs after the build methods, as they are what fills m_charts. Every chart gets a refresh
    // under its own key, and updateCharts relies on that when it looks the refresh up.
    for (auto chart = m_charts.cbegin(); chart != m_charts.cend(); ++chart) {
        StatisticsHistoryChart* drawn = chart.value();
        const bool network = chart.key() == QStringLiteral("network");
        // The chart pointer and the network flag are captured by value, since the loop variables
        // are gone by the time the callback runs. Only the network chart follows the chosen units
        // and the bits setting; the CPU and memory charts are given "binary" and no bits whatever
        // the preferences say.
        m_chartRefreshes.insert(chart.key(), new InSightRefresh(*drawn, [this, drawn, network] {
            const StatisticsOptions options = m_controller.preferences().effectiveOptions();
            drawn->setHistory(m_controller.history(), network ? options.units : QStringLiteral("binary"),
                              network && options.networkBits);
        }));
    }

    connect(&m_controller, &StatisticsController::monitoringStateChanged, this, [this] {
        updateStatus();
        updateSections();
    });
    connect(&m_controller, &StatisticsController::snapshotChanged, this, [this] {
        updateStatus();
        updateSections();
    });
    // Preferences touch more than a new snapshot does: the caption names the interval and history
    // length, the section list decides which cards show, and the charts depend on the history
    // switch and the units.
    connect(&m_controller, &StatisticsController::preferencesChanged, this, [this] {
        updateStatus();
        updateSections();
        updateCharts();
    });
    connect(&m_controller, &StatisticsController::historyChanged, this, [this] {
        updateCharts();
        updateExports();
    });
    // A second connection to the same signal, because the snapshot export becomes possible with
    // the first snapshot, which need not come together with a history change.
    connect(&m_controller, &StatisticsController::snapshotChanged, this, &StatisticsDashboardView::updateExports);
    // Refreshes that end before this delay never change the status line, so quick ones do not make
    // it flicker. The timer fires once per start, and the state is read again when it does.
    m_refreshingDelay.setSingleShot(true);
    m_refreshingDelay.setInterval(refreshingShownAfterMs);
    connect(&m_refreshingDelay, &QTimer::timeout, this, [this] {
        m_showsRefreshing = m_controller.isRefreshing();
        if (m_showsRefreshing)
            updateStatus();
    });
    // The start of a refresh only arms the delay. The end stops it, and the status is redrawn only
    // if the refresh had been shown: with a delay of D ms, a refresh shorter than D leaves the
    // line untouched, while a longer one changes it at D and again when it ends.
    connect(&m_controller, &StatisticsController::refreshingChanged, this, [this](bool refreshing) {
        if (refreshing) {
            m_refreshingDelay.start();
            return;
        }
        m_refreshingDelay.stop();
        // Reads the flag and clears it in one step, so it is already false when updateStatus looks
        // at it.
        if (std::exchange(m_showsRefreshing, false))
            updateStatus();
    });
    // A refresh that began before the connection above was made has already sent its signal, so
    // the delay is started by hand for it.
    if (m_controller.isRefreshing())
        m_refreshingDelay.start();
    // The signals report changes only; these calls draw the state the controller is in already.
    updateStatus();
    updateSections();
    updateCharts();
    updateExports();
}

// A view destroyed while still visible has to give up its viewer entry here: once this destructor
// is done, the hide event sent by the base class no longer reaches the override below. The flag
// prevents a second removal when the view was hidden first.
StatisticsDashboardView::~StatisticsDashboardView() {
    if (m_viewing)
        m_controller.removeLiveViewer(m_viewer);
}

// Tells the controller that somebody is looking. Qt can send a show event again for a widget
// already shown, for instance when its window is restored, so m_viewing keeps additions and
// removals strictly in pairs.
void StatisticsDashboardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_viewing) {
        m_viewing = true;
        m_controller.addLiveViewer(m_viewer);
    }
}

// The counterpart of showEvent. A hide event that arrives while no viewer is registered changes
// nothing in the controller.
void StatisticsDashboardView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_viewing) {
        m_viewing = false;
        m_controller.removeLiveViewer(m_viewer);
    }
}

// Uses nothing but its arguments. An interval of 1 with 15 minutes of history gives "Update
// interval: 1 second · 15-minute recent history"; an interval of 5 gives "5 seconds", and with
// history switched off the second half reads "Recent history off".
QString StatisticsDashboardView::headerCaption(qint64 intervalSeconds,
                                               const StatisticsPreferences& preferences) {
    const QString interval = QStringLiteral("Update interval: ") + QString::number(intervalSeconds) +
                             (intervalSeconds == 1 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
    const QString history =
        historyShown(preferences.effectiveOptions())
            ? QString::number(preferences.historyMinutes) + QStringLiteral("-minute recent history")
            : QStringLiteral("Recent history off");
    return interval + QStringLiteral(" \u00B7 ") + history;
}

// Ties an update function to the widget it fills. The snapshot is fetched when the refresh runs
// and not when it was requested, so a late refresh draws the newest reading. Without a snapshot
// the function is not called, which lets the update methods take a plain reference.
void StatisticsDashboardView::refreshWhenSeen(QWidget& section,
                                              std::function<void(const StatisticsSnapshot& snapshot)> update) {
    m_sectionRefreshes.append(new InSightRefresh(section, [this, update = std::move(update)] {
        if (const auto& snapshot = m_controller.snapshot())
            update(*snapshot);
    }));
}

// Runs the pending section refreshes first, so the answer does not depend on whether a section has
// been drawn yet. Chart refreshes are left alone, as charts are not among these texts. An unknown
// name gives an empty string.
QString StatisticsDashboardView::text(const QString& name) const {
    // What a reader is told is what the section shows once it is seen.
    for (InSightRefresh* refresh : m_sectionRefreshes)
        refresh->flush();
    const KitText* found = m_texts.value(name);
    return found ? found->text() : QString();
}

// Files a text under its name and hands the same pointer back, so that registering can be nested
// inside the layout calls. The update methods use the looked-up pointer without testing it, so
// each name they ask for must be registered by a build method. Registering a name twice leaves the
// first text on the page but out of reach.
KitText* StatisticsDashboardView::value(const QString& name, KitText* text) {
    m_texts.insert(name, text);
    return text;
}

// Lays out the CPU card with placeholders; updateCPU writes the figures. What depends on the
// machine, such as the per-processor rows, is left empty here because the count is first known
// from a snapshot.
QWidget* StatisticsDashboardView::buildCPU() {
    auto* content = new QWidget;
    QVBoxLayout* layout = column(content, 12, 6);
    layout->addWidget(metricHeader(value(QStringLiteral("cpu-total"), figure(emDash, 22, QFont::DemiBold, Qt::AlignLeft)),
                                   QStringLiteral("Total CPU")));
    auto* chart = new StatisticsHistoryChart(StatisticsHistoryChart::Kind::cpu);
    m_charts.insert(QStringLiteral("cpu"), chart);
    layout->addWidget(chart);
    // `wraps`: a value that may need two lines rather than be cut (three load averages in a narrow card).
    const auto addRow = [&](const QString& name, const QString& title, bool wraps = false) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(label(title));
        line->addStretch(1);
        line->addWidget(value(name, wraps ? label(emDash) : figure(emDash)));
        // The row is remembered as well as its value, so that a line can be hidden together with
        // its title; updateCPU does this for the load averages.
        m_rows.insert(name, row);
        layout->addWidget(row);
        return row;
    };
    addRow(QStringLiteral("cpu-user"), QStringLiteral("User"));
    addRow(QStringLiteral("cpu-system"), QStringLiteral("System"));
    addRow(QStringLiteral("cpu-idle"), QStringLiteral("Idle"));
    addRow(QStringLiteral("cpu-load"), QStringLiteral("Load average \u00B7 1 / 5 / 15 min"), true)
        ->setToolTip(QStringLiteral("Average runnable work, not CPU percentage"));
    // Has no title yet, since updateCPU writes the number of processors into it.
    m_coresToggle = disclosure({});
    layout->addWidget(m_coresToggle);
    m_cores = new QWidget;
    column(m_cores, 4);
    m_cores->setVisible(false);
    layout->addWidget(m_cores);
    // Makes a click take effect at once. updateCPU sets the same visibility again from the
    // button's checked state, so the two agree after every sample.
    connect(m_coresToggle, &QAbstractButton::toggled, m_cores, &QWidget::setVisible);
    layout->addWidget(value(QStringLiteral("cpu-state"), caption({})));
    return titledCard(QStringLiteral("CPU"), content, QStringLiteral("statisticsCPU"));
}

// Lays out the memory card; updateMemory fills it. Rows start as "Unavailable", which is what
// stands there until a snapshot has been drawn.
QWidget* StatisticsDashboardView::buildMemory() {
    auto* content = new QWidget;
    QVBoxLayout* layout = column(content, 12, 6);
    layout->addWidget(metricHeader(value(QStringLiteral("memory-total"), figure(emDash, 22, QFont::DemiBold, Qt::AlignLeft)),
                                   QStringLiteral("Memory used \u00B7 estimate")));
    auto* chart = new StatisticsHistoryChart(StatisticsHistoryChart::Kind::memory);
    m_charts.insert(QStringLiteral("memory"), chart);
    layout->addWidget(chart);
    // Takes the target layout as an argument because the same kind of row is used both in the card
    // itself and in the folded details.
    const auto addRow = [&](QVBoxLayout* into, const QString& name, const QString& title) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(label(title));
        line->addStretch(1);
        line->addWidget(value(name, figure(QStringLiteral("Unavailable"))));
        into->addWidget(row);
    };
    addRow(layout, QStringLiteral("memory-pressure"), QStringLiteral("Memory pressure"));
    addRow(layout, QStringLiteral("memory-used"), QStringLiteral("Used / Physical"));
    addRow(layout, QStringLiteral("memory-available"), QStringLiteral("Available"));
    addRow(layout, QStringLiteral("memory-cached"), QStringLiteral("Cached"));
    addRow(layout, QStringLiteral("memory-buffers"), QStringLiteral("Buffers"));
    addRow(layout, QStringLiteral("memory-shared"), QStringLiteral("Shared"));
    addRow(layout, QStringLiteral("memory-swap"), QStringLiteral("Swap used / allocated"));
    m_detailsToggle = disclosure(QStringLiteral("Memory details"));
    layout->addWidget(m_detailsToggle);
    auto* details = new QWidget;
    QVBoxLayout* detailRows = column(details, 8);
    addRow(detailRows, QStringLiteral("memory-fileBacked"), QStringLiteral("File-backed pages"));
    addRow(detailRows, QStringLiteral("memory-purgeable"), QStringLiteral("Purgeable pages"));
    detailRows->addWidget(
        caption(QStringLiteral("These categories can overlap; do not add them to used memory.")));
    // Matches the unchecked state of the toggle; the connection below acts only on later changes.
    details->setVisible(false);
    layout->addWidget(details);
    connect(m_detailsToggle, &QAbstractButton::toggled, details, &QWidget::setVisible);
    layout->addWidget(caption(QStringLiteral(
        "Used is what programs and the kernel hold, zswap and zram included. It can read up to 10% of physical "
        "memory below free's \u201Cused\u201D, which also counts kernel memory that is not itemised. Cached "
        "and buffers can be given back when programs need the memory; shared memory is part of used. Memory "
        "pressure is the level the kernel reports, not the percentage of RAM used. Allocated swap can grow or "
        "shrink.")));
    return titledCard(QStringLiteral("Memory"), content, QStringLiteral("statisticsMemory"));
}

// Lays out the network card. The picker stays empty until updatePicker has a snapshot to list
// interfaces from.
QWidget* StatisticsDashboardView::buildNetwork() {
    auto* content = new QWidget;
    QVBoxLayout* layout = column(content, 14, 6);
    auto* pickerRow = new QWidget;
    auto* pickerLine = new QHBoxLayout(pickerRow);
    pickerLine->setContentsMargins(0, 0, 0, 0);
    pickerLine->addWidget(label(QStringLiteral("Interface")));
    pickerLine->addStretch(1);
    m_picker = new QComboBox;
    m_picker->setObjectName(QStringLiteral("statisticsInterfacePicker"));
    pickerLine->addWidget(m_picker);
    layout->addWidget(pickerRow);
    // The activated signal is sent for a choice made by the user and not when code sets the index,
    // so updatePicker cannot write a preference by accident. The name is read from the item's
    // data, not its label, because the "Automatic" entry carries no name.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        // The whole set of preferences is copied, one field is changed and the set is written
        // back, which keeps the other settings as they were.
        StatisticsPreferences preferences = m_controller.preferences();
        preferences.networkInterface = m_picker->itemData(index).toString();
        m_controller.setPreferences(preferences);
    });
    auto* rates = new QWidget;
    auto* rateLine = new QHBoxLayout(rates);
    rateLine->setContentsMargins(0, 0, 0, 0);
    rateLine->setSpacing(32);
    for (const auto& [name, title] :
         {std::pair{QStringLiteral("network-received"), QStringLiteral("\u2193 Receive")},
          std::pair{QStringLiteral("network-sent"), QStringLiteral("\u2191 Send")}}) {
        rateLine->addWidget(metricHeader(value(name, figure(emDash, 22, QFont::DemiBold, Qt::AlignLeft)), title));
    }
    rateLine->addStretch(1);
    layout->addWidget(rates);
    auto* chart = new StatisticsHistoryChart(StatisticsHistoryChart::Kind::network);
    m_charts.insert(QStringLiteral("network"), chart);
    layout->addWidget(chart);
    layout->addWidget(value(QStringLiteral("network-interface"), caption({})));
    layout->addWidget(value(QStringLiteral("network-waiting"),
                            caption(QStringLiteral("Waiting for two samples on this interface."))));
    layout->addWidget(caption(QStringLiteral("One interface at a time, including its local or VPN traffic. "
                                             "Exported rates always use bytes per second.")));
    m_networkDetails = new StatisticsNetworkDetails(m_defaults);
    layout->addWidget(m_networkDetails);
    return titledCard(QStringLiteral("Network"), content, QStringLiteral("statisticsNetwork"));
}

QWidget* StatisticsDashboardView::buildStorage() {
    auto* content = new QWidget;
    QVBoxLayout* layout = column(content, 16, 6);
    // Holds one row per volume. The rows are made in updateStorage, where the volumes of the
    // machine are known.
    m_volumeList = new QWidget;
    column(m_volumeList, 16);
    layout->addWidget(m_volumeList);
    layout->addWidget(
        value(QStringLiteral("storage-none"), label(QStringLiteral("Volume capacity is unavailable."), 13,
                                                    QFont::Normal, KitSystemColors::secondaryLabel())));
    layout->addWidget(
        caption(QStringLiteral("Kernel-cached free space, updated every 30 seconds. Volumes of one "
                               "Btrfs or ZFS pool may share capacity; do not add them together.")));
    layout->addWidget(value(QStringLiteral("storage-read"), caption({})));
    return titledCard(QStringLiteral("Storage"), content, QStringLiteral("statisticsStorage"));
}

// Stands in for the cards when the user has switched every section off. Without it the page would
// show only its header and offer no way back from here.
QWidget* StatisticsDashboardView::buildHiddenNotice() {
    auto* notice = new QWidget;
    notice->setObjectName(QStringLiteral("statisticsSectionsHidden"));
    QVBoxLayout* layout = column(notice, 8, 24);
    KitText* title = label(QStringLiteral("Sections Hidden"), 17, QFont::DemiBold);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    KitText* description =
        label(QStringLiteral("Measurements continue for history, alerts and the panel items."), 13,
              QFont::Normal, KitSystemColors::secondaryLabel());
    description->setAlignment(Qt::AlignHCenter);
    layout->addWidget(description);
    auto* button = new V2Button(QStringLiteral("Show All Sections"), QStringLiteral("eye"),
                                V2Button::Role::normal, teal());
    m_showAll = button;
    layout->addWidget(button, 0, Qt::AlignHCenter);
    connect(button, &QAbstractButton::clicked, this, &StatisticsDashboardView::showAllSections);
    return notice;
}

// Starts from the options in effect, so that units and other choices survive and only the section
// list is replaced. No widget is touched here: the cards come back through updateSections, which
// runs on the controller's preferencesChanged signal.
void StatisticsDashboardView::showAllSections() {
    StatisticsPreferences preferences = m_controller.preferences();
    StatisticsOptions options = preferences.effectiveOptions();
    options.sections = allSections;
    preferences.advanced = options.normalized();
    m_controller.setPreferences(preferences);
}

// Writes the status line and the caption from the controller's present state. Two conditions must
// hold for a refresh to be shown: the delay has passed, and the refresh is still running. The
// capture time is converted to local time, and is left out before the first snapshot.
void StatisticsDashboardView::updateStatus() {
    const auto& snapshot = m_controller.snapshot();
    m_status->setStatus(m_controller.monitoringState(), m_showsRefreshing && m_controller.isRefreshing(),
                        snapshot ? std::optional<QDateTime>(snapshot->capturedAt.toLocalTime())
                                 : std::nullopt);
    m_caption->setText(headerCaption(m_controller.effectiveIntervalSeconds(), m_controller.preferences()));
}

// Decides which cards are visible and asks for their contents to be redrawn. It writes no figures
// itself; that is done by the callbacks registered through refreshWhenSeen.
void StatisticsDashboardView::updateSections() {
    const MonitoringState state = m_controller.monitoringState();
    const auto& snapshot = m_controller.snapshot();
    // Cards need a snapshot and one of these two states. In any other state they are hidden even
    // though an old snapshot may still be there, so stale figures are not shown as current.
    const bool shown =
        snapshot && (state == MonitoringState::monitoring || state == MonitoringState::unavailable);
    const QStringList sections = m_controller.preferences().effectiveOptions().sections;
    const auto visible = [&](const char* section) {
        return shown && sections.contains(QLatin1String(section));
    };
    m_cards.value(QStringLiteral("cpu"))->setVisible(visible("cpu"));
    m_cards.value(QStringLiteral("memory"))->setVisible(visible("memory"));
    // With only "cpu" chosen, the memory card is hidden and the pair stays; with neither chosen
    // the container goes as well.
    m_cards.value(QStringLiteral("pair"))->setVisible(visible("cpu") || visible("memory"));
    m_cards.value(QStringLiteral("network"))->setVisible(visible("network"));
    m_cards.value(QStringLiteral("disk"))->setVisible(visible("disk"));
    m_cards.value(QStringLiteral("storage"))->setVisible(visible("storage"));
    m_cards.value(QStringLiteral("hardware"))->setVisible(visible("hardware"));
    m_cards.value(QStringLiteral("power"))->setVisible(visible("power"));
    // The notice is for an empty choice only. While cards are hidden because of the monitoring
    // state, it stays hidden too, as showing all sections would not bring them back.
    m_hidden->setVisible(shown && sections.isEmpty());
    // The visibility above had to be set even without a snapshot, to hide the cards; there is
    // nothing to draw in them, though.
    if (!snapshot)
        return;
    for (InSightRefresh* refresh : std::as_const(m_sectionRefreshes))
        refresh->request();
}

// Fills the CPU card. A snapshot may come without a load, and the figures are then formatted from
// an empty value instead of keeping the last reading.
void StatisticsDashboardView::updateCPU(const StatisticsSnapshot& snapshot) {
    const auto& load = snapshot.cpu;
    // Loads are fractions of one: a user share of 0.30 and a system share of 0.12 make a total of
    // 0.42 and leave 0.58 idle.
    const std::optional<double> total =
        load ? std::optional<double>(load->user + load->system) : std::nullopt;
    m_texts.value(QStringLiteral("cpu-total"))->setText(formatPercent(total));
    m_texts.value(QStringLiteral("cpu-user"))
        ->setText(formatPercent(load ? std::optional<double>(load->user) : std::nullopt));
    m_texts.value(QStringLiteral("cpu-system"))
        ->setText(formatPercent(load ? std::optional<double>(load->system) : std::nullopt));
    // Idle is derived, not measured. Rounding can push the total slightly above one: 1.02 would
    // leave -0.02, which is raised to 0. A difference that is not finite is shown as 0 too, and
    // without a load idle stays empty.
    std::optional<double> idle;
    if (total)
        idle = std::isfinite(1 - *total) ? std::max(0.0, 1 - *total) : 0.0;
    m_texts.value(QStringLiteral("cpu-idle"))->setText(formatPercent(idle));
    m_charts.value(QStringLiteral("cpu"))
        ->setSummary(QStringLiteral("Current total CPU: ") + formatPercent(total));
    const QList<double> averages = snapshot.system ? snapshot.system->loadAverages : QList<double>();
    // The three values are read by index below, so any other count hides the row instead, title
    // included.
    m_rows.value(QStringLiteral("cpu-load"))->setVisible(averages.size() == 3);
    if (averages.size() == 3)
        m_texts.value(QStringLiteral("cpu-load"))
            ->setText(StatisticsFormat::loadAverages(averages[0], averages[1], averages[2]));
    // Zero without a load. The loops below depend on it: an index below this count implies that
    // the load is present.
    const qsizetype cores = load ? load->cores.size() : 0;
    m_coresToggle->setVisible(load.has_value());
    // The button's checked state outlives a sample without a load, so a list the user had opened
    // comes back open with the next one.
    m_cores->setVisible(load.has_value() && m_coresToggle->isChecked());
    m_coresToggle->setText(QString::number(cores) + QStringLiteral(" logical processors"));
    auto* coreColumn = static_cast<QVBoxLayout*>(m_cores->layout());
    // Rows are added when missing and never removed, so widgets are not rebuilt with each sample.
    // Going from 4 to 8 processors adds "CPU 5" to "CPU 8"; going back to 4 hides those rows in
    // the loop below. The number in the label is taken before the row is appended, hence the plus
    // one.
    while (m_coreValues.size() < cores) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(label(QStringLiteral("CPU ") + QString::number(m_coreValues.size() + 1)));
        line->addStretch(1);
        KitText* coreValue = figure(emDash);
        line->addWidget(coreValue);
        coreColumn->addWidget(row);
        m_coreValues.append(coreValue);
    }
    for (qsizetype i = 0; i < m_coreValues.size(); ++i) {
        // The parent of the figure is its row, because adding it to the row's layout made it a
        // child of that widget. Hiding the row takes the "CPU n" label along.
        m_coreValues[i]->parentWidget()->setVisible(i < cores);
        if (i < cores)
            m_coreValues[i]->setText(formatPercent(load->cores[i]));
    }
    KitText* state = m_texts.value(QStringLiteral("cpu-state"));
    // Shown only while there is no load, and then tells a measurement that has yet to come from
    // one the system cannot give.
    state->setVisible(!load);
    state->setText(snapshot.cpuAvailable ? QStringLiteral("Waiting for the next sample.")
                                         : QStringLiteral("CPU measurements are unavailable."));
}

// Fills the memory card. Each figure is optional on its own, so a system that leaves out one of
// them still shows the rest.
void StatisticsDashboardView::updateMemory(const StatisticsSnapshot& snapshot) {
    const QString units = m_controller.preferences().effectiveOptions().units;
    const auto& memory = snapshot.memory;
    const auto bytes = [&units](std::optional<quint64> count) {
        return StatisticsFormat::byteCount(count, units);
    };
    // Set exactly when the snapshot has memory data. The lines below dereference it inside the
    // same condition, and that must stay so if they are rearranged.
    const std::optional<quint64> used = memory ? std::optional<quint64>(memory->used()) : std::nullopt;
    m_texts.value(QStringLiteral("memory-total"))
        ->setText(formatPercent(memory ? std::optional<double>(double(*used) / double(memory->physical))
                                       : std::nullopt));
    // The chart's summary keeps binary units whatever the user chose, since the chart is drawn
    // with "binary" as well.
    m_charts.value(QStringLiteral("memory"))
        ->setSummary(QStringLiteral("Current memory used: ") +
                     StatisticsFormat::byteCount(used, QStringLiteral("binary")));
    // This text stands if the system reading is missing, has no pressure level, or carries a level
    // the switch does not list.
    QString pressure = QStringLiteral("Unavailable");
    if (snapshot.system && snapshot.system->pressure) {
        switch (*snapshot.system->pressure) {
        case platform::MemoryPressure::normal:
            pressure = QStringLiteral("Normal");
            break;
        case platform::MemoryPressure::warning:
            pressure = QStringLiteral("Elevated");
            break;
        case platform::MemoryPressure::critical:
            pressure = QStringLiteral("Critical");
            break;
        }
    }
    m_texts.value(QStringLiteral("memory-pressure"))->setText(pressure);
    m_texts.value(QStringLiteral("memory-used"))
        ->setText(bytes(used) + QStringLiteral(" / ") +
                  bytes(memory ? std::optional<quint64>(memory->physical) : std::nullopt));
    // The kernel's own figure, as `free` shows it; physical less used only where the kernel gives none.
    m_texts.value(QStringLiteral("memory-available"))
        ->setText(bytes(memory ? std::optional<quint64>(memory->available.value_or(memory->physical - *used))
                               : std::nullopt));
    m_texts.value(QStringLiteral("memory-cached"))->setText(bytes(memory ? memory->cached : std::nullopt));
    m_texts.value(QStringLiteral("memory-buffers"))->setText(bytes(memory ? memory->buffers : std::nullopt));
    m_texts.value(QStringLiteral("memory-shared"))->setText(bytes(memory ? memory->shared : std::nullopt));
    // The two halves are formatted separately, so one can be missing while the other is shown.
    m_texts.value(QStringLiteral("memory-swap"))
        ->setText(bytes(memory ? memory->swap : std::nullopt) + QStringLiteral(" / ") +
                  bytes(memory ? memory->swapTotal : std::nullopt));
    m_texts.value(QStringLiteral("memory-fileBacked"))
        ->setText(bytes(memory ? memory->fileBacked : std::nullopt));
    m_texts.value(QStringLiteral("memory-purgeable"))
        ->setText(bytes(memory ? memory->purgeable : std::nullopt));
}

// Fills the network card, then brings the picker in line with the same snapshot. The rates may be
// missing while the interface is known, and the two cases are handled apart.
void StatisticsDashboardView::updateNetwork(const StatisticsSnapshot& snapshot) {
    const StatisticsOptions options = m_controller.preferences().effectiveOptions();
    const auto rate = [&options](std::optional<double> value) {
        return StatisticsFormat::dataRate(value, options.units, options.networkBits);
    };
    const auto& network = snapshot.network;
    const QString received = rate(network ? std::optional<double>(network->received) : std::nullopt);
    const QString sent = rate(network ? std::optional<double>(network->sent) : std::nullopt);
    m_texts.value(QStringLiteral("network-received"))->setText(received);
    m_texts.value(QStringLiteral("network-sent"))->setText(sent);
    // Reuses the strings written above, so the chart's summary and the large figures have the same
    // value, unit and rounding.
    m_charts.value(QStringLiteral("network"))
        ->setSummary(QStringLiteral("Receive ") + received + QStringLiteral(", send ") + sent);
    KitText* line = m_texts.value(QStringLiteral("network-interface"));
    // With an interface, the line gives its name and the byte counts so far, in bytes even when
    // rates are shown in bits. Without one, it separates a lack of a matching interface from
    // measurements that cannot be had at all.
    if (snapshot.interface) {
        line->setText(snapshot.interface->name + QStringLiteral(" \u00B7 Interface counters: ") +
                      StatisticsFormat::byteCount(snapshot.interface->received, options.units) +
                      QStringLiteral(" received, ") +
                      StatisticsFormat::byteCount(snapshot.interface->sent, options.units) +
                      QStringLiteral(" sent"));
    } else {
        line->setText(snapshot.networkAvailable
                          ? QStringLiteral(
                                "No active matching interface. Choose an interface or check your connection.")
                          : QStringLiteral("Network measurements are unavailable."));
    }
    // A rate is the difference between two samples, so right after an interface is first read
    // there are counters but no rate. Without an interface the hint stays hidden, because the line
    // above it already gives the reason.
    m_texts.value(QStringLiteral("network-waiting"))->setVisible(snapshot.interface && !network);
    updatePicker(snapshot);
}

// Compares the wanted names with those in the list and rebuilds only on a difference, so that an
// unchanged list is not torn down by every sample.
void StatisticsDashboardView::updatePicker(const StatisticsSnapshot& snapshot) {
    // Automatic, every interface of the reading, and the chosen one even while it is down.
    QStringList names;
    // An interface reported more than once is listed once, at its first place.
    for (const platform::NetworkCounter& counter : snapshot.interfaces)
        if (!names.contains(counter.name))
            names.append(counter.name);
    const QString chosen = m_controller.preferences().networkInterface;
    if (!chosen.isEmpty() && !names.contains(chosen))
        names.append(chosen);
    QStringList current;
    // Starts at 1 because index 0 is the "Automatic" entry, which is not an interface name.
    for (int i = 1; i < m_picker->count(); ++i)
        current.append(m_picker->itemData(i).toString());
    // Clearing, filling and selecting all move the current index; the blocker keeps the picker
    // from announcing these moves as changes until the method ends.
    const QSignalBlocker blocker(m_picker);
    // The count is tested for the first run: with no interfaces both lists are empty and therefore
    // equal, yet "Automatic" still has to be added.
    if (current != names || m_picker->count() == 0) {
        m_picker->clear();
        m_picker->addItem(QStringLiteral("Automatic"), QString());
        for (const QString& name : names)
            m_picker->addItem(name, name);
    }
    // Looks the choice up by data. With eth0 and wlan0 listed, choosing wlan0 selects index 2; a
    // name that is not found gives -1, which is raised to 0, the "Automatic" entry.
    m_picker->setCurrentIndex(std::max(0, m_picker->findData(chosen)));
}

// Fills the storage card in two stages: rows are rebuilt when the set of volumes changes, and
// figures are written into them each time. A snapshot without volumes is treated as an empty list,
// which removes the rows and shows the notice.
void StatisticsDashboardView::updateStorage(const StatisticsSnapshot& snapshot) {
    const QString units = m_controller.preferences().effectiveOptions().units;
    const QList<VolumeMetrics> volumes = snapshot.volumes.value_or(QList<VolumeMetrics>());
    QList<QString> ids;
    for (const VolumeMetrics& volume : volumes)
        ids.append(volume.id());
    // Order counts as well as content, so volumes that merely swap places also cause a rebuild.
    // Names and paths are written only during a rebuild, while free space and the bar are updated
    // after it.
    if (ids != m_volumeIds) {
        // The old rows are deleted once control is back in the event loop, not at once. The list
        // that points to them is cleared right away, so nothing here uses them again.
        for (const Volume& old : m_volumes)
            old.row->deleteLater();
        m_volumes.clear();
        auto* list = static_cast<QVBoxLayout*>(m_volumeList->layout());
        for (qsizetype i = 0; i < volumes.size(); ++i) {
            Volume row;
            row.row = new QWidget;
            QVBoxLayout* rowColumn = column(row.row, 6);
            auto* top = new QHBoxLayout;
            top->addWidget(label(volumes[i].name));
            top->addStretch(1);
            row.space = figure({});
            top->addWidget(row.space);
            rowColumn->addLayout(top);
            row.bar = new QProgressBar;
            // A thousand steps let the bar move by tenths of a percent.
            row.bar->setRange(0, 1000);
            row.bar->setTextVisible(false);
            row.bar->setMaximumHeight(8);
            row.bar->setAccessibleName(volumes[i].name + QStringLiteral(" space used"));
            rowColumn->addWidget(row.bar);
            row.path = caption(volumes[i].path);
            rowColumn->addWidget(row.path);
            list->addWidget(row.row);
            m_volumes.append(row);
        }
        // Recorded after the rows were made, so that equal ids mean the rows match. The loop below
        // depends on this: it uses one index for both the volumes and their rows.
        m_volumeIds = ids;
    }
    for (qsizetype i = 0; i < volumes.size(); ++i) {
        const VolumeMetrics& volume = volumes[i];
        // With a total of 500 and 125 available, the used share is 0.75 and the bar is set to 750.
        // A volume that reports no size is given a share of 0, which avoids dividing by zero.
        const double used =
            volume.total > 0 ? double(volume.total - volume.available) / double(volume.total) : 0;
        m_volumes[i].space->setText(StatisticsFormat::byteCount(volume.available, units) +
                                    QStringLiteral(" free of ") +
                                    StatisticsFormat::byteCount(volume.total, units));
        m_volumes[i].bar->setValue(int(std::lround(used * 1000)));
        m_volumes[i].bar->setAccessibleDescription(formatPercent(used));
    }
    m_texts.value(QStringLiteral("storage-none"))->setVisible(volumes.isEmpty());
    KitText* read = m_texts.value(QStringLiteral("storage-read"));
    // Volumes carry a capture time of their own, which can differ from that of the snapshot, so it
    // is shown separately and hidden when there is none.
    read->setVisible(snapshot.volumesCapturedAt.has_value());
    if (snapshot.volumesCapturedAt)
        read->setText(QStringLiteral("Capacity read: ") +
                      timeWithSeconds(snapshot.volumesCapturedAt->toLocalTime().time()));
}

// Shows or hides the charts with the history setting and asks each for a redraw. It needs the
// refreshes that the constructor registers under the same keys, so it cannot run before them.
void StatisticsDashboardView::updateCharts() {
    const StatisticsOptions options = m_controller.preferences().effectiveOptions();
    const bool shown = historyShown(options);
    for (auto chart = m_charts.cbegin(); chart != m_charts.cend(); ++chart) {
        chart.value()->setVisible(shown);
        m_chartRefreshes.value(chart.key())->request();
    }
}

// Gives the name without its type; exportFile adds ".csv". The return after the switch is for a
// value that is none of the listed ones.
QString StatisticsDashboardView::proposedName(Export what) {
    switch (what) {
    case Export::snapshot:
        return QStringLiteral("TALVORN-System-Snapshot");
    case Export::history:
        return QStringLiteral("TALVORN-Statistics");
    case Export::diskActivity:
        return QStringLiteral("TALVORN-Disk-Activity");
    case Export::hardwareHistory:
        return QStringLiteral("TALVORN-Hardware-History");
    }
    return {};
}

// Builds the text of an export without touching any file. The snapshot export gives no value when
// there is no snapshot yet, and exportFile takes that as a reason to stop before asking for a
// path.
std::optional<QString> StatisticsDashboardView::exportText(Export what) const {
    switch (what) {
    case Export::snapshot:
        if (const auto& snapshot = m_controller.snapshot())
            return SystemSnapshotExport::csvText(*snapshot);
        return std::nullopt;
    case Export::history:
        return StatisticsExportDocument::csvText(m_controller.history());
    // Points of the history that hold no disk reading are skipped: 10 points of which 7 have one
    // give a list of 7, in the order of the history.
    case Export::diskActivity: {
        QList<DiskActivitySnapshot> disks;
        for (const StatisticsHistoryPoint& point : m_controller.history())
            if (point.diskActivity)
                disks.append(*point.diskActivity);
        return DiskActivitySnapshot::csvText(disks);
    }
    case Export::hardwareHistory:
        return HardwareSample::exportRows(m_controller.history());
    }
    return std::nullopt;
}

// Three of the exports and the clear entry depend on there being any history at all, the snapshot
// export on there being a snapshot. Runs on changes of either, so the menu is right before it is
// opened.
void StatisticsDashboardView::updateExports() {
    const bool history = !m_controller.history().isEmpty();
    m_exportActions.value(int(Export::snapshot))->setEnabled(m_controller.snapshot().has_value());
    m_exportActions.value(int(Export::history))->setEnabled(history);
    m_exportActions.value(int(Export::diskActivity))->setEnabled(history);
    m_exportActions.value(int(Export::hardwareHistory))->setEnabled(history);
    m_clear->setEnabled(history);
}

// Takes the text, asks for a path, writes the file and reports a failure. Nothing is said on
// success or when the user cancels.
void StatisticsDashboardView::exportFile(Export what) {
    // Built now: readings that arrive while the dialog is open do not change the file.
    const std::optional<QString> text = exportText(what);
    if (!text)
        return;
    const QString name = proposedName(what) + QStringLiteral(".csv");
    QString path;
    // A chooser passed in through the dependencies replaces the dialog, so an export can run
    // without one. It gets the proposed name alone, without a folder, and returns an empty path to
    // cancel, as the dialog does.
    if (m_chooseFile) {
        path = m_chooseFile(name);
    } else {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Measurements"), folder + QLatin1Char('/') + name,
                                            QStringLiteral("Comma-separated values (*.csv)"));
    }
    if (path.isEmpty())
        return;
    // Qt's own save dialog takes a name typed without its type as it is; the file is a CSV whatever
    // the name, and is saved as one.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    // QSaveFile writes to a temporary file and puts it in place of the target on commit, so a
    // failed export leaves an existing file of that name as it was.
    QSaveFile file(path);
    // Converted before writing because the check below counts bytes; the text may have fewer
    // characters than its UTF-8 form has bytes.
    const QByteArray bytes = text->toUtf8();
    // The steps stop at the first one that fails. A short write skips the commit, and the partial
    // data is then discarded when the file object goes out of scope.
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (saved)
        return;
    // The box is opened without blocking, so it has to live on the heap after this method returns,
    // and it deletes itself when closed.
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't Export Measurements"),
                                  QStringLiteral("The export could not be saved. Choose an accessible folder and try again."),
                                  QMessageBox::Ok, this);
    alert->setObjectName(QStringLiteral("statisticsExportFailed"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

// Asks before the history is dropped. The method returns while the question is still open; the
// clearing hangs on the one destructive button, and Cancel is the default, so pressing Enter does
// not delete anything.
void StatisticsDashboardView::confirmClear() {
    auto* dialog = new QMessageBox(QMessageBox::Question, QStringLiteral("Clear the recorded statistics history?"),
                                   QStringLiteral("This removes the samples in memory. Previously exported files are not "
                                                  "changed."),
                                   QMessageBox::Cancel, this);
    dialog->setObjectName(QStringLiteral("statisticsClearConfirmation"));
    QPushButton* clear = dialog->addButton(QStringLiteral("Clear History"), QMessageBox::DestructiveRole);
    dialog->setDefaultButton(QMessageBox::Cancel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(clear, &QAbstractButton::clicked, this, &StatisticsDashboardView::clearRecentHistory);
    dialog->open();
}

// Changes no widget itself. The charts and the export menu are brought up to date by the handler
// of the controller's historyChanged signal.
void StatisticsDashboardView::clearRecentHistory() {
    m_controller.clearRecentHistory();
}

} // namespace talvorn
