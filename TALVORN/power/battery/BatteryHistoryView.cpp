#include "TALVORN/power/battery/BatteryHistoryView.h"

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/DSCard.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/battery/BatteryExport.h"
#include "TALVORN/power/battery/BatteryHistoryChart.h"
#include "TALVORN/power/battery/BatteryHistoryController.h"
#include "TALVORN/power/battery/BatteryObservedSessions.h"
#include "TALVORN/statistics/archive/LocalHistoryStore.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

const AdaptiveColor& mint() {
    static const AdaptiveColor color{QColor(0, 199, 190), QColor(99, 230, 226), QColor(12, 129, 123), QColor(102, 212, 207)};
    return color;
}

struct Choice {
    QString title;
    int days;
};

const QList<Choice>& periods() {
    static const QList<Choice> choices{{QStringLiteral("Recent hour"), 0},
                                       {QStringLiteral("24 hours"), 1},
                                       {QStringLiteral("7 days"), 7},
                                       {QStringLiteral("30 days"), 30}};
    return choices;
}

const QList<Choice>& retentions() {
    static const QList<Choice> choices{
        {QStringLiteral("1 day"), 1}, {QStringLiteral("7 days"), 7}, {QStringLiteral("30 days"), 30}};
    return choices;
}

QStringList titles(const QList<Choice>& choices) {
    QStringList result;
    for (const Choice& choice : choices)
        result.append(choice.title);
    return result;
}

qsizetype indexOf(const QList<Choice>& choices, int days) {
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (choices[i].days == days)
            return i;
    return -1;
}

QVBoxLayout* stack(QWidget* content, int spacing) {
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

KitText* caption(const QString& text) {
    return new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
}

KitBorderedButton* button(const QString& title, const QString& symbol, const QString& name, QWidget* owner) {
    auto* result = new KitBorderedButton(title);
    result->setObjectName(name);
    result->setIcon(QIcon(KitSymbols::pixmap(symbol, 13, owner->palette().color(QPalette::ButtonText),
                                             owner->devicePixelRatioF())));
    return result;
}

QLabel* symbolLabel(const QString& symbol, QWidget* owner) {
    auto* label = new QLabel;
    label->setPixmap(KitSymbols::pixmap(symbol, 13, owner->palette().color(QPalette::WindowText), owner->devicePixelRatioF()));
    return label;
}

QString suffix(BatteryHistoryView::ExportFormat format) {
    return format == BatteryHistoryView::ExportFormat::json ? QStringLiteral("json") : QStringLiteral("csv");
}

} // namespace

BatteryHistoryView::BatteryHistoryView(BatteryController& controller, BatteryHistoryController& history, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_history(history)
    , m_chooseFolder([](QWidget* parent) -> FolderChoice {
        const QUrl url = QFileDialog::getExistingDirectoryUrl(parent, {}, {}, QFileDialog::ShowDirsOnly);
        if (url.isEmpty())
            return std::optional<QUrl>();
        return std::optional(url);
    })
    , m_chooseExport([](QWidget* parent, const QString& proposed, ExportFormat format) {
        const QString filter = format == ExportFormat::json ? QStringLiteral("JSON (*.json)") : QStringLiteral("CSV (*.csv)");
        return QFileDialog::getSaveFileName(parent, {}, proposed, filter);
    })
    , m_column(stack(this, 20)) {
    setObjectName(QStringLiteral("batteryHistoryView"));
    connect(&controller, &BatteryController::recentChanged, this, &BatteryHistoryView::rebuildLater);
    connect(&controller, &BatteryController::preferencesChanged, this, &BatteryHistoryView::rebuildLater);
    connect(&history, &BatteryHistoryController::historyChanged, this, &BatteryHistoryView::rebuildLater);
    rebuild();
}

BatteryHistoryView::~BatteryHistoryView() = default;

void BatteryHistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Reopens the remembered folder when the history is not open yet; the page follows the outcome
    // through the controller's signals, so nothing waits here.
    m_history.reopen();
}

void BatteryHistoryView::setMetric(BatteryHistoryMetric metric) {
    if (m_metric == metric)
        return;
    m_metric = metric;
    rebuildLater();
}

void BatteryHistoryView::setDays(int days) {
    if (m_days == days)
        return;
    m_days = days;
    rebuildLater();
}

QList<BatteryHistoryPoint> BatteryHistoryView::periodPoints() const {
    const QList<BatteryHistoryPoint> source = m_days == 0 ? m_controller.recent() : m_history.displayPoints();
    const QDateTime now = m_now();
    const QDateTime cutoff = m_days == 0 ? now.addSecs(-3600) : now.addSecs(-qint64(m_days) * 86'400);
    QList<BatteryHistoryPoint> result;
    for (const BatteryHistoryPoint& point : source)
        if (point.sample.capturedAt >= cutoff)
            result.append(point);
    return result;
}

BatteryHistoryChart* BatteryHistoryView::chart() const {
    return findChild<BatteryHistoryChart*>();
}

void BatteryHistoryView::rebuildLater() {
    // After the change is handled, so a control never deletes itself inside its own signal.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        rebuild();
    });
}

void BatteryHistoryView::rebuild() {
    while (QLayoutItem* item = m_column->takeAt(0)) {
        // Out of the page at once, so nothing finds the old controls; deleted once their signals returned.
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    m_column->addWidget(chartCard());
    m_column->addWidget(savedCard());
    m_column->addWidget(new BatteryObservedSessions(m_days == 0 ? m_controller.recent() : periodPoints()));
    m_column->addStretch(1);
    fitCards();
}

void BatteryHistoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitCards();
}

void BatteryHistoryView::fitCards() {
    TalvornSurface::fitCards(*this, contentsRect().width(), true);
}

QWidget* BatteryHistoryView::chartCard() {
    auto* content = new QWidget;
    auto* column = stack(content, 12);
    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(12);
    QStringList metricTitles;
    for (BatteryHistoryMetric metric : allBatteryHistoryMetrics())
        metricTitles.append(batteryHistoryMetricTitle(metric));
    auto* metric = new KitPicker(metricTitles);
    metric->setObjectName(QStringLiteral("metric"));
    metric->setAccessibleName(QStringLiteral("Measurement"));
    metric->setCurrentIndex(int(allBatteryHistoryMetrics().indexOf(m_metric)));
    connect(metric, &KitPicker::activated, this, [this](int index) { setMetric(allBatteryHistoryMetrics().value(index)); });
    auto* period = new KitPicker(titles(periods()));
    period->setObjectName(QStringLiteral("period"));
    period->setAccessibleName(QStringLiteral("Period"));
    period->setCurrentIndex(int(indexOf(periods(), m_days)));
    connect(period, &KitPicker::activated, this, [this](int index) { setDays(periods().value(index).days); });
    const QFont label = KitFont::make(13, QFont::Normal);
    pickers->addWidget(new KitText(QStringLiteral("Measurement"), label, KitSystemColors::label()));
    pickers->addWidget(metric);
    pickers->addSpacing(12);
    pickers->addWidget(new KitText(QStringLiteral("Period"), label, KitSystemColors::label()));
    pickers->addWidget(period);
    pickers->addStretch(1);
    column->addLayout(pickers);

    const QList<BatteryHistoryPoint> points = periodPoints();
    if (points.isEmpty()) {
        auto* empty = new V2Empty(QStringLiteral("chart.xyaxis.line"),
                                  QStringLiteral("No Measurements in This Period\n") +
                                      (m_days == 0 ? QStringLiteral("Recent readings appear while Battery is enabled.")
                                                   : QStringLiteral("Choose a history folder and enable recording below. "
                                                                    "History starts with the measurements TALVORN observes.")));
        empty->setObjectName(QStringLiteral("emptyPeriod"));
        column->addWidget(empty);
    } else {
        column->addWidget(new BatteryHistoryChart(points, m_metric, mint()));
        auto* footer = new QHBoxLayout;
        KitText* count = caption(QString::number(points.size()) + QStringLiteral(" observations · ") +
                                 batteryHistoryMetricUnit(m_metric));
        count->setObjectName(QStringLiteral("observationCount"));
        footer->addWidget(count);
        footer->addStretch(1);
        KitBorderedButton* exporting = button(QStringLiteral("Export This Period…"), QStringLiteral("square.and.arrow.up"),
                                              QStringLiteral("exportPeriod"), this);
        auto* menu = new QMenu(exporting);
        menu->setObjectName(QStringLiteral("exportPeriodMenu"));
        menu->addAction(QStringLiteral("CSV…"), this, [this] { exportPeriod(ExportFormat::csv); });
        menu->addAction(QStringLiteral("JSON…"), this, [this] { exportPeriod(ExportFormat::json); });
        connect(exporting, &KitBorderedButton::clicked, menu,
                [exporting, menu] { menu->popup(exporting->mapToGlobal(QPoint(0, exporting->height()))); });
        footer->addWidget(exporting);
        column->addLayout(footer);
    }
    column->addWidget(caption(QStringLiteral(
        "Recent readings cover up to one hour. Saved history captures a reading every five minutes and observed "
        "charging or power-source transitions. Gaps mark sleep, missing data, or a new observation period; they are "
        "not filled in.")));
    auto* surface = new TalvornSurface(QStringLiteral("Battery History"), QStringLiteral("chart.xyaxis.line"), mint(), content);
    surface->setObjectName(QStringLiteral("historyCard"));
    return surface;
}

QWidget* BatteryHistoryView::savedCard() {
    auto* content = new QWidget;
    auto* column = stack(content, 10);
    const BatteryPreferences& preferences = m_controller.preferences();
    auto* record = V3OptionRow::withSwitch(QStringLiteral("Record battery history"), std::nullopt, preferences.recordsHistory);
    record->setObjectName(QStringLiteral("recordsHistory"));
    connect(record, &V3OptionRow::toggled, this, [this](bool on) {
        BatteryPreferences changed = m_controller.preferences();
        changed.recordsHistory = on;
        m_controller.setPreferences(changed);
    });
    column->addWidget(record);

    const QFont body = KitFont::make(13, QFont::Normal);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new KitText(QStringLiteral("Folder"), body, KitSystemColors::label()));
    folderRow->addStretch(1);
    auto* folder = new KitText(m_history.folderName().value_or(QStringLiteral("Not selected")), body,
                               KitSystemColors::secondaryLabel());
    folder->setObjectName(QStringLiteral("folderName"));
    folderRow->addWidget(folder, 3);
    column->addLayout(folderRow);

    auto* choose = new QHBoxLayout;
    KitBorderedButton* chooser = button(QStringLiteral("Choose Folder…"), QStringLiteral("folder"), QStringLiteral("chooseFolder"), this);
    chooser->setEnabled(!m_history.isBusy());
    connect(chooser, &KitBorderedButton::clicked, this, [this] { QTimer::singleShot(0, this, &BatteryHistoryView::chooseFolder); });
    choose->addWidget(chooser);
    choose->addStretch(1);
    choose->addWidget(new KitText(QStringLiteral("Keep history for"), body, KitSystemColors::label()));
    auto* retention = new KitPicker(titles(retentions()));
    retention->setObjectName(QStringLiteral("retentionDays"));
    retention->setAccessibleName(QStringLiteral("Keep history for"));
    retention->setMaximumWidth(240);
    retention->setCurrentIndex(int(indexOf(retentions(), preferences.retentionDays)));
    connect(retention, &KitPicker::activated, this, [this](int index) {
        BatteryPreferences changed = m_controller.preferences();
        changed.retentionDays = retentions().value(index).days;
        m_controller.setPreferences(changed);
    });
    choose->addWidget(retention);
    column->addLayout(choose);

    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    const bool recording = m_history.isRecording();
    status->addWidget(symbolLabel(recording ? QStringLiteral("record.circle") : QStringLiteral("pause.circle"), this));
    auto* statusText = new KitText(recording ? QStringLiteral("Recording on this computer") : QStringLiteral("Recording paused"),
                                   body, KitSystemColors::label());
    statusText->setObjectName(QStringLiteral("recordingStatus"));
    status->addWidget(statusText, 1);
    column->addLayout(status);

    if (const std::optional<QString>& error = m_history.error()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle"), this), 0, Qt::AlignTop);
        auto* message = new KitText(*error, body, KitSystemColors::orange());
        message->setObjectName(QStringLiteral("historyError"));
        row->addWidget(message, 1);
        if (m_history.hasPendingWork()) {
            KitBorderedButton* retry = button(QStringLiteral("Retry Save"), QStringLiteral("arrow.clockwise"), QStringLiteral("retrySave"), this);
            retry->setEnabled(!m_history.isBusy());
            connect(retry, &KitBorderedButton::clicked, this, [this] { m_history.retrySave(); });
            row->addWidget(retry, 0, Qt::AlignTop);
        } else if (m_history.canRetryOpening()) {
            KitBorderedButton* retry = button(QStringLiteral("Retry Opening"), QStringLiteral("arrow.clockwise"), QStringLiteral("retryOpening"), this);
            connect(retry, &KitBorderedButton::clicked, this, [this] { m_history.retryOpening(); });
            row->addWidget(retry, 0, Qt::AlignTop);
        }
        column->addLayout(row);
    }

    const bool hasSaved = !m_history.displayPoints().isEmpty();
    auto* actions = new QHBoxLayout;
    KitBorderedButton* latest = button(QStringLiteral("Save Latest Reading"), QStringLiteral("square.and.arrow.down"),
                                       QStringLiteral("saveLatest"), this);
    latest->setEnabled(m_history.isReady() && !m_history.isBusy() && m_history.pending().has_value());
    connect(latest, &KitBorderedButton::clicked, this, [this] { m_history.saveLatestReading(); });
    actions->addWidget(latest);
    KitBorderedButton* exporting = button(QStringLiteral("Export Saved History…"), QStringLiteral("square.and.arrow.up"),
                                          QStringLiteral("exportSaved"), this);
    exporting->setEnabled(hasSaved);
    auto* menu = new QMenu(exporting);
    menu->setObjectName(QStringLiteral("exportSavedMenu"));
    menu->addAction(QStringLiteral("CSV…"), this, [this] { exportSavedHistory(ExportFormat::csv); });
    menu->addAction(QStringLiteral("JSON…"), this, [this] { exportSavedHistory(ExportFormat::json); });
    connect(exporting, &KitBorderedButton::clicked, menu,
            [exporting, menu] { menu->popup(exporting->mapToGlobal(QPoint(0, exporting->height()))); });
    actions->addWidget(exporting);
    actions->addStretch(1);
    KitBorderedButton* clear = button(QStringLiteral("Clear Saved History…"), QStringLiteral("trash"), QStringLiteral("clearSaved"), this);
    clear->setEnabled(m_history.isReady() && !m_history.isBusy() && hasSaved);
    connect(clear, &KitBorderedButton::clicked, this, &BatteryHistoryView::confirmClear);
    actions->addWidget(clear);
    column->addLayout(actions);

    column->addWidget(caption(QStringLiteral(
        "Up to 10,000 observations are kept in TALVORN-Battery-v1.json in your chosen folder. Reducing retention "
        "removes older observations. Normal Quit saves the latest reading; a forced quit can lose readings since the "
        "last save.")));
    auto* surface = new TalvornSurface(QStringLiteral("Saved History"), QStringLiteral("externaldrive"), mint(), content);
    surface->setObjectName(QStringLiteral("savedCard"));
    return surface;
}

void BatteryHistoryView::exportPeriod(ExportFormat format) {
    prepareExport(periodPoints(), format);
}

void BatteryHistoryView::exportSavedHistory(ExportFormat format) {
    prepareExport(m_history.displayPoints(), format);
}

void BatteryHistoryView::prepareExport(const QList<BatteryHistoryPoint>& points, ExportFormat format) {
    std::expected<QByteArray, BatteryExportError> data = batteryExportData(points, format == ExportFormat::json);
    if (!data) {
        setError(prepareFailedMessage);
        return;
    }
    m_document = std::move(*data);
    m_contentType = format;
    const QString path = m_chooseExport(this, QStringLiteral("TALVORN-Battery.") + suffix(format), format);
    if (path.isEmpty()) {
        m_document.reset();
        return;
    }
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(*m_document) == m_document->size() && file.commit();
    m_document.reset();
    exportFinished(saved);
}

void BatteryHistoryView::exportFinished(bool saved) {
    if (!saved)
        setError(exportFailedMessage);
}

void BatteryHistoryView::chooseFolder() {
    if (m_history.isBusy())
        return;
    folderChosen(m_chooseFolder(this));
}

void BatteryHistoryView::folderChosen(const FolderChoice& choice) {
    if (!choice) {
        setError(chooserFailedMessage);
        return;
    }
    // Cancelled, or a choice made while the history opens or writes: nothing to do.
    if (!choice->has_value() || m_history.isBusy())
        return;
    const QUrl& location = **choice;
    if (!location.isLocalFile()) {
        setError(folderRefusedMessage);
        return;
    }
    const QString path = location.toLocalFile();
    const std::expected<QByteArray, StatisticsArchiveError> bookmark = LocalHistoryStore::makeBookmark(path);
    if (!bookmark) {
        setError(folderRefusedMessage);
        return;
    }
    m_history.open(*bookmark, path, true);
}

void BatteryHistoryView::setError(const QString& message) {
    m_error = message;
    if (m_alert)
        m_alert->deleteLater();
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Battery History"), message, QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("historyAlert"));
    alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        if (m_alert == alert)
            m_error.reset();
    });
    m_alert = alert;
    alert->open();
}

void BatteryHistoryView::confirmClear() {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Clear saved battery history?"),
                                QStringLiteral("Clear saved battery history?"), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("clearConfirmation"));
    box->setInformativeText(QStringLiteral(
        "This clears TALVORN's battery archive in the selected folder. Export a copy first if you want to keep it."));
    QPushButton* clear = box->addButton(QStringLiteral("Clear Saved History"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box, clear] {
        if (box->clickedButton() == clear)
            m_history.clear();
    });
    m_confirmation = box;
    box->open();
}

} // namespace talvorn
