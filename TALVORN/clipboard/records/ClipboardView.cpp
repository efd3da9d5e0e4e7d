/*
 * Filters and sorts the controller's records for the table, keeps the user's selection, and turns
 * the buttons into controller calls or sheets. Controller signals and the setters lead to
 * refresh(), while react() repairs screen state that no longer fits the library, such as a deleted
 * target or a hidden selected record. Actions that open a sheet or dialog pause history first and
 * store the library revision of that moment, which goes along with the later request. Each sheet
 * has a guarded pointer and a piece of state that are cleared together when it closes.
 */
#include "TALVORN/clipboard/records/ClipboardView.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/records/ClipboardConfirmationDialog.h"
#include "TALVORN/clipboard/records/ClipboardItemPreview.h"
#include "TALVORN/clipboard/records/ClipboardPasteSequenceStatus.h"
#include "TALVORN/clipboard/records/ClipboardRecordsModel.h"
#include "TALVORN/clipboard/sheets/ClipboardCollectionEditor.h"
#include "TALVORN/clipboard/sheets/ClipboardCopyReview.h"
#include "TALVORN/clipboard/sheets/ClipboardPreferencesView.h"
#include "TALVORN/clipboard/sheets/ClipboardTextFavorite.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Closes a sheet without its closing reaching the view: the view has already reset its state.
template <typename Sheet>
void dropSheet(QPointer<Sheet>& sheet, QObject* receiver) {
    // The pointer is cleared and the receiver disconnected before close(), because closing a
    // dialog emits signals that would otherwise run the view's handlers. Deletion is deferred
    // since this can run inside one of the sheet's own signals.
    if (Sheet* open = sheet.data()) {
        sheet = nullptr;
        open->disconnect(receiver);
        open->close();
        open->deleteLater();
    }
}

// Blocks until the panel closes. Cancelling gives no value, which differs from an empty list.
std::optional<QStringList> chooseWithPanel(bool image, QWidget* parent) {
    QFileDialog panel(parent);
    panel.setLabelText(QFileDialog::Accept, QObject::tr("Add Favorite"));
    if (image) {
        panel.setFileMode(QFileDialog::ExistingFile);
        panel.setNameFilter(QObject::tr("Images (*.png *.jpg *.jpeg *.tif *.tiff)"));
    } else {
        // Files and folders alike: the non-native panel lets both be chosen together.
        panel.setFileMode(QFileDialog::ExistingFiles);
        panel.setOption(QFileDialog::DontUseNativeDialog);
    }
    if (panel.exec() != QDialog::Accepted)
        return std::nullopt;
    return panel.selectedFiles();
}

} // namespace

ClipboardView::ClipboardView(ClipboardController& controller, ClipboardViewServices services, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_services(std::move(services)) {
    // Only services left empty get the default, so a caller can replace the panel or the file
    // manager separately.
    if (!m_services.chooseFiles)
        m_services.chooseFiles = chooseWithPanel;
    if (!m_services.showFolder)
        m_services.showFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    build();
    // The reactions run on changes only: what is there when the view appears is their starting point.
    m_wasEnabled = m_controller.isEnabled();
    // These id lists are what react() compares against. Without them the first comparison would
    // take every existing collection and record for a change.
    for (const ClipboardCollection& collection : m_controller.library().collections)
        m_collectionIds.append(collection.id);
    for (const ClipboardEntry& entry : visibleEntries())
        m_visibleIds.append(entry.id);
    // One list can hold all these signals because they share one signature. A single change that
    // emits several of them refreshes the view several times.
    for (auto signal : {&ClipboardController::isEnabledChanged, &ClipboardController::isBusyChanged,
                        &ClipboardController::isMonitoringChanged, &ClipboardController::libraryChanged,
                        &ClipboardController::needsRecoveryChanged, &ClipboardController::waitsForKeychainChanged,
                        &ClipboardController::settingsIssueChanged, &ClipboardController::messageChanged,
                        &ClipboardController::phaseChanged, &ClipboardController::revisionChanged,
                        &ClipboardController::accessChanged})
        connect(&m_controller, signal, this, &ClipboardView::refresh);
    refresh();
}

ClipboardView::~ClipboardView() = default;

// The header only declares the sheet classes, and getting a plain pointer out of a QPointer needs
// the complete class, so these accessors are defined here.
ClipboardCopyReview* ClipboardView::copyReviewSheet() const { return m_reviewSheet; }
ClipboardConfirmationDialog* ClipboardView::confirmationDialog() const { return m_confirmationDialog; }
ClipboardCollectionEditor* ClipboardView::nameSheet() const { return m_nameSheet; }
ClipboardTextFavorite* ClipboardView::textSheet() const { return m_textSheet; }
ClipboardPreferencesView* ClipboardView::preferencesSheet() const { return m_preferencesSheet; }

// Newest first, computed anew on each call. The stable sort keeps library order for equal times:
// records made at 10, 12 and 12 come out as the two of 12 in library order, then the one of 10.
QList<ClipboardEntry> ClipboardView::visibleEntries() const {
    QList<ClipboardEntry> visible;
    for (const ClipboardEntry& entry : m_controller.library().entries)
        if (m_scope.admits(entry) && entry.matches(m_query, m_kind))
            visible.append(entry);
    std::stable_sort(visible.begin(), visible.end(),
                     [](const ClipboardEntry& a, const ClipboardEntry& b) { return a.createdAt > b.createdAt; });
    return visible;
}

// The user's explicit choice wins, otherwise the first collection counts. The choice is returned
// unchecked; react() replaces it once its collection is gone. No value means that there is no
// collection at all.
std::optional<QUuid> ClipboardView::effectiveTarget() const {
    if (m_targetCollection)
        return m_targetCollection;
    const auto& collections = m_controller.library().collections;
    if (collections.isEmpty())
        return std::nullopt;
    return collections.first().id;
}

// An unchanged value returns early here and in the next two setters, which spares a refresh and
// stops a picker that is set to the current value from causing another round.
void ClipboardView::setScope(const ClipboardScope& scope) {
    if (m_scope == scope)
        return;
    m_scope = scope;
    refresh();
}

void ClipboardView::setQuery(const QString& query) {
    if (m_query == query)
        return;
    m_query = query;
    refresh();
}

void ClipboardView::setKind(std::optional<ClipboardKind> kind) {
    if (m_kind == kind)
        return;
    m_kind = kind;
    refresh();
}

void ClipboardView::setTargetCollection(const QUuid& collection) {
    m_targetCollection = collection;
    refresh();
}

// The set says what is selected and the ordered list says in which order. The list has to be
// synchronised before refresh() so that both agree.
void ClipboardView::setSelection(const QSet<QUuid>& ids) {
    if (m_selection == ids)
        return;
    m_selection = ids;
    syncOrderedSelection();
    refresh();
}

// Drops deselected ids first, then appends new ones in table order, leaving the earlier choices in
// place. With A and C already ordered and B and D newly selected, where B is above D, the result
// is A, C, B, D. An id that is not visible is not appended.
void ClipboardView::syncOrderedSelection() {
    m_orderedSelection.removeIf([this](const QUuid& id) { return !m_selection.contains(id); });
    for (const ClipboardEntry& entry : visibleEntries())
        if (m_selection.contains(entry.id) && !m_orderedSelection.contains(entry.id))
            m_orderedSelection.append(entry.id);
}

// The collections are handled before the records, because a scope that falls back to favorites
// changes what visibleEntries() returns further down.
void ClipboardView::react() {
    const bool enabled = m_controller.isEnabled();
    // Acts only on the step from on to off, so a module that stays off does not close everything
    // again.
    if (m_wasEnabled && !enabled)
        closeEverything();
    m_wasEnabled = enabled;

    QList<QUuid> collections;
    for (const ClipboardCollection& collection : m_controller.library().collections)
        collections.append(collection.id);
    // The lists are compared with their order, so a mere reordering also enters here, but the
    // target and scope change only if their collection is missing.
    if (collections != m_collectionIds) {
        m_collectionIds = collections;
        // An explicit target moves to the first remaining collection. An unset one stays unset,
        // since effectiveTarget() already falls back by itself.
        if (m_targetCollection && !collections.contains(*m_targetCollection))
            m_targetCollection = collections.isEmpty() ? std::nullopt : std::optional(collections.first());
        if (m_scope.scope == ClipboardScope::Case::collection && !collections.contains(m_scope.collection.value_or(QUuid())))
            m_scope = ClipboardScope::favorites();
    }

    QList<QUuid> visible;
    for (const ClipboardEntry& entry : visibleEntries())
        visible.append(entry.id);
    if (visible != m_visibleIds) {
        m_visibleIds = visible;
        // Hidden records leave the selection, so bulk actions do not touch what the user cannot
        // see. With A, B and C selected and a search that hides B, A and C remain, in the order in
        // which they were chosen.
        const QSet<QUuid> shown(visible.begin(), visible.end());
        const QSet<QUuid> kept = m_selection & shown;
        if (kept != m_selection) {
            // Written directly, since setSelection() would start another refresh from here.
            m_selection = kept;
            syncOrderedSelection();
        }
    }
}

// The state is reset before the sheets are dropped, and dropSheet() disconnects them, so their
// closing handlers do not run. Filters and the target collection are kept.
void ClipboardView::closeEverything() {
    m_review.reset();
    m_confirmation.reset();
    m_nameDraft.reset();
    m_showsText = false;
    m_showsPreferences = false;
    m_selection.clear();
    m_orderedSelection.clear();
    dropSheet(m_reviewSheet, this);
    dropSheet(m_confirmationDialog, this);
    dropSheet(m_nameSheet, this);
    dropSheet(m_textSheet, this);
    dropSheet(m_preferencesSheet, this);
}

// Actions ---------------------------------------------------------------------------------------

void ClipboardView::togglePause() {
    // Stopping uses the user's own kind of pause, unlike the plain pauseHistory() that the sheets
    // and dialogs use. Starting needs a ready controller; otherwise nothing happens.
    if (m_controller.isMonitoring())
        m_controller.pauseHistoryByUser();
    else if (m_controller.isReady())
        m_controller.startMonitoring(true);
}

void ClipboardView::startHistory() {
    if (!m_controller.isMonitoring() && m_controller.isReady())
        m_controller.startMonitoring(true);
}

void ClipboardView::openPreferences() {
    if (!m_controller.isReady())
        return;
    // History is paused before the sheet opens, as in the other actions that open one.
    m_controller.pauseHistory();
    m_showsPreferences = true;
    openPreferencesSheet();
}

void ClipboardView::askClearHistory() {
    const auto& entries = m_controller.library().entries;
    // The test is also true for an empty library, so the question appears only if at least one
    // record is not a favorite.
    if (!m_controller.isReady()
        || std::all_of(entries.begin(), entries.end(), [](const ClipboardEntry& e) { return e.isFavorite(); }))
        return;
    confirm(ClipboardConfirmation::Action::clearingHistory(), tr("Clear History?"),
            tr("Remove all history records from memory and saved history. Favorites and the system clipboard are "
               "kept."));
}

void ClipboardView::reviewCopy() {
    if (!m_controller.isReady() || m_selection.isEmpty())
        return;
    m_controller.pauseHistory();
    QList<ClipboardEntry> entries;
    const auto& library = m_controller.library().entries;
    // Follows the order of choosing and copies the records, so the review holds its own list. An
    // id that is no longer in the library is skipped.
    for (const QUuid& id : std::as_const(m_orderedSelection)) {
        const auto found = std::find_if(library.begin(), library.end(), [&](const ClipboardEntry& e) { return e.id == id; });
        if (found != library.end())
            entries.append(*found);
    }
    // Oldest first; records copied at the same moment keep the order in which they were chosen.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ClipboardEntry& a, const ClipboardEntry& b) { return a.createdAt < b.createdAt; });
    if (entries.isEmpty())
        return;
    m_review = ClipboardReview{QUuid::createUuid(), m_controller.revision(), entries};
    openReviewSheet();
}

void ClipboardView::saveToFavorites() {
    const auto target = effectiveTarget();
    if (!target || !m_controller.isReady() || m_selection.isEmpty())
        return;
    // The records go over in the order of choosing. No dialog comes between, so the current
    // revision is the one to send.
    m_controller.saveToFavorites(m_orderedSelection, *target, m_controller.revision());
}

void ClipboardView::askRemove() {
    if (!m_controller.isReady() || m_selection.isEmpty())
        return;
    // The ids travel inside the action, and performConfirmation() reads them from there instead of
    // from the selection at that time.
    confirm(ClipboardConfirmation::Action::removing(m_selection), tr("Remove Selected Records?"),
            tr("This removes the selected clipboard records from TALVORN. Original files and the current system "
               "clipboard are kept."));
}

void ClipboardView::newCollection() {
    if (!m_controller.isReady())
        return;
    m_controller.pauseHistory();
    // A draft without a collection id stands for a new collection; renameCollection() fills in the
    // id and the present name.
    m_nameDraft = ClipboardNameDraft{QUuid::createUuid(), std::nullopt, m_controller.revision(), QString()};
    openNameSheet();
}

void ClipboardView::renameCollection() {
    const auto target = effectiveTarget();
    const auto& collections = m_controller.library().collections;
    // The target is tested inside the search, so without one nothing matches and the single test
    // for end() below covers both cases.
    const auto found = std::find_if(collections.begin(), collections.end(),
                                    [&](const ClipboardCollection& c) { return target && c.id == *target; });
    if (!m_controller.isReady() || found == collections.end())
        return;
    m_controller.pauseHistory();
    m_nameDraft = ClipboardNameDraft{QUuid::createUuid(), found->id, m_controller.revision(), found->name};
    openNameSheet();
}

void ClipboardView::askDeleteCollection() {
    const auto target = effectiveTarget();
    const auto& collections = m_controller.library().collections;
    const auto found = std::find_if(collections.begin(), collections.end(),
                                    [&](const ClipboardCollection& c) { return target && c.id == *target; });
    // The last collection cannot be deleted: with one left this returns, with two the question is
    // asked.
    if (!m_controller.isReady() || found == collections.end() || collections.size() < 2)
        return;
    confirm(ClipboardConfirmation::Action::deleting(found->id), tr("Delete %1?").arg(found->name),
            tr("The collection and its favorite records will be removed. Original files are kept."));
}

void ClipboardView::addTextFavorite() {
    // Without any collection the sheet would have nowhere to save: it does not open.
    if (!m_controller.isReady() || !effectiveTarget())
        return;
    m_controller.pauseHistory();
    m_showsText = true;
    openTextSheet();
}

// The target and revision are both fixed before the panel opens, because the panel blocks for as
// long as the user likes and the library can change behind it.
void ClipboardView::addFileFavorite(bool image) {
    const auto target = effectiveTarget();
    if (!target || !m_controller.isReady())
        return;
    m_controller.pauseHistory();
    // The favorite is checked against the library as it was when the panel opened.
    const QUuid revision = m_controller.revision();
    const auto chosen = m_services.chooseFiles(image, this);
    if (!chosen || chosen->isEmpty())
        return;
    // An image favorite takes only the first path, while a files favorite takes all of them. The
    // emptiness test above is what allows first().
    m_controller.addFavorite(*target, revision,
                             image ? m_controller.imagePayloadMaker(chosen->first())
                                   : m_controller.filesPayloadMaker(*chosen));
}

// Does not ask for a ready controller as the other actions do; it needs recovery data and no
// running job.
void ClipboardView::askResetSavedData() {
    if (!m_controller.hasRecoveryData() || m_controller.isBusy())
        return;
    confirm(ClipboardConfirmation::Action::resettingSavedData(), tr("Reset Saved Clipboard Data?"),
            tr("Preserve the previous file in the private Clipboard folder, then start an empty library. Existing "
               "recovery copies are kept. History stays paused."));
}

void ClipboardView::showClipboardFolder() {
    if (!m_services.clipboardFolder.isEmpty())
        m_services.showFolder(m_services.clipboardFolder);
}

// The common way into every confirmation. The revision is read after the pause and kept with the
// action, so the answer applies to the library that the question was about.
void ClipboardView::confirm(ClipboardConfirmation::Action action, const QString& title, const QString& detail) {
    m_controller.pauseHistory();
    m_confirmation = ClipboardConfirmation{QUuid::createUuid(), m_controller.revision(), std::move(action), title, detail};
    openConfirmationDialog();
}

void ClipboardView::performConfirmation() {
    if (!m_confirmation)
        return;
    // The copy is needed because the next line empties the optional. State and dialog are cleared
    // before the controller is called, so a refresh caused by that call finds no open question.
    const ClipboardConfirmation asked = *m_confirmation;
    m_confirmation.reset();
    dropSheet(m_confirmationDialog, this);
    using Case = ClipboardConfirmation::Action::Case;
    // Each request carries the revision stored with the question, not the current one, which lets
    // a change made while the dialog was open be noticed.
    switch (asked.action.action) {
    case Case::items:
        m_controller.removeEntries(asked.action.items, asked.revision);
        break;
    case Case::collection:
        // By identity: the collection named in the dialog, whatever the picker shows now.
        m_controller.removeCollection(asked.action.collection, asked.revision);
        break;
    case Case::history:
        m_controller.clearHistory(asked.revision);
        break;
    case Case::recovery:
        m_controller.resetSavedData(asked.revision);
        break;
    }
    refresh();
}

// Leaves history as it is: the pause made by confirm() is not undone here.
void ClipboardView::cancelConfirmation() {
    m_confirmation.reset();
    dropSheet(m_confirmationDialog, this);
    refresh();
}

// Sheets -----------------------------------------------------------------------------------------

void ClipboardView::openReviewSheet() {
    // Needs m_review to be set, since its entries and revision are read without a test. A sheet
    // still open is dropped first, so there is one at most.
    dropSheet(m_reviewSheet, this);
    auto* sheet = new ClipboardCopyReview(m_controller, m_review->entries, m_review->revision, this);
    m_reviewSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // Only the sheet currently held may clear the state. The end of an older, replaced sheet
        // must not wipe the review of the newer one.
        if (m_reviewSheet == sheet) {
            m_review.reset();
            m_reviewSheet = nullptr;
            sheet->deleteLater();
        }
    });
    sheet->open();
}

void ClipboardView::openConfirmationDialog() {
    dropSheet(m_confirmationDialog, this);
    auto* dialog = new ClipboardConfirmationDialog(m_controller, *m_confirmation, this);
    m_confirmationDialog = dialog;
    // Both answers lead to a method that drops the dialog while it is still emitting this signal,
    // which is why dropSheet() defers the deletion.
    connect(dialog, &QDialog::accepted, this, &ClipboardView::performConfirmation);
    connect(dialog, &QDialog::rejected, this, &ClipboardView::cancelConfirmation);
    dialog->open();
}

// Needs m_nameDraft to be set. The same sheet serves creating and renaming, told apart by whether
// the draft has a collection.
void ClipboardView::openNameSheet() {
    dropSheet(m_nameSheet, this);
    auto* sheet = new ClipboardCollectionEditor(m_controller, m_nameDraft->collection, m_nameDraft->revision,
                                                m_nameDraft->name, this);
    m_nameSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_nameSheet == sheet) {
            m_nameDraft.reset();
            m_nameSheet = nullptr;
            sheet->deleteLater();
        }
    });
    sheet->open();
}

void ClipboardView::openTextSheet() {
    dropSheet(m_textSheet, this);
    // The target is read without a test here because addTextFavorite() has already made sure that
    // one exists.
    auto* sheet = new ClipboardTextFavorite(m_controller, *effectiveTarget(), false, QString(), QString(), this);
    m_textSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_textSheet == sheet) {
            m_showsText = false;
            m_textSheet = nullptr;
            sheet->deleteLater();
        }
    });
    sheet->open();
}

void ClipboardView::openPreferencesSheet() {
    dropSheet(m_preferencesSheet, this);
    // The sheet starts from the preferences as they are at this moment.
    auto* sheet = new ClipboardPreferencesView(m_controller, m_controller.preferences(), {}, this);
    m_preferencesSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_preferencesSheet == sheet) {
            m_showsPreferences = false;
            m_preferencesSheet = nullptr;
            sheet->deleteLater();
        }
    });
    sheet->open();
}

// Table ------------------------------------------------------------------------------------------

void ClipboardView::showTableSelection() {
    // Selecting rows in code emits the same signal as a click. While the flag is set,
    // tableSelectionChanged() returns at once, so a half-updated table is not read back as the
    // user's choice.
    m_syncingTable = true;
    QItemSelection wanted;
    const auto& rows = m_model->entries();
    // Covers the full width of each selected row, from the first column to the last, because
    // tableSelectionChanged() counts only completely selected rows.
    for (int row = 0; row < rows.size(); ++row)
        if (m_selection.contains(rows.at(row).id))
            wanted.select(m_model->index(row, 0), m_model->index(row, ClipboardRecordsModel::columnCount_ - 1));
    // Replaces the old selection in one step, so rows that are no longer wanted are cleared as
    // well; an empty selection clears the table.
    m_table->selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
    m_syncingTable = false;
}

void ClipboardView::tableSelectionChanged() {
    if (m_syncingTable)
        return;
    QSet<QUuid> ids;
    const auto& rows = m_model->entries();
    // Rows are turned into ids, because row numbers shift with every filter or new record. A row
    // beyond the model's present entries is ignored.
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        if (index.row() < rows.size())
            ids.insert(rows.at(index.row()).id);
    // If the set equals the stored one, setSelection() returns without a refresh, which ends the
    // round trip between table and view.
    setSelection(ids);
}

// Matches the exact visible title, so a translated button is found only by its translated text.
// Gives null when the panel has no such button.
QPushButton* ClipboardView::recoveryButton(const QString& title) const {
    for (QPushButton* button : m_recoveryPanel->findChildren<QPushButton*>())
        if (button->text() == title)
            return button;
    return nullptr;
}

} // namespace talvorn
