#pragma once

#include "TALVORN/clipboard/snippets/SnippetArchive.h"
#include "TALVORN/clipboard/snippets/TextSnippet.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QBoxLayout;
class QListWidget;
class QMessageBox;
class QStackedLayout;
class QToolButton;

namespace talvorn {

namespace platform {
class Defaults;
class Pasteboard;
} // namespace platform

class DSStatusStrip;
class KitSearchField;
class KitText;
class SnippetEditor;
class SnippetLibrary;
class SnippetUseView;
class V2Button;

// The page of saved texts: search and collection filters, the sorted list beside the fill-in view of
// the selected text, creating, editing, duplicating and deleting, import and export of the library,
// and the saved text that another part of the application asked to open. It owns nothing but view
// state: every change goes through the library. Main thread.
class SnippetsView final : public QWidget {
    Q_OBJECT

public:
    // The file panels; each answers an empty path when the user cancels.
    struct FilePanels {
        std::function<QString(QWidget* parent)> chooseImport;
        std::function<QString(QWidget* parent, const QString& proposedName)> chooseExport;
    };

    static constexpr const char* selectionKey = "talvorn.snippets.selection";

    SnippetsView(SnippetLibrary& library, platform::Pasteboard& pasteboard, platform::Defaults& defaults,
                 QWidget* parent = nullptr);
    ~SnippetsView() override;

    void setFilePanels(FilePanels panels) { m_panels = std::move(panels); }

    // Whether `snippet` passes the collection filter (exact) and the search (ignoring case and
    // accents, over title, collection and text; never the abbreviation).
    static bool matches(const TextSnippet& snippet, const QString& query, const QString& collection);
    // Sorted by title as file managers sort names (case ignored, numbers by value); stable.
    static QList<TextSnippet> sortedByTitle(QList<TextSnippet> snippets);
    // The distinct non-empty collections, in plain code-point order.
    static QStringList collectionsOf(const QList<TextSnippet>& snippets);

    QList<TextSnippet> visibleSnippets() const;
    std::optional<TextSnippet> selectedSnippet() const;
    QString selectedID() const { return m_selectedID; }
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    const QString& collection() const { return m_collection; }
    void setCollection(const QString& collection);
    void select(const QUuid& id);
    const std::optional<QString>& feedback() const { return m_feedback; }

    // Opening the editor on a new, a starter or a stored saved text.
    void openNewText();
    void openStarter(const QString& title, const QString& text);
    void openEditor(const TextSnippet& snippet);
    SnippetEditor* editor() const;
    void duplicate(const TextSnippet& snippet);
    // Asks first; the answer comes through confirmDelete or cancelDelete.
    void askToDelete(const TextSnippet& snippet);
    const std::optional<TextSnippet>& removing() const { return m_removing; }
    void confirmDelete();
    void cancelDelete();
    // Reads the chosen file off the main thread; the finished future has set the pending import or
    // the feedback.
    QFuture<void> importFromFile();
    const std::optional<SnippetArchive>& pendingImport() const { return m_pendingImport; }
    // The confirmation's title and message for the pending import.
    QString importTitle() const;
    QString importMessage() const;
    void confirmImport();
    void cancelImport();
    void exportLibrary(bool recoveryCopy);
    QMessageBox* confirmation() const;

    // Selects the saved text another part of the application asked for, clearing the filters; on
    // coming on screen also picks the first visible text when none is selected.
    void applyRequest(bool cameOnScreen);

    KitSearchField* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QWidget* chips() const { return m_chips; }
    SnippetUseView* useView() const { return m_use; }
    QToolButton* libraryMenu() const { return m_menuButton; }
    DSStatusStrip* listeningStrip() const { return m_listening; }
    // The text the detail's placeholder shows; empty while a saved text is shown.
    QString detailPlaceholder() const;
    // Which of the off panel, the empty state and the list is shown: 0, 1 or 2.
    int shownState() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildToolbar();
    QWidget* buildEmptyState();
    void refresh();
    void refreshChips();
    void refreshList();
    void refreshDetail();
    void setFeedback(const std::optional<QString>& feedback);
    void setSelectedID(const QString& id);
    void presentConfirmation(const QString& title, const QString& text, const QString& action, bool destructive,
                             std::function<void()> confirm, std::function<void()> dismissed);
    void showContextMenu(const QPoint& position);

    SnippetLibrary& m_library;
    platform::Pasteboard& m_pasteboard;
    platform::Defaults& m_defaults;
    FilePanels m_panels;

    QString m_selectedID;
    QString m_query;
    QString m_collection;
    std::optional<TextSnippet> m_removing;
    std::optional<SnippetArchive> m_pendingImport;
    std::optional<QString> m_feedback;
    QPointer<SnippetEditor> m_editor;
    QPointer<QMessageBox> m_confirmation;

    QStackedLayout* m_states = nullptr;
    QStackedLayout* m_contentStates = nullptr;
    QWidget* m_toolbarArea = nullptr;
    KitSearchField* m_search = nullptr;
    QWidget* m_chips = nullptr;
    QBoxLayout* m_chipRow = nullptr;
    V2Button* m_newText = nullptr;
    V2Button* m_emptyNewText = nullptr;
    QToolButton* m_menuButton = nullptr;
    QAction* m_exportRecovery = nullptr;
    DSStatusStrip* m_listening = nullptr;
    QWidget* m_messageHolder = nullptr;
    DSStatusStrip* m_message = nullptr;
    KitText* m_feedbackText = nullptr;
    QListWidget* m_list = nullptr;
    KitText* m_noMatch = nullptr;
    QWidget* m_detail = nullptr;
    QBoxLayout* m_detailColumn = nullptr;
    QWidget* m_detailCard = nullptr;
    KitText* m_badge = nullptr;
    SnippetUseView* m_use = nullptr;
    QWidget* m_placeholderHolder = nullptr;
    QString m_placeholderText;
};

} // namespace talvorn
