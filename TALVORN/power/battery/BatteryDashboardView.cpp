/*
 * Builds the battery pages and turns a reading into the words on the overview's cards. The
 * constructor picks the page once: history, alerts and charging get one lasting view, while the
 * overview is taken down and built again on the controller's signals. A rebuild clears the column,
 * adds the status header, adds the cards if a reading is being monitored, and then fits the card
 * heights to the page width. The static text functions work from the reading they are given, and a
 * missing value becomes words there instead of a zero.
 */
#include "TALVORN/power/battery/BatteryDashboardView.h"

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/DSCard.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/TalvornMetric.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "TALVORN/vocabulary/MonitoringStatusView.h"
#include "TALVORN/power/battery/BatteryAlertsView.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/battery/BatteryHistoryView.h"
#include "TALVORN/power/chargepages/BatteryChargingView.h"
#include "TALVORN/kit/ExportFormatting.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// One wording for a missing value, shared by the text functions and the condition row of the
// sources table, so gaps look alike on the cards.
const QString unavailable = QStringLiteral("Unavailable");

// Built on the first call and then shared by the cards, so it does not depend on the order in
// which global objects are set up.
const AdaptiveColor& mint() {
    static const AdaptiveColor color{QColor(0, 199, 190), QColor(99, 230, 226), QColor(12, 129, 123), QColor(102, 212, 207)};
    return color;
}

// Installs the layout on the widget, which must not have one yet. The margins are zeroed because
// Qt would otherwise apply the style's own; a caller that wants some sets them afterwards, as the
// details of the health card do.
QVBoxLayout* stack(QWidget* content, int spacing) {
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

KitText* text(const QString& value, qreal pixels, QFont::Weight weight = QFont::Normal,
              const AdaptiveColor& color = KitSystemColors::label()) {
    return new KitText(value, KitFont::make(pixels, weight), color);
}

KitText* caption(const QString& value) {
    return text(value, 11, QFont::Normal, KitSystemColors::secondaryLabel());
}

// Tiles stand side by side where the card is wide enough, else above each other.
QWidget* tiles(const QList<TalvornMetric*>& metrics) {
    // The holder has no parent here, so the caller has to add it to a layout that sits on a
    // widget.
    auto* holder = new QWidget;
    auto* grid = new EqualGrid(170, 12, 3, holder);
    for (TalvornMetric* metric : metrics)
        grid->addWidget(metric);
    return holder;
}

// Plain digits without group separators, whatever the locale: 1500 stays "1500". The functions
// that go through QLocale follow the user's separators instead.
QString plain(int value) {
    return QString::number(value);
}

} // namespace

BatteryDashboardView::BatteryDashboardView(BatteryController& controller, BatteryPage page,
                                           ChargeControlController* charging, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_page(page)
    , m_column(stack(this, 20)) {
    setObjectName(QStringLiteral("batteryDashboard"));
    // Rebuilt after the change is handled, so a control never deletes itself inside its own signal.
    switch (page) {
    case BatteryPage::overview: {
        // Each signal queues its own rebuild for the next turn of the event loop. Several signals
        // in a row cause several rebuilds, which is harmless because each one reads the
        // controller's state at the time it runs. With the dashboard as the timer's context, a
        // queued rebuild is dropped if the dashboard is destroyed first.
        const auto later = [this] { QTimer::singleShot(0, this, &BatteryDashboardView::rebuildOverview); };
        connect(&controller, &BatteryController::monitoringStateChanged, this, later);
        connect(&controller, &BatteryController::snapshotChanged, this, later);
        connect(&controller, &BatteryController::refreshingChanged, this, later);
        // The signals report later changes, so the first build is made directly and the page has
        // content as soon as it is constructed.
        rebuildOverview();
        break;
    }
    case BatteryPage::history:
        // The history page follows both controllers itself and keeps its pickers while they publish.
        m_pageView = new BatteryHistoryView(controller, controller.history());
        m_column->addWidget(m_pageView);
        break;
    case BatteryPage::alerts:
        m_pageView = new BatteryAlertsView(controller);
        m_column->addWidget(m_pageView);
        break;
    case BatteryPage::charging:
        // The connections are made inside this branch, so updateCharging() cannot run while
        // m_charging is null.
        if (charging) {
            // Kept for the life of the dashboard, so its open groups stay open; only its facts follow.
            m_charging = new BatteryChargingView(*charging);
            m_pageView = m_charging;
            m_column->addWidget(m_charging);
            // Connected directly, without the deferral the overview needs, because these updates
            // change the facts of the existing view and delete no widgets.
            connect(&controller, &BatteryController::enabledChanged, this, &BatteryDashboardView::updateCharging);
            connect(&controller, &BatteryController::sleepingChanged, this, &BatteryDashboardView::updateCharging);
            connect(&controller, &BatteryController::competingControllersChanged, this,
                    &BatteryDashboardView::updateCharging);
            // Hands over the starting facts, as the signals fire only on later changes.
            updateCharging();
        }
        // Takes up the spare height so the charging view stays at the top. The history and alerts
        // pages get no stretch and may fill the column.
        m_column->addStretch(1);
        break;
    }
}

// Enabled monitoring counts as off while the controller sleeps: enabled and sleeping gives false,
// enabled and awake gives true.
bool BatteryDashboardView::monitoringEnabled(const BatteryController& controller) {
    return controller.isEnabled() && !controller.isSleeping();
}

// Empties the column for a rebuild. It handles widgets and stretches, which is what the overview
// puts directly into the column; a nested layout added there would be deleted but leave its
// widgets behind on the page.
void BatteryDashboardView::clear() {
    // Taking index 0 moves the remaining items up, and takeAt() returns null once the column is
    // empty, which ends the loop.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        // Out of the page at once, so nothing finds the old controls; deleted once their signals returned.
        if (QWidget* old = item->widget()) {
            // Hidden first, because a widget without a parent counts as a window of its own until
            // it is deleted.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting it does not delete the widget
        // it held. For the stretch, which has no widget, this is the whole cleanup.
        delete item;
    }
}

// Needs m_charging to be set. Both facts are read afresh on each call, so it does not matter which
// of the three signals led here.
void BatteryDashboardView::updateCharging() {
    m_charging->setFacts({m_controller.competingControllers(), monitoringEnabled(m_controller)});
}

// The cards receive the reading by reference but keep only finished text, so a newer reading
// reaches the screen through another rebuild and not through the existing labels.
void BatteryDashboardView::rebuildOverview() {
    clear();
    const std::optional<BatterySnapshot>& snapshot = m_controller.snapshot();
    // The header is added in every state, so the refresh action is there even without a reading;
    // the capture time is then passed as absent.
    auto* header = new MonitoringStatusView(TalvornModule::battery, m_controller.monitoringState(),
                                            m_controller.isRefreshing(),
                                            snapshot ? std::optional(snapshot->capturedAt) : std::nullopt,
                                            [this] { m_controller.refresh(); });
    header->setObjectName(QStringLiteral("status"));
    m_column->addWidget(header);
    // Both conditions are needed. Monitoring may have begun before the first reading arrives, and
    // a reading may still be held when the state is no longer monitoring; in either case the
    // header stands alone.
    if (m_controller.monitoringState() == MonitoringState::monitoring && snapshot) {
        m_column->addWidget(chargeCard(*snapshot));
        m_column->addWidget(energyCard(*snapshot));
        m_column->addWidget(healthCard(*snapshot));
    }
    // Goes in last so the header and cards keep to the top; clear() removes it together with them.
    m_column->addStretch(1);
    // A rebuild need not change the dashboard's size, so no resize event can be relied on to fit
    // the new cards.
    fitCards();
}

// A new width changes how the card text wraps, and with it the height each card needs.
void BatteryDashboardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitCards();
}

// Runs on resize for whichever page is shown, since resizeEvent() does not look at the page.
void BatteryDashboardView::fitCards() {
    TalvornSurface::fitCards(*this, contentsRect().width());
}

// Tests whether a value is present, not whether it is nonzero, so an empty battery reads "0%". The
// number is not clamped, unlike the gauge: 104 reads "104%" while the bar stops at 100.
QString BatteryDashboardView::chargeText(const BatterySnapshot& sample) {
    return sample.percentage ? plain(*sample.percentage) + QLatin1Char('%') : unavailable;
}

// Comparing the optional with true is false when the charging state is unknown, so unknown and not
// charging share the plain battery symbol.
QString BatteryDashboardView::statusSymbol(const BatterySnapshot& sample) {
    return sample.isCharging == true ? QStringLiteral("bolt.fill") : QStringLiteral("battery.100");
}

// 125 minutes while charging gives 125 / 60 = 2 and 125 % 60 = 5, so "About 2 hr 5 min until
// full". 45 minutes leaves out the hours, and exactly 60 gives "1 hr 0 min". An unknown charging
// state is worded as "remaining".
std::optional<QString> BatteryDashboardView::timeEstimateText(const BatterySnapshot& sample) {
    if (!sample.minutesRemaining)
        return std::nullopt;
    const int minutes = *sample.minutesRemaining;
    QString result = QStringLiteral("About ");
    if (minutes >= 60)
        result += plain(minutes / 60) + QStringLiteral(" hr ");
    result += plain(minutes % 60) + QStringLiteral(" min ");
    result += sample.isCharging == true ? QStringLiteral("until full") : QStringLiteral("remaining");
    return result;
}

// The optional has three outcomes, so an unknown source is told apart from running on battery.
QString BatteryDashboardView::powerSourceText(const BatterySnapshot& sample) {
    if (!sample.isExternalPower)
        return QStringLiteral("Unknown");
    return *sample.isExternalPower ? QStringLiteral("Connected") : QStringLiteral("Battery");
}

// Millivolts times milliamps gives microwatts, hence the division by a million: 12000 mV × -1500
// mA is -18,000,000, shown as -18.0 W with the locale's decimal sign. Both factors become double
// before multiplying, as the product can exceed an int: 12,000 × 200,000 is already 2.4 billion.
QString BatteryDashboardView::batteryFlowText(const BatterySnapshot& sample) {
    if (!sample.voltageMillivolts || !sample.currentMilliamps)
        return unavailable;
    const double watts = double(*sample.voltageMillivolts) * double(*sample.currentMilliamps) / 1'000'000.0;
    return QLocale().toString(watts, 'f', 1) + QStringLiteral(" W");
}

// Judged from the current alone, so the direction can still be named when a missing voltage leaves
// the flow itself unavailable.
QString BatteryDashboardView::batteryFlowDetail(const BatterySnapshot& sample) {
    if (!sample.currentMilliamps)
        return QStringLiteral("No current measurement");
    // Zero needs its own answer, or the sign test below would report it as power leaving the
    // battery.
    if (*sample.currentMilliamps == 0)
        return QStringLiteral("No reported battery flow");
    return *sample.currentMilliamps > 0 ? QStringLiteral("Power entering the battery")
                                        : QStringLiteral("Power leaving the battery");
}

QString BatteryDashboardView::adapterText(const BatterySnapshot& sample) {
    return sample.adapterRatedWatts ? plain(*sample.adapterRatedWatts) + QStringLiteral(" W") : unavailable;
}

// Dividing by 1000.0 keeps the fraction: 12650 mV gives 12.65, where integer division would give
// 12.
QString BatteryDashboardView::voltageText(const BatterySnapshot& sample) {
    return sample.voltageMillivolts ? QLocale().toString(*sample.voltageMillivolts / 1000.0, 'f', 2) + QStringLiteral(" V")
                                    : unavailable;
}

// The sign is kept, so a discharge of 1500 mA reads "-1500 mA" and agrees with the sign of the
// battery flow.
QString BatteryDashboardView::currentText(const BatterySnapshot& sample) {
    return sample.currentMilliamps ? plain(*sample.currentMilliamps) + QStringLiteral(" mA") : unavailable;
}

// Passes a fraction, not a percentage: 4000 of 5000 mAh is 0.8, and 5100 of 5000 is 1.02. A design
// capacity below 1 is treated as missing, which also keeps zero out of the division.
// formatPercent() supplies the text for the missing case.
QString BatteryDashboardView::capacityHealthText(const BatterySnapshot& sample) {
    if (!sample.designCapacity || *sample.designCapacity < 1 || !sample.fullChargeCapacity)
        return formatPercent(std::nullopt);
    // Never clamped: a fresh battery may report more than its design capacity.
    return formatPercent(double(*sample.fullChargeCapacity) / double(*sample.designCapacity));
}

QString BatteryDashboardView::cyclesText(const BatterySnapshot& sample) {
    return sample.cycles ? plain(*sample.cycles) : unavailable;
}

QString BatteryDashboardView::temperatureText(const BatterySnapshot& sample) {
    return sample.temperatureCelsius ? plain(*sample.temperatureCelsius) + QStringLiteral(" °C") : unavailable;
}

// 3000 of 4000 mAh gives 75.0%. A result outside 0 to 100 is reported as unavailable and not
// clamped, since remaining charge cannot exceed the full capacity it is measured against: 4100 of
// 4000 would be 102.5. The CSV export applies the same limits, so keep the two in step.
QString BatteryDashboardView::capacityChargeText(const BatterySnapshot& sample) {
    if (!sample.remainingCapacity || !sample.fullChargeCapacity || *sample.fullChargeCapacity <= 0)
        return unavailable;
    const double charge = double(*sample.remainingCapacity) / double(*sample.fullChargeCapacity) * 100.0;
    if (charge < 0 || charge > 100)
        return unavailable;
    return QLocale().toString(charge, 'f', 1) + QLatin1Char('%');
}

// Takes the bare optional and not the whole reading, so one function serves the design, full and
// remaining capacities.
QString BatteryDashboardView::capacityText(const std::optional<int>& milliampHours) {
    return milliampHours ? QLocale().toString(*milliampHours) + QStringLiteral(" mAh") : unavailable;
}

// Places the charge figure and status on the left, the time estimate on the right and the gauge
// below both. All its values are fixed at build time.
QWidget* BatteryDashboardView::chargeCard(const BatterySnapshot& sample) {
    auto* content = new QWidget;
    auto* column = stack(content, 12);
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    auto* charge = new KitText(chargeText(sample), KitFont::make(34, QFont::Bold, KitFont::Design::rounded),
                               KitSystemColors::label());
    charge->setObjectName(QStringLiteral("charge"));
    left->addWidget(charge);
    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    auto* symbol = new QLabel;
    symbol->setObjectName(QStringLiteral("statusSymbol"));
    // A pixmap does not tell which symbol it was drawn from, so the name is kept beside it as a
    // property.
    symbol->setProperty("symbol", statusSymbol(sample));
    // Drawn once, with the text colour and pixel ratio the dashboard has at this moment; the next
    // rebuild draws it again.
    symbol->setPixmap(KitSymbols::pixmap(statusSymbol(sample), 15, palette().color(QPalette::WindowText),
                                         devicePixelRatioF()));
    status->addWidget(symbol);
    KitText* statusLine = text(sample.statusText(), 15, QFont::DemiBold);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    status->addWidget(statusLine, 1);
    left->addLayout(status);
    left->addWidget(caption(QStringLiteral("System charge level")));
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    right->setAlignment(Qt::AlignTop | Qt::AlignRight);
    // Both branches give their label the same object name, so the card has exactly one
    // "timeEstimate", whether it holds an estimate or the notice that there is none.
    if (const std::optional<QString> estimate = timeEstimateText(sample)) {
        KitText* time = text(*estimate, 13);
        time->setObjectName(QStringLiteral("timeEstimate"));
        time->setAlignment(Qt::AlignRight);
        right->addWidget(time);
        KitText* note = caption(QStringLiteral("System estimate · varies with use"));
        note->setAlignment(Qt::AlignRight);
        right->addWidget(note);
    } else {
        KitText* none = caption(QStringLiteral("Time estimate unavailable"));
        none->setObjectName(QStringLiteral("timeEstimate"));
        none->setAlignment(Qt::AlignRight);
        right->addWidget(none);
    }
    row->addLayout(right, 1);
    // setAlignment() finds only layouts that are already in the row, so these calls must follow
    // addLayout(). Without them the shorter column would be stretched to the height of the taller
    // one.
    row->setAlignment(left, Qt::AlignTop);
    row->setAlignment(right, Qt::AlignTop);
    column->addLayout(row);
    // Without a percentage there is no gauge at all, because an empty bar would look like a charge
    // of 0.
    if (sample.percentage) {
        auto* gauge = new QProgressBar;
        gauge->setObjectName(QStringLiteral("chargeGauge"));
        gauge->setRange(0, 100);
        // QProgressBar ignores a value outside its range, so an unclamped 104 would leave the bar
        // unfilled instead of full.
        gauge->setValue(std::clamp(*sample.percentage, 0, 100));
        gauge->setTextVisible(false);
        gauge->setFixedHeight(8);
        // The gauge's own palette is copied and one role changed, which leaves its other colours
        // as they were.
        QPalette tinted = gauge->palette();
        tinted.setColor(QPalette::Highlight, mint().light);
        gauge->setPalette(tinted);
        gauge->setAccessibleName(QStringLiteral("Charge level"));
        // Describes the reported number without clamping, in line with the large figure above the
        // bar.
        gauge->setAccessibleDescription(plain(*sample.percentage) + QStringLiteral(" percent"));
        column->addWidget(gauge);
    }
    auto* surface = new TalvornSurface(QStringLiteral("Charge"), QStringLiteral("battery.100"), mint(), content);
    surface->setObjectName(QStringLiteral("chargeCard"));
    return surface;
}

QWidget* BatteryDashboardView::energyCard(const BatterySnapshot& sample) {
    auto* content = new QWidget;
    auto* column = stack(content, 12);
    auto* source = new TalvornMetric(QStringLiteral("Power source"), powerSourceText(sample),
                                     QStringLiteral("System power-source status"), QStringLiteral("powerplug"), mint());
    source->setObjectName(QStringLiteral("powerSource"));
    auto* flow = new TalvornMetric(QStringLiteral("Battery flow"), batteryFlowText(sample), batteryFlowDetail(sample),
                                   QStringLiteral("arrow.left.arrow.right"), mint());
    flow->setObjectName(QStringLiteral("batteryFlow"));
    auto* adapter = new TalvornMetric(QStringLiteral("Adapter rating"), adapterText(sample),
                                      QStringLiteral("Reported by the power adapter"), QStringLiteral("cable.connector"),
                                      mint());
    adapter->setObjectName(QStringLiteral("adapterRating"));
    column->addWidget(tiles({source, flow, adapter}));
    // Shows the two factors behind the battery flow tile, so its product can be followed: 12.00 V
    // and -1500 mA belong to -18.0 W.
    auto* values = new QHBoxLayout;
    values->setSpacing(20);
    KitText* voltage = text(QStringLiteral("Voltage ") + voltageText(sample), 13);
    voltage->setObjectName(QStringLiteral("voltage"));
    KitText* current = text(QStringLiteral("Current ") + currentText(sample), 13);
    current->setObjectName(QStringLiteral("current"));
    values->addWidget(voltage);
    values->addWidget(current);
    values->addStretch(1);
    column->addLayout(values);
    column->addWidget(caption(QStringLiteral(
        "Battery power is voltage × signed current. Positive means power into the battery; negative means power "
        "out. The adapter rating is its advertised capacity, not measured computer consumption.")));
    auto* surface = new TalvornSurface(QStringLiteral("Power Flow"), QStringLiteral("bolt.horizontal.circle"), mint(), content);
    surface->setObjectName(QStringLiteral("energyCard"));
    return surface;
}

// Sets the derived health figures above a table that names the source of each reading, with an
// explanation that opens on demand.
QWidget* BatteryDashboardView::healthCard(const BatterySnapshot& sample) {
    auto* content = new QWidget;
    auto* column = stack(content, 12);
    auto* health = new TalvornMetric(QStringLiteral("Capacity health"), capacityHealthText(sample),
                                     QStringLiteral("Full ÷ design capacity"), QStringLiteral("heart"), mint());
    health->setObjectName(QStringLiteral("capacityHealth"));
    auto* cycles = new TalvornMetric(QStringLiteral("Cycles"), cyclesText(sample), QStringLiteral("Reported charge cycles"),
                                     QStringLiteral("arrow.trianglehead.2.clockwise.rotate.90"), mint());
    cycles->setObjectName(QStringLiteral("cycles"));
    auto* temperature = new TalvornMetric(QStringLiteral("Temperature"), temperatureText(sample),
                                          QStringLiteral("Battery sensor · not ambient"),
                                          QStringLiteral("thermometer.medium"), mint());
    temperature->setObjectName(QStringLiteral("temperature"));
    column->addWidget(tiles({health, cycles, temperature}));

    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("sources"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    const QStringList headings{QStringLiteral("Measurement"), QStringLiteral("Value"), QStringLiteral("Source")};
    for (int c = 0; c < headings.size(); ++c)
        grid->addWidget(text(headings[c], 13, QFont::DemiBold), 0, c);
    // Row 0 holds the headings and the divider spans all three columns in row 1, so the data
    // starts in row 2.
    grid->addWidget(new KitDivider, 1, 0, 1, 3);
    // The two charge figures stand next to each other because they may differ: the system can
    // report 80% while remaining ÷ full capacity gives 77.5%.
    const QList<std::array<QString, 3>> rows{
        {QStringLiteral("Charge level"), chargeText(sample), QStringLiteral("System power sources")},
        {QStringLiteral("Capacity-based charge"), capacityChargeText(sample), QStringLiteral("Remaining ÷ full capacity")},
        {QStringLiteral("Design capacity"), capacityText(sample.designCapacity), QStringLiteral("Battery controller")},
        {QStringLiteral("Estimated full capacity"), capacityText(sample.fullChargeCapacity), QStringLiteral("Battery controller")},
        {QStringLiteral("Remaining capacity"), capacityText(sample.remainingCapacity), QStringLiteral("Battery controller")},
        {QStringLiteral("Battery condition"), sample.health.value_or(unavailable), QStringLiteral("System")},
    };
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(text(rows[r][0], 13), r + 2, 0);
        KitText* value = text(rows[r][1], 13);
        // The object name comes from the row's label, as in "source:Charge level", so labels must
        // stay distinct and rewording one also changes the name it is found by.
        value->setObjectName(QStringLiteral("source:") + rows[r][0]);
        grid->addWidget(value, r + 2, 1);
        grid->addWidget(text(rows[r][2], 13, QFont::Normal, KitSystemColors::secondaryLabel()), r + 2, 2);
    }
    grid->setColumnStretch(2, 1);
    column->addWidget(table);

    auto* disclosure = new QToolButton;
    disclosure->setObjectName(QStringLiteral("readingsDiffer"));
    disclosure->setText(QStringLiteral("How these readings differ"));
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setArrowType(Qt::RightArrow);
    // An uncheckable button emits no toggled signal, and the details below are opened and closed
    // by that signal.
    disclosure->setCheckable(true);
    disclosure->setAutoRaise(true);
    column->addWidget(disclosure);
    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("readingsDifferDetails"));
    auto* lines = stack(details, 6);
    // Must follow stack(), which sets the margins to zero.
    lines->setContentsMargins(0, 8, 0, 0);
    lines->addWidget(text(QStringLiteral(
                              "The system and the battery controller use different estimates and smoothing. "
                              "Capacity-based charge is remaining capacity divided by the current full-capacity "
                              "estimate. Capacity health compares full and design capacities; it is not a battery "
                              "health figure that other tools may show. Estimates can change after charging, "
                              "temperature changes, and normal battery aging."),
                          13, QFont::Normal, KitSystemColors::secondaryLabel()));
    if (sample.capacitySource) {
        KitText* source = caption(QStringLiteral("Capacity source: ") + *sample.capacitySource);
        source->setObjectName(QStringLiteral("capacitySource"));
        lines->addWidget(source);
    }
    // Hidden explicitly so that showing the card does not show the details too; while hidden they
    // take no room in the layout. Every rebuild starts closed again, as the open state lives in
    // these widgets.
    details->setVisible(false);
    column->addWidget(details);
    // The captured button and details belong to the same card and go away together. The cards are
    // fitted last, after the visibility has changed, because the height must be measured with the
    // new content.
    connect(disclosure, &QToolButton::toggled, this, [this, disclosure, details](bool open) {
        disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        details->setVisible(open);
        fitCards();
    });
    auto* surface = new TalvornSurface(QStringLiteral("Health & Sources"), QStringLiteral("heart.text.square"), mint(), content);
    surface->setObjectName(QStringLiteral("healthCard"));
    return surface;
}

} // namespace talvorn
