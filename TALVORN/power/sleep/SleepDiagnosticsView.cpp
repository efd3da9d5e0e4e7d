/*
 * Shows the sleep diary as three cards: the recording settings, the activity of the chosen period
 * and the current power assertions. fillColumn() builds them from the controller's present state,
 * so the widgets hold no diary data of their own that would need updating. User actions travel the
 * other way: the switch and the retention picker queue a call to the controller, while clearing
 * and recovering first pass through a confirmation. The period comes from the base view and
 * decides both the summary and the list of events.
 */
#include "TALVORN/power/sleep/SleepDiagnosticsView.h"

#include "TALVORN/kit/DSCard.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "TALVORN/power/sleep/SleepDiagnosticSummary.h"
#include "TALVORN/power/sleep/SleepDiagnosticsController.h"
#include "TALVORN/power/sleep/SleepDiaryText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {
namespace {

// The kit's card caps its height at its size hint, which counts each wrapping text as one line; these
// cards hold several wrapping paragraphs, so they take the height their texts need at the given width.
TalvornSurface* surface(const QString& title, const QString& symbol, QWidget* content) {
    auto* made = new TalvornSurface(title, symbol, KitSystemColors::orange(), content);
    made->card()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return made;
}

QFont caption() {
    return KitFont::make(11, QFont::Normal);
}

QFont body() {
    return KitFont::make(13, QFont::Normal);
}

QFont headline() {
    return KitFont::make(13, QFont::DemiBold);
}

// Cuts off the started minute: 119 seconds give 1 and 59 give 0. Infinity and NaN give 0, because
// converting them to an integer is undefined.
qint64 wholeMinutes(double seconds) {
    const double minutes = std::trunc(seconds / 60);
    return std::isfinite(minutes) ? qint64(minutes) : 0;
}

// The object name goes to the text and not to the row, so a lookup by name finds the label with
// the message. The caller places the row in a layout, which gives it a parent.
QWidget* warning(const QString& text, const QString& name) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // Aligned to the top, so the symbol stays beside the first line when the text wraps.
    line->addWidget(new SymbolTile(QStringLiteral("exclamationmark.triangle"), 13, KitSystemColors::label(),
                                   QSizeF(16, 16)),
                    0, Qt::AlignTop);
    auto* label = new KitText(text, body(), KitSystemColors::label());
    label->setObjectName(name);
    line->addWidget(label, 1);
    return row;
}

} // namespace

SleepDiagnosticsView::SleepDiagnosticsView(SleepDiagnosticsController& controller, QWidget* parent)
    : SleepJournalView(controller, SleepDiagnosticPeriod::today, 20, parent) {
    setObjectName(QStringLiteral("sleepDiagnosticsView"));
    // Called here because a virtual call made in the base constructor would not yet reach this
    // class's overrides.
    rebuild();
}

SleepDiagnosticsView::~SleepDiagnosticsView() = default;

// Sums up the period and puts it into sentences. The explanation must stay the last line:
// activityCard() sets whatever comes last as the footnote.
QStringList SleepDiagnosticsView::summaryLines() const {
    const SleepDiagnosticSummary summary = SleepDiagnosticEvent::sleepPeriods(
        m_controller.journal().events,
        sleepperiod::interval(period(), displayedNow(), m_controller.timeZone()));
    // Durations are shown in whole minutes: 5,430 seconds of completed sessions read as 90
    // minutes.
    QStringList lines{
        QString::number(summary.wakes) + QStringLiteral(" recorded wakes \u00B7 ") +
            QString::number(wholeMinutes(summary.keptAwake)) +
            QStringLiteral(" minutes of completed Keep Awake sessions"),
        QString::number(wholeMinutes(summary.asleep)) +
            QStringLiteral(" minutes between paired sleep requests and wakes"),
    };
    // Left out when the period has fewer than two battery values. A negative number brings its own
    // sign, so only zero and above get a plus: 5 reads "+5", -12 stays "-12", and no change reads
    // "+0".
    if (summary.batteryChange)
        lines.append(QStringLiteral("Battery change between recorded observations: ") +
                     (*summary.batteryChange >= 0 ? QStringLiteral("+") : QString()) +
                     QString::number(*summary.batteryChange) + QStringLiteral(" percentage points"));
    lines.append(QStringLiteral("Overlapping sessions are counted once. Unfinished sessions, recording gaps "
                                "and clock changes are excluded "
                                "from duration totals. Time between notifications is not a measurement of "
                                "deep sleep. Wake causes remain "
                                "unknown unless explicitly reported by a source."));
    return lines;
}

// The order of these calls is the order of the cards from top to bottom.
void SleepDiagnosticsView::fillColumn(QVBoxLayout& target) {
    target.addWidget(diaryCard());
    target.addWidget(activityCard());
    target.addWidget(blockersCard());
}

// Has two forms. While the stored diary is unreadable it offers only recovery, because the
// controller ignores the switch and the retention period until then. Otherwise it shows both, set
// from the journal.
QWidget* SleepDiagnosticsView::diaryCard() {
    const SleepDiagnosticJournal& journal = m_controller.journal();
    auto* content = column(10);
    auto* layout = content->layout();
    if (m_controller.needsRecovery()) {
        layout->addWidget(warning(
            QStringLiteral("Saved diagnostics could not be read. The original data has been preserved."),
            QStringLiteral("recoveryNotice")));
        auto* recover = new KitBorderedButton(QStringLiteral("Recover Diagnostic History…"));
        recover->setObjectName(QStringLiteral("recoverButton"));
        // Goes through a confirmation, since recovery replaces the history with an empty one.
        connect(recover, &QAbstractButton::clicked, this, &SleepDiagnosticsView::confirmRecovery);
        layout->addWidget(recover);
    } else {
        auto* toggle = new QCheckBox(QStringLiteral("Record sleep and session history"));
        toggle->setObjectName(QStringLiteral("recordToggle"));
        // Set before the signal is connected, so showing the stored value does not count as a
        // change by the user.
        toggle->setChecked(journal.recordingEnabled);
        // Queued, so the controller's signals go out after the check box has finished its own. A
        // handler that replaces these widgets would otherwise delete the sender in the middle of
        // its signal. With the view as context, the call is dropped if the view is gone by then.
        connect(toggle, &QCheckBox::toggled, this, [this](bool on) {
            QMetaObject::invokeMethod(
                this, [this, on] { m_controller.setRecording(on); }, Qt::QueuedConnection);
        });
        layout->addWidget(toggle);
        // Follows the actual recording and not the switch: with the switch on but Keep Awake off,
        // the note says that recording is off.
        auto* note = new KitText(m_controller.isRecording()
                                     ? QStringLiteral("Recording while Keep Awake is enabled.")
                                     : QStringLiteral("Recording is off. Saved events remain available."),
                                 KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
        note->setObjectName(QStringLiteral("recordingNote"));
        layout->addWidget(note);
        // In the same order as the picker's labels, because the chosen index is used directly to
        // look up the days. A new choice has to be added to both, and to the index check and the
        // preselection below.
        static constexpr qint64 days[] = {1, 7, 30};
        auto* picker =
            new KitPicker({QStringLiteral("1 Day"), QStringLiteral("7 Days"), QStringLiteral("30 Days")});
        picker->setObjectName(QStringLiteral("retentionPicker"));
        picker->setAccessibleName(QStringLiteral("Keep history"));
        // 1 day selects the first entry and 30 days the third; 7, like anything else, selects the
        // middle one.
        picker->setCurrentIndex(journal.retentionDays == 1 ? 0 : journal.retentionDays == 30 ? 2 : 1);
        connect(picker, &KitPicker::activated, this, [this](int index) {
            // The array has three entries, so another index must not get through. The call is
            // queued for the same reason as the switch above.
            if (index >= 0 && index < 3)
                QMetaObject::invokeMethod(
                    this, [this, index] { m_controller.setRetentionDays(days[index]); },
                    Qt::QueuedConnection);
        });
        auto* pickerRow = new QWidget;
        auto* pickerLine = new QHBoxLayout(pickerRow);
        pickerLine->setContentsMargins(0, 0, 0, 0);
        pickerLine->addWidget(new KitText(QStringLiteral("Keep history"), body(), KitSystemColors::label()));
        pickerLine->addWidget(picker);
        pickerLine->addStretch();
        layout->addWidget(pickerRow);
        layout->addWidget(new KitText(
            QStringLiteral(
                "Saves event times, session reasons and available battery values on this computer, up to "
                "2,000 events. It does not reconstruct earlier activity or record every background wake. "
                "Current blockers are never saved in this history."),
            caption(), KitSystemColors::secondaryLabel()));
    }
    // Shown in both forms of the card, since a recovery whose backup fails reports its error here
    // too. The controller has one error for everything, so a failed blocker read also appears in
    // this place.
    if (const auto& error = m_controller.error())
        layout->addWidget(warning(*error, QStringLiteral("errorText")));
    return surface(QStringLiteral("Sleep Diagnostics"), QStringLiteral("moon.stars"), content);
}

// Puts the period control, the summary, the actions and the events below one another. The summary
// comes from the whole journal, narrowed by sleepPeriods(), while the list and the export button
// rely on visibleEvents().
QWidget* SleepDiagnosticsView::activityCard() {
    auto* content = column(12);
    auto* layout = content->layout();
    auto* segments = periodControl();
    layout->addWidget(segments);
    // Only this choice spans two calendar days at fixed hours, so its limits are spelled out.
    if (period() == SleepDiagnosticPeriod::lastNight)
        layout->addWidget(new KitText(
            QStringLiteral("Yesterday at 6 PM through today at 10 AM, in your current time zone."), caption(),
            KitSystemColors::secondaryLabel()));

    auto* summary = column(6);
    summary->setObjectName(QStringLiteral("summary"));
    const QStringList lines = summaryLines();
    for (qsizetype index = 0; index < lines.size(); ++index) {
        // summaryLines() puts the explanation last, so the last line gets the smaller, paler text.
        // With a battery line the footnote is the fourth line, without one the third.
        const bool footnote = index == lines.size() - 1;
        summary->layout()->addWidget(
            new KitText(lines[index], footnote ? caption() : body(),
                        footnote ? KitSystemColors::secondaryLabel() : KitSystemColors::label()));
    }
    layout->addWidget(summary);

    // Read once, so the export button, the empty notice and the list agree with each other.
    const QList<SleepDiagnosticEvent> visible = visibleEvents();
    auto* buttons = new QWidget;
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    auto* exportButton =
        symbolButton(QStringLiteral("Export This Period…"), QStringLiteral("square.and.arrow.up"));
    exportButton->setObjectName(QStringLiteral("exportButton"));
    // With no events in the period there is nothing to export.
    exportButton->setEnabled(!visible.isEmpty());
    connect(exportButton, &QAbstractButton::clicked, this, &SleepDiagnosticsView::exportPeriod);
    line->addWidget(exportButton);
    line->addStretch();
    auto* clear = new KitBorderedButton(QStringLiteral("Clear Saved History…"));
    clear->setObjectName(QStringLiteral("clearButton"));
    // Depends on the whole journal, not on the period, because clearing removes everything: it
    // stays available when today is empty but last week is not. During recovery clearHistory()
    // would do nothing, so the button is off.
    clear->setEnabled(!m_controller.journal().events.isEmpty() && !m_controller.needsRecovery());
    connect(clear, &QAbstractButton::clicked, this, &SleepDiagnosticsView::confirmClear);
    line->addWidget(clear);
    layout->addWidget(buttons);
    // Present only once there is a transfer result to report.
    if (m_transferMessage) {
        auto* message = new KitText(*m_transferMessage, body(), KitSystemColors::secondaryLabel());
        message->setObjectName(QStringLiteral("transferMessage"));
        layout->addWidget(message);
    }

    // An empty period gets a notice in place of the list, worded so that missing events are not
    // taken for sleep.
    if (visible.isEmpty()) {
        auto* empty = column(6);
        empty->setObjectName(QStringLiteral("noEvents"));
        empty->layout()->setAlignment(Qt::AlignHCenter);
        empty->layout()->addWidget(
            new SymbolTile(QStringLiteral("moon"), 28, KitSystemColors::secondaryLabel(), QSizeF(40, 40)));
        auto* title = new KitText(QStringLiteral("No Recorded Events"), KitFont::make(15, QFont::DemiBold),
                                  KitSystemColors::label());
        title->setAlignment(Qt::AlignHCenter);
        empty->layout()->addWidget(title);
        auto* description =
            new KitText(QStringLiteral("Enable recording before the period you want to review. Missing "
                                       "observations do not mean your computer stayed asleep."),
                        body(), KitSystemColors::secondaryLabel());
        description->setAlignment(Qt::AlignHCenter);
        empty->layout()->addWidget(description);
        layout->addWidget(empty);
    } else {
        auto* list = column(12);
        list->setObjectName(QStringLiteral("eventList"));
        // Runs backwards, so the event added last stands on top: three events appear as 2, 1, 0.
        // The index is signed, which lets the loop end at -1. Each row is followed by a divider,
        // the bottom one too.
        for (qsizetype index = visible.size() - 1; index >= 0; --index) {
            list->layout()->addWidget(eventRow(visible[index]));
            list->layout()->addWidget(new KitDivider);
        }
        layout->addWidget(list);
    }
    return surface(QStringLiteral("Recorded Activity"), QStringLiteral("clock.arrow.circlepath"), content);
}

// Dates are stored as plain numbers, so they are turned into a date and then into the controller's
// time zone, the one the periods are computed in. Using another zone here could show an event on a
// day its period does not cover.
QWidget* SleepDiagnosticsView::eventRow(const SleepDiagnosticEvent& event) const {
    auto* row = column(4);
    row->setObjectName(QStringLiteral("eventRow"));
    const QDateTime local = SleepDiagnosticEvent::dateTime(event.date).toTimeZone(m_controller.timeZone());
    auto* heading = new QWidget;
    auto* line = new QHBoxLayout(heading);
    line->setContentsMargins(0, 0, 0, 0);
    const QString title = SleepDiaryText::kindTitle(event.kind);
    // Title and time have different font sizes; aligning both to the baseline makes them read as
    // one line.
    line->addWidget(new KitText(title, headline(), KitSystemColors::label()), 0, Qt::AlignBaseline);
    line->addStretch();
    const QString when =
        SleepDiaryText::abbreviatedDate(local) + QLatin1Char(' ') + SleepDiaryText::standardTime(local);
    line->addWidget(new KitText(when, caption(), KitSystemColors::secondaryLabel()), 0, Qt::AlignBaseline);
    row->layout()->addWidget(heading);
    row->layout()->addWidget(new KitText(event.detail, body(), KitSystemColors::label()));
    // Stays empty without a reading; the accessible name below copes with that.
    QString battery;
    // Needs both the value and its time. An event that knows only the power source gets no battery
    // line.
    if (event.batteryPercentage && event.batteryMeasuredAt) {
        const QDateTime measured =
            SleepDiagnosticEvent::dateTime(*event.batteryMeasuredAt).toTimeZone(m_controller.timeZone());
        // Gives the time without the date, as record() attaches only readings at most two minutes
        // older than the event.
        battery = QStringLiteral("Battery ") + QString::number(*event.batteryPercentage) +
                  QStringLiteral("% \u00B7 Measured ") + SleepDiaryText::standardTime(measured);
        // The power source may be unknown even with a percentage; then the line ends after the
        // time.
        if (event.isExternalPower)
            battery += *event.isExternalPower ? QStringLiteral(" \u00B7 External power")
                                              : QStringLiteral(" \u00B7 Battery power");
        auto* batteryText = new KitText(battery, caption(), KitSystemColors::secondaryLabel());
        batteryText->setObjectName(QStringLiteral("batteryLine"));
        row->layout()->addWidget(batteryText);
    }
    // Joins the row into one text for assistive tools. An empty battery part leaves a space at the
    // end, and simplified() removes that along with line breaks within the detail.
    row->setAccessibleName(
        QStringList{title, when, event.detail, battery}.join(QLatin1Char(' ')).simplified());
    return row;
}

// Shows the last blocker read. It has three states: no time means nothing has been measured yet, a
// time without blockers means the system reported none, and otherwise there is one row for each
// blocker.
QWidget* SleepDiagnosticsView::blockersCard() {
    auto* content = column(10);
    auto* layout = content->layout();
    auto* header = new QWidget;
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new KitText(QStringLiteral("A snapshot of activities reported by the system."), body(),
                                KitSystemColors::secondaryLabel()),
                    1);
    // Kept in a variable, so the button's text and its enabled state come from the same value.
    const bool refreshing = m_controller.isRefreshing();
    auto* refresh =
        symbolButton(refreshing ? QStringLiteral("Refreshing…") : QStringLiteral("Refresh Blockers"),
                     QStringLiteral("arrow.clockwise"));
    refresh->setObjectName(QStringLiteral("refreshButton"));
    // Off during a read, when the controller would ignore another request, and off while Keep
    // Awake is disabled.
    refresh->setEnabled(!refreshing && m_controller.canRefreshBlockers());
    connect(refresh, &QAbstractButton::clicked, &m_controller, &SleepDiagnosticsController::refreshBlockers);
    line->addWidget(refresh);
    layout->addWidget(header);
    // Tests the time and not the list, since an empty list alone could also mean that no read has
    // taken place.
    if (const auto& measuredAt = m_controller.blockersMeasuredAt()) {
        const QDateTime local = measuredAt->toTimeZone(m_controller.timeZone());
        auto* measured = new KitText(QStringLiteral("Measured ") + SleepDiaryText::abbreviatedDate(local) +
                                         QLatin1Char(' ') + SleepDiaryText::standardTime(local),
                                     caption(), KitSystemColors::secondaryLabel());
        measured->setObjectName(QStringLiteral("measuredText"));
        layout->addWidget(measured);
        if (m_controller.blockers().isEmpty()) {
            auto* none =
                new KitText(QStringLiteral("The system reported no active assertions in this snapshot."),
                            body(), KitSystemColors::label());
            none->setObjectName(QStringLiteral("noBlockers"));
            layout->addWidget(none);
        }
        for (const SleepBlocker& blocker : m_controller.blockers()) {
            auto* row = column(3);
            row->setObjectName(QStringLiteral("blockerRow"));
            // The process id tells apart several processes of the same name.
            const QString title = blocker.processName + QStringLiteral(" \u00B7 PID ") +
                                  QString::number(blocker.pid) + QStringLiteral(" \u00B7 ") + blocker.type;
            row->layout()->addWidget(new KitText(title, headline(), KitSystemColors::label()));
            row->layout()->addWidget(new KitText(blocker.reason, body(), KitSystemColors::secondaryLabel()));
            // Gives the row one accessible text, so title and reason are not heard as unrelated
            // labels.
            row->setAccessibleName(title + QLatin1Char(' ') + blocker.reason);
            layout->addWidget(row);
        }
    }
    // Added outside the test above, so the limits of such a snapshot are explained before the
    // first read as well.
    layout->addWidget(new KitText(
        QStringLiteral(
            "These assertions can affect idle sleep, display sleep or other power behavior. Their presence "
            "is a correlation, not proof that they caused a past wake or prevented a particular sleep. Up to "
            "256 assertions are shown. Refresh to check again."),
        caption(), KitSystemColors::secondaryLabel()));
    return surface(QStringLiteral("Current Power Assertions"), QStringLiteral("bolt.shield"), content);
}

// Leaves the work to the base view and supplies only the file name and the texts. The last text
// begins with a space, so it can follow another sentence.
void SleepDiagnosticsView::exportPeriod() {
    exportVisible(
        {QStringLiteral("TALVORN-sleep-diagnostics.json"),
         QStringLiteral("The diagnostic events could not be prepared. Try Export This Period again."),
         QStringLiteral("Diagnostic events exported."), QStringLiteral(" Try Export This Period again.")});
}

// Clearing happens only in the callback. It touches the diary and not Keep Awake, as the text
// promises; while recording, clearHistory() notes the running sessions as started again, so the
// list need not be empty afterwards.
void SleepDiagnosticsView::confirmClear() {
    confirm(QStringLiteral("Clear all saved diagnostic events?"),
            QStringLiteral("This removes saved diagnostics for every period. Active sessions keep running."),
            QStringLiteral("Clear History"), true, [this] { m_controller.clearHistory(); });
}

// If the backup cannot be stored, recoverHistory() changes nothing but the error. The diary card
// then keeps its recovery button and shows the reason, and the user can try again.
void SleepDiagnosticsView::confirmRecovery() {
    confirm(QStringLiteral("Recover diagnostic history?"),
            QStringLiteral(
                "The unreadable original will be backed up on this computer. Recording will remain off."),
            QStringLiteral("Back Up and Start Empty History"), false,
            [this] { m_controller.recoverHistory(); });
}

} // namespace talvorn
