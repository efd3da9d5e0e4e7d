/*
 * Draws the battery history page from two controllers and sends the user's choices back to them.
 * The constructor builds the chart card and the saved-history card once; after that, controller
 * signals and changes of measurement or period go through refreshLater, which queues a single
 * refresh that reads the controllers' state again. Settings travel the other way: a control writes
 * to a controller, and the page shows the result when the controller signals. Exports encode the
 * readings first, then ask for a path and write the file.
 */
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
#include "TALVORN/output/LocalHistoryStore.h"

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

// The 0 is a marker rather than a length: periodPoints and refreshChart take it as the recent
// hour.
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

// Turns a stored number of days back into a picker index: 7 gives 2 among the periods and 1 among
// the retentions. A number that isn't offered gives -1.
qsizetype indexOf(const QList<Choice>& choices, int days) {
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (choices[i].days == days)
            return i;
    return -1;
}

// Passing the widget to the layout's constructor installs the layout on it, so the content must
// not have a layout yet.
QVBoxLayout* stack(QWidget* content, int spacing) {
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

KitText* caption(const QString& text) {
    return new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
}

// The new button has no parent until a layout takes it, so the icon's colour and pixel ratio come
// from the owner, which is already there.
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
        // An empty URL means the user cancelled, which is a valid answer without a folder, not a
        // failure.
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
    connect(&controller, &BatteryController::recentChanged, this, &BatteryHistoryView::refreshLater);
    connect(&controller, &BatteryController::preferencesChanged, this, &BatteryHistoryView::refreshLater);
    connect(&history, &BatteryHistoryController::historyChanged, this, &BatteryHistoryView::refreshLater);
    // The order fixes the positions in the column: chart card 0, saved card 1, then the stretch.
    // refreshObservedCharging relies on this when it inserts at 2. The cards must also exist
    // before refresh, which uses their controls without checking for null.
    m_column->addWidget(chartCard());
    m_column->addWidget(savedCard());
    m_column->addStretch(1);
    refresh();
}

BatteryHistoryView::~BatteryHistoryView() = default;

void BatteryHistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Reopens the remembered folder when the history is not open yet; the page follows the outcome
    // through the controller's signals, so nothing waits here.
    m_history.reopen();
}

// The picker and outside callers both come through here. The picker's index follows in
// refreshChart, so a change made in code shows up there too.
void BatteryHistoryView::setMetric(BatteryHistoryMetric metric) {
    if (m_metric == metric)
        return;
    m_metric = metric;
    refreshLater();
}

void BatteryHistoryView::setDays(int days) {
    if (m_days == days)
        return;
    m_days = days;
    refreshLater();
}

QList<BatteryHistoryPoint> BatteryHistoryView::periodPoints() const {
    const QList<BatteryHistoryPoint> source = m_days == 0 ? m_controller.recent() : m_history.displayPoints();
    const QDateTime now = m_now();
    // A reading exactly at the cut-off is kept, and there is no upper limit, so one dated after
    // now is kept too. For 7 days the cut-off lies 604,800 seconds back. The multiplication is
    // done in 64 bits so that a large number of days can't overflow an int.
    const QDateTime cutoff = m_days == 0 ? now.addSecs(-3600) : now.addSecs(-qint64(m_days) * 86'400);
    QList<BatteryHistoryPoint> result;
    for (const BatteryHistoryPoint& point : source)
        if (point.sample.capturedAt >= cutoff)
            result.append(point);
    return result;
}

// isHidden is true only when the chart itself was hidden, so a chart with readings is returned
// even while the page isn't on screen; isVisible would then give false.
BatteryHistoryChart* BatteryHistoryView::chart() const {
    return m_chart && !m_chart->isHidden() ? m_chart : nullptr;
}

void BatteryHistoryView::refreshLater() {
    // Several signals of one change give one refresh.
    if (m_refreshQueued)
        return;
    // The timer fires once control is back in the event loop; with this page as its context it
    // doesn't fire after the page is gone.
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so a change signalled while it runs queues another one
        // instead of being lost.
        m_refreshQueued = false;
        refresh();
    });
}

void BatteryHistoryView::refresh() {
    refreshChart();
    refreshSaved();
    refreshObservedCharging();
    // Comes last because the step before it can put a new widget in the column.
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
    m_metricPicker = new KitPicker(metricTitles);
    m_metricPicker->setObjectName(QStringLiteral("metric"));
    m_metricPicker->setAccessibleName(QStringLiteral("Measurement"));
    // The index is looked up in the list that supplied the titles. For an index outside that list,
    // value() returns the default, which is charge.
    connect(m_metricPicker, &KitPicker::activated, this,
            [this](int index) { setMetric(allBatteryHistoryMetrics().value(index)); });
    m_periodPicker = new KitPicker(titles(periods()));
    m_periodPicker->setObjectName(QStringLiteral("period"));
    m_periodPicker->setAccessibleName(QStringLiteral("Period"));
    connect(m_periodPicker, &KitPicker::activated, this, [this](int index) { setDays(periods().value(index).days); });
    const QFont label = KitFont::make(13, QFont::Normal);
    pickers->addWidget(new KitText(QStringLiteral("Measurement"), label, KitSystemColors::label()));
    pickers->addWidget(m_metricPicker);
    pickers->addSpacing(12);
    pickers->addWidget(new KitText(QStringLiteral("Period"), label, KitSystemColors::label()));
    pickers->addWidget(m_periodPicker);
    pickers->addStretch(1);
    column->addLayout(pickers);

    auto* empty = new V2Empty(QStringLiteral("chart.xyaxis.line"), QString());
    empty->setObjectName(QStringLiteral("emptyPeriod"));
    m_emptyPeriod = empty;
    column->addWidget(empty);
    // The chart and its footer are made with the first readings and kept from then on.
    m_chart = new BatteryHistoryChart({}, m_metric, mint());
    m_chart->hide();
    column->addWidget(m_chart);
    m_chartFooter = new QWidget;
    m_chartFooter->hide();
    auto* footer = new QHBoxLayout(m_chartFooter);
    footer->setContentsMargins(0, 0, 0, 0);
    m_observationCount = caption(QString());
    m_observationCount->setObjectName(QStringLiteral("observationCount"));
    footer->addWidget(m_observationCount);
    footer->addStretch(1);
    KitBorderedButton* exporting = button(QStringLiteral("Export This Period…"), QStringLiteral("square.and.arrow.up"),
                                          QStringLiteral("exportPeriod"), this);
    // The menu belongs to the button and goes with it. It is opened with popup, which returns at
    // once, so events are still handled while the menu is open.
    auto* menu = new QMenu(exporting);
    menu->setObjectName(QStringLiteral("exportPeriodMenu"));
    menu->addAction(QStringLiteral("CSV…"), this, [this] { exportPeriod(ExportFormat::csv); });
    menu->addAction(QStringLiteral("JSON…"), this, [this] { exportPeriod(ExportFormat::json); });
    connect(exporting, &KitBorderedButton::clicked, menu,
            [exporting, menu] { menu->popup(exporting->mapToGlobal(QPoint(0, exporting->height()))); });
    footer->addWidget(exporting);
    column->addWidget(m_chartFooter);
    column->addWidget(caption(QStringLiteral(
        "Recent readings cover up to one hour. Saved history captures a reading every five minutes and observed "
        "charging or power-source transitions. Gaps mark sleep, missing data, or a new observation period; they are "
        "not filled in.")));
    auto* surface = new TalvornSurface(QStringLiteral("Battery History"), QStringLiteral("chart.xyaxis.line"), mint(), content);
    surface->setObjectName(QStringLiteral("historyCard"));
    return surface;
}

void BatteryHistoryView::refreshChart() {
    m_metricPicker->setCurrentIndex(int(allBatteryHistoryMetrics().indexOf(m_metric)));
    m_periodPicker->setCurrentIndex(int(indexOf(periods(), m_days)));
    const QList<BatteryHistoryPoint> points = periodPoints();
    // m_emptyPeriod is declared as a plain QWidget; the cast holds because chartCard is the one
    // place that sets it, to a V2Empty.
    static_cast<V2Empty*>(m_emptyPeriod)
        ->textView()
        ->setText(QStringLiteral("No Measurements in This Period\n") +
                  (m_days == 0 ? QStringLiteral("Recent readings appear while Battery is enabled.")
                               : QStringLiteral("Choose a history folder and enable recording below. "
                                                "History starts with the measurements TALVORN observes.")));
    m_emptyPeriod->setVisible(points.isEmpty());
    m_chart->setVisible(!points.isEmpty());
    m_chartFooter->setVisible(!points.isEmpty());
    if (points.isEmpty())
        return;
    // Counts the readings of the period, including those that lack the shown measurement: for the
    // charge, one reading gives "1 observation · %" and twelve give "12 observations · %".
    const qsizetype count = points.size();
    m_chart->setPoints(points, m_metric);
    m_observationCount->setText(QString::number(count) +
                                (count == 1 ? QStringLiteral(" observation · ") : QStringLiteral(" observations · ")) +
                                batteryHistoryMetricUnit(m_metric));
}

// Looks for charging starts among the readings of the chosen period. For the recent hour it takes
// the controller's whole recent list, without the cut-off in periodPoints.
void BatteryHistoryView::refreshObservedCharging() {
    const QList<BatteryHistoryPoint> points = m_days == 0 ? m_controller.recent() : periodPoints();
    QList<QDateTime> starts;
    for (const BatteryHistoryPoint& start : BatteryObservedSessions::chargingStarts(points))
        starts.append(start.sample.capturedAt);
    // The first test matters on the first run: with no charging starts both lists are empty and
    // equal, and without it the widget would not be made.
    if (m_observedCharging && starts == m_observedStarts)
        return;
    m_observedStarts = starts;
    auto* replacement = new BatteryObservedSessions(points);
    if (m_observedCharging) {
        // replaceWidget hands back the layout item of the old widget, which the caller owns, hence
        // the delete. That doesn't touch the old widget itself, so it is hidden now and deleted
        // once control returns to the event loop.
        delete m_column->replaceWidget(m_observedCharging, replacement);
        m_observedCharging->hide();
        m_observedCharging->deleteLater();
    } else {
        // Index 2 lies between the saved card and the stretch added by the constructor.
        m_column->insertWidget(2, replacement);
    }
    m_observedCharging = replacement;
}

// Builds the saved-history card once and keeps pointers to the parts that change. Recording and
// retention are written to the battery controller, while saving, retrying and clearing go to the
// history controller; refreshSaved then sets texts, enabled states and visibility.
QWidget* BatteryHistoryView::savedCard() {
    auto* content = new QWidget;
    auto* column = stack(content, 10);
    m_recordSwitch = V3OptionRow::withSwitch(QStringLiteral("Record battery history"), std::nullopt,
                                             m_controller.preferences().recordsHistory);
    m_recordSwitch->setObjectName(QStringLiteral("recordsHistory"));
    connect(m_recordSwitch, &V3OptionRow::toggled, this, [this](bool on) {
        // When refreshSaved sets the switch, the preference already has that value, so a toggle
        // coming from there ends here instead of being written back.
        if (m_controller.preferences().recordsHistory == on)
            return;
        // Starts from the current record so that the other preferences keep their values.
        BatteryPreferences changed = m_controller.preferences();
        changed.recordsHistory = on;
        m_controller.setPreferences(changed);
    });
    column->addWidget(m_recordSwitch);

    const QFont body = KitFont::make(13, QFont::Normal);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new KitText(QStringLiteral("Folder"), body, KitSystemColors::label()));
    folderRow->addStretch(1);
    m_folderName = new KitText(QString(), body, KitSystemColors::secondaryLabel());
    m_folderName->setObjectName(QStringLiteral("folderName"));
    folderRow->addWidget(m_folderName, 3);
    column->addLayout(folderRow);

    auto* choose = new QHBoxLayout;
    m_chooser = button(QStringLiteral("Choose Folder…"), QStringLiteral("folder"), QStringLiteral("chooseFolder"), this);
    // The default chooser blocks in its own event loop until the user answers, so it is opened
    // after the click has been handled, not from within it.
    connect(m_chooser, &KitBorderedButton::clicked, this, [this] { QTimer::singleShot(0, this, &BatteryHistoryView::chooseFolder); });
    choose->addWidget(m_chooser);
    choose->addStretch(1);
    choose->addWidget(new KitText(QStringLiteral("Keep history for"), body, KitSystemColors::label()));
    m_retention = new KitPicker(titles(retentions()));
    m_retention->setObjectName(QStringLiteral("retentionDays"));
    m_retention->setAccessibleName(QStringLiteral("Keep history for"));
    m_retention->setMaximumWidth(240);
    connect(m_retention, &KitPicker::activated, this, [this](int index) {
        BatteryPreferences changed = m_controller.preferences();
        changed.retentionDays = retentions().value(index).days;
        m_controller.setPreferences(changed);
    });
    choose->addWidget(m_retention);
    column->addLayout(choose);

    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    m_statusSymbol = new QLabel;
    status->addWidget(m_statusSymbol);
    m_statusText = new KitText(QString(), body, KitSystemColors::label());
    m_statusText->setObjectName(QStringLiteral("recordingStatus"));
    status->addWidget(m_statusText, 1);
    column->addLayout(status);

    // Holds the error text and both retry buttons; refreshSaved shows at most one of the buttons.
    m_errorRow = new QWidget;
    auto* row = new QHBoxLayout(m_errorRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle"), this), 0, Qt::AlignTop);
    m_errorText = new KitText(QString(), body, KitSystemColors::orange());
    m_errorText->setObjectName(QStringLiteral("historyError"));
    row->addWidget(m_errorText, 1);
    m_retrySave = button(QStringLiteral("Retry Save"), QStringLiteral("arrow.clockwise"), QStringLiteral("retrySave"), this);
    connect(m_retrySave, &KitBorderedButton::clicked, this, [this] { m_history.retrySave(); });
    row->addWidget(m_retrySave, 0, Qt::AlignTop);
    m_retryOpening =
        button(QStringLiteral("Retry Opening"), QStringLiteral("arrow.clockwise"), QStringLiteral("retryOpening"), this);
    connect(m_retryOpening, &KitBorderedButton::clicked, this, [this] { m_history.retryOpening(); });
    row->addWidget(m_retryOpening, 0, Qt::AlignTop);
    column->addWidget(m_errorRow);

    auto* actions = new QHBoxLayout;
    m_saveLatest = button(QStringLiteral("Save Latest Reading"), QStringLiteral("square.and.arrow.down"),
                          QStringLiteral("saveLatest"), this);
    connect(m_saveLatest, &KitBorderedButton::clicked, this, [this] { m_history.saveLatestReading(); });
    actions->addWidget(m_saveLatest);
    m_exportSaved = button(QStringLiteral("Export Saved History…"), QStringLiteral("square.and.arrow.up"),
                           QStringLiteral("exportSaved"), this);
    auto* menu = new QMenu(m_exportSaved);
    menu->setObjectName(QStringLiteral("exportSavedMenu"));
    menu->addAction(QStringLiteral("CSV…"), this, [this] { exportSavedHistory(ExportFormat::csv); });
    menu->addAction(QStringLiteral("JSON…"), this, [this] { exportSavedHistory(ExportFormat::json); });
    KitBorderedButton* exporting = m_exportSaved;
    connect(exporting, &KitBorderedButton::clicked, menu,
            [exporting, menu] { menu->popup(exporting->mapToGlobal(QPoint(0, exporting->height()))); });
    actions->addWidget(m_exportSaved);
    actions->addStretch(1);
    m_clear = button(QStringLiteral("Clear Saved History…"), QStringLiteral("trash"), QStringLiteral("clearSaved"), this);
    connect(m_clear, &KitBorderedButton::clicked, this, &BatteryHistoryView::confirmClear);
    actions->addWidget(m_clear);
    column->addLayout(actions);

    // The limit and the file name are written out here; they repeat mostPoints and fileName of
    // BatteryHistoryFile and have to change with them.
    column->addWidget(caption(QStringLiteral(
        "Up to 10,000 observations are kept in TALVORN-Battery-v1.json in your chosen folder. Reducing retention "
        "removes older observations. Normal Quit saves the latest reading; a forced quit can lose readings since the "
        "last save.")));
    auto* surface = new TalvornSurface(QStringLiteral("Saved History"), QStringLiteral("externaldrive"), mint(), content);
    surface->setObjectName(QStringLiteral("savedCard"));
    return surface;
}

void BatteryHistoryView::refreshSaved() {
    const BatteryPreferences& preferences = m_controller.preferences();
    if (m_recordSwitch->isChecked() != preferences.recordsHistory)
        m_recordSwitch->setChecked(preferences.recordsHistory);
    m_folderName->setText(m_history.folderName().value_or(QStringLiteral("Not selected")));
    m_chooser->setEnabled(!m_history.isBusy());
    // A stored retention other than 1, 7 or 30 days passes -1 to the picker.
    m_retention->setCurrentIndex(int(indexOf(retentions(), preferences.retentionDays)));

    const bool recording = m_history.isRecording();
    // The null test covers the first run: m_recording starts as false, so a paused recording would
    // look unchanged and the symbol would stay blank.
    if (recording != m_recording || m_statusSymbol->pixmap().isNull()) {
        m_recording = recording;
        m_statusSymbol->setPixmap(KitSymbols::pixmap(recording ? QStringLiteral("record.circle")
                                                               : QStringLiteral("pause.circle"),
                                                     13, palette().color(QPalette::WindowText), devicePixelRatioF()));
    }
    m_statusText->setText(recording ? QStringLiteral("Recording on this computer") : QStringLiteral("Recording paused"));

    const std::optional<QString>& error = m_history.error();
    m_errorRow->setVisible(error.has_value());
    m_errorText->setText(error.value_or(QString()));
    // Pending work decides between the two buttons: with an error, work still waiting offers Retry
    // Save; otherwise Retry Opening shows if the history can be opened again. The two conditions
    // exclude each other.
    m_retrySave->setVisible(error && m_history.hasPendingWork());
    m_retrySave->setEnabled(!m_history.isBusy());
    m_retryOpening->setVisible(error && !m_history.hasPendingWork() && m_history.canRetryOpening());

    const bool hasSaved = !m_history.displayPoints().isEmpty();
    m_saveLatest->setEnabled(m_history.isReady() && !m_history.isBusy() && m_history.pending().has_value());
    // Exporting works from the readings already in memory, so unlike saving and clearing it
    // doesn't wait for the history to be ready and idle.
    m_exportSaved->setEnabled(hasSaved);
    m_clear->setEnabled(m_history.isReady() && !m_history.isBusy() && hasSaved);
}

// Works out the period again at this moment, so a reading that has since passed the cut-off is
// left out even if the chart still shows it.
void BatteryHistoryView::exportPeriod(ExportFormat format) {
    prepareExport(periodPoints(), format);
}

void BatteryHistoryView::exportSavedHistory(ExportFormat format) {
    prepareExport(m_history.displayPoints(), format);
}

void BatteryHistoryView::prepareExport(const QList<BatteryHistoryPoint>& points, ExportFormat format) {
    // Encoding comes before the dialog: a failure is reported without asking for a path, and
    // readings that arrive while the dialog is open don't get into the file.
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
    // QSaveFile writes to a temporary file and replaces the target in commit. If opening fails or
    // fewer bytes are written than the document holds, commit isn't reached and an existing file
    // at the path keeps its contents.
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
    // The history can become busy while the chooser is open, so folderChosen tests this again.
    if (m_history.isBusy())
        return;
    folderChosen(m_chooseFolder(this));
}

void BatteryHistoryView::folderChosen(const FolderChoice& choice) {
    // The type nests three outcomes: a failed chooser, a cancelled one and a folder. The double
    // dereference below is allowed only after the first two have been ruled out. The chooser's own
    // failure text is dropped in favour of the page's message.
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
    // The bookmark is made before anything is opened, so a folder that can't have one leaves the
    // current history as it is.
    const std::expected<QByteArray, StatisticsArchiveError> bookmark = LocalHistoryStore::makeBookmark(path);
    if (!bookmark) {
        setError(folderRefusedMessage);
        return;
    }
    m_history.open(*bookmark, path, true);
}

// Keeps one alert at a time: a newer message replaces an alert still open. The call to open
// returns at once, and m_error stays set until the alert is finished.
void BatteryHistoryView::setError(const QString& message) {
    m_error = message;
    if (m_alert)
        m_alert->deleteLater();
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Battery History"), message, QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("historyAlert"));
    alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        // An alert that has been replaced must not erase the message of its successor.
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
    // Pressing Enter right away therefore cancels instead of clearing.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box, clear] {
        // Clearing happens only here, after the box has finished. The test is on the button
        // itself, so Cancel, Escape and closing the box all leave the archive alone.
        if (box->clickedButton() == clear)
            m_history.clear();
    });
    m_confirmation = box;
    box->open();
}

} // namespace talvorn
