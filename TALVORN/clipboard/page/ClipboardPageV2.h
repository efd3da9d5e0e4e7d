#pragma once

#include "TALVORN/clipboard/page/ClipboardHistoryStatus.h"

#include "TALVORN/kit/PageSheet.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3SectionItem.h"
#include "TALVORN/clipboard/page/ClipRow.h"
#include "TALVORN/clipboard/page/ClipboardPageDialog.h"
#include "TALVORN/clipboard/page/ClipboardSearch.h"
#include "TALVORN/clipboard/page/ClipboardImportSheet.h"
#include "TALVORN/clipboard/store/ClipboardLibrary.h"
#include "TALVORN/clipboard/store/ClipboardSelection.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <expected>
#include <functional>
#include <optional>

class QMenu;

namespace talvorn {

class DSStatusStrip;
class UnsavedWork;

namespace platform {
class ApplicationIdentity;
class Defaults;
} // namespace platform

class CleanPasteController;
class ClipboardController;
class ClipboardPageDialog;
class ClipboardPasteSequence;
class ClipboardPickerController;
class ClipboardRecentList;
class KitBorderedButton;
class KitPicker;
class KitText;
class V3Card;
class V3OptionRow;

// The main-window page of clipboard history: whether history is on, the records copied lately
// (searchable, copied again with a click), the favorites kept in named collections, the picker at the
// pointer, and quick ways to paste in order, reach clean paste, set the options and import history.
// It stores nothing: every change goes to the clipboard controller with the library revision read at
// that moment. Its own state (query, sheet, dialogs, the copied mark) lives as long as the page.
class ClipboardPageV2 final : public QWidget {
    Q_OBJECT

public:
    // A hand-off of one record to another tool: the review sheet for the record's selection, or the
    // sentence that says why it cannot start. The review resumes paused history when it closes.
    using HandOff = std::function<std::expected<QWidget*, QString>(const ClipboardSelection& selection)>;

    struct Dependencies {
        ClipboardController& clipboard;
        // The scaffold's guide choices.
        platform::Defaults& defaults;
        // Automatic cleaning, for the "Clean paste" tile; null reads as off.
        CleanPasteController* cleanPaste = nullptr;
        // The picker at the pointer and its section; null: no section.
        ClipboardPickerController* picker = nullptr;
        std::function<void(bool recording)> setShortcutRecording = {};
        std::function<bool()> canPasteForUser = {};
        // Switches the main window to the Clean Paste page.
        std::function<void()> showCleanPaste = {};
        ClipboardImportSheet::Environment importEnvironment = {};
        // The records view with its repair tools, for "All records" and "Fix Clipboard Data"; null: no
        // "All records", and the repair sheet says the saved data needs a look.
        std::function<QWidget*(ClipboardController&)> makeRecordsView = {};
        // The paste sequence's status with its controls; null: no status card.
        std::function<QWidget*(ClipboardPasteSequence&)> makeSequenceStatus = {};
        // Hand-offs to the Shelf and to text recognition; null: the row does not offer them.
        HandOff shelf = {};
        HandOff readText = {};
        // Choosers, modal: one image file, or files and folders; empty when cancelled.
        std::function<std::optional<QString>(QWidget* parent)> chooseImage = {};
        std::function<QStringList(QWidget* parent)> chooseFiles = {};
        // For the options: the chosen application's desktop entry, empty when cancelled; and names.
        std::function<QString(QWidget* parent)> chooseApplication = {};
        const platform::ApplicationIdentity* identity = nullptr;
        // Seconds since 2001-01-01 UTC.
        std::function<double()> now = {};
        // The application's one list of unsaved work, whose words the page shows for copies the disk
        // refused; null: the page's message alone says it.
        UnsavedWork* unsaved = nullptr;
    };

    static constexpr int limitStep = 20;
    static constexpr int maximumFiles = 20;
    static constexpr int copiedMarkMilliseconds = 1600;

    ClipboardPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent = nullptr);
    ~ClipboardPageV2() override;

    // Derived values, recomputed from the library each time they are needed.
    static QList<ClipboardEntry> records(const ClipboardLibrary& library);
    static std::optional<QUuid> currentCollection(const ClipboardLibrary& library, const std::optional<QUuid>& chosen);
    static QString currentCollectionName(const ClipboardLibrary& library, const std::optional<QUuid>& chosen);
    // `offersRecords`: the records view can be made (the page was given makeRecordsView).
    static QList<V3SectionItem> sectionItems(bool needsRepair, bool offersRecords = true);
    static std::optional<PageSheet> sheetFor(const QString& id);
    // The payload of "Keep Some Text": a web link when the trimmed text is one word that reads as a
    // safe web address, else the text; none for blank text.
    static std::optional<ClipboardPayload> keptTextPayload(const QString& text);

    V3Page& page() const { return *m_page; }
    ClipboardController& clipboard() const { return m_clipboard; }
    std::optional<QUuid> currentCollection() const;
    QString currentCollectionName() const;

    // The page's own state.
    const std::optional<QUuid>& copied() const { return m_copied; }
    int limit() const { return m_limit; }
    QString query() const;
    void setQuery(const QString& query);
    const std::optional<QUuid>& chosenCollection() const { return m_collection; }
    void chooseCollection(const QUuid& collection);
    // The open alert or confirmation, if any.
    ClipboardPageDialog* dialog() const { return m_dialog; }
    // The open review sheet of a hand-off, if any.
    QWidget* review() const { return m_review; }

    // The row-action handler of every clip row on the page.
    void act(const ClipRowAction& action, const ClipboardEntry& entry);
    // The collection menu's items and the "More" tiles.
    QMenu& collectionMenu() const { return *m_collectionMenu; }
    void addImage();
    void addFiles();
    void openSheet(const V3SectionItem& item);
    void closeSheet();
    // The alerts and confirmations, each driven by its own field.
    void confirmClear();
    void askNewCollection();
    void askRename();
    void confirmDeleteCollection();
    void askNewText();
    void showTransferProblem(const QString& problem);

    // Views, for tests and screenshots.
    ClipboardRecentList& recentList() const { return *m_recent; }
    QList<ClipRow*> favoriteRows() const { return m_favoriteRows; }
    QWidget* favoritesEmpty() const { return m_favoritesEmpty; }
    KitBorderedButton& clearHistoryButton() const { return *m_clearHistory; }
    KitPicker* collectionPicker() const { return m_picker; }
    QAbstractButton& collectionMenuButton() const { return *m_menuButton; }
    QWidget* header() const { return m_header; }
    QAbstractButton* historySwitch() const { return m_historySwitch; }
    // "Keep after restart" above the recent copies, with what a quit does to them.
    V3OptionRow& keepAfterRestartRow() const { return *m_keepAfterRestart; }
    static QString keepAfterRestartHint(bool keeps);
    QAbstractButton* turnOnButton() const { return m_turnOn; }
    QWidget* notice() const { return m_notice; }
    QWidget& sequenceCard() const;
    KitText& messageText() const { return *m_message; }
    // The line about copies not on disk yet; hidden while every copy is saved.
    DSStatusStrip& unsavedStrip() const { return *m_unsavedStrip; }
    QList<QWidget*> moreTiles() const { return m_tiles; }
    QString cleanPasteSubtitle() const;

protected:
    // Notes in which section of the page the user last pressed or typed, to show messages there.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildMore();
    QWidget* buildChooser();
    QWidget* sheetContent(const PageSheet& sheet);
    void refresh();
    void refreshStates();
    void refreshHeader();
    void refreshKeepAfterRestart();
    void refreshNotice();
    void refreshSequence();
    void refreshRecent(bool rebuild = false);
    void refreshFavorites();
    void refreshCollectionControls();
    void refreshMessage();
    void refreshUnsaved();
    void setCopied(std::optional<QUuid> copied);
    ClipRow* makeRow(const ClipboardEntry& entry);
    void prepareHandOff(const ClipboardEntry& entry, const HandOff& handOff);
    void showDialog(ClipboardPageDialog* dialog);
    double now() const;

    Dependencies m_dependencies;
    ClipboardController& m_clipboard;
    V3Page* m_page = nullptr;
    ClipboardSearch& m_search;
    // The library's records newest first, as of its last change.
    QList<ClipboardEntry> m_records;

    // Local state.
    int m_limit = limitStep;
    std::optional<QUuid> m_copied;
    std::optional<QUuid> m_collection;
    QTimer m_copiedTimer;
    QPointer<ClipboardPageDialog> m_dialog;
    QPointer<QWidget> m_review;
    bool m_sectionsNeedRepair = false;

    QWidget* m_headerSlot = nullptr;
    QWidget* m_header = nullptr;
    QAbstractButton* m_historySwitch = nullptr;
    V3OptionRow* m_keepAfterRestart = nullptr;
    QAbstractButton* m_turnOn = nullptr;
    std::optional<ClipboardHistoryState> m_headerState;
    V3Card* m_sequenceCard = nullptr;
    QWidget* m_noticeSlot = nullptr;
    QWidget* m_notice = nullptr;
    int m_noticeKind = 0;
    ClipboardRecentList* m_recent = nullptr;
    KitBorderedButton* m_clearHistory = nullptr;
    QWidget* m_favorites = nullptr;
    QList<ClipRow*> m_favoriteRows;
    QWidget* m_favoritesEmpty = nullptr;
    QWidget* m_chooser = nullptr;
    KitPicker* m_picker = nullptr;
    QList<QUuid> m_pickerIds;
    QAbstractButton* m_menuButton = nullptr;
    QMenu* m_collectionMenu = nullptr;
    QList<QWidget*> m_tiles;
    KitText* m_cleanSubtitle = nullptr;
    KitText* m_message = nullptr;
    DSStatusStrip* m_unsavedStrip = nullptr;
    // The page's column of sections, and the one the user acted in last: messages appear right
    // under it, where the user is looking, not at the foot of a long page.
    QWidget* m_content = nullptr;
    QPointer<QWidget> m_actionSection;
};

} // namespace talvorn
