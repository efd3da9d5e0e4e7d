/*
 * Shows one metric's archived bins as a chart, a text summary and a table that share one
 * selection. New inputs, pointer moves, table clicks and the source picker change m_chart and then
 * call refresh, which asks m_chart for the bins, the sources and the selected bin and writes them
 * into the widgets. The plot keeps a copy of what refresh gave it and sends pointer times back
 * through pointAt. Since refresh itself changes the table's selection, m_fillingTable must be set
 * around those changes, or the table's signal would come back as a choice by the user.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveChartView.h"

#include "TALVORN/kit/ChartTicks.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

QFont headlineFont() {
    return KitFont::make(13, QFont::DemiBold);
}
QFont captionFont() {
    return KitFont::make(11, QFont::Normal);
}

// Built once on the first call and kept for the life of the program, so the references that
// colorOf returns into this list stay valid.
const QList<AdaptiveColor>& sourceColors() {
    static const QList<AdaptiveColor> colors{KitSystemColors::blue(), KitSystemColors::green(),
                                             KitSystemColors::orange(), KitSystemColors::red(),
                                             KitSystemColors::accent()};
    return colors;
}

// Wording for the caption: a span other than 1 or 7 days reads as two hours, so 30 days gives "2
// hours".
QString resolutionText(int days) {
    if (days == 1)
        return QStringLiteral("5 minutes");
    if (days == 7)
        return QStringLiteral("30 minutes");
    return QStringLiteral("2 hours");
}

// Follows the user's locale for the decimal sign and digit grouping: 1234.5 with one decimal reads
// "1,234.5" in US English and "1.234,5" in German.
QString localNumber(double value, int decimals) {
    return QLocale().toString(value, 'f', decimals);
}

} // namespace

// The drawing of the bins: a rule from minimum to maximum and a dot at the mean per bin, the value
// marks on the left, the times below, the legend at the top when there are two to four sources. The
// pointer's time goes to the view as the selected date.
class StatisticsArchivePlot final : public QWidget {
public:
    static constexpr int plotHeight = 230;

    // The reference to the owner stays usable because the view's layout makes the plot a child of
    // that view. Mouse tracking is needed for move events to arrive while no button is held;
    // without it the selection would follow the pointer only during a drag.
    StatisticsArchivePlot(StatisticsArchiveChartView& owner) : m_owner(owner) {
        setMouseTracking(true);
        setFixedHeight(plotHeight);
        setMinimumWidth(240);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Takes over everything the next paint needs. The from and to given here serve both xOf and
    // mouseMoveEvent, so a pointer position maps back to the time drawn under it. update only
    // schedules the repaint, so several calls in a row can end in one paint.
    void set(QList<StatisticsArchiveChartBin> bins, QStringList labels, bool legend, QDateTime from, QDateTime to,
             std::optional<QDateTime> selected) {
        m_bins = std::move(bins);
        m_labels = std::move(labels);
        m_legend = legend;
        m_from = std::move(from);
        m_to = std::move(to);
        m_selected = std::move(selected);
        update();
    }
    bool legend() const { return m_legend; }

protected:
    // Paints from back to front: grid and marks, time labels, ranges, dots, the selected date, the
    // legend. The area and the value domain are worked out once at the start, so the parts share
    // one scale.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        const QColor secondary = KitSystemColors::secondaryLabel().resolve(appearance);
        const QColor grid = KitSystemColors::separator().resolve(appearance);
        const QRectF area = plotArea();
        const auto [lower, upper] = domain();
        painter.setFont(captionFont());
        for (const double mark : ChartTicks::values(lower, upper, 4)) {
            const double y = yOf(mark, area, lower, upper);
            painter.setPen(QPen(grid, 1));
            painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            if (std::isnan(mark))
                continue;
            painter.setPen(secondary);
            painter.drawText(QRectF(0, y - 8, area.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                             m_owner.chart().formatValue(mark));
        }
        for (const QDateTime& mark : ChartTicks::times(m_from, m_to, 4)) {
            const double x = xOf(mark, area);
            painter.setPen(secondary);
            // Spans over two days are labelled with dates, shorter ones with clock times: 7 days
            // gives "d MMM", while 1 day, or exactly 2, gives "HH:mm".
            const QString text = QLocale().toString(mark.toLocalTime(), m_to.toSecsSinceEpoch() -
                                                                                     m_from.toSecsSinceEpoch() >
                                                                                 2 * 86400
                                                                             ? QStringLiteral("d MMM")
                                                                             : QStringLiteral("HH:mm"));
            // Centres an 80 pixel label on the mark but keeps it inside the widget: at a width of
            // 600, a mark at x 592 would start at 552 and is moved back to 520. The inner max
            // keeps the upper bound from falling below zero, since std::clamp needs its bounds in
            // order.
            const double left = std::clamp(x - 40, 0.0, std::max(0.0, width() - 80.0));
            painter.drawText(QRectF(left, area.bottom() + 4, 80, 16), Qt::AlignCenter, text);
        }
        for (const StatisticsArchiveChartBin& bin : m_bins) {
            const double x = xOf(bin.time, area);
            painter.setPen(QPen(secondary, 1.5));
            painter.drawLine(QPointF(x, yOf(bin.minimum, area, lower, upper)),
                             QPointF(x, yOf(bin.maximum, area, lower, upper)));
        }
        // A second pass over the bins, so that the dots lie on top of the range lines, including
        // those of neighbouring bins.
        for (const StatisticsArchiveChartBin& bin : m_bins) {
            const QColor color = colorOf(bin.sourceLabel()).resolve(appearance);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(QPointF(xOf(bin.time, area), yOf(bin.mean, area, lower, upper)), 3, 3);
        }
        if (m_selected) {
            painter.setPen(QPen(secondary, 1, Qt::DashLine));
            // The line stands at the pointer's time itself, not at the time of the bin that the
            // details describe.
            const double x = xOf(*m_selected, area);
            painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }
        if (m_legend) {
            double x = area.left();
            painter.setFont(captionFont());
            for (const QString& label : m_labels) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(colorOf(label).resolve(appearance));
                painter.drawEllipse(QPointF(x + 4, 8), 4, 4);
                painter.setPen(secondary);
                const double width = painter.fontMetrics().horizontalAdvance(label);
                painter.drawText(QPointF(x + 12, 12), label);
                // The text starts 12 pixels after the entry's left edge, so a step of its width
                // plus 26 leaves 14 pixels before the next dot.
                x += width + 26;
            }
        }
    }

    // The inverse of xOf: the share of the plot width left of the pointer becomes the same share
    // of the time span. With a span of 24 hours, a pointer a quarter of the way across gives the
    // time 6 hours after m_from. Outside the plot area, over the labels or the legend, the date is
    // cleared; the width test also keeps the division from meeting zero.
    void mouseMoveEvent(QMouseEvent* event) override {
        const QRectF area = plotArea();
        if (!area.contains(event->position()) || area.width() <= 0) {
            m_owner.pointAt(std::nullopt);
            return;
        }
        const double fraction = (event->position().x() - area.left()) / area.width();
        const qint64 span = m_from.msecsTo(m_to);
        m_owner.pointAt(m_from.addMSecs(qint64(double(span) * fraction)));
    }
    void leaveEvent(QEvent*) override { m_owner.pointAt(std::nullopt); }

private:
    // Leaves 70 pixels on the left for the value marks, 8 on the right and 24 below for the times;
    // the top margin grows from 6 to 22 to fit the legend. At the fixed height of 230 the plot is
    // 200 pixels high without a legend and 184 with one. The lower limits of 1 keep the size
    // positive in a very small widget.
    QRectF plotArea() const {
        const double top = m_legend ? 22 : 6;
        return QRectF(70, top, std::max(1, width() - 78), std::max(1.0, height() - top - 24));
    }
    // The value range of the axis. It reaches down to zero when the values are positive, so bins
    // between 20 and 55 give 0 to 55, and it goes below zero when a minimum does.
    std::pair<double, double> domain() const {
        if (m_bins.isEmpty())
            return {0, 1};
        double lower = m_bins.front().minimum;
        double upper = m_bins.front().maximum;
        for (const StatisticsArchiveChartBin& bin : m_bins) {
            lower = std::min(lower, bin.minimum);
            upper = std::max(upper, bin.maximum);
        }
        lower = std::min(lower, 0.0);
        // Flat data, such as bins that are zero throughout, would make yOf divide by zero;
        // widening by one gives 0 to 1 instead.
        if (!(upper > lower))
            upper = lower + 1;
        return {lower, upper};
    }
    double xOf(const QDateTime& time, const QRectF& area) const {
        const double span = double(m_from.msecsTo(m_to));
        // An empty or reversed span, as before the first call of set, has no scale to divide by,
        // so the times fall on the left edge.
        if (span <= 0)
            return area.left();
        return area.left() + area.width() * double(m_from.msecsTo(time)) / span;
    }
    // Turns the scale over, as y grows downwards on screen: in an area with its bottom at 206 and
    // a height of 200, the value 25 on a scale of 0 to 100 lands at 156. The caller must pass an
    // upper above lower, which domain sees to.
    static double yOf(double value, const QRectF& area, double lower, double upper) {
        return area.bottom() - area.height() * (value - lower) / (upper - lower);
    }
    // The colour follows the label's place in m_labels, so the dots and the legend agree. A label
    // not in the list takes the first colour, a sixth label starts the colours over, and sources
    // with equal labels share one.
    const AdaptiveColor& colorOf(const QString& label) const {
        const qsizetype index = std::max<qsizetype>(0, m_labels.indexOf(label));
        return sourceColors()[index % sourceColors().size()];
    }

    // Used for formatting the value marks and for reporting the pointer; the bins come through
    // set.
    StatisticsArchiveChartView& m_owner;
    QList<StatisticsArchiveChartBin> m_bins;
    QStringList m_labels;
    bool m_legend = false;
    QDateTime m_from;
    QDateTime m_to;
    std::optional<QDateTime> m_selected;
};

// Builds the widgets from top to bottom and ends with refresh, which fills in their texts and
// creates the picker. The refresh has to stay last, since it writes to widgets made throughout
// this constructor.
StatisticsArchiveChartView::StatisticsArchiveChartView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_dependencies(std::move(dependencies)) {
    setObjectName(QStringLiteral("statisticsArchiveChart"));
    // A caller may supply its own target for Copy, for example to catch the text; otherwise it
    // goes to the system clipboard. copySelection calls the function without checking it, so it
    // has to be set here.
    if (!m_dependencies.copy)
        m_dependencies.copy = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_header = new KitText(QString(), headlineFont(), KitSystemColors::label());
    m_header->setObjectName(QStringLiteral("archiveChartHeader"));
    m_header->setHeading(true);
    column->addWidget(m_header);

    m_pickerRow = new QWidget;
    auto* pickerLayout = new QHBoxLayout(m_pickerRow);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(8);
    pickerLayout->addWidget(
        new KitText(QStringLiteral("History source"), KitFont::make(13, QFont::Normal), KitSystemColors::label()));
    // The label has index 0 and this stretch index 1 until rebuildPicker inserts the picker
    // between them.
    pickerLayout->addStretch(1);
    column->addWidget(m_pickerRow);

    m_plot = new StatisticsArchivePlot(*this);
    m_plot->setObjectName(QStringLiteral("archivePlot"));
    column->addWidget(m_plot);

    m_range = new KitText(QString(), KitFont::make(13, QFont::Normal), KitSystemColors::label());
    m_range->setObjectName(QStringLiteral("archiveRange"));
    column->addWidget(m_range);

    m_details = new QWidget;
    m_details->setObjectName(QStringLiteral("archiveDetails"));
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(4);
    m_detailsTitle = new KitText(QString(), headlineFont(), KitSystemColors::label());
    m_detailsValues = new KitText(QString(), KitFont::make(13, QFont::Normal), KitSystemColors::label());
    m_detailsCoverage = new KitText(QString(), captionFont(), KitSystemColors::secondaryLabel());
    m_clearSelection = new KitBorderedButton(QStringLiteral("Clear Selection"));
    m_clearSelection->setObjectName(QStringLiteral("clearSelection"));
    connect(m_clearSelection, &QAbstractButton::clicked, this, &StatisticsArchiveChartView::clearSelection);
    details->addWidget(m_detailsTitle);
    details->addWidget(m_detailsValues);
    details->addWidget(m_detailsCoverage);
    details->addWidget(m_clearSelection, 0, Qt::AlignLeft);
    column->addWidget(m_details);

    m_disclosure = new QToolButton;
    m_disclosure->setObjectName(QStringLiteral("intervalDetails"));
    m_disclosure->setText(QStringLiteral("Interval Details"));
    m_disclosure->setCheckable(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setArrowType(Qt::RightArrow);
    m_disclosure->setAutoRaise(true);
    connect(m_disclosure, &QToolButton::toggled, this, &StatisticsArchiveChartView::setShowsIntervals);
    column->addWidget(m_disclosure, 0, Qt::AlignLeft);

    m_intervals = new QWidget;
    auto* intervals = new QVBoxLayout(m_intervals);
    intervals->setContentsMargins(0, 0, 0, 0);
    intervals->setSpacing(6);
    m_table = new QTableWidget(0, 4);
    m_table->setObjectName(QStringLiteral("intervalTable"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Interval"), QStringLiteral("Mean"), QStringLiteral("Min–Max"), QStringLiteral("Source")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(0, 130);
    m_table->setColumnWidth(1, 110);
    m_table->setColumnWidth(2, 190);
    m_table->setWordWrap(false);
    m_table->setMinimumHeight(180);
    m_table->setFixedHeight(230);
    // Turns a row chosen by the user into an interval id. The guard skips changes made by
    // fillTable and refresh. Any selected cell gives the row, but the id is read from column 0,
    // where fillTable stores it.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        if (m_fillingTable)
            return;
        const QList<QTableWidgetItem*> chosen = m_table->selectedItems();
        if (chosen.isEmpty())
            selectInterval(std::nullopt);
        else
            selectInterval(m_table->item(chosen.front()->row(), 0)->data(Qt::UserRole).toString());
    });
    // The table copies its own cells otherwise; Copy here means the selected interval's line.
    m_table->installEventFilter(this);
    intervals->addWidget(m_table);
    intervals->addWidget(new KitText(
        QStringLiteral("Select a row to inspect an interval; press Ctrl+C to copy it. When sources overlap "
                       "in the chart, choose one source or use the table."),
        captionFont(), KitSystemColors::secondaryLabel()));
    // Starts closed, in step with the unchecked disclosure button and m_showsIntervals.
    m_intervals->setVisible(false);
    column->addWidget(m_intervals);

    m_caption = new KitText(QString(), captionFont(), KitSystemColors::secondaryLabel());
    m_caption->setObjectName(QStringLiteral("archiveCaption"));
    column->addWidget(m_caption);

    auto* copy = new QAction(this);
    copy->setShortcut(QKeySequence::Copy);
    // Makes Ctrl+C work while the focus is on this view or one of its children, without taking the
    // key from the rest of the window.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, &StatisticsArchiveChartView::copySelection);
    addAction(copy);
    refresh();
}

StatisticsArchiveChartView::~StatisticsArchiveChartView() = default;

// Catches the copy keys on the table. Qt first sends a ShortcutOverride; accepting it makes the
// key arrive as an ordinary KeyPress instead of triggering the shortcut action, and that KeyPress
// does the copying. Returning true keeps the event from the table's own handler.
bool StatisticsArchiveChartView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            event->accept();
            // Both events come for one key press, so copying on the ShortcutOverride too would
            // copy twice.
            if (event->type() == QEvent::KeyPress)
                copySelection();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Compares with the old values before overwriting them, since the answers decide what is cleared.
// A new metric drops the source, the interval and the date; a new span drops the interval and the
// date but keeps the source; new points or units keep the whole selection.
void StatisticsArchiveChartView::setInputs(const Inputs& inputs) {
    const bool metricChanged = inputs.metric != m_chart.metric;
    const bool daysChanged = inputs.days != m_chart.days;
    m_chart.points = inputs.points;
    m_chart.metric = inputs.metric;
    m_chart.days = inputs.days;
    m_chart.units = inputs.units;
    m_chart.bits = inputs.bits;
    m_chart.fahrenheit = inputs.fahrenheit;
    if (metricChanged)
        m_chart.selectedSource.clear();
    if (metricChanged || daysChanged) {
        m_chart.selectedInterval.reset();
        m_chart.selectedDate.reset();
    }
    refresh();
}

// Interval and date are dropped because they were picked among the bins of the former source. An
// empty key stands for all sources.
void StatisticsArchiveChartView::chooseSource(const QString& key) {
    if (key == m_chart.selectedSource)
        return;
    m_chart.selectedSource = key;
    m_chart.selectedInterval.reset();
    m_chart.selectedDate.reset();
    refresh();
}

// The early return does more than save work: while the pointer wanders outside the plot the date
// stays empty, so a row chosen in the table is not cleared by those moves. A changed date, also a
// change to none, does clear the row.
void StatisticsArchiveChartView::pointAt(const std::optional<QDateTime>& date) {
    if (date == m_chart.selectedDate)
        return;
    m_chart.selectedDate = date;
    m_chart.selectedInterval.reset();
    refresh();
}

void StatisticsArchiveChartView::selectInterval(const std::optional<QString>& id) {
    if (id == m_chart.selectedInterval)
        return;
    m_chart.selectedInterval = id;
    refresh();
}

// Drops both kinds of selection but keeps the chosen source.
void StatisticsArchiveChartView::clearSelection() {
    m_chart.selectedInterval.reset();
    m_chart.selectedDate.reset();
    refresh();
}

// Looks the bin up again at the time of copying, in the same way refresh does for the details.
// Without a selected bin the copy function is not called and the clipboard keeps its content.
void StatisticsArchiveChartView::copySelection() {
    if (const auto bin = m_chart.selectedBin(now()))
        m_dependencies.copy(m_chart.intervalCopyText(*bin));
}

void StatisticsArchiveChartView::setShowsIntervals(bool shown) {
    m_showsIntervals = shown;
    // When called from code, this makes the button emit toggled, which enters this method again;
    // by then the button agrees with shown, so the second call does not repeat it.
    if (m_disclosure->isChecked() != shown)
        m_disclosure->setChecked(shown);
    m_disclosure->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    m_intervals->setVisible(shown);
}

// Keeps the existing picker while its choices are unchanged, so a pointer move does not replace a
// widget the user may be working with. The caller must have filled m_sourceKeys to match choices
// beforehand.
void StatisticsArchiveChartView::rebuildPicker(const QStringList& choices, int current) {
    if (!m_picker || m_picker->choices() != choices) {
        delete m_picker;
        m_picker = new KitPicker(choices);
        m_picker->setObjectName(QStringLiteral("historySource"));
        m_picker->setAccessibleName(QStringLiteral("History source"));
        // Reads m_sourceKeys at the time of the choice, so the picker stays right when the keys
        // are rewritten under unchanged labels. The range test covers an index without a key.
        connect(m_picker, &KitPicker::activated, this, [this](int index) {
            if (index >= 0 && index < m_sourceKeys.size())
                chooseSource(m_sourceKeys[index]);
        });
        // Index 1 lies between the label and the stretch. The cast holds because the constructor
        // gave this row a QHBoxLayout.
        static_cast<QHBoxLayout*>(m_pickerRow->layout())->insertWidget(1, m_picker);
    }
    m_picker->setCurrentIndex(current);
}

// Rewrites the rows from the bins, one row per bin in the same order, reusing the cells already
// there. The guard is set first because clearing the selection or dropping rows could otherwise
// reach selectInterval and lose the user's choice.
void StatisticsArchiveChartView::fillTable(const QList<StatisticsArchiveChartBin>& bins) {
    m_fillingTable = true;
    m_table->clearSelection();
    m_table->setRowCount(int(bins.size()));
    const QLocale locale;
    // An "A" in the locale's short time format marks a 12-hour clock: "h:mm AP" gives times such
    // as "3:05 PM", while a format like "HH:mm" gives "15:05".
    const QString format = locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('A'), Qt::CaseInsensitive)
                               ? QStringLiteral("MMM d, h:mm AP")
                               : QStringLiteral("MMM d, HH:mm");
    // Digits of equal width keep the numbers in the mean and range columns lined up from row to
    // row.
    QFont digits = m_table->font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("monospace"));
    for (int row = 0; row < bins.size(); ++row) {
        const StatisticsArchiveChartBin& bin = bins[row];
        const auto cell = [&](int column, const QString& text, bool tabular) {
            QTableWidgetItem* item = m_table->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                m_table->setItem(row, column, item);
            }
            item->setText(text);
            if (tabular)
                item->setFont(digits);
            return item;
        };
        // The id kept in column 0 ties a row to its bin. The selection handler and refresh both
        // read it without testing for a missing cell, so each row must get this one.
        cell(0, locale.toString(bin.time.toLocalTime(), format), false)->setData(Qt::UserRole, bin.id);
        cell(1, m_chart.formatValue(bin.mean), true);
        cell(2, m_chart.formatValue(bin.minimum) + QStringLiteral(" – ") + m_chart.formatValue(bin.maximum), true);
        cell(3, bin.sourceLabel(), false);
    }
    m_fillingTable = false;
}

// Brings the widgets in line with m_chart. The time is read once, so the bins, the sources, the
// selected bin and the plot's window refer to the same moment.
void StatisticsArchiveChartView::refresh() {
    const QDateTime current = now();
    const QList<StatisticsArchiveChartBin> visible = m_chart.visibleBins(current);
    const QList<StatisticsArchiveChartBin> sources = m_chart.recordedSources(current);
    const std::optional<StatisticsArchiveChartBin> selected = m_chart.selectedBin(current);

    m_header->setText(rawValue(m_chart.metric));

    QStringList choices{QStringLiteral("All recorded sources")};
    // Runs parallel to choices: row 0 holds the empty key for all sources, so two recorded sources
    // give three entries in both lists. An entry added to one must be added to the other.
    m_sourceKeys = {QString()};
    QStringList labels;
    for (const StatisticsArchiveChartBin& bin : sources) {
        choices.append(bin.sourceLabel());
        m_sourceKeys.append(bin.sourceKey());
        labels.append(bin.sourceLabel());
    }
    // A chosen source without measurements in this span keeps a row of its own instead of falling
    // back to all sources. It also means the indexOf below finds the key.
    if (!m_chart.selectedSource.isEmpty() && !m_sourceKeys.contains(m_chart.selectedSource)) {
        choices.append(QStringLiteral("Selected source (no measurements)"));
        m_sourceKeys.append(m_chart.selectedSource);
    }
    rebuildPicker(choices, int(m_sourceKeys.indexOf(m_chart.selectedSource)));

    const bool legend = sources.size() >= 2 && sources.size() <= 4;
    // The window ends now and starts the given number of days earlier: 7 days is 604,800 seconds.
    m_plot->set(visible, labels, legend, current.addSecs(-qint64(m_chart.days) * 86400), current,
                m_chart.selectedDate);
    m_plot->setAccessibleName(rawValue(m_chart.metric) + QStringLiteral(", saved history"));
    m_plot->setAccessibleDescription(
        QStringLiteral("%1 measured intervals. Dots show means; vertical ranges show minima and maxima.")
            .arg(visible.size()));

    if (visible.isEmpty()) {
        m_range->setText(noMeasurementsText);
        m_range->setColor(KitSystemColors::secondaryLabel());
    } else {
        // The true extremes of the visible bins. Unlike the plot's axis they are not stretched to
        // zero: bins of 20 to 40 and 30 to 55 read as 20 to 55.
        double lowest = visible.front().minimum;
        double highest = visible.front().maximum;
        for (const StatisticsArchiveChartBin& bin : visible) {
            lowest = std::min(lowest, bin.minimum);
            highest = std::max(highest, bin.maximum);
        }
        m_range->setText(QStringLiteral("Range  ") + m_chart.formatValue(lowest) + QStringLiteral(" – ") +
                         m_chart.formatValue(highest));
        m_range->setColor(KitSystemColors::label());
    }

    // With nothing selected the details are hidden but keep their last texts, which is why
    // detailsLines tests for hiding first.
    m_details->setVisible(selected.has_value());
    if (selected) {
        const QLocale locale;
        m_detailsTitle->setText(locale.toString(selected->time.toLocalTime().date(), QLocale::ShortFormat) +
                                QLatin1Char(' ') +
                                locale.toString(selected->time.toLocalTime().time(), QStringLiteral("HH:mm:ss")) +
                                QStringLiteral(" · ") + selected->sourceLabel());
        m_detailsValues->setText(QStringLiteral("Mean ") + m_chart.formatValue(selected->mean) +
                                 QStringLiteral(" · Minimum ") + m_chart.formatValue(selected->minimum) +
                                 QStringLiteral(" · Maximum ") + m_chart.formatValue(selected->maximum));
        m_detailsCoverage->setText(QStringLiteral("%1 contributing samples · %2 seconds of measured coverage")
                                       .arg(selected->samples)
                                       .arg(localNumber(selected->seconds, 1)));
    }

    // Pointer moves change only the selection: the rows are written again only when the bins or
    // their texts' inputs changed.
    const auto tableKey = std::make_tuple(m_chart.metric, m_chart.units, m_chart.bits, m_chart.fahrenheit);
    // Both sides start out empty, so a first refresh without bins writes no rows. The key is
    // compared as well because a change of unit alters the cell texts while the bins may stay
    // equal.
    if (visible != m_tableBins || tableKey != m_tableKey) {
        fillTable(visible);
        m_tableBins = visible;
        m_tableKey = tableKey;
    }
    // Puts the row selection back after each refresh. Without the guard, clearing it would report
    // an empty selection and erase the interval just chosen. An id that no row carries any more
    // leaves the table without a selected row.
    m_fillingTable = true;
    m_table->clearSelection();
    if (m_chart.selectedInterval) {
        for (int row = 0; row < m_table->rowCount(); ++row) {
            if (m_table->item(row, 0)->data(Qt::UserRole).toString() == *m_chart.selectedInterval)
                m_table->selectRow(row);
        }
    }
    m_fillingTable = false;

    m_caption->setText(
        QStringLiteral("Dots: time-weighted averages · Vertical ranges: minimum–maximum. Chart resolution: ") +
        resolutionText(m_chart.days) +
        QStringLiteral(". Source changes remain separate; CSV keeps the five-minute summaries."));
}

bool StatisticsArchiveChartView::legendShown() const {
    return m_plot->legend();
}

// The picker exists from construction on, as the constructor's refresh creates it.
QStringList StatisticsArchiveChartView::sourceChoices() const {
    return m_picker->choices();
}

int StatisticsArchiveChartView::sourceIndex() const {
    return m_picker->currentIndex();
}

QString StatisticsArchiveChartView::rangeText() const {
    return m_range->text();
}

// Asks isHidden rather than isVisible, so the answer is also right while the view itself is not on
// screen.
bool StatisticsArchiveChartView::detailsShown() const {
    return !m_details->isHidden();
}

QStringList StatisticsArchiveChartView::detailsLines() const {
    if (m_details->isHidden())
        return {};
    return {m_detailsTitle->text(), m_detailsValues->text(), m_detailsCoverage->text()};
}

QWidget* StatisticsArchiveChartView::plot() const {
    return m_plot;
}

QString StatisticsArchiveChartView::plotAccessibleValue() const {
    return m_plot->accessibleDescription();
}

QString StatisticsArchiveChartView::captionText() const {
    return m_caption->text();
}

} // namespace talvorn
