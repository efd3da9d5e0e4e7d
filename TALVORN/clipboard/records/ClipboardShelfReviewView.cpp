/*
 * Shows the chosen clipboard records with a picker for the Shelf collection, and runs their
 * transfer as a clipboard job. The review is a snapshot: its records, revision and list of
 * collections stay as they were when the sheet opened, and refresh() compares the revision with
 * the controller's. startTransfer() checks the snapshot, builds the Shelf items and starts the
 * job; transferRecordsToShelf() waits for the reference check and then tests everything once more,
 * because the library, the Shelf or the sheet may have changed or gone meanwhile. Failures come
 * back as an error or a message.
 */
#include "TALVORN/clipboard/records/ClipboardShelfReviewView.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/records/ClipboardShelfItems.h"
#include "TALVORN/clipboard/store/ClipboardKind.h"
#include "TALVORN/clipboard/store/ClipboardProcessing.h"
#include "TALVORN/vocabulary/ShelfHandOff.h"
#include "TALVORN/kit/CountedNoun.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {

namespace {

using Done = ClipboardController::Done;
using Kind = ClipboardError::Kind;

// Looks for each record by the entries' own equality, not by id alone. An empty list passes.
bool holdsAll(const ClipboardLibrary& library, const QList<ClipboardEntry>& records) {
    return std::all_of(records.begin(), records.end(),
                       [&](const ClipboardEntry& record) { return library.entries.contains(record); });
}

// The job's work: every record and file reference checked away from the main thread, then, back on
// it and with nothing in between, the clipboard and the Shelf checked again and the items added.
// The clipboard module must still be on; watching history is not needed (the hand-off paused it).
ClipboardAsync<Done> transferRecordsToShelf(QPointer<ClipboardController> self, std::weak_ptr<ClipboardJob> job,
                                            ClipboardSelection source, QPointer<ShelfHandOff> shelf,
                                            QList<ShelfHandOffItem> items, ShelfHandOffReceipt destination,
                                            QUuid collection, std::function<void()> enable,
                                            std::function<void()> success) {
    // The arguments are taken by value, so they stay in the coroutine across the wait even if the
    // sheet that supplied them is destroyed.
    auto pending = clipboardWait(self->processor().checkEntries(source.entries));
    const auto checked = co_await pending;
    // There are two layers of result: an empty outer one means that the wait itself gave nothing
    // and counts as cancelled, while the inner one carries the error of the reference check.
    if (!checked)
        co_return std::unexpected(ClipboardError::of(Kind::cancelled));
    if (!*checked)
        co_return std::unexpected(checked->error());
    // The weak pointer does not keep the job alive through the wait. Once locked, the job can be
    // tested for cancelling and compared with the controller's current task.
    const auto running = job.lock();
    if (!running || running->isCancelled())
        co_return std::unexpected(ClipboardError::of(Kind::cancelled));
    // The order matters: self is tested before it is used. A different current task means that
    // this job no longer owns the controller, and a new revision or a missing record means that
    // the user reviewed something else; all of these end as "changed".
    if (!self || self->task() != running || !self->isEnabled() || self->isTerminating()
        || self->revision() != source.revision || !holdsAll(self->library(), source.entries))
        co_return std::unexpected(ClipboardError::of(Kind::changed));
    // Null when the Shelf was destroyed during the wait, and also when startTransfer() had none to
    // pass on.
    if (!shelf)
        co_return std::unexpected(ClipboardError::passedOn(ShelfError::destinationChanged().message));
    // On failure the coroutine ends here with the Shelf's own message, so neither the success
    // message nor the success callback runs.
    if (const auto added = shelf->addHandedOff(items, destination, collection, enable); !added)
        co_return std::unexpected(ClipboardError::passedOn(added.error().message));
    self->publishMessage(QObject::tr("Added %1 to Shelf. Clipboard records were kept.").arg(countedNoun(items.size(), QObject::tr("item"))));
    success();
    co_return Done{};
}

} // namespace

// The parameters are moved into the members first, so everything below reads m_review and
// m_destination.
ClipboardShelfReviewView::ClipboardShelfReviewView(ClipboardShelfReview review, ClipboardController& controller,
                                                   ClipboardShelfDestination destination, QWidget* parent)
    : ClipboardReviewSheet(controller, parent)
    , m_review(std::move(review))
    , m_destination(std::move(destination)) {
    QVBoxLayout* layout = frame(570, tr("Add Clipboard Records to Shelf"));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(150);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* list = new QWidget(scroll);
    auto* records = new QVBoxLayout(list);
    records->setSpacing(8);
    for (const ClipboardEntry& entry : m_review.source.entries) {
        auto* line = new QHBoxLayout;
        line->addWidget(plainLabel(entry.title, list), 1);
        auto* kind = plainLabel(ClipboardKinds::text(entry.payload.kind()), list);
        kind->setForegroundRole(QPalette::PlaceholderText);
        line->addWidget(kind);
        records->addLayout(line);
        // A record of files gets one selectable path row per reference below its title; a record
        // of another kind has only the title line.
        if (const ClipboardPayload::Files* files = entry.payload.asFiles())
            for (const ShelfFileReference& reference : *files) {
                auto* path = plainLabel(reference.lastKnownPath, list);
                path->setTextInteractionFlags(Qt::TextSelectableByMouse);
                path->setForegroundRole(QPalette::PlaceholderText);
                records->addWidget(path);
            }
    }
    // Set only after the list has its layout and rows, since a layout added later would leave the
    // list invisible.
    scroll->setWidget(list);
    layout->addWidget(scroll);

    m_count = plainLabel(tr("%1 will be added together. Clipboard records are kept. Each file remains a "
                            "reference to the original; no files are copied or created.")
                             .arg(countedNoun(m_review.itemCount, tr("item"))),
                         this);
    layout->addWidget(m_count);

    m_picker = new QComboBox(this);
    m_picker->setAccessibleName(tr("Shelf Collection"));
    // Row 0 is the prompt and carries no id, so the first collection is row 1. With two
    // collections, choosing row 2 yields the second id and choosing row 0 clears the choice.
    m_picker->addItem(tr("Choose a Collection"));
    for (const ShelfHandOffReceipt::Collection& collection : m_review.destination.collections)
        m_picker->addItem(collection.name, collection.id);
    layout->addWidget(m_picker);
    // The activated signal comes only from the user's choice, so the index set in refresh() does
    // not lead back here.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        setCollectionID(index <= 0 ? std::nullopt : std::optional(m_picker->itemData(index).toUuid()));
    });

    m_keeps = plainLabel(QString(), this);
    m_power = plainLabel(tr("Shelf will be enabled when you add these items."), this);
    m_stale = warningLabel(tr("Clipboard records changed. Close this review and choose them again."), this);
    layout->addWidget(m_keeps);
    layout->addWidget(m_power);
    layout->addWidget(m_stale);

    addTransferControls(*layout, tr("Checking references…"),
                        m_review.destination.isEnabled ? tr("Add to Shelf") : tr("Enable and Add"));
    // A change of the Shelf redraws the sheet, but the collections listed are still those of the
    // snapshot.
    if (m_destination.shelf)
        connect(m_destination.shelf, &ShelfHandOff::changed, this, &ClipboardShelfReviewView::refresh);

    // The first collection of the snapshot is chosen from the start.
    if (!m_review.destination.collections.isEmpty())
        m_collectionID = m_review.destination.collections.first().id;
    refresh();
}

// Cancelling makes a transfer that is still waiting stop at its check after the wait, before
// anything is added. The history paused for the hand-off may then resume, provided the controller
// still exists.
ClipboardShelfReviewView::~ClipboardShelfReviewView() {
    if (m_work)
        m_work->cancel();
    if (m_controller)
        m_controller->resumeHistoryIfNeeded();
}

// No value means that the prompt is chosen; canConfirm() is then false and startTransfer() returns
// at once.
void ClipboardShelfReviewView::setCollectionID(std::optional<QUuid> collection) {
    m_collectionID = collection;
    refresh();
}

// Compares only state and revision. The record by record comparison is left to startTransfer().
bool ClipboardShelfReviewView::canConfirm() const {
    return !m_work && m_controller && m_controller->isReady() && m_controller->revision() == m_review.source.revision
           && m_collectionID;
}

void ClipboardShelfReviewView::startTransfer() {
    if (!m_collectionID || !m_controller || m_work)
        return;
    // Set before the checks below, so a transfer refused by them counts as attempted too, with
    // m_succeeded false.
    m_attempted = true;
    m_succeeded = false;
    ClipboardController& controller = *m_controller;
    // The same conditions are tested again after the wait in the job; testing them here refuses an
    // outdated review before any job starts.
    if (!controller.isReady() || controller.revision() != m_review.source.revision
        || !holdsAll(controller.library(), m_review.source.entries)) {
        controller.publishMessage(ClipboardError::of(Kind::changed).message);
        refresh();
        return;
    }
    // Without a Shelf the transfer itself says the destination changed.
    std::expected<QList<ShelfHandOffItem>, QString> items = QList<ShelfHandOffItem>();
    // The items are built once, before the job, and the job adds this very list. With no Shelf the
    // list stays empty but valid, so it passes the error test below and the job reports the
    // missing destination.
    if (m_destination.shelf)
        items = makeShelfItems(*m_destination.shelf, m_review.source.entries, double(QDateTime::currentSecsSinceEpoch()));
    if (!items) {
        controller.publishMessage(items.error());
        refresh();
        return;
    }
    // The sheet may be closed while the job runs, so the success callback reaches it through a
    // guarded pointer.
    QPointer<ClipboardShelfReviewView> sheet(this);
    // The lambda holds copies of the review, destination, collection and items, so later changes
    // in the sheet do not alter a running transfer. The task is read when the lambda runs, which
    // lets the transfer see later whether another job has taken its place.
    const auto job = controller.startJob(
        ClipboardController::Operation::mutation, tr("Checking Shelf Transfer"),
        [&controller, review = m_review, destination = m_destination, collection = *m_collectionID, items = *items,
         sheet](QUuid) {
            return transferRecordsToShelf(&controller, controller.task(), review.source, destination.shelf, items,
                                          review.destination, collection, destination.enable, [sheet] {
                                              if (sheet)
                                                  sheet->m_succeeded = true;
                                          });
        });
    if (!job)
        return;
    followJob(job);
    refresh();
}

void ClipboardShelfReviewView::showDestination() {
    if (m_destination.showShelf)
        m_destination.showShelf();
}

// Brings every state-dependent part of the sheet in line with the chosen collection, the snapshot
// and the controller's present revision.
void ClipboardShelfReviewView::refresh() {
    {
        const QSignalBlocker blocker(m_picker);
        // An id that is not in the picker gives -1, which is raised to 0, so the prompt shows
        // instead of a blank picker.
        const int index = m_collectionID ? m_picker->findData(*m_collectionID) : 0;
        m_picker->setCurrentIndex(std::max(0, index));
    }
    const ShelfHandOffReceipt::Collection* chosen = nullptr;
    for (const ShelfHandOffReceipt::Collection& collection : m_review.destination.collections)
        if (m_collectionID && collection.id == *m_collectionID)
            chosen = &collection;
    // Without a matching collection the line about keeping items is hidden, so its old text is not
    // seen.
    m_keeps->setVisible(chosen);
    if (chosen)
        m_keeps->setText(chosen->keepsItemsAfterRestart
                             ? tr("This Shelf collection saves its items across restarts.")
                             : tr("This Shelf collection is temporary and clears its items when TALVORN quits."));
    m_power->setVisible(!m_review.destination.isEnabled);
    // The snapshot's revision is not renewed here, so after a change the user has to close the
    // sheet and choose the records again, as the warning says.
    m_stale->setVisible(!m_controller || m_controller->revision() != m_review.source.revision);
    showTransferState();
}

} // namespace talvorn
