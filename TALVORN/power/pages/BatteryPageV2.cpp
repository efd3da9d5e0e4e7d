/*
 * Builds the battery page's controls and keeps them in step with the latest reading. A timer asks
 * the reader for a snapshot; when it arrives it is stored, and one show step picks the visible
 * blocks, fills them, and brings the hero and an open readings sheet up to date. Switching the
 * battery module on or off discards the snapshot, so the page falls back to its off or waiting
 * block. Sheets are made on demand, opened from the section menu or by a request through the
 * router.
 */
#include "TALVORN/power/pages/BatteryPageV2.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Figure.h"
#include "TALVORN/kit/V2Hero.h"
#include "TALVORN/kit/V2Orb.h"
#include "TALVORN/kit/V2Ring.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"
#include "TALVORN/power/battery/AsyncBatteryReader.h"
#include "TALVORN/power/battery/BatteryAlertsView.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/battery/BatteryDashboardView.h"
#include "TALVORN/power/battery/BatterySettingsView.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/ChargeLimitSection.h"
#include "TALVORN/power/flow/PowerFlowView.h"
#include "TALVORN/power/pages/PowerPageColors.h"
#include "TALVORN/power/pages/PowerPageText.h"
#include "platform/defaults/Defaults.h"
#include "shared/BatteryReadCoordinator.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace talvorn {

BatteryPageV2::BatteryPageV2(const PowerPageDependencies& dependencies, std::function<ChargeLimitSection*()> makeChargeLimit,
                             QWidget* parent)
    : QWidget(parent), m_dependencies(dependencies), m_router(dependencies.navigation) {
    setObjectName(QStringLiteral("batteryPage"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(V3Page::columnSpacing);
    V3Page::Inputs inputs;
    inputs.destination = {QStringLiteral("battery"), QStringLiteral("Battery"), QStringLiteral("battery.75percent"),
                          std::nullopt};
    // The switch reads and writes the module directory directly, so a change made elsewhere shows
    // once modulesChanged refreshes it.
    inputs.moduleSwitch = V3PageSwitch{V3Page::switchLabel(moduleCode(TalvornModule::battery), moduleTitle(TalvornModule::battery)),
                                       [this] { return isEnabled(); },
                                       [this](bool on) { m_dependencies.modules.setModuleEnabled(TalvornModule::battery, on); }};
    inputs.sections = {{QStringLiteral("power"), QStringLiteral("Power flow"), QStringLiteral("bolt"), true}};
    // The maker must return a card, as the result is used at once. It is made this early because
    // the section list here and the column in buildContent both depend on it, and it stays hidden
    // until there is a reading.
    if (makeChargeLimit) {
        m_chargeLimit = makeChargeLimit();
        m_chargeLimit->setParent(m_content);
        m_chargeLimit->hide();
        inputs.sections.append({QStringLiteral("limit"), QStringLiteral("Charge limit"), QStringLiteral("battery.75"), true});
    }
    inputs.sections.append({QStringLiteral("health"), QStringLiteral("Health"), QStringLiteral("heart"), true});
    // The readings sheet needs the shared reading alone; the other sheets are the battery controller's views.
    inputs.sections.append({detailsSheet.id, QStringLiteral("Readings & charts"), QStringLiteral("list.bullet"), false});
    if (m_dependencies.battery) {
        inputs.sections.append({historySheet.id, QStringLiteral("History"), QStringLiteral("chart.xyaxis.line"), false});
        inputs.sections.append({QStringLiteral("alerts"), QStringLiteral("Alerts"), QStringLiteral("bell"), false});
        inputs.sections.append({QStringLiteral("options"), QStringLiteral("Options"), QStringLiteral("gearshape"), false});
    }
    // Menu entries are matched to sheets by id. Options is the fallback for an id that is not in
    // the list, so a new sheet entry has to be added there or it would open the options.
    inputs.openSheet = [this](const V3SectionItem& item) {
        for (const PageSheet& sheet : {historySheet, detailsSheet, alertsSheet})
            if (item.id == sheet.id)
                return setSheet(sheet);
        setSheet(optionsSheet);
    };
    inputs.content = m_content;
    inputs.sheetContent = [this](const PageSheet& sheet) -> QWidget* {
        if (sheet.id == detailsSheet.id)
            return makeReadings();
        BatteryController* battery = m_dependencies.battery;
        if (!battery)
            return new QWidget;
        if (sheet.id == historySheet.id)
            return new BatteryDashboardView(*battery, BatteryPage::history);
        if (sheet.id == alertsSheet.id)
            return new BatteryAlertsView(*battery);
        // Without charge control the charging sheet falls through to the settings view;
        // showSection does not ask for it in that case.
        if (sheet.id == chargingSheet.id && m_dependencies.chargeControl)
            return new BatteryDashboardView(*battery, BatteryPage::charging, m_dependencies.chargeControl);
        return new BatterySettingsView(*battery);
    };
    inputs.sheetActions = [](const PageSheet&) { return std::nullopt; };
    m_page = new V3Page(std::move(inputs), m_dependencies.defaults, this);
    frame->addWidget(m_page);
    // The widgets have to exist before the signals below are connected, since the handlers use the
    // heroes, sections and figures without a null check.
    buildContent();
    // Without the shared readings there is no reader, and an enabled page stays on its waiting
    // block.
    if (m_dependencies.batteryReadings) {
        m_reader = new AsyncBatteryReader(m_dependencies.batteryReadings, this);
        connect(m_reader, &AsyncBatteryReader::readingArrived, this, &BatteryPageV2::takeReading);
    }
    // A confirmed limit changes the time-left line, so the hero follows charge control without
    // waiting for the next reading.
    if (m_dependencies.chargeControl)
        connect(m_dependencies.chargeControl, &ChargeControlController::changed, this, &BatteryPageV2::updateHero);
    connect(&m_dependencies.modules, &ModuleDirectory::moduleStatesChanged, this, &BatteryPageV2::modulesChanged);
    connect(&m_router, &Navigation::sectionChanged, this, &BatteryPageV2::showSection);
    // The timer counts in milliseconds: 5 seconds become 5000.
    m_readTimer.setInterval(readingSeconds * 1000);
    connect(&m_readTimer, &QTimer::timeout, this, [this] { refresh(); });
    m_readTimer.start();
    // Has to match the directory from the start; otherwise the first change signal, even one about
    // another module, would look like a battery switch and discard the reading.
    m_wasEnabled = isEnabled();
    showReading();
    refresh();
    // Picks up a section that was requested before this page was connected to the router.
    showSection();
}

// A module without a state counts as off.
bool BatteryPageV2::isEnabled() const {
    const auto state = m_dependencies.modules.moduleState(TalvornModule::battery);
    return state && state->isEnabled;
}

bool BatteryPageV2::isStatisticsEnabled() const {
    const auto state = m_dependencies.modules.moduleState(TalvornModule::statistics);
    return state && state->isEnabled;
}

// The timer keeps ticking while monitoring is off; this check is what keeps those ticks from
// reading the battery.
void BatteryPageV2::refresh(double maxAge) {
    if (isEnabled() && m_reader)
        m_reader->request(maxAge);
}

bool BatteryPageV2::isReading() const {
    return m_reader && m_reader->isReading();
}

void BatteryPageV2::takeReading(const BatterySnapshot& snapshot) {
    // A reading asked for before monitoring went off is not shown.
    if (!isEnabled())
        return;
    m_snapshot = snapshot;
    showReading();
}

// The signal does not say which module changed, so the battery's state is compared with the last
// one seen. Only a real switch drops the snapshot and asks for a new one; a change of System
// sampling goes straight to showReading, which updates the detail button.
void BatteryPageV2::modulesChanged() {
    m_page->refreshModuleSwitch();
    const bool enabled = isEnabled();
    if (enabled != m_wasEnabled) {
        m_wasEnabled = enabled;
        m_snapshot.reset();
        refresh();
    }
    showReading();
}

const std::optional<PageSheet>& BatteryPageV2::sheet() const {
    return m_page->sheet();
}

void BatteryPageV2::setSheet(const std::optional<PageSheet>& sheet) {
    m_page->setSheet(sheet);
}

// Turns a request left in the router into an open sheet and then uses it up. The battery status
// section needs no sheet and is left set.
void BatteryPageV2::showSection() {
    const auto section = m_router.section();
    if (!section || *section == PageSection::batteryStatus)
        return;
    // Nothing asks for the alerts through the router; the sheet opens from the section menu alone.
    if (m_dependencies.battery) {
        if (*section == PageSection::batteryOptions)
            setSheet(optionsSheet);
        else if (*section == PageSection::batteryHistory)
            setSheet(historySheet);
        else if (*section == PageSection::batteryCharging && m_dependencies.chargeControl)
            setSheet(chargingSheet);
    }
    // Cleared even when no sheet was opened, so that an old request cannot open one later. A
    // change signal caused by this finds no section and returns at the top.
    m_router.setSection(std::nullopt);
}

// Relies on the constructor having given the content widget a QVBoxLayout. The order in the column
// is off block, waiting block, power, charge limit when there is one, health, then the stretch;
// updateHero later puts the reading's hero after the waiting block. Visibility is left to
// showReading.
void BatteryPageV2::buildContent() {
    auto* column = static_cast<QVBoxLayout*>(m_content->layout());
    auto* turnOn = new V2Button(QStringLiteral("Turn On"), std::nullopt, V2Button::Role::primary, PowerPageColors::strong());
    turnOn->setObjectName(QStringLiteral("turnOnButton"));
    connect(turnOn, &QAbstractButton::clicked, this, [this] { m_dependencies.modules.setModuleEnabled(TalvornModule::battery, true); });
    m_offHero = new V2Hero(QStringLiteral("Battery monitoring is off"), QStringLiteral("Turn it on to see charge, health and time left."),
                           new V2Orb(QStringLiteral("battery.50percent"), false, KitSystemColors::accent()), {turnOn});
    column->addWidget(m_offHero);
    m_readingHero = new V2Hero(QStringLiteral("Reading your battery\u2026"), std::nullopt,
                               new V2Orb(QStringLiteral("battery.50percent"), false, KitSystemColors::accent()), {});
    column->addWidget(m_readingHero);

    auto* flowBody = new QWidget;
    auto* flowColumn = new QVBoxLayout(flowBody);
    flowColumn->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    // Starts with an empty reading; showReading feeds this same view from then on.
    m_flow = new PowerFlowView(PowerFlowReading::make(std::nullopt, {}), 260, true);
    m_flow->setObjectName(QStringLiteral("powerFlow"));
    card->addContent(m_flow);
    auto* captionRow = new QWidget;
    auto* line = new QHBoxLayout(captionRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new KitText(QStringLiteral("Watts from the computer's sensors \u00B7 battery = voltage \u00D7 current \u00B7 \u2248 worked out"),
                                KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    line->addStretch();
    m_moreDetail = new KitBorderedButton(QStringLiteral("Show More Detail"), KitBorderedButton::Size::small);
    m_moreDetail->setObjectName(QStringLiteral("moreDetailButton"));
    m_moreDetail->setToolTip(QStringLiteral("Turns on System sampling, which reads the computer's power sensors"));
    // The click only switches the module on. The button is hidden by showReading once the
    // directory reports the change.
    connect(m_moreDetail, &QAbstractButton::clicked, this,
            [this] { m_dependencies.modules.setModuleEnabled(TalvornModule::statistics, true); });
    line->addWidget(m_moreDetail);
    card->addContent(captionRow);
    flowColumn->addWidget(card);
    m_powerSection = new V3Section(QStringLiteral("power"), QStringLiteral("Where the power goes"), flowBody);
    column->addWidget(m_powerSection);
    if (m_chargeLimit)
        column->addWidget(m_chargeLimit);

    auto* figures = new QWidget;
    auto* grid = new EqualGrid(150, 12, 6, figures);
    const QString none = QStringLiteral("\u2014");
    // The dash stands until the first reading; after that only the value texts are replaced, not
    // the figures.
    m_healthFigure = new V2Figure(QStringLiteral("Health"), none, QStringLiteral("heart"), PowerPageColors::accent());
    m_cyclesFigure = new V2Figure(QStringLiteral("Charge cycles"), none, QStringLiteral("arrow.triangle.2.circlepath"),
                                  PowerPageColors::accent());
    m_temperatureFigure = new V2Figure(QStringLiteral("Temperature"), none, QStringLiteral("thermometer.medium"),
                                       PowerPageColors::accent());
    m_capacityFigure = new V2Figure(QStringLiteral("Capacity"), none, QStringLiteral("battery.100"), PowerPageColors::accent());
    for (V2Figure* figure : {m_healthFigure, m_cyclesFigure, m_temperatureFigure, m_capacityFigure})
        grid->addWidget(figure);
    m_healthSection = new V3Section(QStringLiteral("health"), QStringLiteral("Health"), figures);
    column->addWidget(m_healthSection);
    column->addStretch();
}

// There are three cases. Off shows the off block alone, on without a snapshot shows the waiting
// block, and on with a snapshot shows the sections. With monitoring on and no reading yet,
// `enabled` is true and `reading` false, so only the waiting block is visible.
void BatteryPageV2::showReading() {
    const bool enabled = isEnabled();
    const bool reading = enabled && m_snapshot.has_value();
    m_offHero->setVisible(!enabled);
    m_readingHero->setVisible(enabled && !reading);
    m_powerSection->setVisible(reading);
    m_healthSection->setVisible(reading);
    if (m_chargeLimit)
        m_chargeLimit->setVisible(reading);
    // Shown only while System sampling is off; it goes as soon as sampling is on. Hidden while it has
    // the focus, it would hand the focus on and the page would scroll to wherever that lands.
    const bool offersMore = !isStatisticsEnabled();
    if (!offersMore && m_moreDetail->hasFocus())
        m_flow->setFocus(Qt::OtherFocusReason);
    m_moreDetail->setVisible(offersMore);
    // Comes before the early return because the hero also has to be hidden when there is no
    // reading.
    updateHero();
    if (!reading)
        return;
    const BatterySnapshot& s = *m_snapshot;
    // The sensors are the statistics' latest, taken with each battery reading.
    m_flow->setReading(PowerFlowReading::make(s, PowerFlowReading::statisticsSensors(m_dependencies.statistics)));
    if (m_chargeLimit) {
        // Other programs that control charging are the battery controller's finding.
        const BatteryController* battery = m_dependencies.battery;
        // Without a battery controller the card gets an empty list of competing programs.
        m_chargeLimit->setBattery(s.percentage, battery ? battery->competingControllers() : QStringList());
    }
    const QString none = QStringLiteral("\u2014");
    m_healthFigure->valueView()->setText(PowerPageText::health(s));
    // Only a missing count gives the dash; a count of zero is shown as 0.
    m_cyclesFigure->valueView()->setText(s.cycles ? QString::number(*s.cycles) : none);
    m_temperatureFigure->valueView()->setText(PowerPageText::temperature(s.temperatureCelsius));
    m_capacityFigure->valueView()->setText(s.fullChargeCapacity ? QStringLiteral("%1 mAh").arg(*s.fullChargeCapacity) : none);
    // Does nothing unless a readings sheet exists.
    showDetails();
}

// Makes a new sheet on each call and points the details members at it. The holder is a QPointer
// that clears itself when the sheet is destroyed, while `m_details` is a plain pointer and valid
// only as long as the holder is.
QWidget* BatteryPageV2::makeReadings() {
    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* heading = new KitText(QStringLiteral("All readings"), KitFont::make(15, QFont::Bold, KitFont::Design::rounded),
                                KitSystemColors::label());
    heading->setAccessibleName(heading->text());
    column->addWidget(heading);
    m_detailsHolder = new QWidget;
    auto* holder = new QVBoxLayout(m_detailsHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    m_details = new KitText(isEnabled() ? QStringLiteral("Reading your battery\u2026")
                                        : QStringLiteral("Turn on battery monitoring to see the readings."),
                            KitFont::make(13, QFont::Normal), KitSystemColors::secondaryLabel());
    holder->addWidget(m_details);
    // Without this, a reading already drawn in an earlier sheet would give the same key, and the
    // new sheet would keep its placeholder text.
    m_detailsKey.clear();
    column->addWidget(m_detailsHolder);
    column->addStretch();
    // With a snapshot at hand the placeholder is replaced right away; otherwise it stays until a
    // reading arrives.
    showDetails();
    return sheet;
}

void BatteryPageV2::showDetails() {
    const BatteryDetailsViews& views = m_dependencies.batteryDetails;
    // The holder is checked first because `m_details` may point to a widget that went away with
    // its sheet.
    if (!m_detailsHolder || !m_snapshot || !views.key || !views.make)
        return;
    const BatterySnapshot& s = *m_snapshot;
    const BatteryFlowFigures flow =
        PowerFlowReading::make(s, PowerFlowReading::statisticsSensors(m_dependencies.statistics)).figures();
    // The details are a plain picture of their rows, so an unchanged reading keeps the one shown.
    const QString key = views.key(s, flow);
    if (key == m_detailsKey)
        return;
    m_detailsKey = key;
    QWidget* details = views.make(s, flow);
    // replaceWidget hands back the old layout item, which the caller owns, but leaves the old
    // widget alive. That is why the item and the widget are deleted separately.
    delete m_detailsHolder->layout()->replaceWidget(m_details, details);
    delete m_details;
    m_details = details;
}

// Also runs straight from charge control's change signal, so it checks the module state and the
// snapshot itself.
void BatteryPageV2::updateHero() {
    auto* column = static_cast<QVBoxLayout*>(m_content->layout());
    if (!isEnabled() || !m_snapshot) {
        // Hidden but kept together with its key, so an identical reading later can show it again
        // without building a new one.
        if (m_hero)
            m_hero->hide();
        return;
    }
    const BatterySnapshot& s = *m_snapshot;
    const ChargeControlController* charging = m_dependencies.chargeControl;
    // A limit that is not verified is left out, and the time left is then worked out without one.
    const std::optional<int> verifiedLimit = charging && charging->verified() ? std::optional(charging->limit()) : std::nullopt;
    const QString title = s.statusText();
    const QString subtitle = PowerPageText::timeLeft(s, verifiedLimit);
    const bool isCharging = s.isCharging == true;
    // The key has to cover everything the hero shows, or a change would not be drawn. The null
    // characters keep the parts apart: without them a subtitle ending in 1 with a charge of 5
    // would read the same as one without that 1 and a charge of 15. A missing percentage leaves
    // its part empty, which differs from 0.
    const QString key = title + QChar(0) + subtitle + QChar(0) + (s.percentage ? QString::number(*s.percentage) : QString()) +
                        QChar(0) + (isCharging ? QStringLiteral("c") : QString());
    if (m_hero && key == m_heroKey) {
        m_hero->show();
        return;
    }
    m_heroKey = key;
    // The ring takes a fraction, so a charge of 80 is passed as 0.8 beside the text "80%". With no
    // percentage it gets no fraction and shows the dash.
    auto* ring = new V2Ring(s.percentage ? std::optional(*s.percentage / 100.0) : std::nullopt,
                            s.percentage ? QStringLiteral("%1%").arg(*s.percentage) : QStringLiteral("\u2014"),
                            isCharging ? std::optional(QStringLiteral("charging")) : std::nullopt,
                            isCharging ? KitSystemColors::green() : PowerPageColors::accent());
    auto* refreshButton = new V2Button(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), V2Button::Role::normal,
                                       KitSystemColors::accent());
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    // The shared reading is dropped first and then a maximum age of 0 is asked for, so the click
    // does not get the stored reading back.
    connect(refreshButton, &QAbstractButton::clicked, this, [this] {
        if (m_dependencies.batteryReadings)
            m_dependencies.batteryReadings->invalidate();
        refresh(0);
    });
    auto* hero = new V2Hero(title, subtitle, ring, {refreshButton});
    // In the old one's place, so the page below keeps its position.
    if (m_hero) {
        // As in showDetails, the returned layout item belongs to the caller and is deleted here.
        delete column->replaceWidget(m_hero, hero);
        // Out of the layout, the old hero is still a child of the content widget and would stay
        // visible until it is deleted.
        m_hero->hide();
        // Deletion waits for the event loop, so the old hero and its Refresh button do not vanish
        // under a call still running in them.
        m_hero->deleteLater();
    } else {
        // The first hero goes right after the waiting block: that one has index 1, so the hero
        // gets 2, ahead of the power section.
        column->insertWidget(column->indexOf(m_readingHero) + 1, hero);
    }
    m_hero = hero;
}

} // namespace talvorn
