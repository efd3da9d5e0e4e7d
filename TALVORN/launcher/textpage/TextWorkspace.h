#pragma once

#include "TALVORN/launcher/textpage/TextRecipeBook.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QScrollArea;

namespace talvorn {

namespace platform {
class Pasteboard;
}

class DSChip;
class DSFlow;
class EqualGrid;
class KitBorderedButton;
class KitSearchField;
class KitText;
class LiteralTextEditor;
struct AdaptiveColor;

// The filled violet of the text page (the same in light and dark; deeper with increased contrast): the
// "Save a Text" button, suggestion chips and the selected group chip.
const AdaptiveColor& textPageViolet();

// The text page's scratch area: an editor whose text is changed by one click on a recipe, with the
// recipes that fit the text first, search and group filters over the whole catalogue, an undo stack of
// earlier texts, Paste, Clear and Copy, a count line and one message line. All of its state is view
// state: nothing is loaded or saved. Main thread; the recipes run synchronously through the book.
class TextWorkspace final : public QWidget {
    Q_OBJECT
public:
    // Apply trims the undo stack back to this many texts after its own push.
    static constexpr qsizetype undoDepth = 40;
    // Longer texts list their detected recipes without trying them.
    static constexpr qsizetype trialLimitBytes = 20000;

    TextWorkspace(const TextRecipeBook& book, platform::Pasteboard& pasteboard, QWidget* parent = nullptr);
    ~TextWorkspace() override;

    const QString& text() const { return m_text; }
    const QStringList& undoStack() const { return m_undo; }
    bool isCopied() const { return m_copied; }
    const std::optional<QString>& problem() const { return m_problem; }
    const std::optional<QString>& last() const { return m_last; }
    const QString& query() const { return m_query; }
    // The group filter's raw value; none shows every group.
    const std::optional<QString>& group() const { return m_group; }

    // What the user does.
    void setText(const QString& text);
    void paste();
    void undoLast();
    void clear();
    void copy();
    void apply(const TextRecipeEntry& recipe);
    void setQuery(const QString& query);
    void setGroup(const std::optional<QString>& group);

    // The recipes that fit the text, in the order of detection; tried on texts up to trialLimitBytes.
    QStringList suggestions() const;
    // The ids of the catalogue's recipes that pass the group filter and the search.
    QStringList visibleRecipes() const;
    // "3 characters · 1 word · 1 line".
    static QString countSummary(const QString& text);
    // The message line as shown: the problem, else the done line, else empty.
    QString messageLine() const;

    // The views, for tests.
    LiteralTextEditor* editor() const { return m_editor; }
    KitBorderedButton* undoButton() const { return m_undoButton; }
    KitBorderedButton* clearButton() const { return m_clearButton; }
    KitBorderedButton* copyButton() const { return m_copyButton; }
    KitText* countText() const { return m_count; }
    QList<DSChip*> recipeChips() const;
    QList<DSChip*> suggestionChips() const;
    QList<DSChip*> groupChips() const { return m_groupChips; }

signals:
    void stateChanged();

private:
    void changeText(const QString& text);
    void refresh();
    void refreshGrid();
    void refreshSuggestions();
    DSChip* recipeChip(const TextRecipeEntry& recipe, bool suggestion);

    const TextRecipeBook& m_book;
    platform::Pasteboard& m_pasteboard;
    QString m_text;
    QStringList m_undo;
    bool m_copied = false;
    std::optional<QString> m_problem;
    std::optional<QString> m_last;
    QString m_query;
    std::optional<QString> m_group = QStringLiteral("casing");

    LiteralTextEditor* m_editor = nullptr;
    KitBorderedButton* m_undoButton = nullptr;
    KitBorderedButton* m_clearButton = nullptr;
    KitBorderedButton* m_copyButton = nullptr;
    KitText* m_count = nullptr;
    KitText* m_message = nullptr;
    QWidget* m_suggestionBlock = nullptr;
    QHBoxLayout* m_suggestionRow = nullptr;
    QStringList m_shownSuggestions;
    KitSearchField* m_search = nullptr;
    QList<DSChip*> m_groupChips;
    QWidget* m_grid = nullptr;
    EqualGrid* m_gridLayout = nullptr;
    QStringList m_shownRecipes;
    KitText* m_noMatch = nullptr;
};

} // namespace talvorn
