/*
 * Draws a history switch, the newest clipboard records and the last copy error, and copies a
 * record again when its row is clicked. The view is thrown away and built anew on each controller
 * signal; what must outlast a redraw, the copied record's id and the failure text, is held in
 * members. A click runs copyEntry, which asks the controller for a job and, once that has ended,
 * records success or failure and redraws.
 */
#include "TALVORN/shell/panel/ClipboardDetail.h"

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/panel/PanelChoice.h"
#include "TALVORN/shell/panel/PanelRow.h"
#include "TALVORN/shell/panel/PanelSectionTitle.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardJob.h"

#include <QVBoxLayout>

namespace talvorn {

namespace {

const AdaptiveColor& violet() {
    static const AdaptiveColor color{QColor(0x73, 0x57, 0xE8), QColor(0x73, 0x57, 0xE8), QColor(0x5E, 0x43, 0xD6),
                                     QColor(0x5E, 0x43, 0xD6)};
    return color;
}

} // namespace

ClipboardDetail::ClipboardDetail(ClipboardController& clipboard, QWidget* parent)
    : QWidget(parent)
    , m_clipboard(&clipboard) {
    setObjectName(QStringLiteral("clipboardDetail"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The braced list needs all six signals to have the same type; one with other parameters has
    // to be connected separately.
    for (auto signal : {&ClipboardController::isMonitoringChanged, &ClipboardController::libraryChanged,
                        &ClipboardController::isBusyChanged, &ClipboardController::isEnabledChanged,
                        &ClipboardController::needsRecoveryChanged, &ClipboardController::settingsIssueChanged})
        connect(&clipboard, signal, this, &ClipboardDetail::rebuild);
    rebuild();
}

QList<ClipboardEntry> ClipboardDetail::recentEntries(const ClipboardLibrary& library) {
    QList<ClipboardEntry> sorted = library.entries;
    // Newest first, and the stable sort keeps records of equal time in library order: times 3, 5,
    // 5 become 5, 5, 3 with the two fives as they stood. The library itself is untouched, as a
    // copy is sorted.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ClipboardEntry& a, const ClipboardEntry& b) { return a.createdAt > b.createdAt; });
    // A list shorter than the limit comes back whole, and an empty one stays empty.
    return sorted.mid(0, limit);
}

void ClipboardDetail::toggleHistory() {
    if (!m_clipboard)
        return;
    if (m_clipboard->isMonitoring())
        m_clipboard->pauseHistoryByUser();
    else
        m_clipboard->startMonitoring(true);
}

void ClipboardDetail::copyEntry(const QUuid& id) {
    if (!m_clipboard)
        return;
    // Forgets the last outcome first, so an old mark or error does not stand beside the new
    // attempt.
    m_copied.reset();
    m_failure.reset();
    // Taken before the job is asked for, because success is judged by this id changing. Read
    // afterwards, it could already be the new one, and a copy that worked would count as failed.
    const QUuid before = m_clipboard->lastCopy();
    const auto job = m_clipboard->copyEntries({id}, ClipboardCopyFormat::original, QStringLiteral("\n"),
                                              m_clipboard->revision(), false);
    // No job means that nothing was started and no finished signal will come, so the outcome is
    // drawn now.
    if (!job) {
        m_failure = m_clipboard->message();
        rebuild();
        return;
    }
    // The mark waits for the clipboard to hold the record: a copy that fails says why instead.
    const auto settle = [this, id, before] {
        if (!m_clipboard)
            return;
        if (m_clipboard->lastCopy() != before)
            m_copied = id;
        else
            m_failure = m_clipboard->message().value_or(QStringLiteral("The record could not be copied."));
        rebuild();
    };
    // A job whose work needed no wait has ended before anyone could listen.
    if (job->isFinished()) {
        settle();
        return;
    }
    // With this view as the context object, Qt drops the connection when the view is destroyed, so
    // settle does not run on a dead view.
    connect(job.get(), &ClipboardJob::finished, this, settle);
    // Redraws without the old mark or error while the job is still running.
    rebuild();
}

void ClipboardDetail::rebuild() {
    QLayout* column = layout();
    // takeAt() hands over the layout item but not the widget in it, so the two are disposed of
    // separately.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop; without hiding, the old rows would stay on screen
            // beside the new ones until then.
            widget->hide();
            // The row whose click led here may still be running.
            widget->deleteLater();
        }
        delete item;
    }
    // These point to widgets that are about to be deleted, so they are cleared before the early
    // return below.
    m_rows.clear();
    m_empty = nullptr;
    m_error = nullptr;
    if (!m_clipboard)
        return;
    const bool on = m_clipboard->isMonitoring();
    m_choice = new PanelChoice(on ? QStringLiteral("History On") : QStringLiteral("Turn On History"),
                               on ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("clock.arrow.circlepath"), on,
                               violet(), [this] { toggleHistory(); });
    m_choice->setEnabled(m_clipboard->isReady());
    column->addWidget(m_choice);
    const QList<ClipboardEntry> entries = recentEntries(m_clipboard->library());
    if (entries.isEmpty()) {
        m_empty = new KitText(QStringLiteral("Copied items appear here while history is on."), KitFont::make(12, QFont::Normal),
                              KitSystemColors::secondaryLabel());
        column->addWidget(m_empty);
    } else {
        column->addWidget(new PanelSectionTitle(QStringLiteral("Click to copy again")));
        for (const ClipboardEntry& entry : entries) {
            // The id is copied into the click handler, because entry refers to a list that ends
            // with this call.
            const QUuid id = entry.id;
            // An empty m_copied equals no id, so no row is marked until a copy has succeeded.
            auto* row = new PanelRow(entry.isFavorite() ? QStringLiteral("star.fill") : QStringLiteral("doc.on.doc"), entry.title,
                                     std::nullopt, m_copied == id, violet(), [this, id] { copyEntry(id); });
            m_rows.append(row);
            column->addWidget(row);
        }
    }
    // The text is kept in m_failure, so the error comes back on each redraw until the next
    // copyEntry() clears it.
    if (m_failure) {
        m_error = new KitText(*m_failure, KitFont::make(11, QFont::Normal), KitSystemColors::red());
        m_error->setObjectName(QStringLiteral("clipboardDetailError"));
        column->addWidget(m_error);
    }
}

} // namespace talvorn
