/*
 * Shows the processor load as a figure with a chart beside it, or a badge and a waiting caption
 * when there is no load to show. Signals from the statistics controller lead to refresh, which
 * gathers the switch, the snapshot and the history into one Reading and gives it to showReading.
 * That method throws the tile's content away and builds it anew, so views handed out earlier do
 * not outlive the next reading.
 */
#include "TALVORN/shell/tiles/SystemTile.h"

#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/DSSparkline.h"
#include "TALVORN/kit/DSStat.h"
#include "TALVORN/statistics/core/StatisticsController.h"

#include <QHBoxLayout>
#include <cmath>

namespace talvorn {

SystemTile::SystemTile(StatisticsController* statistics, QWidget* parent)
    : QAbstractButton(parent), m_statistics(statistics), m_row(new QHBoxLayout(this)) {
    m_row->setContentsMargins(0, 0, 0, 0);
    setToolTip(QStringLiteral("Open System"));
    setFocusPolicy(Qt::TabFocus);
    // A button is as high as its size hint, which holds a one-line caption: its caption wraps in the
    // panel's half-width tile ("Battery · Waiting for a reading"), and its second line was cut away.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without a controller nothing is connected, and the refresh below leaves the tile at its
    // turned-off caption.
    if (statistics) {
        connect(statistics, &StatisticsController::snapshotChanged, this, &SystemTile::refresh);
        connect(statistics, &StatisticsController::historyChanged, this, &SystemTile::refresh);
        connect(statistics, &StatisticsController::monitoringStateChanged, this, &SystemTile::refresh);
    }
    refresh();
}

QString SystemTile::cpuText(const std::optional<StatisticsSnapshot>& snapshot) {
    // For example, user 0.25 and system 0.125 make 37.5, shown as 38.
    if (!snapshot || !snapshot->cpu)
        return QStringLiteral("—");
    // std::round takes halves away from zero.
    return QString::number(static_cast<long long>(std::round((snapshot->cpu->user + snapshot->cpu->system) * 100)));
}

std::vector<double> SystemTile::recentCpu(const QList<StatisticsHistoryPoint>& history) {
    std::vector<double> values;
    // The size is signed, so a short history gives a negative start, which is raised to 0; with 45
    // points the loop starts at index 15. A skipped point is not made up for by an older one, so
    // the result can hold fewer than 30 values.
    for (qsizetype index = std::max<qsizetype>(0, history.size() - recentPoints); index < history.size(); ++index) {
        if (history[index].cpu)
            values.push_back(*history[index].cpu);
    }
    return values;
}

bool SystemTile::hasReading(const Reading& reading) {
    return reading.enabled && reading.snapshot && reading.snapshot->cpu;
}

QString SystemTile::waitingCaption(const Reading& reading) {
    // The caption names the tile: a load alone does not say which tile this is.
    return reading.enabled ? QStringLiteral("System · Measuring…") : QStringLiteral("System · Turned off");
}

void SystemTile::refresh() {
    Reading reading;
    if (m_statistics) {
        reading.enabled = m_statistics->isEnabled();
        reading.snapshot = m_statistics->snapshot();
        reading.history = m_statistics->history();
    }
    showReading(reading);
}

void SystemTile::showReading(const Reading& reading) {
    const QString cpu = cpuText(reading.snapshot);
    setAccessibleName(QStringLiteral("System, CPU ") + cpu + QStringLiteral(" percent"));
    // The old figure and chart go with their parent, which leaves m_stat and m_sparkline dangling
    // until the branches below set them; a new branch must set both too.
    delete m_content;
    m_content = new QWidget;
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    if (hasReading(reading)) {
        m_chart = recentCpu(reading.history);
        m_stat = new DSStat(cpu, QStringLiteral("%"), QStringLiteral("System · CPU"), true);
        row->addWidget(m_stat, 0, Qt::AlignVCenter);
        m_sparkline = new DSSparkline(m_chart, DSCategory(DSCategory::power).tint());
        m_sparkline->setMaximumHeight(30);
        row->addWidget(m_sparkline, 1, Qt::AlignVCenter);
    } else {
        m_chart.clear();
        m_sparkline = nullptr;
        row->addWidget(new DSIconBadge(QStringLiteral("gauge.with.dots.needle.50percent"), DSCategory::power, false, 28), 0,
                       Qt::AlignVCenter);
        m_stat = new DSStat(QStringLiteral("—"), std::nullopt, waitingCaption(reading), true);
        row->addWidget(m_stat, 0, Qt::AlignVCenter);
        row->addStretch(1);
    }
    // Without this the figure and the chart would lie over the button and could take the clicks
    // meant for it.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(m_content);
}

} // namespace talvorn
