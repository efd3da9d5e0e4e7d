/*
 * Puts together the page for one module by handing the same model and module to each part. Those
 * parts then follow the model on their own, and this class only fixes their order from top to
 * bottom.
 */
#include "TALVORN/windows/pages/WindowModuleView.h"

#include "TALVORN/windows/modelviews/WindowActionFeedbackView.h"
#include "TALVORN/windows/modelviews/WindowShortcutNotice.h"
#include "TALVORN/windows/pages/WindowAccessView.h"
#include "TALVORN/windows/pages/WindowInventoryView.h"
#include "TALVORN/windows/pages/WindowWorkflowView.h"

#include <QVBoxLayout>

namespace talvorn {

WindowModuleView::WindowModuleView(const WindowPageDependencies& dependencies, TalvornModule module, OpenSettings openSettings, QWidget* parent)
    : QWidget(parent)
    , m_module(module)
    , m_access(new WindowAccessView(dependencies.model, module))
    , m_workflow(new WindowWorkflowView(dependencies, module, openSettings))
    , m_inventory(new WindowInventoryView(dependencies.model, module)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(m_access);
    column->addWidget(m_workflow);
    // The workflow view received its copy of the callback during member initialisation, so the
    // last user may take it over. `openSettings` must not be used after this line.
    column->addWidget(new WindowShortcutNotice(dependencies.model, module, std::move(openSettings)));
    column->addWidget(new WindowActionFeedbackView(dependencies.model, module));
    column->addWidget(m_inventory);
    column->addStretch(1);
}

} // namespace talvorn
