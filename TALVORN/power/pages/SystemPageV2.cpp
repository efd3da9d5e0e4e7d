#include "TALVORN/power/pages/SystemPageV2.h"

#include "TALVORN/app/kit/KitSystemColors.h"
#include "TALVORN/app/kit/V2Button.h"
#include "TALVORN/app/kit/V2Hero.h"
#include "TALVORN/app/kit/V2Orb.h"
#include "TALVORN/app/kit/V2Ring.h"
#include "TALVORN/app/kit/V3Page.h"
#include "TALVORN/app/mainwindow/NavigationRouter.h"
#include "TALVORN/app/model/AppModel.h"
#include "TALVORN/power/pages/PowerPageColors.h"
#include "TALVORN/power/pages/PowerPageText.h"
#include "platform/defaults/Defaults.h"

#include <QVBoxLayout>

namespace talvorn {

SystemPageV2::SystemPageV2(AppModel& model, NavigationRouter& router, QWidget* parent)
    : QWidget(parent), m_model(model), m_router(router) {
    setObjectName(QStringLiteral("systemPage"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(V3Page::columnSpacing);
    V3Page::Inputs inputs;
    inputs.destination = {QStringLiteral("system"), QStringLiteral("System"), QStringLiteral("cpu"), std::nullopt};
    inputs.moduleSwitch = V3PageSwitch{
        V3Page::switchLabel(moduleCode(TalvornModule::statistics), moduleTitle(TalvornModule::statistics)),
        [this] { return isEnabled(); }, [this](bool on) { m_model.setModuleEnabled(TalvornModule::statistics, on); }};
    // The CPU, memory and network sections and every sheet host the statistics views, which are not
    // built yet.
    inputs.openSheet = [](const V3SectionItem&) {};
    inputs.content = m_content;
    inputs.sheetContent = [](const PageSheet&) { return new QWidget; };
    inputs.sheetActions = [](const PageSheet&) { return std::nullopt; };
    m_page = new V3Page(std::move(inputs), *m_model.settingsStore().defaults(), this);
    frame->addWidget(m_page);
    connect(&m_model, &AppModel::moduleStatesChanged, this, [this] {
        m_page->refreshModuleSwitch();
        fillContent();
    });
    connect(&m_router, &NavigationRouter::sectionChanged, this, &SystemPageV2::showSection);
    fillContent();
    showSection();
}

bool SystemPageV2::isEnabled() const {
    const auto state = m_model.moduleState(TalvornModule::statistics);
    return state && state->isEnabled;
}

void SystemPageV2::showSection() {
    const auto section = m_router.section();
    if (!section || *section == PageSection::systemOverview)
        return;
    m_router.setSection(std::nullopt);
}

void SystemPageV2::fillContent() {
    auto* column = static_cast<QVBoxLayout*>(m_content->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (!isEnabled()) {
        auto* turnOn = new V2Button(QStringLiteral("Turn On"), std::nullopt, V2Button::Role::primary, PowerPageColors::strong());
        turnOn->setObjectName(QStringLiteral("turnOnButton"));
        connect(turnOn, &QAbstractButton::clicked, this, [this] { m_model.setModuleEnabled(TalvornModule::statistics, true); });
        column->addWidget(new V2Hero(QStringLiteral("System sampling is off"),
                                     QStringLiteral("Turn it on to see CPU, memory, network and temperature."),
                                     new V2Orb(QStringLiteral("gauge.with.dots.needle.50percent"), false, KitSystemColors::accent()),
                                     {turnOn}));
        column->addStretch();
        return;
    }
    // The statistics controller that measures the load is not built yet, so no snapshot arrives.
    const std::optional<double> load;
    column->addWidget(new V2Hero(PowerPageText::loadSummary(load, std::nullopt),
                                 PowerPageText::overviewLine(load, std::nullopt, std::nullopt),
                                 new V2Ring(load, PowerPageText::percent(load), QStringLiteral("CPU"), PowerPageColors::accent()),
                                 {}));
    column->addStretch();
}

} // namespace talvorn
