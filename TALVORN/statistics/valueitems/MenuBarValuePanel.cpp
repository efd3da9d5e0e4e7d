/*
 * Builds the panel for one value kind: a heading with symbol, title and a button to the main
 * window, and below it the views that suit the kind. Everything is created in the constructor and
 * the kind stays fixed, so another kind needs another panel. After that the heat headline follows
 * the statistics controller's snapshotChanged signal, while the battery view is brought up to date
 * through refreshBattery(). The button asks page() where to go and leaves the opening to the
 * openPage callback.
 */
#include "TALVORN/statistics/valueitems/MenuBarValuePanel.h"

#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/valueitems/MetricFactLists.h"
#include "TALVORN/statistics/valueitems/TopProcesses.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/statistics/valueitems/TemperatureDetails.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace talvorn {

// Several kinds share a page: power and battery both lead to the battery page, and the kinds
// without a page of their own lead to the system page.
TalvornDestination MenuBarValuePanel::page(MenuBarValueKind kind) {
    switch (kind) {
    case MenuBarValueKind::power:
    case MenuBarValueKind::battery:
        return TalvornDestination::battery;
    case MenuBarValueKind::aiUsage:
        return TalvornDestination::aiUsage;
    case MenuBarValueKind::keepAwake:
        return TalvornDestination::keepAwake;
    case MenuBarValueKind::microphone:
        return TalvornDestination::sound;
    case MenuBarValueKind::todo:
        return TalvornDestination::todo;
    case MenuBarValueKind::timer:
        return TalvornDestination::timer;
    // Listed one by one rather than under a default, so a compiler that checks enum switches can
    // point out a new kind that has no page yet.
    case MenuBarValueKind::cpu:
    case MenuBarValueKind::memory:
    case MenuBarValueKind::gpu:
    case MenuBarValueKind::sensor:
    case MenuBarValueKind::network:
    case MenuBarValueKind::disk:
    case MenuBarValueKind::storage:
    case MenuBarValueKind::thermal:
        break;
    }
    return TalvornDestination::system;
}

QString MenuBarValuePanel::thermalText(const std::optional<StatisticsSnapshot>& snapshot) {
    // The order matters, as each test makes the next dereference valid. A missing snapshot, system
    // part or thermal level all read as a dash.
    if (!snapshot || !snapshot->system || !snapshot->system->thermal)
        return QStringLiteral("—");
    switch (*snapshot->system->thermal) {
    case platform::ThermalLevel::nominal:
        return QStringLiteral("Nominal");
    case platform::ThermalLevel::fair:
        return QStringLiteral("Fair");
    case platform::ThermalLevel::serious:
        return QStringLiteral("Serious");
    case platform::ThermalLevel::critical:
        return QStringLiteral("Critical");
    }
    return QStringLiteral("—");
}

MenuBarValuePanel::MenuBarValuePanel(Dependencies dependencies, MenuBarValueKind kind, QWidget* parent)
    : QWidget(parent), m_dependencies(std::move(dependencies)), m_kind(kind) {
    setObjectName(QStringLiteral("valuePanel:") + rawValue(kind));
    // The width is fixed, so only the height varies with the content; sizeHint() works it out.
    setFixedWidth(panelWidth);
    // Installs the layout on the panel, so widgets added to it become the panel's children and are
    // deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* heading = new QWidget;
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(6);
    auto* symbol = new QLabel;
    // Drawn at the device pixel ratio so that the symbol stays sharp on a scaled screen.
    symbol->setPixmap(KitSymbols::pixmap(panelSymbol(kind), 15, palette().color(QPalette::WindowText), devicePixelRatioF()));
    headingRow->addWidget(symbol);
    auto* title = new KitText(panelTitle(kind), KitFont::make(15, QFont::DemiBold, KitFont::Design::rounded),
                              KitSystemColors::label());
    title->setHeading(true);
    title->setMaxLines(1);
    // The stretch of 1 gives the title all spare width and pushes the button to the far end of the
    // row.
    headingRow->addWidget(title, 1);
    auto* open = new V3IconButton(QStringLiteral("arrow.up.forward.app"), QStringLiteral("Open in TALVORN"),
                                  KitSystemColors::secondaryLabel());
    open->setObjectName(QStringLiteral("openInTalvorn"));
    open->setAccessibleName(QStringLiteral("Open in TALVORN"));
    connect(open, &QAbstractButton::clicked, this, &MenuBarValuePanel::openInMainWindow);
    headingRow->addWidget(open);
    layout->addWidget(heading);
    addContent(layout);
}

// Runs once, from the constructor. The statistics controller may be null: the kinds that need it
// then show a note instead, while battery and the tile kinds work without it.
void MenuBarValuePanel::addContent(QVBoxLayout* layout) {
    StatisticsController* statistics = m_dependencies.statistics;
    const auto unavailable = [&] {
        layout->addWidget(new KitText(QStringLiteral("System statistics are not available in this session."),
                                      KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()));
    };
    switch (m_kind) {
    case MenuBarValueKind::cpu:
        // unavailable() returns nothing, so returning its call adds the note and leaves in one
        // step, before the null controller is dereferenced.
        if (!statistics)
            return unavailable();
        layout->addWidget(new CPUInsight(*statistics, true));
        layout->addWidget(new MetricFactsView(*statistics, MetricFactsView::Metric::cpu));
        // The two flags choose what the list goes by: both false here, the first true for memory,
        // the second true for disk.
        addTopProcesses(layout, statistics->processes(), QStringLiteral("Busiest apps"), false, false);
        return;
    case MenuBarValueKind::memory:
        if (!statistics)
            return unavailable();
        layout->addWidget(new MemoryInsight(*statistics, false));
        layout->addWidget(new MetricFactsView(*statistics, MetricFactsView::Metric::memory));
        addTopProcesses(layout, statistics->processes(), QStringLiteral("Using the most memory"), true, false);
        return;
    // Free space and disk activity share one set of views; only the heading, taken from the kind,
    // differs.
    case MenuBarValueKind::disk:
    case MenuBarValueKind::storage:
        if (!statistics)
            return unavailable();
        layout->addWidget(new StorageInsight(*statistics));
        layout->addWidget(new MetricFactsView(*statistics, MetricFactsView::Metric::disk));
        addTopProcesses(layout, statistics->processes(), QStringLiteral("Reading and writing the most"), false, true);
        return;
    // Network and graphics end after their facts, without a list of processes.
    case MenuBarValueKind::network:
        if (!statistics)
            return unavailable();
        layout->addWidget(new NetworkInsight(*statistics, true));
        layout->addWidget(new MetricFactsView(*statistics, MetricFactsView::Metric::network));
        return;
    case MenuBarValueKind::gpu:
        if (!statistics)
            return unavailable();
        layout->addWidget(new GPUInsight(*statistics));
        layout->addWidget(new MetricFactsView(*statistics, MetricFactsView::Metric::gpu));
        return;
    case MenuBarValueKind::sensor:
    case MenuBarValueKind::thermal:
        if (!statistics)
            return unavailable();
        // Filled from the current snapshot at once, so the headline has a text before the next
        // signal arrives.
        m_thermal = new MetricHeadline(thermalText(statistics->snapshot()), QStringLiteral("Heat"), std::nullopt);
        // The headline is the connection's context object, so Qt drops the connection when the
        // headline is destroyed and the lambda never runs on a deleted widget.
        connect(statistics, &StatisticsController::snapshotChanged, m_thermal,
                [this, statistics] { m_thermal->setTexts(thermalText(statistics->snapshot()), QStringLiteral("Heat"), std::nullopt); });
        layout->addWidget(m_thermal);
        layout->addWidget(new TemperatureDetails(*statistics));
        return;
    case MenuBarValueKind::power:
    case MenuBarValueKind::battery:
        // Kept in m_battery because this view gets its updates through refreshBattery(), not
        // through a connection made here.
        m_battery = new BatteryMenuInsight(m_dependencies.battery);
        layout->addWidget(m_battery);
        return;
    case MenuBarValueKind::aiUsage:
    case MenuBarValueKind::keepAwake:
    case MenuBarValueKind::microphone:
    case MenuBarValueKind::todo:
    case MenuBarValueKind::timer:
        // The callback may be unset or may return null for a kind; both cases fall through to the
        // text below.
        if (m_dependencies.tileDetail) {
            if (QWidget* detail = m_dependencies.tileDetail(m_kind)) {
                // The layout makes the panel the widget's parent, so the callback gives up
                // ownership of what it returns.
                layout->addWidget(detail);
                return;
            }
        }
        // Without a detail of its own the heading's button still leads to the page.
        layout->addWidget(new KitText(QStringLiteral("Open TALVORN to see this."), KitFont::make(12, QFont::Normal),
                                      KitSystemColors::secondaryLabel()));
        return;
    }
}

// byMemory and byDisk are handed on to the list; the caption is only text and has to be chosen to
// match them.
void MenuBarValuePanel::addTopProcesses(QVBoxLayout* layout, ProcessListing* processes, const QString& caption,
                                        bool byMemory, bool byDisk) {
    // Checked before anything is added, so a missing process listing leaves neither a divider nor
    // a caption without a list below it.
    if (!processes)
        return;
    layout->addWidget(new KitDivider);
    layout->addWidget(new KitText(caption, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    m_topProcesses = new TopProcesses(*processes, byMemory, byDisk, topProcessRows, m_dependencies.processIcons);
    layout->addWidget(m_topProcesses);
}

void MenuBarValuePanel::openInMainWindow() {
    // A storage panel, for example, asks for the system page. Without the callback the click does
    // nothing.
    if (m_dependencies.openPage)
        m_dependencies.openPage(page(m_kind));
}

// Can be called whatever the kind: m_battery is set only for power and battery, and the call has
// no effect on other panels.
void MenuBarValuePanel::refreshBattery() {
    if (m_battery)
        m_battery->refresh();
}

// Asks the layout for its height at the fixed width, since content that wraps grows taller when
// narrow. heightForWidth() gives -1 when nothing in the layout depends on the width, and the
// height then comes from the widget's default hint.
QSize MenuBarValuePanel::sizeHint() const {
    return QSize(panelWidth, layout()->heightForWidth(panelWidth) > 0 ? layout()->heightForWidth(panelWidth)
                                                                       : QWidget::sizeHint().height());
}

} // namespace talvorn
