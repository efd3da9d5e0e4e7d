/*
 * Builds the scrolling page and keeps it in step with the archive controller and the statistics
 * options. Clicks change the remembered metric or range, or call the controller; refresh() then
 * sets the chips, range, chart, status and buttons again from current values. It also runs on the
 * controllers' change signals, so the widgets it touches must exist before those are connected.
 * Export reads the points afresh and writes them itself, without changing the archive.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveView.h"

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V2PressStyle.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/statistics/archive/StatisticsArchiveChartView.h"
#include "TALVORN/statistics/archive/StatisticsArchiveController.h"
#include "TALVORN/statistics/archive/StatisticsArchiveExport.h"
#include "TALVORN/statistics/archive/StatisticsArchiveSettingsView.h"
#include "TALVORN/statistics/archive/StatisticsExportDocument.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "platform/appearance/Appearance.h"
#include "platform/defaults/Defaults.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

namespace talvorn {

namespace {

// The days behind the range segments, in the same order as their titles: index 1 is "7 days". The
// segment handler and refresh() convert between the two by position, so the titles and this array
// must change together.
constexpr std::array<int, 3> rangeDays{1, 7, 30};

// Made on first use, then shared by all chips.
const AdaptiveColor& archiveOrangeFill() {
    static const AdaptiveColor color{QColor(0xD4, 0x6F, 0x00), QColor(0xD4, 0x6F, 0x00),
                                     QColor(0xB4, 0x5E, 0x00), QColor(0xB4, 0x5E, 0x00)};
    return color;
}

// A metric's chip: its name on a capsule, white on orange while it is the metric shown.
class MetricChip final : public QAbstractButton {
public:
    explicit MetricChip(const QString& title) {
        setText(title);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
    }
    // The text width is rounded up so the title isn't cut, then 12 is added on each side: a title
    // 50.2 wide gives 51 + 24 = 75. At the height of 30 the capsule's corner radius is 15.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 24, 30);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // A checkable button would normally toggle itself when clicked. Doing nothing here leaves the
    // checked state to refresh(), so clicking the chip of the metric already shown can't uncheck
    // it.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, isChecked() ? archiveOrangeFill().resolve(appearance)
                                              : V3Palette::track().resolve(appearance));
        painter.setPen(isChecked() ? QColor(Qt::white) : KitSystemColors::label().resolve(appearance));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The icon is rendered during this call, with the owner's button text colour and pixel ratio. The
// button is returned without a parent and gets one through the layout it is added to.
KitBorderedButton* actionButton(const QString& title, const QString& symbol, const QString& name,
                                QWidget* owner) {
    auto* result = new KitBorderedButton(title);
    result->setObjectName(name);
    result->setIcon(QIcon(KitSymbols::pixmap(symbol, 13, owner->palette().color(QPalette::ButtonText),
                                             owner->devicePixelRatioF())));
    return result;
}

// Any text other than "decimal", an unknown one included, selects binary units.
ByteUnitBase unitBase(const QString& units) {
    return units == QStringLiteral("decimal") ? ByteUnitBase::decimal : ByteUnitBase::binary;
}

} // namespace

StatisticsArchiveView::StatisticsArchiveView(Dependencies dependencies, QWidget* parent)
    : QScrollArea(parent), m_dependencies(std::move(dependencies)) {
    setObjectName(QStringLiteral("statisticsArchiveView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A chooser passed in by the caller is kept; the file dialog is only the fallback.
    if (!m_dependencies.chooseExportFile) {
        m_dependencies.chooseExportFile = [](QWidget* owner, const QString& name) -> std::optional<QString> {
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            const QString path = QFileDialog::getSaveFileName(owner, QStringLiteral("Export Saved History"),
                                                              folder + QLatin1Char('/') + name,
                                                              QStringLiteral("Comma-separated text (*.csv)"));
            // The dialog reports a cancel as an empty path, which becomes "nothing" here so that
            // exportHistory() can stop without an alert.
            if (path.isEmpty())
                return std::nullopt;
            return path;
        };
    }
    // A stored name that matches no metric falls back to cpu; with nothing stored, the member's
    // initial value stays.
    if (const auto stored = m_dependencies.defaults.string(metricKey))
        m_metric = statisticsArchiveMetric(*stored).value_or(StatisticsArchiveMetric::cpu);
    // A stored range counts only if a segment offers it: 7 is taken, while 14 is ignored and
    // m_days stays 1. The check comes before the narrowing to int, so an oversized number can't
    // turn into a valid range.
    if (const auto stored = m_dependencies.defaults.integer(daysKey);
        stored && std::find(rangeDays.begin(), rangeDays.end(), *stored) != rangeDays.end())
        m_days = int(*stored);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);

    m_settings = new StatisticsArchiveSettingsView(m_dependencies.statistics, m_dependencies.archive);
    column->addWidget(m_settings);

    auto* sectionContent = new QWidget;
    auto* sectionColumn = new QVBoxLayout(sectionContent);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    sectionColumn->setSpacing(12);
    auto* chips = new QWidget;
    auto* flow = new DSFlow(8, std::nullopt, chips);
    // Each handler captures its own metric by value, and m_chips lets refresh() find the chip
    // again by metric.
    for (const StatisticsArchiveMetric metric : allStatisticsArchiveMetrics()) {
        auto* chip = new MetricChip(rawValue(metric));
        chip->setObjectName(QStringLiteral("metric:") + rawValue(metric));
        chip->setFont(KitFont::make(13, QFont::DemiBold));
        V2PressStyle::apply(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, metric] { chooseMetric(metric); });
        flow->addWidget(chip);
        m_chips.insert(metric, chip);
    }
    sectionColumn->addWidget(chips);
    m_card = new V3Card(16);
    m_empty = new V2Empty(QStringLiteral("chart.xyaxis.line"), emptyText);
    m_empty->setObjectName(QStringLiteral("archiveEmpty"));
    m_card->addContent(m_empty);
    m_chart = new StatisticsArchiveChartView({m_dependencies.now, {}});
    m_card->addContent(m_chart);
    m_status = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    m_status->setObjectName(QStringLiteral("archiveStatus"));
    m_card->addContent(m_status);
    sectionColumn->addWidget(m_card);
    m_range = new KitSegmentedControl({QStringLiteral("24 hours"), QStringLiteral("7 days"), QStringLiteral("30 days")});
    m_range->setObjectName(QStringLiteral("timeRange"));
    m_range->setAccessibleName(QStringLiteral("Time range"));
    // An index outside the array, such as -1 for no selection, is ignored instead of being used
    // for the lookup.
    connect(m_range, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < int(rangeDays.size()))
            chooseDays(rangeDays[std::size_t(index)]);
    });
    column->addWidget(new V3Section(QStringLiteral("chart"), QStringLiteral("Saved measurements"), sectionContent, m_range));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_save = actionButton(QStringLiteral("Save Now"), QStringLiteral("square.and.arrow.down"),
                          QStringLiteral("saveNow"), this);
    m_save->setToolTip(QStringLiteral("Save the current five minutes right away"));
    connect(m_save, &QAbstractButton::clicked, this, &StatisticsArchiveView::saveNow);
    buttons->addWidget(m_save);
    m_export = actionButton(QStringLiteral("Export…"), QStringLiteral("square.and.arrow.up"),
                            QStringLiteral("exportHistory"), this);
    // After the click returns, so the file dialog's own loop never runs inside the button's handler.
    connect(m_export, &QAbstractButton::clicked, this,
            [this] { QTimer::singleShot(0, this, &StatisticsArchiveView::exportHistory); });
    buttons->addWidget(m_export);
    buttons->addStretch(1);
    m_clear = actionButton(QStringLiteral("Clear…"), QStringLiteral("trash"), QStringLiteral("clearHistory"), this);
    connect(m_clear, &QAbstractButton::clicked, this, &StatisticsArchiveView::askToClear);
    buttons->addWidget(m_clear);
    column->addLayout(buttons);
    column->addWidget(new KitText(QStringLiteral("Each summary keeps the average, lowest and highest value. App "
                                                 "names and network contents are never saved."),
                                  KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    column->addStretch(1);
    setWidget(content);

    // Both signals lead to the same full refresh, so neither has to say what changed. The direct
    // call fills the page before the first signal arrives.
    connect(&m_dependencies.archive, &StatisticsArchiveController::archiveChanged, this, &StatisticsArchiveView::refresh);
    connect(&m_dependencies.statistics, &StatisticsController::preferencesChanged, this, &StatisticsArchiveView::refresh);
    refresh();
}

StatisticsArchiveView::~StatisticsArchiveView() = default;

// Runs on each show event, not just the first, so the controller is asked to open the folder again
// whenever the page reappears.
void StatisticsArchiveView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // The controller publishes the outcome; the sheet only starts the opening of the stored folder.
    m_dependencies.archive.openSavedFolder();
}

// The choice is stored only when it differs, but the page is refreshed either way.
void StatisticsArchiveView::chooseMetric(StatisticsArchiveMetric metric) {
    if (metric != m_metric) {
        m_metric = metric;
        m_dependencies.defaults.setValue(metricKey, rawValue(metric));
    }
    refresh();
}

// Expects one of the values in rangeDays, because refresh() looks up its position there to select
// the segment.
void StatisticsArchiveView::chooseDays(int days) {
    if (days == m_days)
        return;
    m_days = days;
    m_dependencies.defaults.setValue(daysKey, qint64(days));
    refresh();
}

QAbstractButton* StatisticsArchiveView::saveButton() const {
    return m_save;
}
QAbstractButton* StatisticsArchiveView::exportButton() const {
    return m_export;
}
QAbstractButton* StatisticsArchiveView::clearButton() const {
    return m_clear;
}

QString StatisticsArchiveView::statusText() const {
    return m_status->text();
}

void StatisticsArchiveView::refresh() {
    StatisticsArchiveController& archive = m_dependencies.archive;
    // This list includes the summary still being collected, whereas points(), used for the count
    // below, holds the saved ones. With 12 saved and one collecting, the chart receives 13 points
    // and the text reports 12 and mentions the collecting one.
    const QList<StatisticsArchivePoint> all = archive.allPoints();
    const bool pending = archive.pending().has_value();
    const bool idle = archive.isReady() && !archive.isBusy();
    for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it)
        it.value()->setChecked(it.key() == m_metric);
    // The distance from the array's start is the segment's index: 30 days gives 2.
    const auto index = std::find(rangeDays.begin(), rangeDays.end(), m_days) - rangeDays.begin();
    // Signals are blocked so that moving the segment to match m_days isn't handled as a choice by
    // the user.
    m_range->blockSignals(true);
    m_range->setCurrentIndex(int(index));
    m_range->blockSignals(false);

    // The notice and the chart with its status line exclude each other. The test uses the full
    // list, so a first summary that is still collecting already brings up the chart, with a count
    // of 0 saved.
    m_empty->setVisible(all.isEmpty());
    m_chart->setVisible(!all.isEmpty());
    m_status->setVisible(!all.isEmpty());
    const StatisticsOptions options = m_dependencies.statistics.preferences().effectiveOptions();
    m_chart->setInputs({all, m_metric, m_days, unitBase(options.units), options.networkBits,
                        options.effectiveHardware().fahrenheit});
    m_status->setText(QStringLiteral("%1 summaries saved%2")
                          .arg(archive.points().size())
                          .arg(pending ? QStringLiteral(" · the current five minutes are still collecting") : QString()));

    // Saving and clearing change the archive, so they wait until it is ready and not busy.
    // Exporting only reads the points and stays available meanwhile. Saving also needs a
    // collecting summary, as there is nothing to flush without one.
    m_save->setEnabled(idle && pending);
    m_export->setEnabled(!all.isEmpty());
    m_clear->setEnabled(idle && !all.isEmpty());
}

// Repeats the button's condition, because this method is public and can be called without the
// button.
void StatisticsArchiveView::saveNow() {
    StatisticsArchiveController& archive = m_dependencies.archive;
    if (archive.isReady() && !archive.isBusy() && archive.pending())
        archive.flush();
}

std::expected<void, QString> StatisticsArchiveView::writeExport(const QString& path) {
    // The text is made when asked for, so the collecting five minutes go out too.
    const QByteArray bytes =
        StatisticsExportDocument{archiveCSVText(m_dependencies.archive.allPoints())}.contents();
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // export leaves an existing file at that path as it was.
    QSaveFile file(path);
    // The steps run in order and stop at the first failure; a short write counts as one. Each
    // failure returns the same message.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return std::unexpected(exportFailedMessage);
    return {};
}

// Emptiness is checked again because the click arrives here through a timer, and the archive may
// have changed since. The points are read once more after the dialog closes, so summaries added
// while it was open are exported too.
void StatisticsArchiveView::exportHistory() {
    if (m_dependencies.archive.allPoints().isEmpty())
        return;
    const std::optional<QString> path = m_dependencies.chooseExportFile(this, defaultExportName);
    if (!path)
        return;
    if (const auto written = writeExport(*path); !written)
        showExportError(written.error());
}

void StatisticsArchiveView::showExportError(const QString& message) {
    // An earlier alert that is still open is replaced, so alerts don't pile up after repeated
    // failures. The pointer is guarded and turns null once its alert has been deleted.
    if (m_exportAlert)
        m_exportAlert->deleteLater();
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't Export History"),
                                  QStringLiteral("Couldn't Export History"), QMessageBox::Ok, this);
    alert->setObjectName(QStringLiteral("exportAlert"));
    alert->setInformativeText(message);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_exportAlert = alert;
    alert->open();
}

// While the question is open, further requests do nothing. Closing the box deletes it, which sets
// the guarded pointer to null and lets the question be asked again.
void StatisticsArchiveView::askToClear() {
    if (m_clearQuestion)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Clear TALVORN's saved statistics?"),
                                QStringLiteral("Clear TALVORN's saved statistics?"), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("clearQuestion"));
    box->setInformativeText(
        QStringLiteral("The saved summaries are emptied. Other files and exported copies are not changed."));
    QPushButton* clear = box->addButton(QStringLiteral("Clear Saved History"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Return therefore picks Cancel, and clearing takes a deliberate click.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // finished arrives however the box is closed, and the added button has no standard result
    // code, so the clicked button itself is compared. Cancel and Escape both end here without
    // clearing.
    connect(box, &QMessageBox::finished, this, [this, box, clear] {
        if (box->clickedButton() == clear)
            m_dependencies.archive.clear();
    });
    m_clearQuestion = box;
    // open() returns at once instead of waiting for an answer, so the outcome is handled in the
    // connection above, which has to be made first.
    box->open();
}

} // namespace talvorn
