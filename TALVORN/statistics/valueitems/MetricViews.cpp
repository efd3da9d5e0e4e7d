/*
 * Builds the CPU, memory, network, storage, sensor, GPU and battery panels of the statistics
 * display from small shared headlines, lines, bars and charts. The panels based on MetricInsight
 * create their lasting widgets in the constructor and end it with connectRefresh(), which fills
 * them and ties later refreshes to the controller's signals. A refresh reads the current snapshot,
 * with history and preferences where needed, updates the widgets in place, and rebuilds the gauge,
 * volume blocks or sensor rows when their content changed. The battery panel draws on the
 * callbacks in its Dependencies instead. Several accessors read a widget's hidden flag to report
 * what is shown.
 */
#include "TALVORN/statistics/valueitems/MetricViews.h"

#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/InSightRefresh.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3AreaChart.h"
#include "TALVORN/kit/V3Gauge.h"
#include "TALVORN/kit/V3StackedBar.h"
#include "TALVORN/kit/ExportFormatting.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/valueitems/BatteryDetails.h"
#include "TALVORN/statistics/valueitems/BatteryRecentChart.h"
#include "platform/appearance/Appearance.h"
#include "platform/sensors/HardwareSnapshot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace talvorn {

// The colour is built on the first call and lives until the program exits, so callers may keep the
// reference. Panels derive weaker shades from it with withOpacity(), such as 0.6 for System beside
// User, so a change here recolours those as well.
const AdaptiveColor& metricAccent() {
    static const AdaptiveColor color{QColor(0xD4, 0x6F, 0x00), QColor(0xFF, 0x9F, 0x0A), QColor(0xB4, 0x5E, 0x00),
                                     QColor(0xFF, 0x9F, 0x0A)};
    return color;
}

// Marks the Free line in the memory panel, so that unused memory stands apart from the accent
// shades of the used parts.
const AdaptiveColor& metricNeutralFill() {
    static const AdaptiveColor color{QColor(0xF0, 0xF0, 0xF5), QColor(0x3A, 0x3A, 0x40), QColor(0xE4, 0xE4, 0xEA),
                                     QColor(0x46, 0x46, 0x4D)};
    return color;
}

namespace {

QFont regular(qreal size) {
    return KitFont::make(size, QFont::Normal);
}
QFont semibold(qreal size) {
    return KitFont::make(size, QFont::DemiBold);
}

// Only the exact text "decimal" selects decimal units. An empty, unknown or differently cased
// value falls back to binary.
ByteUnitBase unitBase(const StatisticsOptions& options) {
    return options.units == QStringLiteral("decimal") ? ByteUnitBase::decimal : ByteUnitBase::binary;
}

// The layout object stays installed on its widget: callers add new widgets to the same layout
// straight afterwards.
void clearLayout(QLayout* layout) {
    emptyLayout(layout);
}

// Passing the owner to the constructor installs the layout on it. The refresh() methods depend on
// this: they fetch the layout back with layout() and cast it to QVBoxLayout without a check, so a
// holder they refill must be set up through this function and not through row().
QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A small filled circle or a system symbol, drawn in the widget's appearance.
class Mark final : public QWidget {
public:
    // A colour takes precedence over a symbol, and with neither of them nothing is painted. The
    // diameter matters for a dot only, so callers that want a symbol pass 0.
    Mark(std::optional<AdaptiveColor> color, std::optional<QString> symbol, qreal diameter)
        : m_color(std::move(color)), m_symbol(std::move(symbol)), m_diameter(diameter) {
        // The member is tested because the parameter has already been moved from. A fractional
        // diameter is rounded up so that the circle is not clipped at the widget's edge.
        setFixedSize(m_color ? QSize(int(std::ceil(diameter)), int(std::ceil(diameter))) : QSize(16, 14));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        if (m_color) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_color->resolve(appearance));
            painter.drawEllipse(QRectF(0, 0, m_diameter, m_diameter));
        } else if (m_symbol) {
            // A 12 unit symbol in the 16 by 14 widget starts at x = 2 and y = 1. The colour is
            // resolved while painting, so a repaint picks up a changed appearance, and the device
            // pixel ratio is passed along for dense screens.
            const QPixmap pixmap = KitSymbols::pixmap(*m_symbol, 12, KitSystemColors::secondaryLabel().resolve(appearance),
                                                      devicePixelRatioF());
            painter.drawPixmap(QPointF((width() - 12) / 2.0, (height() - 12) / 2.0), pixmap);
        }
    }

private:
    std::optional<AdaptiveColor> m_color;
    std::optional<QString> m_symbol;
    qreal m_diameter;
};

// One bar per core, as tall as its load, stretched to equal shares of the width.
class CoreBars final : public QWidget {
public:
    static constexpr int barsHeight = 34;
    CoreBars() {
        setFixedHeight(barsHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setLoads(QList<double> loads) {
        m_loads = std::move(loads);
        setAccessibleName(QStringLiteral("%1 cores").arg(m_loads.size()));
        update();
    }
    const QList<double>& loads() const { return m_loads; }

protected:
    void paintEvent(QPaintEvent*) override {
        // Leaving early also keeps the width calculation below from dividing by zero.
        if (m_loads.isEmpty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = metricAccent().resolve(KitEnvironment::appearance(this));
        const double spacing = 3;
        const double n = double(m_loads.size());
        // The bars share what is left after the n - 1 gaps: 8 cores in a width of 200 leave 200 -
        // 21 = 179, which is 22.375 for each bar. The floor of 1 keeps bars visible when the gaps
        // would use up the width.
        const double barWidth = std::max(1.0, (width() - spacing * (n - 1)) / n);
        for (qsizetype i = 0; i < m_loads.size(); ++i) {
            // Finiteness is tested before clamping because std::clamp hands NaN back unchanged. A
            // core without a usable figure is drawn as idle.
            const double load = std::clamp(std::isfinite(m_loads[i]) ? m_loads[i] : 0.0, 0.0, 1.0);
            // A load of 0.5 gives a bar 17 high with an opacity of 0.675. An idle core still shows
            // a stub 3 high at 0.35, so the number of cores can be read from the bars. The offset
            // barsHeight - h below makes the bars stand on the bottom edge.
            const double h = std::max(3.0, load * barsHeight);
            QColor fill = accent;
            fill.setAlphaF(0.65 * load + 0.35);
            QPainterPath path;
            path.addRoundedRect(QRectF(double(i) * (barWidth + spacing), barsHeight - h, barWidth, h), 2, 2);
            painter.fillPath(path, fill);
        }
    }

private:
    QList<double> m_loads;
};

// Turns history into chart samples, with the callback picking the figure to plot. Points without a
// value, or with an infinite or NaN one, are left out and not plotted as zero. The others keep
// their own time and order, so a gap in the readings remains a gap in the sample times.
QList<V3AreaChart::Sample> samples(const QList<StatisticsHistoryPoint>& history,
                                   const std::function<std::optional<double>(const StatisticsHistoryPoint&)>& value) {
    QList<V3AreaChart::Sample> result;
    result.reserve(history.size());
    for (const StatisticsHistoryPoint& point : history) {
        if (const std::optional<double> v = value(point); v && std::isfinite(*v))
            result.append({point.time, *v});
    }
    return result;
}

} // namespace

// The detail label is created even when there is no detail and is merely hidden, so setTexts() can
// bring it in later without changing the layout.
MetricHeadline::MetricHeadline(const QString& value, const QString& label, const std::optional<QString>& detail,
                               QWidget* parent)
    : QWidget(parent) {
    auto* layout = column(this, 0);
    // A long rate shrinks to 0.6 of its size before it is cut.
    m_value = new FittingText(value, KitFont::make(34, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label(),
                              1, 0.6);
    m_value->setObjectName(QStringLiteral("headlineValue"));
    layout->addWidget(m_value);
    auto* line = new QWidget;
    auto* labels = row(line, 6);
    m_label = new KitText(label, semibold(12), KitSystemColors::secondaryLabel());
    m_label->setMaxLines(1);
    m_detail = new KitText(detail.value_or(QString()), regular(12), KitSystemColors::tertiaryLabel());
    m_detail->setMaxLines(1);
    m_detail->setKeepsWidestWidth(true);
    m_detail->setVisible(detail.has_value());
    labels->addWidget(m_label);
    labels->addWidget(m_detail);
    labels->addStretch(1);
    layout->addWidget(line);
    setAccessibleName(label + QStringLiteral(", ") + value);
}

// A missing detail both empties and hides its label. The hidden flag is what detail() goes by, so
// a present but empty detail is still told apart from none.
void MetricHeadline::setTexts(const QString& value, const QString& label, const std::optional<QString>& detail) {
    m_value->setText(value);
    m_label->setText(label);
    m_detail->setText(detail.value_or(QString()));
    m_detail->setVisible(detail.has_value());
    // Each change of the name is told to assistive technology: only a change is made.
    if (const QString name = label + QStringLiteral(", ") + value; accessibleName() != name)
        setAccessibleName(name);
}

QString MetricHeadline::value() const {
    return m_value->text();
}
QString MetricHeadline::label() const {
    return m_label->text();
}
// isHidden() reflects the explicit setVisible(false), whereas isVisible() is also false while a
// parent has not been shown yet. The answer therefore does not depend on whether the window is
// open, and the accessors further down rest on the same rule.
std::optional<QString> MetricHeadline::detail() const {
    if (m_detail->isHidden())
        return std::nullopt;
    return m_detail->text();
}

// If both a colour and a symbol are given, the colour wins and the symbol is ignored. m_mark
// records which of the three cases was taken.
MetricLine::MetricLine(const QString& label, const QString& value, const std::optional<QString>& symbol,
                       const std::optional<AdaptiveColor>& color, QWidget* parent)
    : QWidget(parent) {
    auto* layout = row(this, 8);
    if (color) {
        layout->addWidget(new Mark(color, std::nullopt, 8), 0, Qt::AlignVCenter);
        m_mark = QStringLiteral("dot");
    } else if (symbol) {
        layout->addWidget(new Mark(std::nullopt, symbol, 0), 0, Qt::AlignVCenter);
        m_mark = QStringLiteral("symbol");
    } else {
        m_mark = QStringLiteral("none");
    }
    m_label = new KitText(label, regular(12), KitSystemColors::secondaryLabel());
    m_label->setMaxLines(1);
    layout->addWidget(m_label);
    layout->addSpacing(8);
    layout->addStretch(1);
    m_value = new KitText(value, semibold(12), KitSystemColors::label());
    m_value->setMaxLines(1);
    // Read again every second: a narrower figure keeps its room, so the insight is not laid out again.
    m_value->setKeepsWidestWidth(true);
    m_value->setAlignment(Qt::AlignRight);
    layout->addWidget(m_value);
    setAccessibleName(label + QStringLiteral(", ") + value);
}

// The label is fixed at construction, so the accessible name is put together from it and the new
// value. The name is set only when it differs, for the same reason as in
// MetricHeadline::setTexts().
void MetricLine::setValue(const QString& value) {
    m_value->setText(value);
    if (const QString name = m_label->text() + QStringLiteral(", ") + value; accessibleName() != name)
        setAccessibleName(name);
}
QString MetricLine::label() const {
    return m_label->text();
}
QString MetricLine::value() const {
    return m_value->text();
}

// The controller is held by reference and not owned, so it must outlive the panel. No refresh
// happens here: the derived panel's widgets do not exist yet, and a virtual call made in a base
// constructor would not reach the derived class.
MetricInsight::MetricInsight(StatisticsController& statistics, QWidget* parent)
    : QWidget(parent), m_statistics(statistics) {}

// Must be the last step of a derived constructor, because it ends in refresh(), which uses the
// widgets and members set up before it. Panels that plot history need Follows::snapshotAndHistory
// to be told of new points.
void MetricInsight::connectRefresh(Follows follows) {
    // A page stops drawing what its sheet covers whole, and scrolls the rest out of sight: measuring and
    // laying out new figures there every second was work for nobody.
    auto* inSight = new InSightRefresh(*this, [this] { refresh(); });
    // The signals lead to request() and not to refresh() itself, which leaves it to InSightRefresh
    // when the work is done.
    connect(&m_statistics, &StatisticsController::snapshotChanged, inSight, &InSightRefresh::request);
    if (follows == Follows::snapshotAndHistory)
        connect(&m_statistics, &StatisticsController::historyChanged, inSight, &InSightRefresh::request);
    // Byte units, bit rates and the temperature scale come from the preferences, so the texts can
    // change without any new reading.
    connect(&m_statistics, &StatisticsController::preferencesChanged, inSight, &InSightRefresh::request);
    // Called directly and not through request(), so the panel has its content as soon as it is
    // built.
    refresh();
}

// ---- CPU

CPUInsight::CPUInsight(StatisticsController& statistics, bool compact, QWidget* parent)
    : MetricInsight(statistics, parent) {
    setObjectName(QStringLiteral("cpuInsight"));
    auto* layout = column(this, 12);
    auto* header = new QWidget;
    auto* headerRow = row(header, 8);
    m_headline = new MetricHeadline(formatPercent(std::nullopt), QStringLiteral("CPU"), std::nullopt);
    headerRow->addWidget(m_headline, 0, Qt::AlignTop);
    headerRow->addStretch(1);
    m_shares = new QWidget;
    m_shares->setFixedWidth(150);
    auto* shares = column(m_shares, 2);
    m_user = new MetricLine(QStringLiteral("User"), QString(), std::nullopt, metricAccent());
    m_system = new MetricLine(QStringLiteral("System"), QString(), std::nullopt, metricAccent().withOpacity(0.6));
    shares->addWidget(m_user);
    shares->addWidget(m_system);
    headerRow->addWidget(m_shares, 0, Qt::AlignTop);
    layout->addWidget(header);
    m_chart = new V3AreaChart({}, metricAccent(), 100, compact ? 70 : 110, QStringLiteral("CPU percent"),
                              QStringLiteral(" %"), {}, true, std::nullopt);
    layout->addWidget(m_chart);
    m_cores = new QWidget;
    auto* cores = column(m_cores, 4);
    auto* bars = new CoreBars;
    // refresh() and coreLoads() cast this member back to CoreBars with static_cast, which checks
    // nothing, so it must never point to a widget of another class.
    m_bars = bars;
    cores->addWidget(bars);
    m_legend = new KitText(QString(), regular(11), KitSystemColors::secondaryLabel());
    cores->addWidget(m_legend);
    layout->addWidget(m_cores);
    connectRefresh();
}

void CPUInsight::refresh() {
    const std::optional<StatisticsSnapshot>& snapshot = m_statistics.snapshot();
    const std::optional<CPULoad> cpu = snapshot ? snapshot->cpu : std::nullopt;
    std::optional<QString> detail;
    // The load average belongs to the system part of the snapshot and not to the CPU part, so it
    // can be shown while the CPU figures are missing. The list is tested for emptiness before
    // front() is read. A first average of 1.5 reads "load 1.50" in an English locale.
    if (snapshot && snapshot->system && !snapshot->system->loadAverages.isEmpty())
        detail = QStringLiteral("load ") + QLocale().toString(snapshot->system->loadAverages.front(), 'f', 2);
    // The figures are fractions of one: user 0.30 and system 0.12 pass 0.42 to formatPercent().
    // The chart is labelled in percent, which is why the history values below are multiplied by
    // 100 and the same load is plotted as 42.
    m_headline->setTexts(formatPercent(cpu ? std::optional(cpu->user + cpu->system) : std::nullopt),
                         QStringLiteral("CPU"), detail);
    // Without a CPU reading the two lines are hidden but keep their last figures, so lines()
    // checks this widget before handing them out.
    m_shares->setVisible(cpu.has_value());
    if (cpu) {
        m_user->setValue(formatPercent(cpu->user));
        m_system->setValue(formatPercent(cpu->system));
    }
    m_chart->setValues(samples(m_statistics.history(), [](const StatisticsHistoryPoint& point) {
        return point.cpu ? std::optional(*point.cpu * 100) : std::nullopt;
    }));
    // CPU totals can arrive without figures for the cores. The bars and the legend are then
    // emptied as well as hidden, because coreLegend() returns the legend's text without looking at
    // the hidden flag.
    const bool cores = cpu && !cpu->cores.isEmpty();
    m_cores->setVisible(cores);
    static_cast<CoreBars*>(m_bars)->setLoads(cores ? cpu->cores : QList<double>());
    // The kernel names no performance and efficiency cores to this view yet: the layout is unknown.
    m_legend->setText(cores ? QStringLiteral("%1 cores").arg(cpu->cores.size()) : QString());
}

QList<MetricLine*> CPUInsight::lines() const {
    if (m_shares->isHidden())
        return {};
    return {m_user, m_system};
}

QList<double> CPUInsight::coreLoads() const {
    return m_cores->isHidden() ? QList<double>() : static_cast<CoreBars*>(m_bars)->loads();
}

QString CPUInsight::coreLegend() const {
    return m_legend->text();
}

// ---- Memory

MemoryInsight::MemoryInsight(StatisticsController& statistics, bool compact, QWidget* parent)
    : MetricInsight(statistics, parent) {
    setObjectName(QStringLiteral("memoryInsight"));
    auto* layout = column(this, 12);
    auto* header = new QWidget;
    auto* headerRow = row(header, 16);
    m_headline = new MetricHeadline(formatPercent(std::nullopt), QStringLiteral("Memory"), std::nullopt);
    headerRow->addWidget(m_headline, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    // The holder starts out empty and gets its layout now, so that refresh() can put in a gauge
    // once a pressure level is known and take it out again.
    m_gaugeHolder = new QWidget;
    column(m_gaugeHolder, 0);
    headerRow->addWidget(m_gaugeHolder, 0, Qt::AlignVCenter);
    layout->addWidget(header);
    m_composition = new QWidget;
    column(m_composition, 4);
    layout->addWidget(m_composition);
    // A compact panel gets no history chart, so refresh() tests m_chart before feeding it.
    if (!compact) {
        m_chart = new V3AreaChart({}, metricAccent(), 100, 80, QStringLiteral("Memory percent"), QStringLiteral(" %"),
                                  {}, true, std::nullopt);
        layout->addWidget(m_chart);
    }
    connectRefresh();
}

void MemoryInsight::refresh() {
    const std::optional<StatisticsSnapshot>& snapshot = m_statistics.snapshot();
    const auto memory = snapshot ? snapshot->memory : std::nullopt;
    const ByteUnitBase units = unitBase(m_statistics.preferences().effectiveOptions());
    // Saturating: the kernel's parts can add up to more than a 64-bit count only through corruption.
    const quint64 used = memory ? std::min(memory->app + memory->wired, std::numeric_limits<quint64>::max() - memory->compressed) +
                                      memory->compressed
                                : 0;
    // For example, 4 GiB for programs, 2 GiB for the kernel and 1 GiB compressed on a 16 GiB
    // machine make 7 GiB used, a share of 0.4375 and 9 GiB free.
    std::optional<double> share;
    if (memory)
        share = double(used) / double(memory->physical);
    m_headline->setTexts(formatPercent(share), QStringLiteral("Memory"),
                         memory ? std::optional(formatByteCount(used, units) + QStringLiteral(" of ") +
                                                formatByteCount(memory->physical, units))
                                : std::nullopt);

    // Pressure arrives as a level and not as a measurement, so each level is given a fixed place
    // on the gauge. These places say nothing about the share of memory in use. Without a level the
    // optional stays empty and the gauge is removed.
    std::optional<std::pair<double, QString>> gauge;
    if (snapshot && snapshot->system && snapshot->system->pressure) {
        switch (*snapshot->system->pressure) {
        case platform::MemoryPressure::normal:
            gauge = {0.18, QStringLiteral("Normal")};
            break;
        case platform::MemoryPressure::warning:
            gauge = {0.55, QStringLiteral("Elevated")};
            break;
        case platform::MemoryPressure::critical:
            gauge = {0.9, QStringLiteral("Critical")};
            break;
        }
    }
    const std::optional<double> gaugeValue = gauge ? std::optional(gauge->first) : std::nullopt;
    // Comparing the number alone is enough, since each of the three numbers goes with one text. An
    // empty optional differs from any number, so a level that appears or disappears is noticed
    // too, while an unchanged level leaves the gauge alone.
    if (gaugeValue != m_gaugeValue) {
        clearLayout(m_gaugeHolder->layout());
        if (gauge)
            m_gaugeHolder->layout()->addWidget(new V3Gauge(gauge->first, gauge->second));
        m_gaugeValue = gaugeValue;
    }
    m_gaugeHolder->setVisible(gauge.has_value());

    m_composition->setVisible(memory.has_value());
    if (memory) {
        const QList<V3StackedBar::Part> parts{{QStringLiteral("Programs"), double(memory->app), metricAccent()},
                                              {QStringLiteral("Kernel"), double(memory->wired), metricAccent().withOpacity(0.6)},
                                              {QStringLiteral("zswap and zram"), double(memory->compressed),
                                               metricAccent().withOpacity(0.45)}};
        // The parts may add up to more than the physical memory, and an unsigned subtraction would
        // then wrap round to a huge figure, so free memory stops at 0.
        const quint64 free = memory->physical > used ? memory->physical - used : 0;
        // The bar and its lines are made with the first memory reading and reused from then on.
        // The lines for the parts go into m_parts in the order of the list, while Free and Swap
        // have members of their own. This keeps m_parts[i] matched to parts[i] in the loop below,
        // so a new part has to be present from the first build on.
        if (!m_bar) {
            auto* layout = static_cast<QVBoxLayout*>(m_composition->layout());
            m_bar = new V3StackedBar(parts, double(memory->physical));
            layout->addWidget(m_bar);
            for (const V3StackedBar::Part& part : parts) {
                m_parts << new MetricLine(part.label, QString(), std::nullopt, part.color);
                layout->addWidget(m_parts.back());
            }
            m_free = new MetricLine(QStringLiteral("Free"), QString(), std::nullopt, metricNeutralFill());
            layout->addWidget(m_free);
            m_swap = new MetricLine(QStringLiteral("Swap used"), QString(), QStringLiteral("arrow.left.arrow.right"),
                                    std::nullopt);
            layout->addWidget(m_swap);
        }
        m_bar->setParts(parts, double(memory->physical));
        // The byte counts went through double for the bar and are turned back here. Counts below
        // 2^53 survive this unchanged.
        for (qsizetype i = 0; i < parts.size(); ++i)
            m_parts[i]->setValue(formatByteCount(quint64(parts[i].value), units));
        m_free->setValue(formatByteCount(free, units));
        // If swap is not reported, the line keeps its old text but is hidden, and composition()
        // leaves hidden lines out.
        if (memory->swap)
            m_swap->setValue(formatByteCount(*memory->swap, units));
        m_swap->setVisible(memory->swap.has_value());
    }
    if (m_chart) {
        m_chart->setValues(samples(m_statistics.history(), [](const StatisticsHistoryPoint& point) {
            return point.memory ? std::optional(*point.memory * 100) : std::nullopt;
        }));
    }
}

// Gathers the lines from the widgets themselves, so the result is what the panel shows, with the
// same formatting. QMap sorts by label, so the order is not the one on screen. Before the first
// memory reading the result is empty.
QMap<QString, QString> MemoryInsight::composition() const {
    QMap<QString, QString> result;
    if (m_composition->isHidden())
        return result;
    for (MetricLine* line : m_composition->findChildren<MetricLine*>()) {
        if (!line->isHidden())
            result.insert(line->label(), line->value());
    }
    return result;
}

// ---- Network

NetworkInsight::NetworkInsight(StatisticsController& statistics, bool compact, QWidget* parent)
    : MetricInsight(statistics, parent) {
    setObjectName(QStringLiteral("networkInsight"));
    auto* layout = column(this, 12);
    auto* header = new QWidget;
    auto* headerRow = row(header, 24);
    m_download = new MetricHeadline(QString(), QStringLiteral("Download"), std::nullopt);
    m_upload = new MetricHeadline(QString(), QStringLiteral("Upload"), std::nullopt);
    headerRow->addWidget(m_download, 1, Qt::AlignTop);
    headerRow->addWidget(m_upload, 1, Qt::AlignTop);
    m_interface = new KitText(QString(), regular(12), KitSystemColors::secondaryLabel());
    m_interface->setMaxLines(1);
    m_interface->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    headerRow->addWidget(m_interface, 0, Qt::AlignTop);
    layout->addWidget(header);
    // The preferences are read anew on each call, so charts that keep this function format with
    // the current units after a change. It captures this, which holds because both charts are
    // placed in this panel's layout and so become its children.
    const auto rate = [this](double value) {
        const StatisticsOptions options = m_statistics.preferences().effectiveOptions();
        return formatDataRate(value, unitBase(options), options.networkBits);
    };
    m_downloadChart = new V3AreaChart({}, metricAccent(), std::nullopt, compact ? 56 : 80, QStringLiteral("Download rate"),
                                      QString(), rate, true, std::nullopt);
    m_uploadChart = new V3AreaChart({}, metricAccent().withOpacity(0.6), std::nullopt, compact ? 40 : 56,
                                    QStringLiteral("Upload rate"), QString(), rate, true, std::nullopt);
    layout->addWidget(m_downloadChart);
    layout->addWidget(m_uploadChart);
    connectRefresh();
}

void NetworkInsight::refresh() {
    const std::optional<StatisticsSnapshot>& snapshot = m_statistics.snapshot();
    const StatisticsOptions options = m_statistics.preferences().effectiveOptions();
    // The options are read once for the refresh, so both headlines use the same units. A missing
    // rate is passed on as empty, leaving the text for that case to formatDataRate().
    const auto rate = [&](std::optional<double> value) {
        return formatDataRate(value, unitBase(options), options.networkBits);
    };
    const std::optional<NetworkRate> network = snapshot ? snapshot->network : std::nullopt;
    m_download->setTexts(rate(network ? std::optional(network->received) : std::nullopt), QStringLiteral("Download"),
                         std::nullopt);
    m_upload->setTexts(rate(network ? std::optional(network->sent) : std::nullopt), QStringLiteral("Upload"), std::nullopt);
    // The interface is reported apart from the rates, so its name can be shown while no rate is
    // known yet. Without one the label is cleared and hidden, and interfaceName() returns nothing.
    const bool hasInterface = snapshot && snapshot->interface;
    m_interface->setVisible(hasInterface);
    m_interface->setText(hasInterface ? snapshot->interface->name : QString());
    // Rates are plotted as they come, without the factor of 100 that the CPU and memory charts
    // need. Points that lack one direction are left out of that direction's chart only.
    m_downloadChart->setValues(
        samples(m_statistics.history(), [](const StatisticsHistoryPoint& point) { return point.received; }));
    m_uploadChart->setValues(samples(m_statistics.history(), [](const StatisticsHistoryPoint& point) { return point.sent; }));
}

std::optional<QString> NetworkInsight::interfaceName() const {
    if (m_interface->isHidden())
        return std::nullopt;
    return m_interface->text();
}

// ---- Storage

StorageInsight::StorageInsight(StatisticsController& statistics, QWidget* parent) : MetricInsight(statistics, parent) {
    setObjectName(QStringLiteral("storageInsight"));
    auto* layout = column(this, 12);
    m_list = new QWidget;
    column(m_list, 12);
    layout->addWidget(m_list);
    connectRefresh();
}

// Matches the volumes of the snapshot with the blocks already shown. Each block still wanted is
// taken out of m_blocks and put into kept, so what remains in m_blocks after the loop belongs to
// volumes that are gone. Without a snapshot the list of volumes is empty and all blocks are
// removed.
void StorageInsight::refresh() {
    const std::optional<StatisticsSnapshot>& snapshot = m_statistics.snapshot();
    const ByteUnitBase units = unitBase(m_statistics.preferences().effectiveOptions());
    const QList<VolumeMetrics> volumes = snapshot && snapshot->volumes ? *snapshot->volumes : QList<VolumeMetrics>();
    QStringList order;
    QMap<QString, QWidget*> kept;
    auto* layout = static_cast<QVBoxLayout*>(m_list->layout());
    for (const VolumeMetrics& volume : volumes) {
        const QString id = volume.id();
        // The first volume with a given id wins. Without this test a repeat would no longer find
        // its block in m_blocks, would build a second one and would replace the first in kept,
        // leaving that one on screen but untracked.
        if (kept.contains(id))
            continue;
        // A block's bar has no setter: a block is made again only when its figures changed.
        const quint64 used = volume.total > volume.available ? volume.total - volume.available : 0;
        const QString freeText = formatByteCount(volume.available, units) + QStringLiteral(" free");
        const QString usedText = formatByteCount(used, units) + QStringLiteral(" of ") +
                                 formatByteCount(volume.total, units) + QStringLiteral(" used");
        QWidget* block = m_blocks.take(id);
        // This text is the block's identity and is also what volumeTexts() takes apart. The name
        // stands last so that a '|' in it cannot shift the two parts that are read back.
        const QString texts = freeText + QLatin1Char('|') + usedText + QLatin1Char('|') + volume.name;
        // A block whose texts differ is deleted at once. Destroying a widget also takes it out of
        // its layout, so the replacement can be inserted at the same place below.
        if (block && block->property("texts").toString() != texts) {
            delete block;
            block = nullptr;
        }
        if (!block) {
            block = new QWidget;
            block->setProperty("texts", texts);
            auto* blockColumn = column(block, 6);
            auto* title = new QWidget;
            auto* titleRow = row(title, 6);
            auto* icon = new QLabel;
            // The volume mounted at "/" gets the internal drive symbol, and other paths get the
            // external one, whatever the hardware is.
            icon->setPixmap(KitSymbols::pixmap(volume.path == QStringLiteral("/") ? QStringLiteral("internaldrive.fill")
                                                                                  : QStringLiteral("externaldrive.fill"),
                                               14, metricAccent().resolve(KitEnvironment::appearance(this)),
                                               devicePixelRatioF()));
            titleRow->addWidget(icon);
            auto* name = new KitText(volume.name, semibold(14), KitSystemColors::label());
            name->setMaxLines(1);
            titleRow->addWidget(name, 1);
            titleRow->addWidget(new KitText(freeText, semibold(12), KitSystemColors::label()));
            blockColumn->addWidget(title);
            blockColumn->addWidget(
                new V3StackedBar({{QStringLiteral("Used"), double(used), metricAccent()}}, double(volume.total)));
            blockColumn->addWidget(new KitText(usedText, regular(11), KitSystemColors::secondaryLabel()));
        }
        // The number of volumes placed so far is the next free position. Inserting a widget that
        // is already in the layout moves it, so kept blocks follow a changed order. With A and B
        // shown and B now reported first, B moves to 0 and A ends up at 1. Blocks of vanished
        // volumes are pushed to the end.
        layout->insertWidget(int(order.size()), block);
        kept.insert(id, block);
        order.append(id);
    }
    // This has to run before m_blocks is replaced, since the map is the remaining list of blocks
    // that no volume claimed.
    for (QWidget* each : std::as_const(m_blocks))
        discardLater(each);
    m_blocks = kept;
    m_order = order;
}

QStringList StorageInsight::volumes() const {
    return m_order;
}

// Returns the free and used texts without the name, read from the block's key. An unknown id gives
// an empty string.
QString StorageInsight::volumeTexts(const QString& id) const {
    QWidget* block = m_blocks.value(id);
    if (!block)
        return {};
    const QStringList parts = block->property("texts").toString().split(QLatin1Char('|'));
    return parts.value(0) + QLatin1Char('|') + parts.value(1);
}

// ---- Sensors

const AdaptiveColor& SensorsInsight::heatColor(double celsius) {
    // The limits are inclusive and tested from the hottest down: 85 is red, 84.9 and 65 are
    // orange, and 64.9 is green.
    if (celsius >= 85)
        return KitSystemColors::red();
    if (celsius >= 65)
        return KitSystemColors::orange();
    return KitSystemColors::green();
}

// Scales 0.6 units to a degree, so 45 degrees give 27. The result stays between 6, reached at 10
// degrees and kept for colder or negative readings, and 60, reached at 100 degrees.
double SensorsInsight::barWidth(double celsius) {
    if (celsius / 100 > 1)
        return 60;
    return std::max(60 * celsius / 100, 6.0);
}

// A negative limit is raised to 0, which means no temperature rows. Fans and the GPU are not
// counted against the limit.
SensorsInsight::SensorsInsight(StatisticsController& statistics, int limit, QWidget* parent)
    : MetricInsight(statistics, parent), m_limit(std::max(0, limit)) {
    setObjectName(QStringLiteral("sensorsInsight"));
    auto* layout = column(this, 6);
    m_none = new KitText(QStringLiteral("No temperature readings on this computer."), regular(12),
                         KitSystemColors::secondaryLabel());
    layout->addWidget(m_none);
    m_list = new QWidget;
    column(m_list, 6);
    layout->addWidget(m_list);
    connectRefresh();
}

namespace {

// A temperature row: the heat colour's thermometer, the name, a bar as long as the heat and the value.
class TemperatureRow final : public QWidget {
public:
    // The object name holds the name and the text with a tab between them. rows() reads it back to
    // decide whether the list has to be rebuilt, so it must be put together in the same way as the
    // entries in refresh(). The temperature itself is kept in Celsius for the bar, even when the
    // text is in Fahrenheit.
    TemperatureRow(const QString& name, double celsius, const QString& text) : m_celsius(celsius) {
        setObjectName(name + QLatin1Char('\t') + text);
        auto* layout = row(this, 8);
        auto* mark = new Mark(std::nullopt, QStringLiteral("thermometer.medium"), 0);
        layout->addWidget(mark);
        auto* label = new KitText(name, regular(12), KitSystemColors::secondaryLabel());
        label->setMaxLines(1);
        layout->addWidget(label, 1);
        // The bar is painted and is not a widget, so this spacing reserves its room and the gap of
        // 8 before the value.
        layout->addSpacing(int(SensorsInsight::barWidth(celsius)) + 8);
        auto* value = new KitText(text, semibold(12), KitSystemColors::label());
        value->setFixedWidth(64);
        value->setAlignment(Qt::AlignRight);
        layout->addWidget(value);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double w = SensorsInsight::barWidth(m_celsius);
        QPainterPath capsule;
        // Measured from the right edge, past the value's fixed width of 64 and the gap of 8, so
        // these numbers must match those in the constructor. In a row 300 wide, 70 degrees give a
        // bar of 42 that runs from 186 to 228, and the value begins at 236. The radius of 2.5 is
        // half the height, which makes the ends round.
        capsule.addRoundedRect(QRectF(width() - 64 - 8 - w, (height() - 5) / 2.0, w, 5), 2.5, 2.5);
        painter.fillPath(capsule, SensorsInsight::heatColor(m_celsius).resolve(KitEnvironment::appearance(this)));
    }

private:
    double m_celsius;
};

} // namespace

void SensorsInsight::refresh() {
    const std::optional<StatisticsSnapshot>& snapshot = m_statistics.snapshot();
    const bool fahrenheit = m_statistics.preferences().effectiveOptions().effectiveHardware().fahrenheit;
    const std::optional<platform::HardwareSnapshot> hardware = snapshot ? snapshot->hardware : std::nullopt;
    QList<platform::SensorReading> temperatures;
    if (hardware) {
        for (const platform::SensorReading& reading : hardware->sensors.values) {
            // Readings in other units are skipped. NaN has to go before the sort, because it
            // breaks the ordering that std::stable_sort requires.
            if (reading.unit == platform::SensorUnit::celsius && std::isfinite(reading.value))
                temperatures.append(reading);
        }
    }
    // Hottest first, so the limit cuts off the coolest. The stable sort keeps sensors with equal
    // readings in their reported order, so such rows do not swap places and cause a rebuild.
    std::stable_sort(temperatures.begin(), temperatures.end(),
                     [](const platform::SensorReading& a, const platform::SensorReading& b) { return a.value > b.value; });
    // The message depends on the temperatures alone: it can stand above fan or GPU rows, and it
    // stays hidden when readings exist but the limit is 0.
    m_none->setVisible(temperatures.isEmpty());
    auto* layout = static_cast<QVBoxLayout*>(m_list->layout());
    QStringList wanted;
    for (qsizetype i = 0; i < std::min<qsizetype>(m_limit, temperatures.size()); ++i)
        wanted.append(temperatures[i].name + QLatin1Char('\t') + platform::formatTemperature(temperatures[i].value, fahrenheit));
    if (hardware) {
        // Fan ids are shown one higher, so id 0 reads "Fan 1". A speed of 1234.6 becomes "1235
        // rpm", and a missing or non-finite speed keeps its row with a dash.
        for (const platform::FanReading& fan : hardware->sensors.fans) {
            const QString value = fan.rpm && std::isfinite(*fan.rpm)
                                      ? QStringLiteral("%1 rpm").arg(qint64(std::round(*fan.rpm)))
                                      : QStringLiteral("—");
            wanted.append(QStringLiteral("Fan %1\t%2").arg(fan.id + 1).arg(value));
        }
        // The utilization is already in percent, unlike the CPU's fractions, so 37.4 reads "37%"
        // without scaling. A GPU that reports no utilization gets no row here.
        if (const auto gpu = hardware->selectedGPUReading(); gpu && gpu->utilization)
            wanted.append(QStringLiteral("GPU\t") + QLocale().toString(*gpu->utilization, 'f', 0) + QLatin1Char('%'));
    }
    // Rows are few and each is known by its texts: unchanged rows stay, changed ones are made again.
    if (rows() == wanted)
        return;
    clearLayout(layout);
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const QStringList parts = wanted[i].split(QLatin1Char('\t'));
        // The first entries of wanted were made from temperatures in the same order and with the
        // same bound, so index i means the same reading in both lists. Entries after them are
        // fans, then the GPU.
        if (i < std::min<qsizetype>(m_limit, temperatures.size())) {
            layout->addWidget(new TemperatureRow(parts[0], temperatures[i].value, parts[1]));
        } else {
            auto* line = new MetricLine(parts[0], parts[1], parts[0] == QStringLiteral("GPU") ? QStringLiteral("cpu")
                                                                                               : QStringLiteral("fan"),
                                        std::nullopt);
            // MetricLine does not set this name itself. Without it rows() would never equal wanted
            // while such a line is shown, and the list would be rebuilt on each refresh.
            line->setObjectName(wanted[i]);
            layout->addWidget(line);
        }
    }
}

// Reads the layout and not a stored list, so the result follows the rows and their order as they
// are placed now.
QStringList SensorsInsight::rows() const {
    QStringList result;
    for (int i = 0; i < m_list->layout()->count(); ++i) {
        if (QWidget* widget = m_list->layout()->itemAt(i)->widget())
            result.append(widget->objectName());
    }
    return result;
}

bool SensorsInsight::saysNoReadings() const {
    return !m_none->isHidden();
}

// ---- GPU

GPUInsight::GPUInsight(StatisticsController& statistics, QWidget* parent) : MetricInsight(statistics, parent) {
    setObjectName(QStringLiteral("gpuInsight"));
    auto* layout = column(this, 12);
    m_headline = new MetricHeadline(QStringLiteral("—"), QStringLiteral("GPU"), std::nullopt);
    layout->addWidget(m_headline);
    static const AdaptiveColor tint{QColor(0x73, 0x57, 0xE8), QColor(0x9D, 0x88, 0xFF), QColor(0x5E, 0x43, 0xD6),
                                    QColor(0x9D, 0x88, 0xFF)};
    m_chart = new V3AreaChart({}, tint, 100, 80, QStringLiteral("GPU percent"), QStringLiteral(" %"), {}, true, std::nullopt);
    layout->addWidget(m_chart);
    connectRefresh();
}

void GPUInsight::refresh() {
    const std::optional<StatisticsSnapshot>& snapshot = m_statistics.snapshot();
    std::optional<platform::GPUReading> gpu;
    if (snapshot && snapshot->hardware)
        gpu = snapshot->hardware->selectedGPUReading();
    // The dash stands both for no GPU and for a GPU that reports no utilization. In the second
    // case the GPU's name is still shown as the detail.
    const QString value = gpu && gpu->utilization ? QLocale().toString(*gpu->utilization, 'f', 0) + QLatin1Char('%')
                                                  : QStringLiteral("—");
    m_headline->setTexts(value, QStringLiteral("GPU"), gpu ? std::optional(gpu->name) : std::nullopt);
    // The return type is spelled out because the branches return both std::nullopt and an
    // optional, from which the compiler could not deduce one type.
    m_chart->setValues(samples(m_statistics.history(), [](const StatisticsHistoryPoint& point) -> std::optional<double> {
        if (!point.hardware || point.hardware->gpu.devices.isEmpty())
            return std::nullopt;
        const QList<platform::GPUReading>& devices = point.hardware->gpu.devices;
        // The choice stored with each point is used, not the present one. If that GPU is missing
        // from the point's devices, the point yields no sample, so another device's load is not
        // mixed into the curve. Without a stored choice the first device counts, which the test
        // for an empty list above makes possible.
        if (point.hardware->selectedGPU) {
            const auto found = std::find_if(devices.begin(), devices.end(), [&](const platform::GPUReading& reading) {
                return reading.id == *point.hardware->selectedGPU;
            });
            return found == devices.end() ? std::nullopt : found->utilization;
        }
        return devices.front().utilization;
    }));
}

// ---- Battery

BatteryMenuInsight::BatteryMenuInsight(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_dependencies(std::move(dependencies)) {
    setObjectName(QStringLiteral("batteryInsight"));
    auto* layout = column(this, 12);
    m_message = new KitText(QString(), regular(12), KitSystemColors::secondaryLabel());
    layout->addWidget(m_message);
    m_reading = new QWidget;
    auto* reading = column(m_reading, 12);
    m_headline = new MetricHeadline(QStringLiteral("—"), QString(), std::nullopt);
    reading->addWidget(m_headline);
    // The callback itself may be unset and may also return null, and the panel then goes without
    // the flow. It is called once, here, so refresh() does not replace the widget.
    if (m_dependencies.makePowerFlow) {
        if (QWidget* flow = m_dependencies.makePowerFlow())
            reading->addWidget(flow);
    }
    m_statisticsNote = new KitText(QStringLiteral("Turn on System to see the processor, graphics and display in this flow."),
                                   regular(11), KitSystemColors::secondaryLabel());
    reading->addWidget(m_statisticsNote);
    reading->addWidget(new KitDivider);
    m_facts = new QWidget;
    column(m_facts, 4);
    reading->addWidget(m_facts);
    m_recentDivider = new KitDivider;
    reading->addWidget(m_recentDivider);
    m_recent = new BatteryRecentChart({}, 90);
    reading->addWidget(m_recent);
    layout->addWidget(m_reading);
    // The constructor connects no signals: after this first fill, new figures appear when
    // refresh() is called.
    refresh();
}

void BatteryMenuInsight::refresh() {
    // Callbacks in Dependencies may be unset, and calling an empty std::function throws, so each
    // is tested before its call. An unset isEnabled counts as switched off.
    const bool enabled = m_dependencies.isEnabled && m_dependencies.isEnabled();
    const std::optional<BatterySnapshot> snapshot =
        m_dependencies.reading ? m_dependencies.reading() : std::optional<BatterySnapshot>();
    // The message and the reading exclude each other. Monitoring that is switched off hides the
    // reading even if a snapshot is still to be had.
    const bool showsReading = enabled && snapshot.has_value();
    m_message->setVisible(!showsReading);
    m_message->setText(enabled ? QStringLiteral("Waiting for a reading…") : QStringLiteral("Battery monitoring is off."));
    m_reading->setVisible(showsReading);
    // Everything below uses the snapshot, which may be empty here. The hidden widgets keep their
    // old content until a reading returns.
    if (!showsReading)
        return;
    m_headline->setTexts(snapshot->percentage ? QStringLiteral("%1%").arg(*snapshot->percentage) : QStringLiteral("—"),
                         snapshot->statusText(), std::nullopt);
    // The note appears only when statisticsEnabled is set and answers false. If it is unset,
    // nothing is known about the setting and the note stays hidden.
    m_statisticsNote->setVisible(m_dependencies.statisticsEnabled && !m_dependencies.statisticsEnabled());
    // The facts follow the sensors as well as the battery; unchanged lines keep the ones shown.
    const std::optional<BatteryFlowFigures> flow = m_dependencies.flow ? m_dependencies.flow() : std::nullopt;
    QString factsKey;
    // Joins the rows into one comparable text. The control characters mark where label and value
    // end, since otherwise "A" with "BC" and "AB" with "C" would give the same key.
    for (const BatteryDetails::Row& row : BatteryDetails::compactRows(*snapshot, flow))
        factsKey += row.label + QChar(0) + row.value + QChar(1);
    // The test for an empty layout covers the first refresh, where a key without any rows could
    // equal the initial one and no details would be built.
    if (factsKey != m_factsKey || m_facts->layout()->isEmpty()) {
        m_factsKey = factsKey;
        clearLayout(m_facts->layout());
        m_facts->layout()->addWidget(new BatteryDetails(
            *snapshot, BatteryDetails::batteryTemperature(snapshot, m_dependencies.statistics), flow, true));
    }
    const QList<BatterySnapshot> recent = m_dependencies.recent ? m_dependencies.recent() : QList<BatterySnapshot>();
    // A course over time needs at least two readings, so with fewer the chart and its divider are
    // hidden together. The chart is still given the list, so it does not hold on to old readings
    // while out of sight.
    m_recentDivider->setVisible(recent.size() >= 2);
    m_recent->setVisible(recent.size() >= 2);
    m_recent->setRecent(recent);
}

// Returns null while fewer than two readings are known, so callers must test the result.
BatteryRecentChart* BatteryMenuInsight::recentChart() const {
    return m_recent->isHidden() ? nullptr : m_recent;
}

QString BatteryMenuInsight::message() const {
    return m_message->isHidden() ? QString() : m_message->text();
}

// The lines sit inside the BatteryDetails widget, and findChildren() reaches them because it
// searches all levels below. If two lines had the same label, the one found later would replace
// the earlier. While the message is shown instead of a reading, the result is empty.
QMap<QString, QString> BatteryMenuInsight::facts() const {
    QMap<QString, QString> result;
    if (m_reading->isHidden())
        return result;
    for (MetricLine* line : m_facts->findChildren<MetricLine*>())
        result.insert(line->label(), line->value());
    return result;
}

} // namespace talvorn
