#include "TALVORN/extras/processes/ProcessesWindow.h"

#include "TALVORN/extras/processes/ProcessTableModel.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/ProcessTexts.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/WindowVisibilityProbe.h"
#include "platform/defaults/Defaults.h"
#include "platform/pasteboard/Pasteboard.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

QIcon symbolIcon(QStringView symbol, const QWidget& widget) {
    return QIcon(KitSymbols::pixmap(symbol, 16, widget.palette().color(QPalette::ButtonText),
                                    widget.devicePixelRatioF()));
}

QFont smallFont() {
    return KitFont::make(11, QFont::Normal);
}

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(smallFont());
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

ProcessesWindow::ProcessesWindow(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies)) {
    if (platform::Defaults* defaults = m_dependencies.defaults) {
        if (std::optional<QVariant> raw = defaults->value(QString::fromLatin1(sortKey)))
            m_sortKey = processSortFrom(raw->toString()).value_or(ProcessSort::cpu);
        if (std::optional<QVariant> descending = defaults->value(QString::fromLatin1(descendingKey));
            descending && descending->canConvert<bool>())
            m_descending = descending->toBool();
    }
    build();
    m_renaming = new QTimer(this);
    m_renaming->setSingleShot(true);
    m_renaming->setInterval(150);
    connect(m_renaming, &QTimer::timeout, this, &ProcessesWindow::apply);
    ProcessController& processes = m_dependencies.processes;
    // Rows measure only while this view's window can be seen; the window's visibility reaches the
    // controller even while sampling is off, so turning it on starts reading at once.
    m_probe = new WindowVisibilityProbe(
        [this](bool visible) { m_dependencies.processes.setViewerVisible(this, visible); }, this);
    connect(&processes, &ProcessController::rowsChanged, this, [this] {
        apply();
        refreshState();
    });
    connect(&processes, &ProcessController::stateChanged, this, &ProcessesWindow::refreshState);
    connect(&processes, &ProcessController::runningChanged, this, &ProcessesWindow::refreshState);
    apply();
    refreshState();
}

ProcessesWindow::~ProcessesWindow() {
    m_probe->dismantle();
    m_dependencies.processes.setViewerVisible(this, false);
}

void ProcessesWindow::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    m_off = new QWidget;
    {
        auto* layout = new QVBoxLayout(m_off);
        layout->addStretch();
        auto* symbol = new QLabel;
        symbol->setPixmap(KitSymbols::pixmap(
            u"chart.xyaxis.line", 32, palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
        symbol->setAlignment(Qt::AlignCenter);
        auto* title = new QLabel(QStringLiteral("System Sampling Is Off"));
        title->setFont(KitFont::make(17, QFont::DemiBold));
        title->setAlignment(Qt::AlignCenter);
        auto* description =
            new QLabel(QStringLiteral("Turn on System sampling to see what each app is doing."));
        description->setAlignment(Qt::AlignCenter);
        description->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(symbol);
        layout->addWidget(title);
        layout->addWidget(description);
        layout->addStretch();
    }
    m_pages->addWidget(m_off);

    m_main = new QWidget;
    auto* stack = new QVBoxLayout(m_main);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(24, 12, 24, 12);
    toolbar->setSpacing(8);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search name or PID"));
    m_search->setMaximumWidth(280);
    m_search->setMinimumHeight(30);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(symbolIcon(u"magnifyingglass", *this), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        apply();
        refreshState();
    });
    toolbar->addWidget(m_search, 1);
    toolbar->addSpacing(8);
    toolbar->addStretch();
    auto* sortLabel = new QLabel(QStringLiteral("Sort by"));
    toolbar->addWidget(sortLabel);
    m_sort = new QComboBox;
    for (ProcessSort each : allProcessSorts())
        m_sort->addItem(rawValue(each), rawValue(each));
    m_sort->setAccessibleName(QStringLiteral("Sort by"));
    m_sort->setCurrentIndex(int(allProcessSorts().indexOf(m_sortKey)));
    sortLabel->setBuddy(m_sort);
    connect(m_sort, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_sortKey = allProcessSorts().value(index, ProcessSort::cpu);
        storeSort();
        apply();
        refreshState();
    });
    toolbar->addWidget(m_sort);
    m_direction = new QToolButton;
    m_direction->setFixedWidth(28);
    connect(m_direction, &QToolButton::clicked, this, [this] {
        m_descending = !m_descending;
        storeSort();
        apply();
        refreshState();
    });
    toolbar->addWidget(m_direction);
    m_pause = new QPushButton;
    connect(m_pause, &QPushButton::clicked, this, &ProcessesWindow::togglePause);
    toolbar->addWidget(m_pause);
    stack->addLayout(toolbar);

    m_area = new QStackedWidget;
    m_model = new ProcessTableModel(m_dependencies.icon, this);
    m_table = new QTableView;
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSortingEnabled(false);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->setIconSize(QSize(20, 20));
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSectionResizeMode(ProcessTableModel::process, QHeaderView::Stretch);
    header->setMinimumSectionSize(56);
    // The figure columns keep their usual widths and widen under a larger desktop text size for their
    // heading and a wide figure of their kind, which they cut to "27…" and "Disk Rea" before.
    const int widths[] = {200, 56, 70, 90, 84, 84};
    const QString widest[] = {{}, QStringLiteral("4194304"), QStringLiteral("100.0%"), QStringLiteral("999.99 MiB"),
                              QStringLiteral("999.99 MiB/s"), QStringLiteral("999.99 MiB/s")};
    const QFontMetrics figures(figureFont(QGuiApplication::font()));
    const QFontMetrics headings(header->font());
    for (int column = 1; column < ProcessTableModel::columnCount_; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        const QString heading = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        m_table->setColumnWidth(column, std::max({widths[column], figures.horizontalAdvance(widest[column]) + 16,
                                                  headings.horizontalAdvance(heading) + 16}));
    }
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_restoring)
            return;
        m_selection.clear();
        for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
            m_selection.insert(m_displayed.value(index.row()).id);
    });
    connect(m_table, &QTableView::customContextMenuRequested, this, [this](const QPoint& position) {
        QMenu* menu = contextMenuFor(clickedSet(position));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_table->viewport()->mapToGlobal(position));
    });
    auto* copy = new QAction(QStringLiteral("Copy"), m_table);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The Copy command copies the selection; with nothing selected it copies nothing at all.
    connect(copy, &QAction::triggered, this, [this] { copyToPasteboard(m_selection); });
    m_table->addAction(copy);
    m_area->addWidget(m_table);

    m_overlay = new QWidget;
    {
        auto* layout = new QVBoxLayout(m_overlay);
        layout->addStretch();
        m_overlaySymbol = new QLabel;
        m_overlaySymbol->setAlignment(Qt::AlignCenter);
        m_overlayTitle = new QLabel;
        m_overlayTitle->setFont(KitFont::make(17, QFont::DemiBold));
        m_overlayTitle->setAlignment(Qt::AlignCenter);
        m_overlayDescription = new QLabel;
        m_overlayDescription->setAlignment(Qt::AlignCenter);
        m_overlayDescription->setWordWrap(true);
        m_overlayDescription->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(m_overlaySymbol);
        layout->addWidget(m_overlayTitle);
        layout->addWidget(m_overlayDescription);
        layout->addStretch();
    }
    m_area->addWidget(m_overlay);
    stack->addWidget(m_area, 1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    stack->addWidget(divider);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 10, 24, 10);
    footer->setSpacing(8);
    m_summary = secondaryLabel(QString(), m_main);
    footer->addWidget(m_summary);
    m_notes = new QToolButton;
    m_notes->setAutoRaise(true);
    m_notes->setFixedSize(22, 22);
    m_notes->setIcon(symbolIcon(u"info.circle", *this));
    m_notes->setToolTip(QStringLiteral("What the numbers mean"));
    m_notes->setAccessibleName(QStringLiteral("What the numbers mean"));
    connect(m_notes, &QToolButton::clicked, this, &ProcessesWindow::showNotes);
    footer->addWidget(m_notes);
    footer->addStretch();
    m_truncated = secondaryLabel(QStringLiteral("Only the first part of the list fits."), m_main);
    footer->addWidget(m_truncated);
    stack->addLayout(footer);

    m_pages->addWidget(m_main);
}

void ProcessesWindow::showNotes() {
    auto* popover = new QFrame(this, Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    popover->setObjectName(QStringLiteral("processNotes"));
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    for (const char* line :
         {"CPU: 100 % is one processor core fully busy.",
          "Memory: the app's private memory in RAM, not this "
          "computer's total.",
          "Disk: what the system counts for that app, shown for your own processes; shared or cached reads "
          "may differ.",
          "Network use per app isn't available."}) {
        auto* label = new QLabel(QString::fromUtf8(line));
        label->setFont(KitFont::make(12, QFont::Normal));
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    popover->setFixedWidth(320);
    popover->adjustSize();
    popover->move(m_notes->mapToGlobal(QPoint(0, m_notes->height())));
    popover->show();
}

QList<ProcessMetric> ProcessesWindow::withApplicationNames(QList<ProcessMetric> rows,
                                                           const ApplicationOf& application) {
    if (!application)
        return rows;
    const QList<ProcessMetric> listed = rows;
    QHash<qint32, const ProcessMetric*> byPid;
    byPid.reserve(listed.size());
    for (const ProcessMetric& row : listed)
        byPid.insert(row.id.pid, &row);
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].name = shownName(listed[i], byPid.value(listed[i].parent), application);
    return rows;
}

void ProcessesWindow::apply() {
    m_displayed =
        filteredAndSorted(withApplicationNames(m_dependencies.processes.rows(), m_dependencies.application),
                          m_search->text(), m_sortKey, m_descending);
    // A selected process that went, or that the search hides, leaves the selection for good.
    QSet<ProcessIdentity> shown;
    for (const ProcessMetric& row : std::as_const(m_displayed))
        shown.insert(row.id);
    m_selection.intersect(shown);
    m_restoring = true;
    m_model->setRows(m_displayed);
    restoreSelection();
    m_restoring = false;
}

void ProcessesWindow::restoreSelection() {
    QItemSelection selection;
    for (int row = 0; row < m_displayed.size(); ++row)
        if (m_selection.contains(m_displayed[row].id))
            selection.select(m_model->index(row, 0),
                             m_model->index(row, ProcessTableModel::columnCount_ - 1));
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void ProcessesWindow::refreshState() {
    const ProcessController& processes = m_dependencies.processes;
    m_pages->setCurrentWidget(processes.isEnabled() ? m_main : m_off);
    const bool paused = processes.isPaused();
    const bool sleeping = processes.isSleeping();
    m_pause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    m_pause->setIcon(symbolIcon(paused ? u"play.fill" : u"pause.fill", *this));
    m_pause->setEnabled(!sleeping);
    m_direction->setIcon(symbolIcon(m_descending ? u"arrow.down" : u"arrow.up", *this));
    const QString direction =
        m_sortKey == ProcessSort::name
            ? (m_descending ? QStringLiteral("Z to A") : QStringLiteral("A to Z"))
            : (m_descending ? QStringLiteral("Highest first") : QStringLiteral("Lowest first"));
    m_direction->setToolTip(direction);
    m_direction->setAccessibleName(direction);

    QString symbol;
    QString title;
    QString description;
    bool reading = false;
    if (processes.error()) {
        symbol = QStringLiteral("exclamationmark.triangle");
        title = QStringLiteral("Processes Unavailable");
        description = *processes.error();
    } else if (!processes.date()) {
        if (paused || sleeping) {
            symbol = QStringLiteral("pause.circle");
            title = QStringLiteral("Measurements Paused");
            description = sleeping ? QStringLiteral("Updates resume when this computer wakes.")
                                   : QStringLiteral("Choose Resume to read processes.");
        } else {
            reading = true;
            symbol = QStringLiteral("hourglass");
            title = QStringLiteral("Reading processes…");
        }
    } else if (m_displayed.isEmpty()) {
        symbol = QStringLiteral("magnifyingglass");
        if (m_search->text().isEmpty()) {
            title = QStringLiteral("No Accessible Processes");
            description = QStringLiteral("Try Refresh to read processes again.");
        } else {
            title = QStringLiteral("No Matching Processes");
            description = QStringLiteral("Try another name or PID.");
        }
    }
    if (title.isEmpty()) {
        m_area->setCurrentWidget(m_table);
    } else {
        m_overlaySymbol->setPixmap(
            KitSymbols::pixmap(symbol, 32, palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
        m_overlaySymbol->setVisible(!reading);
        m_overlayTitle->setText(title);
        m_overlayDescription->setText(description);
        m_overlayDescription->setVisible(!description.isEmpty());
        m_area->setCurrentWidget(m_overlay);
    }
    m_summary->setText(summary());
    m_truncated->setVisible(processes.isTruncated());
}

QString ProcessesWindow::overlayTitle() const {
    if (m_pages->currentWidget() == m_off)
        return QStringLiteral("System Sampling Is Off");
    return m_area->currentWidget() == m_overlay ? m_overlayTitle->text() : QString();
}

QString ProcessesWindow::overlayDescription() const {
    return m_area->currentWidget() == m_overlay ? m_overlayDescription->text() : QString();
}

QString ProcessesWindow::summary() const {
    const ProcessController& processes = m_dependencies.processes;
    const qsizetype all = processes.rows().size();
    // A query of spaces filters nothing yet still counts as typed.
    QString text = m_search->text().isEmpty()
                       ? QString::number(all) + QStringLiteral(" apps and processes")
                       : QString::number(m_displayed.size()) + QStringLiteral(" of ") + QString::number(all);
    if (processes.isSleeping())
        text += QStringLiteral(" \u00B7 paused while this computer sleeps");
    else if (processes.isPaused())
        text += QStringLiteral(" \u00B7 paused");
    else if (processes.date())
        text += QStringLiteral(" \u00B7 updated ") + localeTimeOfDay(processes.date()->toLocalTime().time());
    return text;
}

QString ProcessesWindow::copyText(const QSet<ProcessIdentity>& ids) const {
    QStringList lines;
    for (const ProcessMetric& row : m_displayed)
        if (ids.contains(row.id))
            lines.append(copyLine(row));
    if (lines.isEmpty())
        return {};
    lines.prepend(copyHeader());
    return lines.join(QLatin1Char('\n'));
}

void ProcessesWindow::copyToPasteboard(const QSet<ProcessIdentity>& ids) {
    const QString text = copyText(ids);
    // Rows that went between the click and the copy leave the clipboard as the user had it.
    if (text.isEmpty() || !m_dependencies.pasteboard)
        return;
    m_dependencies.pasteboard->write(platform::Pasteboard::plainTextItem(text));
}

void ProcessesWindow::togglePause() {
    ProcessController& processes = m_dependencies.processes;
    processes.setPaused(!processes.isPaused());
}

void ProcessesWindow::iconsChanged() {
    m_model->iconsChanged();
    if (m_dependencies.application && !m_renaming->isActive())
        m_renaming->start();
}

void ProcessesWindow::storeSort() {
    if (platform::Defaults* defaults = m_dependencies.defaults) {
        (void)defaults->setValue(QString::fromLatin1(sortKey), rawValue(m_sortKey));
        (void)defaults->setValue(QString::fromLatin1(descendingKey), m_descending);
    }
}

QSet<ProcessIdentity> ProcessesWindow::clickedSet(const QPoint& position) const {
    const QModelIndex index = m_table->indexAt(position);
    if (!index.isValid())
        return {};
    const ProcessIdentity clicked = m_displayed.value(index.row()).id;
    if (m_selection.contains(clicked))
        return m_selection;
    return {clicked};
}

QMenu* ProcessesWindow::contextMenuFor(const QSet<ProcessIdentity>& ids) {
    ProcessController& processes = m_dependencies.processes;
    auto* menu = new QMenu(this);
    QAction* copy =
        menu->addAction(QStringLiteral("Copy Processes"), this, [this, ids] { copyToPasteboard(ids); });
    copy->setEnabled(!ids.isEmpty() && m_dependencies.pasteboard);
    menu->addSeparator();
    QAction* pause = menu->addAction(processes.isPaused() ? QStringLiteral("Resume Updates")
                                                          : QStringLiteral("Pause Updates"),
                                     this, &ProcessesWindow::togglePause);
    pause->setEnabled(processes.isEnabled() && !processes.isSleeping());
    QAction* refresh =
        menu->addAction(QStringLiteral("Refresh Processes"), &processes, &ProcessController::refresh);
    refresh->setEnabled(processes.isRunning() && !processes.isRefreshing());
    return menu;
}

} // namespace talvorn
