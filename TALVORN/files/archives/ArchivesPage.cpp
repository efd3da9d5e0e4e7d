#include "TALVORN/files/archives/ArchivesPage.h"

#include "TALVORN/files/archives/ArchiveStudioView.h"
#include "TALVORN/files/archives/ArchivesView.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/PageSheet.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "TALVORN/vocabulary/TalvornModule.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

ArchivesPage::ArchivesPage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("archivesPage"));
    ModuleDirectory& modules = dependencies.modules;
    m_studio = new ArchiveStudioView(ArchiveStudioView::Dependencies{
        dependencies.controller, [&modules] { modules.setModuleEnabled(TalvornModule::archives, true); }});

    m_classic = new ArchivesView(ArchivesView::Dependencies{dependencies.controller});
    m_classicLayout = new QWidget;
    auto* classicColumn = new QVBoxLayout(m_classicLayout);
    classicColumn->setContentsMargins(0, 0, 0, 0);
    classicColumn->setSpacing(12);
    auto* back = new KitLinkButton(QStringLiteral("‹ Back to the simple view"));
    classicColumn->addWidget(back, 0, Qt::AlignLeft);
    classicColumn->addWidget(m_classic);
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->addWidget(m_studio);
    contentColumn->addWidget(m_classicLayout);
    m_classicLayout->hide();
    connect(m_studio, &ArchiveStudioView::classicRequested, this, [this] { showClassic(true); });
    connect(back, &QAbstractButton::clicked, this, [this] { showClassic(false); });

    V3Page::Inputs inputs;
    const TalvornDestination destination = TalvornDestination::fileTools;
    inputs.destination = {destinationName(destination), destinationTitle(destination), destinationSymbol(destination),
                          destinationCategory(destination)};
    inputs.moduleSwitch = V3PageSwitch{
        V3Page::switchLabel(moduleCode(TalvornModule::archives), moduleTitle(TalvornModule::archives)),
        [&modules] {
            const auto state = modules.moduleState(TalvornModule::archives);
            return state && state->isEnabled;
        },
        [&modules](bool on) { modules.setModuleEnabled(TalvornModule::archives, on); }};
    inputs.openSheet = [](const V3SectionItem&) {};
    inputs.content = content;
    inputs.sheetContent = [](const PageSheet&) { return new QWidget; };
    inputs.sheetActions = [](const PageSheet&) { return std::nullopt; };
    m_page = new V3Page(std::move(inputs), dependencies.defaults, this);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_page);
    connect(&modules, &ModuleDirectory::moduleStatesChanged, this, [this] { m_page->refreshModuleSwitch(); });
}

void ArchivesPage::showClassic(bool classic)
{
    m_studio->setVisible(!classic);
    m_classicLayout->setVisible(classic);
}

} // namespace talvorn
