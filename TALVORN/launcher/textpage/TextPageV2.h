#pragma once

#include "TALVORN/kit/PageSheet.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3SectionItem.h"
#include "TALVORN/launcher/textpage/TextRecipeBook.h"
#include "TALVORN/vocabulary/SavedTexts.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class QTimer;
class QVBoxLayout;

namespace talvorn {

namespace platform {
class Defaults;
class Pasteboard;
} // namespace platform

class KitBorderedButton;
class KitPicker;
class KitSwitch;
class KitText;
class Navigation;
class TextWorkspace;
class V3OptionRow;
class V3Row;

// The main window's Text page: the workspace, one-click changes of the copied text by pinned recipes,
// the first saved texts with the typing-shortcuts card, and the sheets of the selection bar, the text
// actions and every saved text. It keeps only view state and the pinned list (in the defaults). Main
// thread.
class TextPageV2 final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* pinnedKey = "talvorn.text.pinned.v1";
    static constexpr int maximumPinned = 12;
    static constexpr int savedTextRows = 20;
    static constexpr int copiedMilliseconds = 1600;
    static constexpr int doneMilliseconds = 4000;

    struct Dependencies {
        const TextRecipeBook& recipes;
        SavedTexts& savedTexts;
        platform::Pasteboard& pasteboard;
        platform::Defaults& defaults;
        // Watched for a request of the text actions' module; none: nothing is watched.
        Navigation* router = nullptr;
        // The sheets of other tools; none: their menu entries are left out.
        std::function<QWidget*()> makeSelectionSettings;
        std::function<QWidget*()> makeTextActions;
        // The view of every saved text, made by the shell; none: its sheet is left out.
        std::function<QWidget*()> makeSavedTexts;
    };

    TextPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent = nullptr);
    ~TextPageV2() override;

    V3Page& page() const { return *m_page; }
    TextWorkspace& workspace() const { return *m_workspace; }
    static const QList<PageSheet>& pageSheets();

    // The pinned recipes as stored, ids that name no recipe skipped.
    QList<TextRecipeEntry> pinned() const;
    bool isPinned(const TextRecipeEntry& recipe) const;
    void setPinned(const TextRecipeEntry& recipe, bool on);
    void resetPinned();
    void applyToClipboard(const TextRecipeEntry& recipe);
    void copySnippet(const SavedTexts::Text& snippet);
    void editSnippet(const SavedTexts::Text& snippet);
    // The outcome line of the clipboard changes, or none.
    std::optional<QString> statusLine() const;
    const std::optional<QUuid>& copied() const { return m_copied; }
    // The menu "Choose", for tests.
    QMenu* chooseMenu() const { return m_chooseMenu; }
    QWidget* pinnedGrid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildFix();
    QWidget* buildSaved();
    QWidget* buildTypingCard();
    QWidget* sheetContent(const PageSheet& sheet);
    void openSheet(const QString& id);
    void fillChooseMenu();
    void refreshPinned();
    void refreshStatus();
    void refreshSaved();
    QString savedSubtitle(const SavedTexts::Text& snippet) const;
    void refreshTyping();
    void setDone(std::optional<QString> done);
    void setCopied(std::optional<QUuid> copied);
    void watchRouter();
    QString pinnedList() const;
    void storePinned(const QStringList& ids);

    Dependencies m_deps;
    V3Page* m_page = nullptr;
    TextWorkspace* m_workspace = nullptr;
    std::optional<QString> m_done;
    std::optional<QString> m_problem;
    std::optional<QUuid> m_copied;
    QTimer* m_doneExpiry = nullptr;
    QTimer* m_copiedExpiry = nullptr;
    KitText* m_status = nullptr;
    QMenu* m_chooseMenu = nullptr;
    QWidget* m_grid = nullptr;
    QStringList m_shownPinned;
    QVBoxLayout* m_savedColumn = nullptr;
    QList<std::pair<SavedTexts::Text, QPointer<V3Row>>> m_savedRows;
    V3OptionRow* m_typingRow = nullptr;
    KitPicker* m_whenPicker = nullptr;
    KitSwitch* m_typingToggle = nullptr;
    QWidget* m_typingHelp = nullptr;
};

} // namespace talvorn
