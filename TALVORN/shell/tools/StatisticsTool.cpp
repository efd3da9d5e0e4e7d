#include "TALVORN/extras/processes/ProcessesWindow.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "TALVORN/shell/mainwindow/LiveStatisticsViewer.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/valueitems/ProcessIcons.h"
#include "TALVORN/statistics/views/StatisticsDashboardView.h"
#include "platform/Platform.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The "All Processes" sheet over the statistics page: one at a time, closed by its Done button.
void showAllProcesses(AppModel& model, QWidget& page) {
    static QPointer<QDialog> open;
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    StatisticsController* statistics = model.statistics();
    if (!statistics)
        return;
    auto* dialog = new QDialog(page.window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("All Processes"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    platform::Platform& facilities = model.platform();
    ProcessIcons* icons = facilities.applicationIdentity
                              ? new ProcessIcons(*facilities.applicationIdentity, dialog)
                              : nullptr;
    ProcessesWindow::Dependencies dependencies{statistics->processes(), model.settingsStore().defaults().get(),
                                               facilities.pasteboard.get()};
    if (icons)
        dependencies.icon = [icons](const ProcessIdentity& process) { return icons->icon(process); };
    auto* content = new ProcessesWindow(std::move(dependencies));
    if (icons)
        QObject::connect(icons, &ProcessIcons::iconsChanged, content, &ProcessesWindow::iconsChanged);
    // The statistics sample at the user's pace while the list can be seen.
    new LiveStatisticsViewer(*content, [&model] { return model.statistics(); });
    auto* frame = new V3SheetFrame(QStringLiteral("All Processes"), true, std::nullopt, [dialog] { dialog->close(); },
                                   content, dialog);
    frame->setHostWindow(page.window());
    layout->addWidget(frame);
    open = dialog;
    dialog->resize(frame->sizeHint());
    dialog->show();
}

} // namespace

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
             auto* page = new QWidget;
             auto* layout = new QVBoxLayout(page);
             layout->setContentsMargins(0, 0, 0, 0);
             layout->setSpacing(0);
             auto* bar = new QHBoxLayout;
             bar->setContentsMargins(24, 8, 24, 0);
             bar->addStretch();
             auto* all = new QPushButton(QStringLiteral("All Processes…"));
             all->setToolTip(QStringLiteral("Every process with its processor share, memory and disk use"));
             QObject::connect(all, &QPushButton::clicked, page, [&model, page] { showAllProcesses(model, *page); });
             bar->addWidget(all);
             layout->addLayout(bar);
             auto* scroll = new QScrollArea;
             scroll->setWidgetResizable(true);
             scroll->setFrameShape(QFrame::NoFrame);
             scroll->setWidget(new StatisticsDashboardView(
                 StatisticsDashboardView::Dependencies{*statistics, model.settingsStore().defaults().get()}));
             layout->addWidget(scroll, 1);
             return page;
         }},
    };
    return tool;
}

} // namespace talvorn
