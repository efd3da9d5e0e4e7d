/*
 * Lays out the diagnostics page, assembles a report for it and saves that report as JSON.
 * prepare() drops the previous result and starts hashing the executable on a worker thread.
 * finish() receives the digest on the main thread, gathers the remaining values, exports the
 * document and has showReport() build the sections before the state turns ready. That state drives
 * the spinner, the failure group and the Save button. Each assembly has its own stop source,
 * through which a newer assembly, a hidden window or the destructor cancels a digest still being
 * computed.
 */
#include "TALVORN/maintenance/update/DiagnosticsView.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

const QString intro = QStringLiteral("Save a diagnostic report to help investigate a problem with TALVORN.");
const QString introDetail = QStringLiteral(
    "The report includes the app version, the operating system's version, this computer's model, processor "
    "architecture, build identifier, creation time and each module's state (on or off, status, support and "
    "permission), TALVORN's own memory, processor time and disk use, and the last times TALVORN stopped "
    "responding (which part and for how long). It does not include histories, settings, file names, window "
    "titles or logs. Nothing is sent automatically.");

KitText* valueText(const QString& text, bool monospaced = false) {
    QFont font = KitFont::make(13, QFont::Normal);
    if (monospaced) {
        font = KitFont::make(11, QFont::Normal);
        font.setFamily(QStringLiteral("monospace"));
        // The style hint lets Qt pick another fixed-width font where no family called "monospace"
        // exists.
        font.setStyleHint(QFont::Monospace);
    }
    auto* view = new KitText(text, font, KitSystemColors::label());
    view->setAlignment(Qt::AlignRight);
    return view;
}

// A value over a caption line, both at the row's end.
QWidget* twoLineValue(const QString& first, const QString& second) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(valueText(first));
    auto* caption = new KitText(second, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    caption->setAlignment(Qt::AlignRight);
    layout->addWidget(caption);
    // row() cannot read text out of a plain QWidget, so both lines are left here as a property.
    // rowValue() then returns them joined by a line break.
    holder->setProperty("valueText", QString(first + QLatin1Char('\n') + second));
    return holder;
}

// The label doubles as the row's object name, which is how rowValue() finds the row again.
// Changing a label therefore changes the key its callers must pass.
V3OptionRow* row(const QString& label, QWidget* value) {
    auto* made = new V3OptionRow(label, std::nullopt, value);
    made->setObjectName(label);
    // A long value (the build's digest) wraps; the label beside it keeps its words whole.
    made->titleText()->setMinimumWidth(QFontMetrics(made->titleText()->font()).horizontalAdvance(label) + 1);
    // A single-line value is a KitText and gives its own text; any other widget has to carry a
    // "valueText" property, as twoLineValue() sets, or the row's value reads as empty.
    const auto* text = qobject_cast<KitText*>(value);
    made->setProperty("valueText", text ? text->text() : value->property("valueText").toString());
    return made;
}

} // namespace

// The column is built in a fixed order: introduction, spinner, failure group, saving group,
// stretch. showReport() later inserts its sections between the failure group and the saving group,
// so that order must hold. prepare() comes last because setState() touches the spinner, the
// failure group and the Save button, which must exist by then.
DiagnosticsView::DiagnosticsView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies)) {
    setMinimumSize(500, 460);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    m_sections = new QVBoxLayout(content);
    m_sections->setContentsMargins(20, 20, 20, 20);
    m_sections->setSpacing(18);

    auto* introduction = new QWidget;
    auto* introLayout = new QVBoxLayout(introduction);
    introLayout->setContentsMargins(0, 0, 0, 0);
    introLayout->addWidget(new KitText(intro, KitFont::make(13, QFont::Normal), KitSystemColors::label()));
    introLayout->addWidget(new KitText(introDetail, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()));
    m_sections->addWidget(introduction);

    m_preparing = new QWidget;
    auto* preparing = new QHBoxLayout(m_preparing);
    auto* spinner = new QProgressBar;
    // An equal minimum and maximum of 0 turns the bar into a busy indicator, since the digest
    // reports no progress.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(80);
    preparing->addWidget(spinner);
    preparing->addWidget(new KitText(QStringLiteral("Preparing report…"), KitFont::make(13, QFont::Normal),
                                     KitSystemColors::secondaryLabel()));
    preparing->addStretch();
    m_sections->addWidget(m_preparing);

    auto* failed = new V3OptionGroup(QStringLiteral("Couldn't Prepare Report"), std::nullopt);
    m_failed = failed;
    m_failed->setObjectName(QStringLiteral("Couldn't Prepare Report"));
    failed->addContent(new KitText(QStringLiteral("TALVORN couldn't read its app information. Check that the disk "
                                                  "containing TALVORN is available, then try again."),
                                   KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()));
    m_tryAgain = new KitBorderedButton(QStringLiteral("Try Again"));
    failed->addContent(m_tryAgain);
    connect(m_tryAgain, &QAbstractButton::clicked, this, &DiagnosticsView::prepare);
    m_sections->addWidget(m_failed);

    auto* saving = new V3OptionGroup(QString(), QStringLiteral("Review the saved report before sharing it with support."));
    m_save = new KitBorderedButton(QStringLiteral("Save Report…"));
    saving->addContent(m_save);
    connect(m_save, &QAbstractButton::clicked, this, &DiagnosticsView::save);
    m_sections->addWidget(saving);
    m_sections->addStretch();
    prepare();
}

// Asks the worker to stop but does not wait for it. That works because the task holds copies of
// the path and the token and never touches this object.
DiagnosticsView::~DiagnosticsView() {
    m_stop.request_stop();
}

void DiagnosticsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The window went away: an assembly in progress is of no use any more.
    if (m_state == State::preparing && !isVisible() && window()->isHidden())
        m_stop.request_stop();
}

void DiagnosticsView::setState(State state) {
    m_state = state;
    m_preparing->setVisible(state == State::preparing);
    m_failed->setVisible(state == State::failed);
    // Saving needs the exported bytes as well as the ready state, so finish() must fill m_document
    // before it calls this with ready.
    m_save->setEnabled(state == State::ready && !m_document.isEmpty());
    emit stateChanged();
}

// Can be called in any state, including while an assembly runs. Report and document are emptied
// first, so report() and document() hold nothing until the new assembly succeeds.
void DiagnosticsView::prepare() {
    m_stop.request_stop();
    // A stop source cannot be reset once stopped. Reusing the old one would hand the new digest a
    // token that is already cancelled.
    m_stop = std::stop_source();
    if (m_watcher) {
        // Cuts the old watcher off so that its late result cannot reach finish(). It is deleted
        // later rather than at once because prepare() may be running inside that watcher's own
        // finished signal, through a listener of stateChanged.
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
    }
    m_report.reset();
    m_document.clear();
    // Deleting a widget also takes it out of the layout. A section that is already gone reads as
    // null through its QPointer, and deleting null does nothing.
    for (const QPointer<QWidget>& section : std::as_const(m_reportSections))
        delete section.data();
    m_reportSections.clear();
    setState(State::preparing);

    using Result = std::expected<QString, DiagnosticSources::DigestFailure>;
    if (m_dependencies.executable.isEmpty()) {
        // No executable to identify the build by: as unreadable as a missing file.
        QMetaObject::invokeMethod(this, [this] { finish(std::unexpected(DiagnosticSources::DigestFailure::unreadable)); },
                                  Qt::QueuedConnection);
        return;
    }
    auto* watcher = new QFutureWatcher<Result>(this);
    m_watcher = watcher;
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher] {
        watcher->deleteLater();
        // Only the newest assembly may fill the page; a result from a replaced watcher is dropped
        // here.
        if (watcher != m_watcher)
            return;
        finish(watcher->result());
    });
    // The path is copied into the task because the worker may outlive this view. The token comes
    // from the source made above, so it answers to this assembly alone.
    watcher->setFuture(QtConcurrent::run([path = m_dependencies.executable, token = m_stop.get_token()] {
        return DiagnosticSources::sha256OfFile(path, token);
    }));
}

// Runs on the main thread once per digest that was not replaced. The callbacks for modules and
// process use, and the defaults, may each be missing, which leaves that part of the report empty;
// now() is called without a check and must be set.
void DiagnosticsView::finish(const std::expected<QString, DiagnosticSources::DigestFailure>& digest) {
    if (!digest) {
        // A cancelled assembly shows nothing: a newer one is under way, or the page is gone.
        if (digest.error() != DiagnosticSources::DigestFailure::cancelled)
            setState(State::failed);
        return;
    }
    DiagnosticReport report;
    report.createdUTC = m_dependencies.now().toUTC().toString(Qt::ISODate);
    report.metadata = m_dependencies.metadata;
    report.executableSHA256 = *digest;
    if (m_dependencies.modules) {
        for (const ModuleState& state : m_dependencies.modules())
            report.modules.append(DiagnosticModuleStatus::of(state));
    }
    if (m_dependencies.processUsage)
        report.process = m_dependencies.processUsage();
    if (m_dependencies.defaults)
        report.hangs = HangWatchdog::history(*m_dependencies.defaults);
    // Exported before the report is moved into m_report, since the local is not to be read after
    // the move. showReport() then reads m_report, so it can only follow that assignment.
    m_document = report.exportJSON();
    m_report = std::move(report);
    showReport();
    setState(State::ready);
}

// Requires m_report to be set. Builds one group after another from it; resource use and hangs get
// a group only when there is something to show, while the details and module groups are always
// added.
void DiagnosticsView::showReport() {
    const DiagnosticReport& report = *m_report;
    const DiagnosticMetadata& meta = report.metadata;
    // The failure group keeps its place in the layout even while hidden, so it serves as the
    // anchor. With it at index 2 the first section goes in at 3 and the next at 4, each pushing
    // the saving group further down.
    int at = m_sections->indexOf(m_failed) + 1;
    const auto add = [&](V3OptionGroup* group) {
        group->setObjectName(group->titleText() ? group->titleText()->text() : QString());
        m_sections->insertWidget(at++, group);
        // Registered so that the next prepare() can delete the section, and so that
        // sectionTitles() and rowValue() can find it.
        m_reportSections.append(group);
    };

    auto* details = new V3OptionGroup(QStringLiteral("Report Details"), std::nullopt);
    details->addContent(row(QStringLiteral("TALVORN"), valueText(QStringLiteral("%1 (%2)").arg(meta.version, meta.build))));
    details->addContent(row(QStringLiteral("App identifier"), valueText(meta.bundleID)));
    details->addContent(row(QStringLiteral("Operating system"), valueText(meta.os)));
    details->addContent(row(QStringLiteral("Computer model"), valueText(meta.hardwareModel)));
    details->addContent(row(QStringLiteral("Architecture"), valueText(meta.architecture)));
    details->addContent(row(QStringLiteral("Created (UTC)"), valueText(report.createdUTC)));
    KitText* digest = valueText(report.executableSHA256, true);
    details->addContent(row(QStringLiteral("Build identifier"), digest));
    add(details);

    if (report.process) {
        const DiagnosticProcessUsage& usage = *report.process;
        auto* use = new V3OptionGroup(QStringLiteral("TALVORN Resource Use"),
                                      QStringLiteral("Measured once when this report was prepared. Statistics → System "
                                                     "shows live values while Statistics is on."));
        use->addContent(row(QStringLiteral("Memory footprint"), valueText(byteText(usage.memoryFootprintBytes, true))));
        use->addContent(row(QStringLiteral("Processor time since launch"),
                            valueText(QLocale().toString(usage.cpuSeconds, 'f', 1) + QStringLiteral(" s"))));
        use->addContent(row(QStringLiteral("Running for"), valueText(durationText(usage.runningSeconds))));
        use->addContent(row(QStringLiteral("Disk read · this run"), valueText(byteText(usage.diskReadBytes, false))));
        use->addContent(
            row(QStringLiteral("Disk written · this run"), valueText(byteText(usage.diskWrittenBytes, false))));
        add(use);
    }

    if (!report.hangs.isEmpty()) {
        auto* hangs = new V3OptionGroup(QStringLiteral("Times TALVORN Stopped Responding"), std::nullopt);
        // The history is stored oldest first, so walking it backwards puts the latest hang at the
        // top.
        for (auto it = report.hangs.crbegin(); it != report.hangs.crend(); ++it)
            hangs->addContent(row(it->part, twoLineValue(QLocale().toString(it->detected.toLocalTime(), QLocale::ShortFormat),
                                                       hangDetail(*it))));
        add(hangs);
    }

    auto* modules = new V3OptionGroup(QStringLiteral("Support by Module"),
                                      QStringLiteral("Status is the module's state right now. Support describes this "
                                                     "TALVORN version: Verified, Needs Validation, or Unsupported."));
    for (const DiagnosticModuleStatus& module : report.modules)
        modules->addContent(row(module.name, twoLineValue(module.status, supportLabel(module.support) +
                                                                             QStringLiteral(" · ") +
                                                                             permissionLabel(module.permission))));
    add(modules);
}

// Does nothing unless a finished report is there and a file chooser was supplied. An empty path
// means the user cancelled, which is not treated as an error.
void DiagnosticsView::save() {
    if (m_state != State::ready || m_document.isEmpty() || !m_dependencies.chooseSaveFile)
        return;
    const QString path = m_dependencies.chooseSaveFile(this, QStringLiteral("TALVORN-Diagnostics.json"));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and puts it in place on commit(). If opening, writing
    // or committing fails, a file already at that path keeps its old content, and a short write
    // counts as failure too.
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(m_document) == m_document.size() && file.commit();
    if (saved)
        return;
    if (m_dependencies.showSaveError) {
        m_dependencies.showSaveError(this);
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't Save Report"),
                                  QStringLiteral("Choose a writable destination and try Save Report again."),
                                  QMessageBox::Ok, this);
    // open() returns at once instead of waiting for the user, so the box lives on the heap and
    // deletes itself when closed.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

QStringList DiagnosticsView::sectionTitles() const {
    QStringList titles;
    for (const QPointer<QWidget>& section : m_reportSections) {
        if (section && !section->isHidden())
            titles.append(section->objectName());
    }
    return titles;
}

QString DiagnosticsView::rowValue(const QString& label) const {
    for (const QPointer<QWidget>& section : m_reportSections) {
        if (!section)
            continue;
        // Searches the section's whole subtree for a row whose object name equals the label; the
        // first section that has one wins.
        if (const auto* found = section->findChild<V3OptionRow*>(label))
            return found->property("valueText").toString();
    }
    return {};
}

QString DiagnosticsView::hangDetail(const HangRecord& hang) {
    // Rounds to whole seconds, halves away from zero: 11.6 is shown as "12 s" and 0.4 as "0 s".
    QString text = QString::number(qint64(std::llround(hang.seconds))) + QStringLiteral(" s · ") +
                   (hang.recovered ? QStringLiteral("recovered") : QStringLiteral("had to quit"));
    if (hang.duringLaunch)
        text += QStringLiteral(" · while starting");
    return text;
}

QString DiagnosticsView::supportLabel(const QString& value) {
    if (value == QLatin1String("verified"))
        return QStringLiteral("Verified");
    if (value == QLatin1String("pendingValidation"))
        return QStringLiteral("Needs Validation");
    if (value == QLatin1String("unsupported"))
        return QStringLiteral("Unsupported");
    // A value without a label is shown as it stands, so a new kind of support still appears on the
    // page instead of vanishing. permissionLabel() does the same.
    return value;
}

QString DiagnosticsView::permissionLabel(const QString& value) {
    if (value == QLatin1String("notRequired"))
        return QStringLiteral("No permission needed");
    if (value == QLatin1String("required"))
        return QStringLiteral("Permission required");
    if (value == QLatin1String("granted"))
        return QStringLiteral("Permission granted");
    if (value == QLatin1String("denied"))
        return QStringLiteral("Permission denied");
    return value;
}

// Splits into hours, minutes and seconds by division and remainder: 3723 gives 1, 2 and 3, hence
// "1h 2m 3s", while 3600 gives just "1h". Negative input counts as zero.
QString DiagnosticsView::durationText(qint64 seconds) {
    if (seconds <= 0)
        return QStringLiteral("0s");
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    const qint64 rest = seconds % 60;
    QStringList parts;
    if (hours)
        parts.append(QString::number(hours) + QLatin1Char('h'));
    if (minutes)
        parts.append(QString::number(minutes) + QLatin1Char('m'));
    if (rest)
        parts.append(QString::number(rest) + QLatin1Char('s'));
    return parts.join(QLatin1Char(' '));
}

QString DiagnosticsView::byteText(quint64 bytes, bool memoryStyle) {
    if (bytes == 0)
        return QStringLiteral("0 bytes");
    // The formatter takes a signed number, so larger values are held at its maximum; a plain cast
    // could turn them negative. With one decimal, 1536 bytes come out as 1.5 kB in memory style,
    // and 1500 bytes do in file style.
    return QLocale().formattedDataSize(qint64(std::min<quint64>(bytes, quint64(std::numeric_limits<qint64>::max()))), 1,
                                       memoryStyle ? QLocale::DataSizeTraditionalFormat : QLocale::DataSizeSIFormat);
}

} // namespace talvorn
