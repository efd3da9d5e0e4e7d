/*
 * Builds the context menu of a shelf row and the labels of the tool menus, and hands chosen
 * entries over to a tool. A hand-off first finds the receiver, then asks the controller for a
 * selection and a receipt, and the receipt's state decides whether it goes ahead at once or
 * through a review sheet. Both ways end in confirmHandoff, which looks the receiver up again
 * before sending. Failures come back as text for the page or the sheet to show, and work that may
 * outlive the page or controller holds them through guarded pointers.
 */
#include "TALVORN/files/shelfviews/ShelfPage.h"

#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelfviews/ShelfToolReviewView.h"
#include "TALVORN/vocabulary/ShelfFileAccessing.h"

#include <QAction>
#include <QFutureWatcher>
#include <QMenu>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

// The page's menus of an item and of the tools, and the hand-off of chosen files to a tool.
namespace talvorn {
namespace {

QSet<QUuid> chosenIDs(const QList<ShelfPage::Entry>& entries) {
    QSet<QUuid> ids;
    for (const ShelfPage::Entry& entry : entries)
        ids.insert(entry.item.id);
    return ids;
}

} // namespace

// popup() returns at once instead of waiting for a choice, so the menu must outlive this call. It
// opens with its corner at the button's lower left.
void ShelfPage::dropDown(QAbstractButton& button, QMenu& menu) {
    menu.popup(button.mapToGlobal(QPoint(0, button.height())));
}

QString ShelfPage::toolMenuLabel(ShelfFileTool tool) {
    // Said as the other tools say it, not by the module's code.
    if (tool == ShelfFileTool::ocr)
        return tr("Read Text…");
    return tr("%1…").arg(toolName(tool));
}

void ShelfPage::reviewHandoff(ShelfFileTool tool) {
    reviewHandoff(tool, selectedEntries());
}

// Returns null without a shelf or for a row outside the shown list. The entry is copied into each
// action, so a list redrawn while the menu is open can't change which item an action works on.
QMenu* ShelfPage::rowMenu(int row) {
    if (!m_shelf || row < 0 || row >= m_shown.size())
        return nullptr;
    const Entry entry = m_shown.at(row);
    auto* menu = new QMenu(this);
    // The guarded pointer turns null if the controller goes before an action fires. The pasteboard
    // is held by plain pointer and has to outlive the menu.
    QPointer<ShelfController> shelf = m_shelf;
    platform::Pasteboard* pasteboard = &m_dependencies.pasteboard;
    menu->addAction(tr("Copy Item"), this, [shelf, pasteboard, entry] {
        if (shelf)
            shelf->copyItems({entry.item.id}, entry.collection, *pasteboard);
    });
    const bool text = std::holds_alternative<QString>(entry.item.payload);
    const bool file = std::holds_alternative<ShelfFileReference>(entry.item.payload);
    if (!text) {
        QAction* open = menu->addAction(tr("Open Item"), this, [shelf, entry] {
            if (shelf)
                shelf->open(entry.item.id, entry.collection);
        });
        // Availability and the busy state are read once, while the menu is built, so a menu is
        // meant to be built anew each time it is opened.
        open->setEnabled(!m_shelf->unavailableReason(entry.item.id, entry.collection));
    }
    if (file)
        menu->addAction(tr("Show Original in File Manager"), this, [shelf, entry] {
            if (shelf)
                shelf->revealOriginal(entry.item);
        });
    const bool busy = m_shelf->isBusy();
    QMenu* move = menu->addMenu(tr("Move to"));
    for (const ShelfCollection& collection : m_shelf->collections())
        if (collection.id != entry.collection)
            move->addAction(collection.name, this, [this, shelf, entry, target = collection.id] {
                if (!shelf)
                    return;
                if (const auto moved = shelf->moveItems({entry.item.id}, entry.collection, target); !moved)
                    showError(moved.error().message);
            });
    // With a single collection the loop adds nothing, and the empty submenu is greyed out.
    move->setEnabled(!busy && !move->isEmpty());
    QAction* pin = menu->addAction(entry.item.pinned.value_or(false) ? tr("Unpin") : tr("Pin"), this, [this, shelf, entry] {
        if (!shelf)
            return;
        if (const auto pinned = shelf->togglePinned(entry.item.id, entry.collection); !pinned)
            showError(pinned.error().message);
    });
    pin->setEnabled(!busy);
    if (m_dependencies.tools) {
        QMenu* tools = menu->addMenu(tr("Open in Tool…"));
        for (const ShelfToolReceiver& receiver : m_dependencies.tools())
            tools->addAction(toolMenuLabel(receiver.tool), this,
                             [this, entry, tool = receiver.tool] { reviewHandoff(tool, {entry}); });
        tools->setEnabled(!busy && !tools->isEmpty());
    }
    return menu;
}

// Each step can end the hand-off with an error shown on the page; nothing is sent before
// confirmHandoff.
void ShelfPage::reviewHandoff(ShelfFileTool tool, const QList<Entry>& chosen) {
    if (!m_shelf || chosen.isEmpty()) {
        showError(tr("Choose files on the shelf to open them in a tool."));
        return;
    }
    const QList<ShelfToolReceiver> receivers = m_dependencies.tools ? m_dependencies.tools() : QList<ShelfToolReceiver>();
    const auto receiver = std::ranges::find(receivers, tool, &ShelfToolReceiver::tool);
    if (receiver == receivers.end()) {
        showError(ShelfToolHandoffError::unsupported(tool).message);
        return;
    }
    // The first entry's collection stands for the whole choice, so the chosen entries must come
    // from one collection.
    const auto selection = m_shelf->toolSelection(chosenIDs(chosen), chosen.first().collection);
    if (!selection) {
        showError(selection.error().message);
        return;
    }
    const auto receipt = m_shelf->handoffItems(*selection, *receiver);
    if (!receipt) {
        showError(receipt.error().message);
        return;
    }
    // The draft keeps the selection and the receipt together, as the later send needs the very
    // pair made here.
    const ShelfToolReviewDraft review{*selection, tool, *receipt};
    // The menu choice is the user's word: only a hand-off that would replace the tool's own chosen
    // files or its unsaved edits asks first.
    if (!replacesWork(receipt->state)) {
        if (const std::optional<QString> failure = confirmHandoff(review))
            showError(*failure);
        return;
    }
    // The sheet gets its own copy of the draft and calls back here on confirmation; a returned
    // text is the reason it failed, an empty optional means it was sent.
    auto* sheet = new ShelfToolReviewView(review, [this, review] { return confirmHandoff(review); }, this);
    present(sheet);
    // The sheet names each file where it is now: one renamed or moved since it was shelved is found by
    // its reference, off the main thread, and its line changed once that is known.
    const std::shared_ptr<ShelfFileAccessing> files = m_shelf->fileAccess();
    if (!files)
        return;
    // Copied out on the main thread so that the worker reads neither the page nor the shelf. Text
    // and links carry no file reference and are passed over.
    QList<std::pair<QUuid, ShelfFileReference>> references;
    for (const ShelfItem& item : review.selection.items)
        if (const auto* reference = std::get_if<ShelfFileReference>(&item.payload))
            references.append({item.id, *reference});
    // Watched by the sheet itself: a sheet or page gone before the answer takes the answer with it.
    auto* watcher = new QFutureWatcher<QHash<QUuid, QString>>(sheet);
    // Connected before setFuture, since a quick lookup could otherwise finish before anyone
    // listens. The watcher is deleted later because it is still emitting this signal.
    connect(watcher, &QFutureWatcherBase::finished, sheet, [sheet, watcher] {
        sheet->showCurrentPaths(watcher->result());
        watcher->deleteLater();
    });
    // The shared pointer keeps the file access alive until the worker ends. A reference that
    // doesn't resolve is left out: three references with one failure give two paths.
    watcher->setFuture(QtConcurrent::run([files, references] {
        QHash<QUuid, QString> paths;
        for (const auto& [id, reference] : references)
            if (const auto path = files->resolve(reference))
                paths.insert(id, *path);
        return paths;
    }));
}

// Either a described replacement or one file already chosen in the tool is enough to ask first.
bool ShelfPage::replacesWork(const ShelfToolState& state) {
    return state.replacementDescription.has_value() || !state.currentNames.isEmpty();
}

std::optional<QString> ShelfPage::confirmHandoff(const ShelfToolReviewDraft& review) {
    if (!m_shelf)
        return ShelfError::disabled().message;
    // The receiver as it stands now: its revision tells whether the tool changed since the review.
    const QList<ShelfToolReceiver> receivers = m_dependencies.tools ? m_dependencies.tools() : QList<ShelfToolReceiver>();
    const auto receiver = std::ranges::find(receivers, review.tool, &ShelfToolReceiver::tool);
    if (receiver == receivers.end())
        return ShelfToolHandoffError::targetChanged().message;
    // The callback may run after the page is gone, so it checks the guarded pointer before using
    // the page's dependencies.
    QPointer<ShelfPage> self(this);
    const auto sent = m_shelf->sendToTool(review.selection, *receiver, review.receipt, [self, tool = review.tool] {
        if (self && self->m_dependencies.showTool)
            self->m_dependencies.showTool(tool);
    });
    if (!sent)
        return sent.error();
    return std::nullopt;
}

} // namespace talvorn
