/*
 * Ranks the process list's rows by disk rate, memory or processor share and shows the leading
 * ones, each with icon, name and value. The constructor builds a fixed pool of row widgets;
 * refresh() then fills and hides them whenever the listing's rows, its running state or the icons
 * change. chosen() does the filtering and ranking, and valueText() prints the measure that was
 * ranked. Show and hide events tell the shared listing whether somebody is looking, so the listing
 * has to outlive this widget.
 */
#include "TALVORN/statistics/valueitems/TopProcesses.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/ExportFormatting.h"
#include "TALVORN/statistics/valueitems/ProcessIcons.h"
#include "TALVORN/vocabulary/ProcessApplication.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// A missing rate counts as zero: a read of 300 without a write gives 300, and with both missing
// the total is 0, which chosen() drops from a disk ranking.
double diskTotal(const ProcessMetric& metric) { return metric.read.value_or(0) + metric.write.value_or(0); }

// The process's application icon, or the gear for a process of no known application.
class ProcessMark final : public QWidget {
public:
    ProcessMark() { setFixedSize(16, 16); }

    bool showsIcon() const { return !m_icon.isNull(); }
    void setIcon(const QIcon& icon) {
        // refresh() sets the icon on each pass, so an equal cache key skips the repaint. Two null
        // icons share a key as well, and the gear is not redrawn for nothing.
        if (icon.cacheKey() == m_icon.cacheKey())
            return;
        m_icon = icon;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!m_icon.isNull()) {
            m_icon.paint(&painter, rect());
            return;
        }
        KitSymbols::paint(painter, rect(), QStringLiteral("gearshape.fill"), KitSymbols::sideForFont(11),
                          KitSystemColors::tertiaryLabel().resolve(KitEnvironment::appearance(this)));
    }

private:
    QIcon m_icon;
};

} // namespace

// One pooled line of the list. The layout makes the three widgets children of the row, so the
// row's plain pointers own nothing.
struct TopProcesses::Row final : QWidget {
    Row() {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        mark = new ProcessMark;
        layout->addWidget(mark);
        name = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::label());
        name->setMaxLines(1);
        layout->addWidget(name, 1);
        layout->addSpacing(8);
        // The desktop's fonts draw their digits at one width already (Qt 6.4 sets no font features).
        value = new KitText(QString(), KitFont::make(12, QFont::DemiBold), KitSystemColors::label());
        layout->addWidget(value);
    }
    ProcessMark* mark;
    KitText* name;
    KitText* value;
};

TopProcesses::TopProcesses(ProcessListing& processes, bool byMemory, bool byDisk, int limit, ProcessIcons* icons,
                           QWidget* parent)
    : QWidget(parent), m_processes(processes), m_byMemory(byMemory), m_byDisk(byDisk), m_limit(std::max(limit, 0)),
      m_icons(icons) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_message = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    layout->addWidget(m_message);
    // The pool has m_limit rows, the same number chosen() cuts to, so each chosen process finds a
    // widget. A negative limit was raised to 0 above and builds none.
    for (int i = 0; i < m_limit; ++i) {
        auto* row = new Row;
        layout->addWidget(row);
        m_rows.append(row);
    }
    connect(&processes, &ProcessListing::rowsChanged, this, &TopProcesses::refresh);
    connect(&processes, &ProcessListing::runningChanged, this, &TopProcesses::refresh);
    if (icons)
        connect(icons, &ProcessIcons::iconsChanged, this, &TopProcesses::refresh);
    // Sets the first message or rows now instead of waiting for a signal.
    refresh();
}

TopProcesses::~TopProcesses() {
    // Once this destructor has run, a hide event no longer reaches hideEvent() here, so a widget
    // destroyed while visible signs off itself.
    if (isVisible())
        m_processes.setVisible(false);
}

QList<ProcessMetric> TopProcesses::chosen(const QList<ProcessMetric>& rows, bool byMemory, bool byDisk, int limit) {
    QList<ProcessMetric> kept;
    for (const ProcessMetric& row : rows) {
        // Idle processes are dropped for a disk ranking alone; memory and processor rankings keep
        // rows with a zero value.
        if (!byDisk || diskTotal(row) > 0)
            kept.append(row);
    }
    // The stable sort leaves equal rows in the listing's order, so ties do not swap places between
    // refreshes. A process without a processor share ranks as 0.
    std::stable_sort(kept.begin(), kept.end(), [byMemory, byDisk](const ProcessMetric& a, const ProcessMetric& b) {
        if (byDisk)
            return diskTotal(a) > diskTotal(b);
        if (byMemory)
            return a.footprint > b.footprint;
        return a.cpu.value_or(0) > b.cpu.value_or(0);
    });
    // With a limit of 3, five kept rows become the first three; a negative limit leaves an empty
    // list.
    if (kept.size() > limit)
        kept.resize(std::max(limit, 0));
    return kept;
}

// Tests the modes in the same order as the comparison in chosen(), disk before memory, so the
// number shown is the one that decided the rank.
QString TopProcesses::valueText(const ProcessMetric& metric) const {
    if (m_byDisk)
        return formatDataRate(diskTotal(metric), ByteUnitBase::binary, false);
    if (m_byMemory)
        return QLocale().formattedDataSize(qint64(metric.footprint), 1, QLocale::DataSizeTraditionalFormat);
    return metric.cpuText();
}

void TopProcesses::refresh() {
    const QList<ProcessMetric> rows = chosen(m_processes.rows(), m_byMemory, m_byDisk, m_limit);
    // An application's process shows the application's name, as the processes window does; only the
    // shown rows and their parents are looked up.
    QHash<qint32, const ProcessMetric*> byPid;
    ProcessApplicationOf application;
    if (m_icons) {
        // The map holds addresses of rows, not copies, so it must not be kept beyond this call.
        for (const ProcessMetric& row : m_processes.rows())
            byPid.insert(row.id.pid, &row);
        // Captures a copy of the guarded pointer, which reads as null once the icons object is
        // destroyed; the lookup then finds no application.
        application = [icons = m_icons](const ProcessIdentity& process) -> std::optional<ProcessApplication> {
            if (!icons)
                return std::nullopt;
            if (std::optional<ProcessIcons::Application> found = icons->application(process))
                return ProcessApplication{found->id, found->name};
            return std::nullopt;
        };
    }
    QString message;
    if (rows.isEmpty()) {
        // The disk filter can empty the list although processes were read, so the listing's own
        // rows tell an idle disk from a first reading still to come.
        if (m_byDisk && m_processes.isRunning() && !m_processes.rows().isEmpty())
            message = QStringLiteral("Nothing is using the disk right now.");
        else if (m_processes.isRunning())
            message = QStringLiteral("Reading processes…");
        else
            message = QStringLiteral("Processes appear here while this is open.");
    }
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        Row* row = m_rows[i];
        const bool shown = i < rows.size();
        if (shown) {
            // A parent that is not in the map gives a null pointer here, as does each parent when
            // there are no icons.
            row->name->setText(shownName(rows[i], byPid.value(rows[i].parent), application));
            row->value->setText(valueText(rows[i]));
            const std::optional<QIcon> icon = m_icons ? m_icons->icon(rows[i].id) : std::nullopt;
            // A null icon is set too, because the pooled row may still hold the icon of the
            // process it showed before.
            row->mark->setIcon(icon.value_or(QIcon()));
        }
        row->setVisible(shown);
    }
}

// Visibility is asked relative to this widget, so the answer holds even while the list itself is
// off screen.
QString TopProcesses::message() const { return m_message->isVisibleTo(this) ? m_message->text() : QString(); }

QList<std::pair<QString, QString>> TopProcesses::shownRows() const {
    QList<std::pair<QString, QString>> shown;
    for (const Row* row : m_rows) {
        if (row->isVisibleTo(this))
            shown.append({row->name->text(), row->value->text()});
    }
    return shown;
}

QList<bool> TopProcesses::shownIcons() const {
    QList<bool> shown;
    for (const Row* row : m_rows) {
        if (row->isVisibleTo(this))
            shown.append(row->mark->showsIcon());
    }
    return shown;
}

// Qt also sends show and hide events when the window system maps or unmaps the window, for
// instance on minimizing, so these reports can come more than once in the widget's life.
void TopProcesses::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_processes.setVisible(true);
}

void TopProcesses::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_processes.setVisible(false);
}

} // namespace talvorn
