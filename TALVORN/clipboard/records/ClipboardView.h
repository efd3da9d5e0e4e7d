#pragma once

#include "TALVORN/clipboard/records/ClipboardConfirmation.h"
#include "TALVORN/clipboard/records/ClipboardNameDraft.h"
#include "TALVORN/clipboard/records/ClipboardOCRDestination.h"
#include "TALVORN/clipboard/records/ClipboardReview.h"
#include "TALVORN/clipboard/records/ClipboardScope.h"
#include "TALVORN/clipboard/records/ClipboardShelfDestination.h"
#include "TALVORN/clipboard/store/ClipboardKind.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace talvorn {

class ClipboardCollectionEditor;
class ClipboardConfirmationDialog;
class ClipboardController;
class ClipboardCopyReview;
class ClipboardItemPreview;
class ClipboardPasteSequenceStatus;
class ClipboardPreferencesView;
class ClipboardRecordsModel;
class ClipboardTextFavorite;

// What the records view needs from outside the clipboard: the open panel, the file manager, and the
// hand-offs to other tools. Whoever shows the view (the module's page, the clipboard page's sheet)
// fills it in; a hand-off left empty does not appear.
struct ClipboardViewServices {
    // A modal open panel: one PNG, JPEG or TIFF file when `image`, otherwise files and folders.
    // The chosen paths, or none when the panel was cancelled.
    std::function<std::optional<QStringList>(bool image, QWidget* parent)> chooseFiles;
    // Opens the file manager at `folder`, nothing selected.
    std::function<void(const QString& folder)> showFolder;
    // The private clipboard folder ("Show Clipboard Folder").
    QString clipboardFolder;
    // The hand-offs of the chosen records to the Shelf, and of one image to text recognition; a
    // destination without its controller offers no button.
    ClipboardShelfDestination shelf;
    ClipboardOCRDestination ocr;
};

// The clipboard records view: the saved records of one scope in a table, narrowed by a search text
// and a kind, managed in bulk on a selection whose order of choosing is kept; the repair of saved data
// the controller cannot read; one record in full and a running Paste Sequence. It keeps only its screen
// state: every change goes to the controller with the library revision the user saw.
class ClipboardView final : public QWidget {
    Q_OBJECT

public:
    explicit ClipboardView(ClipboardController& controller, ClipboardViewServices services = {},
                           QWidget* parent = nullptr);
    ~ClipboardView() override;

    // State.
    const ClipboardScope& scope() const { return m_scope; }
    const QString& query() const { return m_query; }
    const std::optional<ClipboardKind>& kind() const { return m_kind; }
    const QSet<QUuid>& selection() const { return m_selection; }
    const QList<QUuid>& orderedSelection() const { return m_orderedSelection; }
    const std::optional<QUuid>& targetCollection() const { return m_targetCollection; }
    const std::optional<ClipboardReview>& review() const { return m_review; }
    const std::optional<ClipboardConfirmation>& confirmation() const { return m_confirmation; }
    const std::optional<ClipboardNameDraft>& nameDraft() const { return m_nameDraft; }
    bool showsText() const { return m_showsText; }
    bool showsPreferences() const { return m_showsPreferences; }

    // Derived, computed from the controller each time.
    QList<ClipboardEntry> visibleEntries() const;
    std::optional<QUuid> effectiveTarget() const;

    // The filter and collection rows.
    void setScope(const ClipboardScope& scope);
    void setQuery(const QString& query);
    void setKind(std::optional<ClipboardKind> kind);
    void setTargetCollection(const QUuid& collection);
    // The table's selection as the user left it.
    void setSelection(const QSet<QUuid>& ids);

    // Actions.
    void togglePause();
    void startHistory();
    void openPreferences();
    void askClearHistory();
    void reviewCopy();
    void saveToFavorites();
    void askRemove();
    void newCollection();
    void renameCollection();
    void askDeleteCollection();
    void addTextFavorite();
    void addFileFavorite(bool image);
    void askResetSavedData();
    void showClipboardFolder();
    void confirm(ClipboardConfirmation::Action action, const QString& title, const QString& detail);
    // "Confirm" of the dialog, with the revision it was opened at; the dialog closes either way.
    void performConfirmation();
    void cancelConfirmation();

    // Widgets.
    QLabel& messageLabel() const { return *m_message; }
    ClipboardPasteSequenceStatus& sequenceStatus() const { return *m_sequenceStatus; }
    QWidget& busyRow() const { return *m_busyRow; }
    QLabel& phaseLabel() const { return *m_phase; }
    QPushButton& cancelJobButton() const { return *m_cancelJob; }
    QWidget& offPanel() const { return *m_offPanel; }
    QWidget& recoveryPanel() const { return *m_recoveryPanel; }
    QWidget& recordsArea() const { return *m_recordsArea; }
    QLabel& historyLabel() const { return *m_historyLabel; }
    QPushButton& pauseButton() const { return *m_pause; }
    QPushButton& preferencesButton() const { return *m_preferences; }
    QPushButton& clearHistoryButton() const { return *m_clearHistory; }
    QComboBox& scopePicker() const { return *m_scopePicker; }
    QLineEdit& searchField() const { return *m_search; }
    QComboBox& kindPicker() const { return *m_kindPicker; }
    QWidget& collectionRow() const { return *m_collectionRow; }
    QComboBox& collectionPicker() const { return *m_collectionPicker; }
    QToolButton& collectionActions() const { return *m_collectionActions; }
    QToolButton& addFavoriteMenu() const { return *m_addFavorite; }
    QTableView& table() const { return *m_table; }
    QLabel& emptyLabel() const { return *m_empty; }
    QWidget& actionBar() const { return *m_actionBar; }
    QLabel& countLabel() const { return *m_count; }
    QPushButton& reviewCopyButton() const { return *m_reviewCopy; }
    QPushButton& saveToFavoritesButton() const { return *m_saveFavorites; }
    QPushButton& removeButton() const { return *m_remove; }
    // The hand-off button shown now, or null.
    QWidget* handOffButton() const { return m_handOff; }
    // Null unless exactly one visible record is selected.
    ClipboardItemPreview* preview() const { return m_preview; }
    // The buttons of the recovery panel, by title, while shown.
    QPushButton* recoveryButton(const QString& title) const;

    // The open sheets, or null.
    ClipboardCopyReview* copyReviewSheet() const;
    ClipboardConfirmationDialog* confirmationDialog() const;
    ClipboardCollectionEditor* nameSheet() const;
    ClipboardTextFavorite* textSheet() const;
    ClipboardPreferencesView* preferencesSheet() const;

private:
    void build();
    QWidget* buildHistoryRow();
    QWidget* buildFilterRows();
    QWidget* buildActionBar();
    void refresh();
    void react();
    void syncOrderedSelection();
    void showTableSelection();
    void tableSelectionChanged();
    void rebuildRecoveryPanel();
    void refreshHandOff();
    void refreshPreview(const QList<ClipboardEntry>& visible);
    void closeEverything();
    void openReviewSheet();
    void openConfirmationDialog();
    void openNameSheet();
    void openTextSheet();
    void openPreferencesSheet();

    ClipboardController& m_controller;
    ClipboardViewServices m_services;

    ClipboardScope m_scope = ClipboardScope::history();
    QString m_query;
    std::optional<ClipboardKind> m_kind;
    QSet<QUuid> m_selection;
    QList<QUuid> m_orderedSelection;
    std::optional<QUuid> m_targetCollection;
    std::optional<ClipboardReview> m_review;
    std::optional<ClipboardConfirmation> m_confirmation;
    std::optional<ClipboardNameDraft> m_nameDraft;
    bool m_showsText = false;
    bool m_showsPreferences = false;

    // What the reactions compare against: they run on changes only.
    QList<QUuid> m_visibleIds;
    QList<QUuid> m_collectionIds;
    bool m_wasEnabled = false;
    bool m_syncingTable = false;
    QList<QUuid> m_handOffIds;
    bool m_handOffIsOCR = false;
    QString m_recoveryShape;

    QLabel* m_message = nullptr;
    ClipboardPasteSequenceStatus* m_sequenceStatus = nullptr;
    QWidget* m_busyRow = nullptr;
    QLabel* m_phase = nullptr;
    QPushButton* m_cancelJob = nullptr;
    QStackedWidget* m_main = nullptr;
    QWidget* m_offPanel = nullptr;
    QWidget* m_recoveryPanel = nullptr;
    QWidget* m_recordsArea = nullptr;
    QLabel* m_historySymbol = nullptr;
    QLabel* m_historyLabel = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_preferences = nullptr;
    QPushButton* m_clearHistory = nullptr;
    QComboBox* m_scopePicker = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_kindPicker = nullptr;
    QWidget* m_collectionRow = nullptr;
    QComboBox* m_collectionPicker = nullptr;
    QToolButton* m_collectionActions = nullptr;
    QToolButton* m_addFavorite = nullptr;
    QTableView* m_table = nullptr;
    ClipboardRecordsModel* m_model = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_actionBar = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_reviewCopy = nullptr;
    QVBoxLayout* m_handOffSlot = nullptr;
    QWidget* m_handOff = nullptr;
    QPushButton* m_saveFavorites = nullptr;
    QPushButton* m_remove = nullptr;
    QVBoxLayout* m_previewSlot = nullptr;
    ClipboardItemPreview* m_preview = nullptr;

    QPointer<ClipboardCopyReview> m_reviewSheet;
    QPointer<ClipboardConfirmationDialog> m_confirmationDialog;
    QPointer<ClipboardCollectionEditor> m_nameSheet;
    QPointer<ClipboardTextFavorite> m_textSheet;
    QPointer<ClipboardPreferencesView> m_preferencesSheet;
};

} // namespace talvorn
