/*
 * Builds the AI usage page around one V3Page and replaces that page whenever the tool is turned on
 * or off. build() reads the enabled setting, content() makes either the "Turn On" state or the
 * three sections, and sheetContent() makes a sheet's widget when the page asks for it. Between
 * builds only the small status controls are updated here, by refreshBar(), while cards, charts and
 * sheets are handed the controller. Rebuilding from a signal is put off to the event loop, as the
 * signal can come from a button inside the page being replaced.
 */
#include "TALVORN/automation/aiusageviews/AIUsagePageV2.h"

#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/aiusageviews/AIProviderCard.h"
#include "TALVORN/automation/aiusageviews/AIUsageOptionsSheet.h"
#include "TALVORN/automation/aiusageviews/AIUsageOverviewCard.h"
#include "TALVORN/automation/aiusageviews/AIUsageServicesSection.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"
#include "TALVORN/automation/aiusageviews/PricesEditor.h"
#include "TALVORN/automation/aiusageviews/TokenHistoryCharts.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3SheetHeading.h"

#include <QHBoxLayout>
#include <QHash>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

// The ids are what holds this together: the first three match the V3Section widgets made in
// content(), the last three match entries of sheets(). A renamed id has to change in both places.
const QList<V3SectionItem>& AIUsagePageV2::sections() {
    static const QList<V3SectionItem> items{
        {QStringLiteral("overview"), QStringLiteral("Overview"), QStringLiteral("chart.pie"), true},
        {QStringLiteral("tools"), QStringLiteral("Limits & cost"), QStringLiteral("gauge.with.needle"), true},
        {QStringLiteral("services"), QStringLiteral("More services"), QStringLiteral("square.grid.3x3"), true},
        {QStringLiteral("history"), QStringLiteral("History"), QStringLiteral("chart.bar"), false},
        {QStringLiteral("options"), QStringLiteral("Options"), QStringLiteral("slider.horizontal.3"), false},
        {QStringLiteral("prices"), QStringLiteral("Prices"), QStringLiteral("dollarsign.circle"), false},
    };
    return items;
}

// sheetContent() tells these apart by id, so a new entry needs its own branch there or it will
// show the prices editor.
const QList<PageSheet>& AIUsagePageV2::sheets() {
    static const QList<PageSheet> list{{QStringLiteral("history"), QStringLiteral("History"), false},
                                       {QStringLiteral("options"), QStringLiteral("Options"), false},
                                       {QStringLiteral("prices"), QStringLiteral("Prices"), false}};
    return list;
}

// An id without a sheet, such as "overview", gives nullopt, the same value that the "Turn Off"
// path passes to the page to close its sheet.
std::optional<PageSheet> AIUsagePageV2::sheetFor(const QString& id) {
    for (const PageSheet& sheet : sheets()) {
        if (sheet.id == id)
            return sheet;
    }
    return std::nullopt;
}

const AdaptiveColor& AIUsagePageV2::tint() {
    static const AdaptiveColor colour{QColor(0xE2, 0x3E, 0x78), QColor(0xE2, 0x3E, 0x78), QColor(0xC4, 0x2A, 0x62),
                                      QColor(0xC4, 0x2A, 0x62)};
    return colour;
}

QString AIUsagePageV2::headline() {
    return QStringLiteral("How much of your Claude and Codex plans you've used, what it would cost at list prices, and "
                          "where it went.");
}

// Does not merge: a model name found under both agents gives two rows, unlike projectRows(). An
// agent without an entry in the usage table is skipped.
AIUsagePageV2::Rows AIUsagePageV2::modelRows(const AIUsageController& usage) {
    Rows rows;
    for (AIProvider provider : {AIProvider::claude, AIProvider::codex}) {
        const auto found = usage.usage().constFind(provider);
        if (found == usage.usage().constEnd())
            continue;
        for (const auto& [model, tokens] : tokensByModel(*found))
            rows.append({model, aiusageviews::countedTokens(tokens)});
    }
    // Stability keeps Claude's rows before Codex's at equal counts, since they were appended
    // first. Claude 500 with Codex 500 and 900 becomes Codex 900, Claude 500, Codex 500.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return rows;
}

// Adds up by project name across both agents before sorting: 300 under Claude and 200 under Codex
// for one name give a single row of 500.
AIUsagePageV2::Rows AIUsagePageV2::projectRows(const AIUsageController& usage) {
    QHash<QString, qint64> table;
    for (AIProvider provider : {AIProvider::claude, AIProvider::codex}) {
        const auto found = usage.usage().constFind(provider);
        if (found == usage.usage().constEnd())
            continue;
        // A name seen for the first time starts at 0, because operator[] inserts a zero value.
        for (auto project = found->projects.constBegin(); project != found->projects.constEnd(); ++project)
            table[project.key()] += aiusageviews::countedTokens(project.value());
    }
    Rows rows;
    for (auto entry = table.constBegin(); entry != table.constEnd(); ++entry)
        rows.append({entry.key(), entry.value()});
    // The rows come out of a hash in no dependable order, so equal counts are ordered by name;
    // otherwise ties could swap places from one refresh to the next.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return rows;
}

// The first build happens before the signals are connected. The dependencies hold references, so
// the controller and the defaults must outlive the page.
AIUsagePageV2::AIUsagePageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_destination(std::move(destination)), m_dependencies(std::move(dependencies)) {
    setObjectName(QStringLiteral("ai-usage-page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    build();
    AIUsageController& usage = m_dependencies.usage;
    connect(&usage, &AIUsageController::preferencesChanged, this, [this] {
        // The scaffold keeps the section menu it was made with, so turning the tool on or off makes
        // the page anew; no sheet is open then ("Turn Off" closes its own first).
        if (m_builtEnabled != m_dependencies.usage.preferences().enabled)
            QTimer::singleShot(0, this, [this] {
                // Tested again because the setting may have changed back before the timer fired,
                // and because several changes can each have queued a timer. The first one builds
                // and updates m_builtEnabled; the others then find nothing to do.
                if (m_builtEnabled != m_dependencies.usage.preferences().enabled)
                    build();
            });
    });
    // Both signals lead to the same function, which sets the bar and the services indicator
    // together from the controller's current state.
    connect(&usage, &AIUsageController::refreshStateChanged, this, &AIUsagePageV2::refreshBar);
    connect(&usage, &AIUsageController::servicesChanged, this, &AIUsagePageV2::refreshBar);
}

AIUsagePageV2::~AIUsagePageV2() = default;

// Replaces the current page, or makes the first one. m_builtEnabled records which state the page
// was made for, and the preferencesChanged handler compares against it.
void AIUsagePageV2::build() {
    if (m_page) {
        // Hidden at once so that the old and the new page never share the layout, but deleted only
        // later, when code still running inside the old page has returned.
        m_page->hide();
        m_page->deleteLater();
    }
    m_builtEnabled = m_dependencies.usage.preferences().enabled;
    V3Page::Inputs inputs;
    inputs.destination = m_destination;
    // While the tool is off the page gets no section menu, since content() then makes none of the
    // sections and the sheets are not offered.
    inputs.sections = *m_builtEnabled ? sections() : QList<V3SectionItem>{};
    inputs.openSheet = [this](const V3SectionItem& item) { openSheet(item.id); };
    inputs.content = content();
    inputs.sheetContent = [this](const PageSheet& sheet) { return sheetContent(sheet); };
    inputs.sheetActions = [](const PageSheet&) { return std::optional<V3SheetActions>(); };
    m_page = new V3Page(std::move(inputs), m_dependencies.defaults);
    // The page is created without a parent; adding it to the layout makes this widget its owner.
    layout()->addWidget(m_page);
    // Has to follow content(), which makes the label, button and indicator that this fills in.
    refreshBar();
}

void AIUsagePageV2::openSheet(const QString& id) {
    // Does nothing when no page exists. An unknown id reaches the page as nullopt.
    if (m_page)
        m_page->setSheet(sheetFor(id));
}

// Each showing gives the controller the chance to refresh; whether the data is old enough is its
// decision.
void AIUsagePageV2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_dependencies.usage.refreshIfStale();
}

QWidget* AIUsagePageV2::content() {
    AIUsageController& usage = m_dependencies.usage;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(V3Page::columnSpacing);
    KitText* line = aiusageviews::text(headline(), 12, QFont::Normal, KitSystemColors::secondaryLabel());
    line->setMaxLines(0);
    column->addWidget(line);
    // Cleared by hand although these are QPointers: the old page is only scheduled for deletion,
    // so they would still point into it. Afterwards refreshBar() and the accessors see either
    // widgets of the new page or null.
    m_turnOn = nullptr;
    m_refresh = nullptr;
    m_updated = nullptr;
    m_servicesBusy = nullptr;
    m_services = nullptr;
    // Returns early and leaves the bar and services pointers null, which is why refreshBar() tests
    // each one.
    if (!usage.preferences().enabled) {
        auto* turnOn = new V2Button(QStringLiteral("Turn On"), std::nullopt, V2Button::Role::primary, tint());
        // The button only enables the tool. The page changes through preferencesChanged, the same
        // way as when the tool is turned on from elsewhere.
        connect(turnOn, &QAbstractButton::clicked, &usage, &AIUsageController::enable);
        m_turnOn = turnOn;
        column->addWidget(new V2Empty(QStringLiteral("gauge.with.needle"),
                                      QStringLiteral("Limits with their pace, reset times, tokens and spend of your AI "
                                                     "coding tools, updated every minute."),
                                      turnOn));
        column->addStretch(1);
        return body;
    }

    auto* bar = new QWidget;
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(8);
    // Starts empty; refreshBar() sets its text and hides it until a first refresh has finished.
    m_updated = aiusageviews::text(QString(), 11, QFont::Normal, KitSystemColors::secondaryLabel());
    m_updated->setMaxLines(1);
    barRow->addWidget(m_updated);
    m_refresh = KitBorderedButton::acting(QStringLiteral("Refresh"), this, [this] { m_dependencies.usage.refreshNow(); });
    m_refresh->setAccessory(new SymbolTile(QStringLiteral("arrow.clockwise"), 12, KitSystemColors::label(), QSizeF(14, 14)));
    barRow->addWidget(m_refresh);
    auto* overview = new V3Card(16);
    overview->addContent(new AIUsageOverviewCard(usage));
    column->addWidget(new V3Section(QStringLiteral("overview"), QStringLiteral("Overview"), overview, bar));

    auto* tools = new QWidget;
    auto* toolsGrid = new EqualGrid(340, 12, 2, tools);
    for (AIProvider provider : {AIProvider::claude, AIProvider::codex}) {
        auto* card = new V3Card(16);
        card->addContent(new AIProviderCard(provider, usage, false));
        toolsGrid->addWidget(card);
    }
    column->addWidget(new V3Section(QStringLiteral("tools"), QStringLiteral("Limits & cost"), tools));

    auto* busy = new QProgressBar;
    // A range of 0 to 0 makes Qt draw a busy indicator without a percentage, as the length of the
    // work is not known.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(48, 6);
    busy->setAccessibleName(QStringLiteral("Reading services"));
    m_servicesBusy = busy;
    m_services = new AIUsageServicesSection(usage, m_dependencies.openLink);
    column->addWidget(new V3Section(QStringLiteral("services"), QStringLiteral("More services"), m_services, busy));
    column->addStretch(1);
    return body;
}

// Can run in either state of the page, since it skips controls that were not made. It derives
// everything from the controller and keeps no state of its own.
void AIUsagePageV2::refreshBar() {
    const AIUsageController& usage = m_dependencies.usage;
    if (m_updated) {
        const std::optional<QDateTime>& at = usage.refreshedAt();
        // The age is worked out at the moment this runs, against the controller's clock.
        m_updated->setText(at ? QStringLiteral("Updated ") + aiusageviews::relativeDate(*at, usage.now()) : QString());
        m_updated->setVisible(at.has_value());
    }
    if (m_refresh) {
        m_refresh->setText(usage.isRefreshing() ? QStringLiteral("Refreshing\u2026") : QStringLiteral("Refresh"));
        // Disabled while a refresh runs, so the button cannot ask for a second one meanwhile.
        m_refresh->setEnabled(!usage.isRefreshing());
    }
    if (m_servicesBusy)
        m_servicesBusy->setVisible(usage.servicesRefreshing());
}

// Makes a new widget at each call. The last return serves "prices", the one id in sheets() that
// the tests before it leave over.
QWidget* AIUsagePageV2::sheetContent(const PageSheet& sheet) {
    AIUsageController& usage = m_dependencies.usage;
    if (sheet.id == QLatin1String("history"))
        return historySheet();
    if (sheet.id == QLatin1String("options")) {
        // The callbacks are stored in the sheet, so they hold the page through a QPointer instead
        // of a plain pointer that could dangle.
        QPointer<AIUsagePageV2> self(this);
        return new AIUsageOptionsSheet(
            usage, AIUsageOptionsSheet::Actions{
                       [self] {
                           // After the click that asked for it: the sheet asking is the one replaced.
                           QTimer::singleShot(0, self, [self] { self->openSheet(QStringLiteral("prices")); });
                       },
                       [self] {
                           // Both are tested: the page widget may be gone, and its inner V3Page is
                           // replaced by build().
                           if (self && self->m_page)
                               self->m_page->setSheet(std::nullopt);
                       }});
    }
    return new PricesEditor(usage);
}

QWidget* AIUsagePageV2::historySheet() {
    AIUsageController& usage = m_dependencies.usage;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    // Puts a heading over a single widget, so cards and the grid of shares get the same spacing.
    const auto block = [](const QString& heading, QWidget* inside) {
        auto* widget = new QWidget;
        auto* stack = new QVBoxLayout(widget);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        stack->addWidget(V3SheetHeading::make(heading));
        stack->addWidget(inside);
        return widget;
    };
    auto* days = new V3Card(16);
    days->addContent(new HistoryChart(usage));
    column->addWidget(block(QStringLiteral("Last 31 days"), days));
    auto* weeks = new V3Card(16);
    weeks->addContent(new WeeksChart(usage));
    column->addWidget(block(QStringLiteral("Last 13 weeks"), weeks));
    auto* shares = new QWidget;
    auto* sharesGrid = new EqualGrid(280, 12, 2, shares);
    // Captures the controller itself by reference, not a local of this function, so the nested
    // handler can still use it after historySheet() has returned.
    const auto shareCard = [&usage](const QString& title, bool models) {
        auto* card = new V3Card(16);
        card->addContent(aiusageviews::text(title, 14, QFont::DemiBold, KitSystemColors::label()));
        auto* list = new ShareList(8);
        list->setObjectName(models ? QStringLiteral("by-model") : QStringLiteral("by-project"));
        // One function serves the first fill and the later updates. The flag picks the source:
        // models stay separate per agent, projects are added together.
        const auto fill = [list, &usage, models] { list->setRows(models ? modelRows(usage) : projectRows(usage)); };
        fill();
        // The list is the receiver, so the connection ends with it and fill cannot run on a
        // deleted list once the sheet is closed.
        QObject::connect(&usage, &AIUsageController::usageChanged, list, fill);
        card->addContent(list);
        return card;
    };
    sharesGrid->addWidget(shareCard(QStringLiteral("By model"), true));
    sharesGrid->addWidget(shareCard(QStringLiteral("By project"), false));
    column->addWidget(block(QStringLiteral("Models & projects \u00b7 13 weeks"), shares));
    column->addStretch(1);
    return body;
}

} // namespace talvorn
