#include "TALVORN/automation/tasks/TasksPageV2.h"

#include "TALVORN/automation/taskbridge/TaskNotifyCard.h"
#include "TALVORN/automation/taskbridge/TerminalTaskCard.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/automation/tasks/TaskMonitorView.h"
#include "TALVORN/automation/tasks/TaskRowCard.h"
#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3Row.h"
#include "TALVORN/kit/V3Section.h"
#include "platform/appearance/Appearance.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

const QString TasksPageV2::introduction = QStringLiteral(
    "TALVORN keeps an eye on long jobs (builds, exports, AI agents) and tells you when they finish or need you.");

namespace {

const AdaptiveColor& accent() {
    return DSCategory(DSCategory::automation).tint();
}

bool isActive(const TrackedTask& task) {
    return task.state == TrackedTaskState::running || task.state == TrackedTaskState::waitingForUser;
}

void clear(QVBoxLayout* layout) {
    emptyLayout(layout);
}

// One of the small cards of "Watch something": a symbol and a title, its text, and one button.
QWidget* wayCard(const QString& symbol, const QString& title, const QString& text, QAbstractButton* button) {
    auto* card = new V3Card(16);
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(KitSymbols::pixmap(symbol, 16, accent().resolve({}), icon->devicePixelRatioF()));
    row->addWidget(icon);
    row->addWidget(new KitText(title, KitFont::make(14, QFont::DemiBold), KitSystemColors::label()), 1);
    card->addContent(header);
    card->addContent(new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->addWidget(button);
    actionRow->addStretch(1);
    card->addContent(actions);
    return card;
}

} // namespace

const QList<V3SectionItem>& TasksPageV2::sections() {
    // The AI agents' sheet comes with the agent follower.
    static const QList<V3SectionItem> items{
        {QStringLiteral("running"), QStringLiteral("Running"), QStringLiteral("hourglass"), true},
        {QStringLiteral("add"), QStringLiteral("Watch something"), QStringLiteral("plus.circle"), true},
        {QStringLiteral("ports"), QStringLiteral("Servers"), QStringLiteral("network"), true},
        {QStringLiteral("recent"), QStringLiteral("Finished"), QStringLiteral("checkmark.circle"), true},
        {QStringLiteral("notify"), QStringLiteral("Tell me"), QStringLiteral("bell"), false},
        {QStringLiteral("all"), QStringLiteral("All tasks"), QStringLiteral("list.bullet"), false},
    };
    return items;
}

const QList<PageSheet>& TasksPageV2::sheets() {
    static const QList<PageSheet> all{{QStringLiteral("notify"), QStringLiteral("Notifications"), false},
                                      {QStringLiteral("all"), QStringLiteral("Tasks"), true}};
    return all;
}

QList<TrackedTask> TasksPageV2::activeTasks(const QList<TrackedTask>& tasks) {
    QList<TrackedTask> active;
    std::ranges::copy_if(tasks, std::back_inserter(active), isActive);
    return active;
}

QList<TrackedTask> TasksPageV2::finishedTasks(const QList<TrackedTask>& tasks) {
    QList<TrackedTask> finished;
    std::ranges::copy_if(tasks, std::back_inserter(finished), [](const TrackedTask& task) { return !isActive(task); });
    std::ranges::stable_sort(finished, [](const TrackedTask& a, const TrackedTask& b) { return a.updatedAt > b.updatedAt; });
    if (finished.size() > maxFinished)
        finished.resize(maxFinished);
    return finished;
}

QString TasksPageV2::runningTitle(qsizetype active) {
    return active > 0 ? QStringLiteral("Running \u00B7 %1").arg(active) : QStringLiteral("Nothing running");
}

TasksPageV2::TasksPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies)) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(V3Page::columnSpacing);
    column->addWidget(new KitText(introduction, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()));

    auto* activeBody = new QWidget;
    m_activeSlot = new QVBoxLayout(activeBody);
    m_activeSlot->setContentsMargins(0, 0, 0, 0);
    m_running = new V3Section(QStringLiteral("running"), runningTitle(0), activeBody);
    column->addWidget(m_running);

    auto* ways = new QWidget;
    // 210: the terminal card's "Copy for a Command" needs its whole width in the narrowest column.
    auto* grid = new EqualGrid(210, 12, 3, ways);
    if (m_dependencies.commands)
        grid->addWidget(new TerminalTaskCard(*m_dependencies.commands, m_dependencies.pasteboard));
    // Scripts report with the task verbs; the example is the one the Task Monitor's options offer.
    auto* copyScript = new KitBorderedButton(QStringLiteral("Copy Example Script"));
    copyScript->setEnabled(m_dependencies.pasteboard);
    connect(copyScript, &QAbstractButton::clicked, this, [this] {
        if (m_dependencies.pasteboard)
            m_dependencies.pasteboard->write(platform::Pasteboard::plainTextItem(TaskMonitorView::exampleScript()));
    });
    grid->addWidget(wayCard(QStringLiteral("square.stack.3d.up"), QStringLiteral("From a script"),
                            QStringLiteral("Run “TALVORN --task-start” before a long step and “TALVORN --task-report” "
                                           "after it."),
                            copyScript));
    auto* fileTools = new KitBorderedButton(QStringLiteral("File Tools"));
    connect(fileTools, &QAbstractButton::clicked, this, [this] {
        if (m_dependencies.openFileTools)
            m_dependencies.openFileTools();
    });
    grid->addWidget(wayCard(QStringLiteral("wand.and.stars"), QStringLiteral("TALVORN's own work"),
                            QStringLiteral("Long image, PDF and video jobs appear here by themselves."), fileTools));
    column->addWidget(new V3Section(QStringLiteral("add"), QStringLiteral("Watch something"), ways));

    if (m_dependencies.makePortsCard) {
        if (QWidget* ports = m_dependencies.makePortsCard())
            column->addWidget(new V3Section(QStringLiteral("ports"), QStringLiteral("Servers on this computer"), ports));
    }

    auto* finishedBody = new QWidget;
    m_finishedSlot = new QVBoxLayout(finishedBody);
    m_finishedSlot->setContentsMargins(0, 0, 0, 0);
    auto* all = new KitBorderedButton(QStringLiteral("All Tasks"));
    m_allTasks = all;
    column->addWidget(new V3Section(QStringLiteral("recent"), QStringLiteral("Recently finished"), finishedBody, all));
    column->addStretch(1);

    V3Page::Inputs inputs;
    inputs.destination = std::move(destination);
    inputs.sections = sections();
    inputs.openSheet = [this](const V3SectionItem& item) {
        const auto sheet = std::ranges::find_if(sheets(), [&](const PageSheet& s) { return s.id == item.id; });
        m_page->setSheet(sheet == sheets().end() ? std::nullopt : std::optional(*sheet));
    };
    inputs.content = content;
    inputs.sheetContent = [this](const PageSheet& sheet) -> QWidget* {
        if (sheet.id == QLatin1String("notify") && m_dependencies.tasks.notifications())
            return new TaskNotifyCard(*m_dependencies.tasks.notifications(), m_dependencies.islandReplacesNotifications);
        if (m_dependencies.makeTaskMonitorPage)
            return m_dependencies.makeTaskMonitorPage();
        return new QWidget;
    };
    m_page = new V3Page(std::move(inputs), m_dependencies.defaults);
    connect(all, &QAbstractButton::clicked, this, [this] { m_page->setSheet(sheets().back()); });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    connect(&m_dependencies.tasks, &TaskMonitorController::changed, this, &TasksPageV2::refresh);
    refresh();
}

QString TasksPageV2::runningEmptyText() const {
    return m_runningEmpty;
}

QString TasksPageV2::finishedEmptyText() const {
    return m_finishedEmpty;
}

void TasksPageV2::refresh() {
    const QList<TrackedTask>& tasks = m_dependencies.tasks.tasks();
    const QDateTime now = m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTimeUtc();
    const QList<TrackedTask> active = activeTasks(tasks);
    const QList<TrackedTask> finished = finishedTasks(tasks);
    const QString separator = QStringLiteral(" \u00B7 ");

    m_running->setTitle(runningTitle(active.size()));
    clear(m_activeSlot);
    m_activeRows.clear();
    m_runningEmpty.clear();
    if (active.isEmpty()) {
        m_runningEmpty = QStringLiteral("Nothing is being watched right now. Start one below.");
        m_activeSlot->addWidget(new V2Empty(QStringLiteral("checklist"), m_runningEmpty));
    } else {
        auto* list = new V3List;
        for (const TrackedTask& task : active) {
            const bool waiting = task.state == TrackedTaskState::waitingForUser;
            const QString subtitle =
                waiting ? QStringLiteral("Needs you") + separator + trackedtask::title(task.kind)
                        : trackedtask::title(task.kind) + QStringLiteral(" \u00B7 started ") +
                              TaskRowCard::relativeTime(task.startedAt, now);
            m_activeRows.append(task.title + QLatin1Char('|') + subtitle);
            V3Row::Trailing trailing;
            if (task.reporter == TrackedTask::Reporter::agentLog && m_dependencies.makeAgentSessionButton)
                trailing = [make = m_dependencies.makeAgentSessionButton, id = task.id](bool) { return make(id); };
            list->addRow(new V3Row(task.title, subtitle,
                                   waiting ? QStringLiteral("person.fill.questionmark") : QStringLiteral("hourglass"),
                                   waiting ? KitSystemColors::orange() : accent(), std::nullopt, std::move(trailing)));
        }
        m_activeSlot->addWidget(list);
    }

    clear(m_finishedSlot);
    m_finishedRows.clear();
    m_finishedEmpty.clear();
    if (finished.isEmpty()) {
        m_finishedEmpty = QStringLiteral("Finished tasks show up here.");
        m_finishedSlot->addWidget(new V2Empty(QStringLiteral("checkmark.circle"), m_finishedEmpty));
    } else {
        auto* list = new V3List;
        for (const TrackedTask& task : finished) {
            const bool completed = task.state == TrackedTaskState::completed;
            const QString subtitle =
                trackedtask::title(task.state) + separator + TaskRowCard::relativeTime(task.updatedAt, now);
            m_finishedRows.append(task.title + QLatin1Char('|') + subtitle);
            list->addRow(new V3Row(task.title, subtitle,
                                   completed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle"),
                                   completed ? KitSystemColors::green() : KitSystemColors::red(), std::nullopt, {}));
        }
        m_finishedSlot->addWidget(list);
    }
}

} // namespace talvorn
