/*
 * Builds a sheet in which clicks on text and link records form an ordered list of ids, which is
 * then copied as one text or handed to the controller's paste sequence. Toggling, clearing, the
 * controller's change signals and the sequence's position signal all end in refresh(), which
 * rebuilds the rows and button states from the picks and the library. Row widgets therefore live
 * only until the next refresh, while m_picked carries the state across. The close callback runs
 * only after the controller has accepted the copy or the start.
 */
#include "TALVORN/clipboard/page/PasteInOrderSheet.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3Steps.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"
#include "TALVORN/clipboard/page/ClipboardPageColors.h"
#include "TALVORN/clipboard/page/ClipboardPageDialog.h"
#include "TALVORN/clipboard/page/ClipboardPageV2.h"
#include "TALVORN/clipboard/page/SequencePickRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

PasteInOrderSheet::PasteInOrderSheet(ClipboardController& clipboard, std::function<void()> close,
                                     std::function<QWidget*(ClipboardPasteSequence&)> makeStatus, QWidget* parent)
    : QWidget(parent)
    , m_clipboard(clipboard)
    , m_close(std::move(close)) {
    setObjectName(QStringLiteral("pasteInOrderSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(V3Steps::make(
        {{QStringLiteral("hand.tap"), QStringLiteral("Pick in order"), QStringLiteral("Click the items in the order you'll paste them.")},
         {QStringLiteral("play.fill"), QStringLiteral("Start"), QStringLiteral("The first one is ready on the clipboard.")},
         {QStringLiteral("command"), QStringLiteral("Paste with Ctrl+V"),
          QStringLiteral("Each paste gives the next item, until the last.")}},
        ClipboardPageColors::symbol()));
    m_status = new V3Card(16);
    m_status->setObjectName(QStringLiteral("sequenceStatusCard"));
    // An empty std::function tests false. Without a factory m_hasStatus stays false, and refresh()
    // keeps the card hidden even while a sequence runs.
    if (makeStatus) {
        m_status->addContent(makeStatus(m_clipboard.pasteSequence()));
        m_hasStatus = true;
    }
    column->addWidget(m_status);
    m_list = new QWidget;
    auto* listLayout = new QVBoxLayout(m_list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_list);

    auto* footer = new QHBoxLayout;
    m_count = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    footer->addWidget(m_count);
    footer->addStretch(1);
    m_clear = new KitBorderedButton(QStringLiteral("Clear"));
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_picked.clear();
        refresh();
    });
    m_copy = new KitBorderedButton(QStringLiteral("Copy as One Text"));
    m_copy->setToolTip(QStringLiteral("Puts the picked items on the clipboard together, one per line"));
    connect(m_copy, &QAbstractButton::clicked, this, &PasteInOrderSheet::copyAsOneText);
    m_start = new KitBorderedButton({});
    m_start->setProminent(true);
    connect(m_start, &QAbstractButton::clicked, this, &PasteInOrderSheet::start);
    footer->addWidget(m_clear);
    footer->addWidget(m_copy);
    footer->addWidget(m_start);
    column->addLayout(footer);

    // The braced list deduces a single element type, so only signals with the same signature as
    // these can join it.
    for (auto signal : {&ClipboardController::libraryChanged, &ClipboardController::isBusyChanged,
                        &ClipboardController::isEnabledChanged, &ClipboardController::needsRecoveryChanged,
                        &ClipboardController::settingsIssueChanged})
        connect(&m_clipboard, signal, this, &PasteInOrderSheet::refresh);
    connect(&m_clipboard.pasteSequence(), &ClipboardPasteSequence::positionChanged, this, &PasteInOrderSheet::refresh);
    // Comes last because refresh() uses the widget pointers set above without checking them.
    refresh();
}

QList<ClipboardEntry> PasteInOrderSheet::candidates(const QList<ClipboardEntry>& entries) {
    QList<ClipboardEntry> kept;
    for (const ClipboardEntry& entry : entries) {
        const ClipboardKind kind = entry.payload.kind();
        if (kind == ClipboardKind::text || kind == ClipboardKind::link)
            kept.append(entry);
    }
    // The kept entries are wrapped in a temporary library because records() takes one. Filtering
    // comes before the cut to listLimit, so other kinds use up no places: 50 images ahead of 10
    // texts still leave all 10 texts listed.
    ClipboardLibrary library;
    library.entries = std::move(kept);
    return ClipboardPageV2::records(library).mid(0, listLimit);
}

QWidget& PasteInOrderSheet::statusCard() const {
    return *m_status;
}

// Removing a pick moves the later ones up: with A, B and C picked, clicking A leaves B as 1 and C
// as 2. At pickLimit a new id is ignored, while a picked one can still be removed.
void PasteInOrderSheet::toggle(const QUuid& id) {
    if (m_picked.contains(id))
        m_picked.removeAll(id);
    else if (m_picked.size() < pickLimit)
        m_picked.append(id);
    refresh();
}

void PasteInOrderSheet::copyAsOneText() {
    // The ids go over in pick order. Only a non-null result matters here; the job behind it is not
    // awaited, so the sheet closes once the copy is accepted. A refusal keeps the sheet open with
    // its picks.
    if (m_clipboard.copyEntries(m_picked, ClipboardCopyFormat::joined, QStringLiteral("\n"), m_clipboard.revision(), false)
        && m_close)
        m_close();
}

void PasteInOrderSheet::start() {
    if (m_clipboard.startPasteSequence(m_picked, m_clipboard.revision()) && m_close)
        m_close();
}

void PasteInOrderSheet::refresh() {
    const bool running = m_clipboard.pasteSequence().position().has_value();
    m_status->setVisible(m_hasStatus && running);

    QLayout* layout = m_list->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The row whose click led here may still be running.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() passes ownership of the item to the caller, and deleting a widget's item does
        // not delete the widget, hence the separate deleteLater().
        delete item;
    }
    // Cleared at once so that rows() and emptyView() never hand out widgets already due for
    // deletion.
    m_rows.clear();
    m_empty = nullptr;
    const QList<ClipboardEntry> shown = candidates(m_clipboard.library().entries);
    if (shown.isEmpty()) {
        m_empty = new V2Empty(QStringLiteral("text.alignleft"), QStringLiteral("Copy some text first. It shows up here to pick."));
        layout->addWidget(m_empty);
    } else {
        auto* list = new V3List;
        for (const ClipboardEntry& entry : shown) {
            // indexOf() counts from 0 and gives -1 for a record that is not picked: the third pick
            // is found at 2 and shown as 3.
            const qsizetype at = m_picked.indexOf(entry.id);
            auto* row = new SequencePickRow(entry, at < 0 ? std::nullopt : std::optional<int>(int(at) + 1));
            // The lambda needs its own copy of the id, since `entry` refers into `shown`, which
            // ends with this call.
            const QUuid id = entry.id;
            connect(row, &QAbstractButton::clicked, this, [this, id] { toggle(id); });
            m_rows.append(row);
            list->addRow(row);
        }
        layout->addWidget(list);
    }
    const qsizetype count = m_picked.size();
    m_count->setText(count == 0 ? QStringLiteral("Nothing picked yet") : QStringLiteral("%1 picked").arg(count));
    // A single pick enables Clear alone. These limits sit on the buttons, not in copyAsOneText()
    // or start(), so direct callers depend on the controller's answer.
    m_clear->setEnabled(count > 0);
    m_copy->setEnabled(count >= 2);
    m_start->setText(QStringLiteral("Start with %1 Items").arg(count));
    m_start->setEnabled(count >= 2 && m_clipboard.isReady() && !running);
}

} // namespace talvorn
