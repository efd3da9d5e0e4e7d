/*
 * Describes the statistics tool to the shell as a registration holding one page factory, which
 * builds a scrollable dashboard, or a placeholder when the model has no statistics controller.
 */
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/views/StatisticsDashboardView.h"

#include <QFrame>
#include <QScrollArea>

namespace talvorn {

ToolRegistration statisticsTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("Statistics");
    tool.moduleContents = {
        {TalvornModule::statistics,
         [](AppModel& model) -> QWidget* {
             StatisticsController* statistics = model.statistics();
             if (!statistics)
                 return new V2Empty(
                     moduleSymbol(TalvornModule::statistics),
                     QStringLiteral(
                         "Statistics need the session's power facilities, which are not available."));
             auto* scroll = new QScrollArea;
             // Lets the dashboard follow the viewport's size; otherwise it would keep its own when
             // the window is resized.
             scroll->setWidgetResizable(true);
             scroll->setFrameShape(QFrame::NoFrame);
             // The controller is dereferenced here, hence the null check above. The scroll area
             // takes ownership of the dashboard, so deleting the returned widget deletes both.
             scroll->setWidget(new StatisticsDashboardView(
                 StatisticsDashboardView::Dependencies{*statistics, model.settingsStore().defaults().get()}));
             return scroll;
         }},
    };
    return tool;
}

} // namespace talvorn
