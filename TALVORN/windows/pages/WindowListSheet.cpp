/*
 * Stacks the access state, action feedback and window inventory in one column, all bound to the
 * same model and fixed to the windows module. The parts never call each other; they share only the
 * model.
 */
#include "TALVORN/windows/pages/WindowListSheet.h"

#include "TALVORN/windows/modelviews/WindowActionFeedbackView.h"
#include "TALVORN/windows/pages/WindowAccessView.h"
#include "TALVORN/windows/pages/WindowInventoryView.h"
#include "TALVORN/windows/pages/WindowPageText.h"

#include <QLabel>
#include <QVBoxLayout>

namespace talvorn {

WindowListSheet::WindowListSheet(WindowManagementModel& model, QWidget* parent)
    : QWidget(parent)
    , m_access(new WindowAccessView(model, TalvornModule::windows))
    , m_inventory(new WindowInventoryView(model, TalvornModule::windows)) {
    // Installing the layout on the sheet makes it the parent of each widget added, including the
    // feedback view, to which no pointer is kept.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(WindowPageText::secondary(
        QStringLiteral("Every window TALVORN can see, front to back. Arrange one from its row."), 12));
    column->addWidget(m_access);
    column->addWidget(new WindowActionFeedbackView(model, TalvornModule::windows));
    column->addWidget(m_inventory);
    column->addStretch(1);
}

} // namespace talvorn
