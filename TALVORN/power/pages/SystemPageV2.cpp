/*
 * Assembles the System page from whatever facilities the dependencies offer: a section list, a
 * scrolling body and sheets built on request. Section entries, sheet opening and sheet content
 * each test the dependencies, so a null facility leaves its part out. fillContent() builds the
 * body for the statistics module's on or off state and runs again only when that state flips;
 * between flips, snapshots reach just the load ring and its sentences through showFigures(). The
 * page counts as a live viewer of the statistics only between its show and hide events.
 */
#include "TALVORN/power/pages/SystemPageV2.h"

#include "TALVORN/kit/InSightRefresh.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Hero.h"
#include "TALVORN/kit/V2Orb.h"
#include "TALVORN/kit/V2Ring.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"
#include "TALVORN/power/pages/PowerPageColors.h"
#include "TALVORN/power/pages/PowerPageText.h"
#include "TALVORN/power/fans/FanControlPage.h"
#include "TALVORN/vocabulary/StatisticsFollowing.h"
#include "platform/defaults/Defaults.h"

#include <QVBoxLayout>

namespace talvorn {

// The order matters: the content widget and its column exist before the inputs refer to them, and
// m_page is set before fillContent() and showSection() run. The openSheet callback uses m_page, so
// it must not be called while V3Page is still being constructed.
SystemPageV2::SystemPageV2(const PowerPageDependencies& dependencies, QWidget* parent)
    : QWidget(parent), m_dependencies(dependencies), m_router(dependencies.navigation) {
    setObjectName(QStringLiteral("systemPage"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(V3Page::columnSpacing);
    V3Page::Inputs inputs;
    inputs.destination = {QStringLiteral("system"), QStringLiteral("System"), QStringLiteral("cpu"), std::nullopt};
    // The switch keeps no state of its own: it reads isEnabled() and writes to the module
    // directory, whose moduleStatesChanged then refreshes the switch and the body.
    inputs.moduleSwitch = V3PageSwitch{
        V3Page::switchLabel(moduleCode(TalvornModule::statistics), moduleTitle(TalvornModule::statistics)),
        [this] { return isEnabled(); }, [this](bool on) { m_dependencies.modules.setModuleEnabled(TalvornModule::statistics, on); }};
    // This assigns the list while the later steps append to it, so it has to come first. With fans
    // but no statistics, the list is just the overview and the fans sheet.
    if (m_dependencies.statistics || m_dependencies.fans)
        inputs.sections = {{QStringLiteral("overview"), QStringLiteral("Overview"), QStringLiteral("cpu"), true}};
    // The ids "cpu", "memory" and "network" are repeated for the V3Section cards in fillContent()
    // and have to stay equal to them. The storage entry carries the sheet's id instead, which is
    // what openSheet compares.
    if (showsFigures()) {
        inputs.sections.append({QStringLiteral("cpu"), QStringLiteral("CPU"), QStringLiteral("cpu"), true});
        inputs.sections.append({QStringLiteral("memory"), QStringLiteral("Memory"), QStringLiteral("memorychip"), true});
        inputs.sections.append({QStringLiteral("network"), QStringLiteral("Network"), QStringLiteral("network"), true});
        inputs.sections.append({moreSheet.id, QStringLiteral("Storage & heat"), QStringLiteral("internaldrive"), false});
    }
    if (m_dependencies.statistics && m_dependencies.makeProcessesList)
        inputs.sections.append({processesSheet.id, processesSheet.title, QStringLiteral("list.bullet.rectangle"), false});
    if (m_dependencies.statistics && m_dependencies.makeStatisticsDashboard)
        inputs.sections.append({detailsSheet.id, detailsSheet.title, QStringLiteral("chart.xyaxis.line"), false});
    if (showsAlerts())
        inputs.sections.append({alertsSheet.id, alertsSheet.title, QStringLiteral("bell"), false});
    if (m_dependencies.fans)
        inputs.sections.append({fansSheet.id, fansSheet.title, QStringLiteral("fan"), false});
    if (m_dependencies.statistics && m_dependencies.makeStatisticsSettings)
        inputs.sections.append({optionsSheet.id, optionsSheet.title, QStringLiteral("slider.horizontal.3"), false});
    if (m_dependencies.statistics && m_dependencies.makeStatisticsHistory)
        inputs.sections.append({historySheet.id, historySheet.title, QStringLiteral("clock.arrow.circlepath"), false});
    // Ids without a sheet, such as "overview" or "cpu", match no branch and leave the page as it
    // is.
    inputs.openSheet = [this](const V3SectionItem& item) {
        if (item.id == fansSheet.id && m_dependencies.fans)
            m_page->setSheet(fansSheet);
        else if (item.id == historySheet.id && m_dependencies.statistics && m_dependencies.makeStatisticsHistory)
            m_page->setSheet(historySheet);
        else if (item.id == alertsSheet.id && showsAlerts())
            m_page->setSheet(alertsSheet);
        else if (item.id == moreSheet.id && showsFigures())
            m_page->setSheet(moreSheet);
        else if (item.id == detailsSheet.id && m_dependencies.makeStatisticsDashboard)
            m_page->setSheet(detailsSheet);
        else if (item.id == processesSheet.id && m_dependencies.makeProcessesList)
            m_page->setSheet(processesSheet);
        else if (item.id == optionsSheet.id && m_dependencies.makeStatisticsSettings)
            m_page->setSheet(optionsSheet);
    };
    inputs.content = m_content;
    // Builds a new widget for each request. The dependencies are tested again here, so asking for
    // a sheet by its id doesn't call an empty maker.
    inputs.sheetContent = [this](const PageSheet& sheet) -> QWidget* {
        if (sheet.id == fansSheet.id && m_dependencies.fans) {
            // The callback captures the directory rather than this page, so it stays valid for as
            // long as the directory lives.
            ModuleDirectory& modules = m_dependencies.modules;
            return new FanControlPage(FanControlPage::Dependencies{
                *m_dependencies.fans, [&modules] { modules.setModuleEnabled(TalvornModule::fans, true); },
                m_dependencies.statistics});
        }
        if (sheet.id == detailsSheet.id && m_dependencies.makeStatisticsDashboard)
            return m_dependencies.makeStatisticsDashboard();
        if (sheet.id == processesSheet.id && m_dependencies.makeProcessesList)
            return m_dependencies.makeProcessesList();
        if (sheet.id == optionsSheet.id && m_dependencies.makeStatisticsSettings)
            return m_dependencies.makeStatisticsSettings();
        if (sheet.id == historySheet.id && m_dependencies.statistics && m_dependencies.makeStatisticsHistory)
            return m_dependencies.makeStatisticsHistory();
        if (sheet.id == moreSheet.id && showsFigures())
            return storageAndTemperature();
        if (sheet.id == alertsSheet.id && showsAlerts())
            return m_dependencies.makeStatisticsAlerts();
        // An id that matches nothing gets an empty widget instead of a null pointer.
        return new QWidget;
    };
    inputs.sheetActions = [](const PageSheet&) { return std::nullopt; };
    m_page = new V3Page(std::move(inputs), m_dependencies.defaults, this);
    frame->addWidget(m_page);
    connect(&m_dependencies.modules, &ModuleDirectory::moduleStatesChanged, this, [this] {
        m_page->refreshModuleSwitch();
        // Other modules' changes leave the figures alone.
        if (isEnabled() != m_wasEnabled)
            fillContent();
    });
    if (m_dependencies.statistics)
        connect(m_dependencies.statistics, &StatisticsFollowing::snapshotChanged, this, [this] {
            // There is nothing to ask before the body has first been built with sampling on.
            if (m_figuresInSight)
                m_figuresInSight->request();
        });
    connect(&m_router, &Navigation::sectionChanged, this, &SystemPageV2::showSection);
    fillContent();
    // A section chosen before this page was connected sent it no signal, so it is looked up once
    // here.
    showSection();
}

// The section list, both sheet callbacks and the body share this test, so they agree on whether
// the figures exist. The maker alone isn't enough, since statistics may be null on its own.
bool SystemPageV2::showsFigures() const {
    return m_dependencies.statistics && m_dependencies.makeStatisticsFigure;
}

bool SystemPageV2::showsAlerts() const {
    return m_dependencies.statistics && m_dependencies.makeStatisticsAlerts;
}

// A module the directory has no state for counts as off.
bool SystemPageV2::isEnabled() const {
    const auto state = m_dependencies.modules.moduleState(TalvornModule::statistics);
    return state && state->isEnabled;
}

// A null m_viewer means the page isn't registered. Testing it keeps a repeated show event from
// adding a second viewer that the single removal in hideEvent() would leave behind.
void SystemPageV2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_dependencies.statistics && m_viewer.isNull()) {
        m_viewer = QUuid::createUuid();
        m_dependencies.statistics->addLiveViewer(m_viewer);
    }
}

// Removal needs the very id that was added. Clearing it afterwards lets the next show register
// again and makes a second hide harmless.
void SystemPageV2::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_dependencies.statistics && !m_viewer.isNull()) {
        m_dependencies.statistics->removeLiveViewer(m_viewer);
        m_viewer = QUuid();
    }
}

void SystemPageV2::showSection() {
    const auto section = m_router.section();
    if (!section || *section == PageSection::systemOverview)
        return;
    if (*section == PageSection::systemFans && m_dependencies.fans)
        m_page->setSheet(fansSheet);
    else if (*section == PageSection::systemAlerts && showsAlerts())
        m_page->setSheet(alertsSheet);
    else if (*section == PageSection::systemHistory && m_dependencies.statistics && m_dependencies.makeStatisticsHistory)
        m_page->setSheet(historySheet);
    // The request is used up even when its sheet isn't available, so the same section can be
    // requested again later. Should this call signal sectionChanged, the nested run ends at the
    // first test, because the section is empty by then.
    m_router.setSection(std::nullopt);
}

void SystemPageV2::fillContent() {
    // Remembers which state the body was built for; the moduleStatesChanged handler compares
    // against it to skip needless rebuilds.
    m_wasEnabled = isEnabled();
    // Both pointers are cleared before their widgets are released. While sampling is off they stay
    // null, and showFigures() returns early.
    m_loadHero = nullptr;
    m_loadRing = nullptr;
    auto* column = static_cast<QVBoxLayout*>(m_content->layout());
    // The speed test card loses only its layout item and is added again below, so it keeps its
    // state across on and off. Other widgets go through deleteLater(), because the Turn On
    // button's click can lead here while the button is still in use.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (item->widget() && item->widget() != m_speedTest)
            item->widget()->deleteLater();
        delete item;
    }
    // Made on the first fill and reused by later ones.
    if (!m_speedTest && m_dependencies.makeSpeedTestCard)
        m_speedTest = m_dependencies.makeSpeedTestCard();
    if (!isEnabled()) {
        auto* turnOn = new V2Button(QStringLiteral("Turn On"), std::nullopt, V2Button::Role::primary, PowerPageColors::strong());
        turnOn->setObjectName(QStringLiteral("turnOnButton"));
        connect(turnOn, &QAbstractButton::clicked, this, [this] { m_dependencies.modules.setModuleEnabled(TalvornModule::statistics, true); });
        column->addWidget(new V2Hero(QStringLiteral("System sampling is off"),
                                     QStringLiteral("Turn it on to see CPU, memory, network and temperature."),
                                     new V2Orb(QStringLiteral("gauge.with.dots.needle.50percent"), false, KitSystemColors::accent()),
                                     {turnOn}));
        // The speed test needs no sampling.
        if (m_speedTest)
            column->addWidget(m_speedTest);
        column->addStretch();
        return;
    }
    // Starts with empty readings, which show as a dash and "Measuring…". The showFigures() call at
    // the end replaces them with whatever the statistics already hold.
    m_loadRing = new V2Ring(std::nullopt, PowerPageText::percent(std::nullopt), QStringLiteral("CPU"), PowerPageColors::accent());
    m_loadHero = new V2Hero(PowerPageText::loadSummary(std::nullopt, std::nullopt),
                            PowerPageText::overviewLine(std::nullopt, std::nullopt, std::nullopt), m_loadRing, {});
    // Under the Details sheet or scrolled away, the ring and its sentence wait until they are seen.
    m_figuresInSight = new InSightRefresh(*m_loadHero, [this] { showFigures(); });
    column->addWidget(m_loadHero);
    // The insights and facts follow the controller's snapshots themselves, so a reading changes their
    // figures without rebuilding them.
    if (showsFigures()) {
        // Puts a figure's insight above its facts in one card. The captures are used only during
        // this call, so taking the local column by value is enough.
        const auto section = [this, column](const QString& id, const QString& title, StatisticsFigureView insight,
                                            StatisticsFigureView facts) {
            auto* card = new V3Card(16);
            card->addContent(m_dependencies.makeStatisticsFigure(insight));
            card->addContent(m_dependencies.makeStatisticsFigure(facts));
            column->addWidget(new V3Section(id, title, card));
        };
        section(QStringLiteral("cpu"), QStringLiteral("CPU"), StatisticsFigureView::cpuInsight,
                StatisticsFigureView::cpuFacts);
        section(QStringLiteral("memory"), QStringLiteral("Memory"), StatisticsFigureView::memoryInsight,
                StatisticsFigureView::memoryFacts);
        section(QStringLiteral("network"), QStringLiteral("Network"), StatisticsFigureView::networkInsight,
                StatisticsFigureView::networkFacts);
    }
    // Comes last in the body, directly below the hero when there are no figures.
    if (m_speedTest)
        column->addWidget(m_speedTest);
    column->addStretch();
    showFigures();
}

// Call only when showsFigures() is true: the maker is called unchecked, and an empty std::function
// throws. The returned widget has no parent, so the caller takes it over.
QWidget* SystemPageV2::storageAndTemperature() const {
    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    const auto group = [column](const QString& title, std::initializer_list<QWidget*> content) {
        auto* box = new QVBoxLayout;
        box->setSpacing(12);
        auto* heading = new KitText(title, KitFont::make(15, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label());
        heading->setAccessibleName(title);
        box->addWidget(heading);
        auto* card = new V3Card(16);
        for (QWidget* widget : content)
            card->addContent(widget);
        box->addWidget(card);
        column->addLayout(box);
    };
    const auto& make = m_dependencies.makeStatisticsFigure;
    // Elements of a braced list are evaluated from left to right, so the insight is made and
    // placed before the facts.
    group(QStringLiteral("Storage"),
          {make(StatisticsFigureView::storageInsight), make(StatisticsFigureView::storageFacts)});
    group(QStringLiteral("Temperature"), {make(StatisticsFigureView::temperature)});
    column->addStretch();
    return sheet;
}

void SystemPageV2::showFigures() {
    if (!m_loadHero)
        return;
    // Each reading stays empty on its own, so a missing memory figure shows a dash while the CPU
    // share still appears.
    std::optional<double> load;
    std::optional<double> memory;
    std::optional<PowerPageText::Thermal> thermal;
    if (const StatisticsFollowing* statistics = m_dependencies.statistics) {
        // The load is the sum of two fractions: 0.25 user and 0.10 system give 0.35, shown as "CPU
        // 35%" with the title "Working".
        if (const std::optional<CPULoad> cpu = statistics->processorLoad())
            load = cpu->user + cpu->system;
        // A physical size of zero would divide by zero and is treated as no reading. With 8 of 16
        // units used the share is 0.5, shown as "Memory 50%".
        if (const std::optional<platform::MemoryMetrics> metrics = statistics->memory(); metrics && metrics->physical > 0)
            memory = double(metrics->used()) / double(metrics->physical);
        // The two scales name the same four levels in the same order.
        if (const std::optional<platform::ThermalLevel> level = statistics->thermalLevel())
            thermal = PowerPageText::Thermal(int(*level));
    }
    // No process name is passed, so the title is one of the level sentences, or "Measuring…"
    // without a load.
    m_loadHero->setTexts(PowerPageText::loadSummary(load, std::nullopt),
                         PowerPageText::overviewLine(load, memory, thermal));
    m_loadRing->setReading(load, PowerPageText::percent(load));
}

} // namespace talvorn
