/*
 * Draws a column of widgets from the sleep journal and makes it again from scratch on a change,
 * rather than updating controls in place. Controller signals, a new period, being shown and an
 * export's outcome all end in rebuild(), which empties the column and has the derived page fill it
 * through fillColumn(). The period and m_displayedNow together decide which events visibleEvents()
 * returns, and exportVisible() writes that same selection, so both must be set before rebuild()
 * runs.
 */
#include "TALVORN/power/sleep/SleepJournalView.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/power/sleep/SleepDiagnosticsController.h"
#include "TALVORN/power/sleep/SleepDiaryFile.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

// Lays out an empty column only: fillColumn() is pure virtual, and a call from this constructor
// could not reach the derived page. The last event's id is taken here so that the first
// journalChanged() can tell a new event from a mere repeat.
SleepJournalView::SleepJournalView(SleepDiagnosticsController& controller, SleepDiagnosticPeriod period,
                                   int spacing, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_chooseExport([](QWidget* parent, const QString& proposed) {
        return QFileDialog::getSaveFileName(parent, {}, proposed, QStringLiteral("JSON (*.json)"));
    })
    , m_period(period)
    , m_displayedNow(controller.now()) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* holder = column(spacing);
    m_column = static_cast<QVBoxLayout*>(holder->layout());
    root->addWidget(holder);
    if (!m_controller.journal().events.isEmpty())
        m_lastEventID = m_controller.journal().events.last().id;
    connect(&m_controller, &SleepDiagnosticsController::journalChanged, this,
            &SleepJournalView::journalChanged);
    // A braced list deduces a single type, so a signal added here needs the same signature as the
    // others. These changes redraw the page but leave the reference time alone.
    for (auto signal :
         {&SleepDiagnosticsController::needsRecoveryChanged, &SleepDiagnosticsController::isRecordingChanged,
          &SleepDiagnosticsController::blockersChanged, &SleepDiagnosticsController::isRefreshingChanged,
          &SleepDiagnosticsController::errorChanged, &SleepDiagnosticsController::canRefreshBlockersChanged})
        connect(&m_controller, signal, this, &SleepJournalView::rebuild);
}

SleepJournalView::~SleepJournalView() = default;

void SleepJournalView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_controller.pruneExpired();
    m_displayedNow = m_controller.now();
    rebuild();
}

void SleepJournalView::journalChanged() {
    const auto& events = m_controller.journal().events;
    const std::optional<QUuid> last = events.isEmpty() ? std::nullopt : std::optional(events.last().id);
    // Only a different last event moves the reference time. Pruning old events from the front
    // keeps the last id, so the period stays put; emptying the journal turns the id into nullopt
    // and does move it.
    if (last != m_lastEventID) {
        m_lastEventID = last;
        m_displayedNow = m_controller.now();
    }
    rebuild();
}

void SleepJournalView::setPeriod(SleepDiagnosticPeriod period) {
    // Set first, so that a rebuild set off by pruning already draws the new period.
    m_period = period;
    m_controller.pruneExpired();
    m_displayedNow = m_controller.now();
    rebuild();
}

QList<SleepDiagnosticEvent> SleepJournalView::visibleEvents() const {
    const auto range = sleepperiod::interval(m_period, m_displayedNow, m_controller.timeZone());
    QList<SleepDiagnosticEvent> visible;
    for (const SleepDiagnosticEvent& event : m_controller.journal().events)
        if (range.contains(event.date))
            visible.append(event);
    return visible;
}

QMessageBox* SleepJournalView::confirmation() const {
    return m_confirmation;
}

void SleepJournalView::rebuild() {
    // Hiding the focused control (the "Check Now" just pressed) hands focus to the next one, and the
    // scroll area around the page scrolls to wherever that lands, often the top. Focus is parked on the
    // view while the column is made again, then given back to the control of the same name, and every
    // enclosing scroll area keeps its place.
    QList<std::pair<QPointer<QScrollBar>, int>> positions;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up))
            positions.append({area->verticalScrollBar(), area->verticalScrollBar()->value()});
    QString focusedName;
    bool hadFocus = false;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        hadFocus = true;
        focusedName = focused->objectName();
        setFocus(Qt::OtherFocusReason);
    }
    // Takes out the old stretch as well as the widgets, which are deleted later because the signal
    // that led here may still be running inside one of them. Deleting a layout item leaves its
    // widgets alive, so a page must add widgets, not bare nested layouts, or their contents would
    // stay behind.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The view keeps its height until the new column is laid out: new children are shown a turn later,
    // and a column without them in between would pull every enclosing scroll area back to the top.
    const int heldHeight = height();
    setMinimumHeight(heldHeight);
    fillColumn(*m_column);
    m_column->addStretch();
    if (hadFocus && !focusedName.isEmpty()) {
        const auto same = findChildren<QWidget*>(focusedName);
        for (QWidget* widget : same)
            if (widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus && !widget->isHidden()) {
                widget->setFocus(Qt::OtherFocusReason);
                break;
            }
    }
    const auto restore = [positions] {
        for (const auto& [bar, value] : positions)
            if (bar)
                bar->setValue(value);
    };
    restore();
    // Two turns: the new children are shown in the first, the column is laid out in the second.
    QTimer::singleShot(0, this, [this, restore] {
        QTimer::singleShot(0, this, [this, restore] {
            setMinimumHeight(0);
            restore();
        });
    });
}

void SleepJournalView::exportVisible(const ExportTexts& texts) {
    // Prepared before the file dialog opens, so events recorded or pruned while the user chooses a
    // path do not alter what is written.
    const auto bytes = SleepDiagnosticEvent::exportJSON(visibleEvents());
    if (!bytes) {
        m_transferMessage = texts.notPrepared;
        rebuild();
        return;
    }
    // The previous outcome is wiped first, so cancelling the dialog, or having no chooser set,
    // leaves the page without a message.
    m_transferMessage.reset();
    rebuild();
    const QString path = m_chooseExport ? m_chooseExport(this, texts.proposedName) : QString();
    if (path.isEmpty())
        return;
    const auto written = SleepDiaryFile::write(path, *bytes);
    m_transferMessage =
        written ? texts.exported : QStringLiteral("Export failed: ") + written.error() + texts.failedSuffix;
    rebuild();
}

void SleepJournalView::confirm(const QString& title, const QString& message, const QString& action,
                               bool destructive, std::function<void()> confirmed) {
    // An earlier confirmation is replaced without running its action; only the newest one is
    // tracked.
    if (m_confirmation)
        m_confirmation->deleteLater();
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Cancel, this);
    box->setInformativeText(message);
    QPushButton* button =
        box->addButton(action, destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    button->setObjectName(QStringLiteral("confirmAction"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(button, &QAbstractButton::clicked, this, [confirmed = std::move(confirmed)] { confirmed(); });
    m_confirmation = box;
    // open() returns at once, so `confirmed` runs later, from the button's click. Cancelling just
    // lets the box delete itself, which also clears the guarded m_confirmation.
    box->open();
}

KitSegmentedControl* SleepJournalView::periodControl() {
    QStringList titles;
    for (const SleepDiagnosticPeriod each : sleepperiod::all)
        titles.append(sleepperiod::rawValue(each));
    auto* segments = new KitSegmentedControl(titles);
    segments->setObjectName(QStringLiteral("periodControl"));
    segments->setAccessibleName(QStringLiteral("Period"));
    // Relies on the period's enum values matching the segment order in sleepperiod::all. Set
    // before the connection below, so the initial selection asks for no change.
    segments->setCurrentIndex(int(m_period));
    connect(segments, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < 4 && SleepDiagnosticPeriod(index) != m_period)
            // Rebuilding removes the control that is emitting, so the change waits for the next turn.
            QMetaObject::invokeMethod(
                this, [this, index] { setPeriod(SleepDiagnosticPeriod(index)); }, Qt::QueuedConnection);
    });
    return segments;
}

QWidget* SleepJournalView::column(int spacing) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

KitBorderedButton* SleepJournalView::symbolButton(const QString& title, const QString& symbol) {
    auto* button = new KitBorderedButton(title);
    // The icon is a fixed picture in the current text colour and pixel ratio; a later change of
    // either shows only once the button is made again.
    button->setIcon(
        QIcon(KitSymbols::pixmap(symbol, 13, palette().color(QPalette::ButtonText), devicePixelRatioF())));
    return button;
}

} // namespace talvorn
