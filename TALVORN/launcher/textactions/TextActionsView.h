#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QToolButton;
class QScrollArea;
class QVBoxLayout;

namespace talvorn {

namespace platform {
class Pasteboard;
}
class DSStatusStrip;
class KitBorderedButton;
class KitPicker;
class KitText;
class LiteralTextEditor;
class TextActionsController;
class V2Empty;
class V3Card;

// The Text Actions editor: the failure strip of a request from another tool, the off notice, the
// waiting text, the input with its transform, the result with copy and web search, and the status
// line. It holds no text of its own: every presentation shows the one controller. Updated in place.
class TextActionsView final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        TextActionsController& controller;
        // Where Copy Result writes; null: the copy fails with the controller's sentence.
        platform::Pasteboard* pasteboard = nullptr;
        // Asks "Clear text and result?" and calls `confirmed` on "Clear Text"; a message box when empty.
        std::function<void(std::function<void()> confirmed)> confirmClear = {};
        // The saved texts a result can become; none: the Keep It menu is not offered.
        struct SavedTexts {
            // The saved texts are on and not waiting for recovery.
            std::function<bool()> isAvailable;
            // Opens the saved-text editor on a new text with `title`, in the "Selections" collection.
            std::function<void(const QString& title, const QString& text, QWidget* over)> open;
            // Calls `changed` (with `context` alive) whenever isAvailable may have changed.
            std::function<void(QObject* context, std::function<void()> changed)> watch;
        };
        std::optional<SavedTexts> savedTexts = std::nullopt;
        // The Shelf a result can go on as a text item; none: Keep It does not offer it.
        struct ShelfText {
            // The Shelf is on, readable and idle.
            std::function<bool()> isAvailable;
            // Opens "Add Text to Shelf" for `text`.
            std::function<void(const QString& text, QWidget* over)> open;
            // Calls `changed` (with `context` alive) whenever isAvailable may have changed.
            std::function<void(QObject* context, std::function<void()> changed)> watch;
        };
        std::optional<ShelfText> shelfText = std::nullopt;
        // Opens the way to a clipboard favourite holding `text`; none: Keep It does not offer it.
        std::function<void(const QString& text, QWidget* over)> openClipboardFavorite = {};
        // Opens the shortcuts page, where the text services get their keys, from the view `from`; none:
        // no link.
        std::function<void(const QWidget* from)> openShortcuts = {};
    };

    static constexpr qsizetype savedTextLimit = 65536;

    static constexpr int pendingPreviewCharacters = 180;

    explicit TextActionsView(Dependencies dependencies, QWidget* parent = nullptr);

    // "Clear…": asks, then clears the editor.
    void requestClear();
    // The byte counter's text for `bytes`, in the user's number format.
    static QString byteCount(qsizetype bytes);
    // The result's length in characters as the user sees them.
    static QString characterCount(const QString& text);
    // The title a result gets as a saved text: its first non-empty line, at most 80 characters, not
    // trimmed; "Selected Text" when it has none.
    static QString snippetTitle(const QString& result);
    // The first `count` characters (grapheme clusters) of `text`.
    static QString leadingCharacters(const QString& text, int count);

private:
    void refresh();
    void refreshServiceError();
    QWidget* makeGuideCard();
    QWidget* makeInputCard();
    QWidget* makeResultCard();
    QWidget* makePendingCard();

    TextActionsController& m_controller;
    Dependencies m_dependencies;
    QVBoxLayout* m_stack = nullptr;
    QWidget* m_serviceSlot = nullptr;
    DSStatusStrip* m_serviceStrip = nullptr;
    V2Empty* m_offNotice = nullptr;
    QWidget* m_editor = nullptr;
    V3Card* m_pendingCard = nullptr;
    KitText* m_pendingText = nullptr;
    KitText* m_bytes = nullptr;
    KitBorderedButton* m_clear = nullptr;
    LiteralTextEditor* m_input = nullptr;
    int m_inputFocus = 0;
    KitPicker* m_transform = nullptr;
    KitText* m_transformDescription = nullptr;
    KitBorderedButton* m_showResult = nullptr;
    V3Card* m_resultCard = nullptr;
    KitText* m_characters = nullptr;
    QScrollArea* m_resultArea = nullptr;
    QLabel* m_resultText = nullptr;
    KitBorderedButton* m_copy = nullptr;
    KitBorderedButton* m_again = nullptr;
    QToolButton* m_keep = nullptr;
    QAction* m_asSavedText = nullptr;
    QAction* m_asFavorite = nullptr;
    QAction* m_onShelf = nullptr;
    KitPicker* m_source = nullptr;
    KitBorderedButton* m_search = nullptr;
    KitText* m_status = nullptr;
};

} // namespace talvorn
