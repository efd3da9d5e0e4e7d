/*
 * Builds the card with the text editor and keeps one working text that typing, Paste, Undo, Clear
 * and the recipes change. Each handler updates the members first and then calls refresh(), which
 * copies them into the widgets, rebuilds the recipe chips whose list of ids has changed and emits
 * stateChanged. A recipe chip carries only its id; a click looks the recipe up in the book and
 * runs it through apply(). A text or query equal to the current one returns early, so a widget
 * that echoes a value just written to it starts no second round.
 */
#include "TALVORN/launcher/textpage/TextWorkspace.h"

#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/LiteralInputTextView.h"
#include "TALVORN/kit/LiteralTextEditor.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/launcher/notes/Notes.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The three code points (next line, line separator, paragraph separator) are named outright, so
// they split words whatever isSpace() says of them. A no-break space splits words too, since
// isSpace() accepts it.
bool isWordBreak(QChar c) {
    return c.isSpace() || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

// Counts what a reader sees as characters, not QChars: an "e" followed by a combining acute accent
// is two QChars but counts as 1. The finder starts at 0 and returns -1 past the end, so an empty
// text gives 0.
qsizetype graphemeCount(const QString& text) {
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Only a count of exactly 1 takes the singular: "0 words", "1 word", "2 words".
QString plural(qsizetype count, const QString& word) {
    return QString::number(count) + QLatin1Char(' ') + word + (count == 1 ? QString() : QStringLiteral("s"));
}

// Texts that differ only in composed and decomposed characters are the same text here.
bool sameText(const QString& a, const QString& b) {
    // Identical strings skip the normalization, which builds two new strings. Otherwise both go to
    // form C, where U+00E9 equals "e" followed by U+0301.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace

const AdaptiveColor& textPageViolet() {
    static const AdaptiveColor color{QColor(0x73, 0x57, 0xE8), QColor(0x73, 0x57, 0xE8), QColor(0x5E, 0x43, 0xD6),
                                     QColor(0x5E, 0x43, 0xD6)};
    return color;
}

TextWorkspace::TextWorkspace(const TextRecipeBook& book, platform::Pasteboard& pasteboard, QWidget* parent)
    : QWidget(parent)
    , m_book(book)
    , m_pasteboard(pasteboard) {
    setObjectName(QStringLiteral("TextWorkspace"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    outer->addWidget(card);

    // The editor draws its own placeholder while it is empty, so clicks on it reach the text.
    m_editor = new LiteralTextEditor(QString(), 0, QStringLiteral("Text to work on"));
    m_editor->setMinimumHeight(150);
    m_editor->setMaximumHeight(280);
    m_editor->textView()->setPlaceholderText(QStringLiteral("Paste or type here: JSON, a link, a list, an email…"));
    card->addContent(m_editor);
    connect(m_editor, &LiteralTextEditor::textEdited, this, [this](const QString& text) { setText(text); });

    // Paste, Undo, Clear … count line, Copy.
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    auto* pasteButton = new KitBorderedButton(QStringLiteral("Paste"));
    pasteButton->setObjectName(QStringLiteral("workspacePaste"));
    connect(pasteButton, &QAbstractButton::clicked, this, &TextWorkspace::paste);
    m_undoButton = new KitBorderedButton(QStringLiteral("Undo"));
    connect(m_undoButton, &QAbstractButton::clicked, this, &TextWorkspace::undoLast);
    m_clearButton = new KitBorderedButton(QStringLiteral("Clear"));
    connect(m_clearButton, &QAbstractButton::clicked, this, &TextWorkspace::clear);
    m_count = new KitText(countSummary(QString()), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    m_copyButton = new KitBorderedButton(QStringLiteral("Copy"));
    m_copyButton->setProminent(true);
    connect(m_copyButton, &QAbstractButton::clicked, this, &TextWorkspace::copy);
    actionRow->addWidget(pasteButton);
    actionRow->addWidget(m_undoButton);
    actionRow->addWidget(m_clearButton);
    actionRow->addStretch(1);
    actionRow->addWidget(m_count, 0, Qt::AlignVCenter);
    actionRow->addWidget(m_copyButton);
    card->addContent(actions);

    m_message = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    m_message->setObjectName(QStringLiteral("workspaceMessage"));
    card->addContent(m_message);

    // Suggestions: a heading and one row that scrolls sideways.
    m_suggestionBlock = new QWidget;
    auto* suggestionColumn = new QVBoxLayout(m_suggestionBlock);
    suggestionColumn->setContentsMargins(0, 0, 0, 0);
    suggestionColumn->setSpacing(6);
    suggestionColumn->addWidget(new KitText(QStringLiteral("Fits this text"), KitFont::make(12, QFont::DemiBold), notesAccent()));
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setFixedHeight(32);
    // The chips sit on the card itself, not on a scroll area's window-coloured background.
    scroller->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* suggestionHolder = new QWidget;
    m_suggestionRow = new QHBoxLayout(suggestionHolder);
    m_suggestionRow->setContentsMargins(0, 0, 0, 0);
    m_suggestionRow->setSpacing(6);
    // This stretch stays the last item: new chips go in before it, and refreshSuggestions()
    // removes items until it alone is left.
    m_suggestionRow->addStretch(1);
    scroller->setWidget(suggestionHolder);
    suggestionColumn->addWidget(scroller);
    card->addContent(m_suggestionBlock);

    // A build without the recipe catalogue keeps the editor, Paste, Copy and the count, and shows no
    // filters over an empty catalogue.
    const bool hasRecipes = !m_book.recipes.isEmpty();
    // Hidden only once placed: a part without a parent made visible is mapped as a window of its own
    // for a moment, which the window manager may focus, taking the keys from the program in front.
    auto* divider = new KitDivider;
    card->addContent(divider);
    divider->setVisible(hasRecipes);

    // The search field and the group chips.
    auto* filters = new QWidget;
    auto* filterRow = new QHBoxLayout(filters);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(10);
    m_search = new KitSearchField(QStringLiteral("Search changes"), QStringLiteral("Search changes"));
    m_search->setMaximumWidth(220);
    m_search->setFixedHeight(30);
    connect(m_search, &KitSearchField::textEdited, this, [this](const QString& query) { setQuery(query); });
    connect(m_search, &KitSearchField::clearRequested, this, [this] { setQuery(QString()); });
    filterRow->addWidget(m_search, 0, Qt::AlignTop);
    auto* chips = new QWidget;
    auto* chipFlow = new DSFlow(4, 4, chips);
    // The first choice, no group, is the "All" chip. refresh() relies on this order when it maps
    // chips back to groups: chip 0 is "All", chip 1 is groups[0]. The chips are made once, so the
    // order of the groups must not change afterwards.
    QList<std::optional<QString>> choices{std::nullopt};
    for (const TextRecipeGroupEntry& entry : m_book.groups)
        choices.append(entry.id);
    for (const std::optional<QString>& choice : choices) {
        auto* chip = new DSChip(choice ? m_book.groupTitle(*choice) : QStringLiteral("All"), std::nullopt, m_group == choice);
        chip->setTint(textPageViolet());
        // `choice` is captured by value because the loop variable is gone by the time of a click.
        connect(chip, &QAbstractButton::clicked, this, [this, choice] { setGroup(choice); });
        chipFlow->addWidget(chip);
        m_groupChips.append(chip);
    }
    filterRow->addWidget(chips, 1);
    card->addContent(filters);
    filters->setVisible(hasRecipes);

    m_grid = new QWidget;
    m_gridLayout = new EqualGrid(168, 8, 12, m_grid);
    card->addContent(m_grid);
    m_noMatch = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    card->addContent(m_noMatch);

    // Has to stay last: it writes to the widgets created above and gives the buttons, the message
    // and the chips their first state.
    refresh();
}

TextWorkspace::~TextWorkspace() = default;

// Replaces the text but neither records an undo step nor refreshes. A caller that wants the change
// undoable must append the old m_text before the call, as it is overwritten here, and call
// refresh() after it.
void TextWorkspace::changeText(const QString& text) {
    m_text = text;
    // Copied stays on the button only until the text changes, whatever changed it.
    m_copied = false;
}

// Typing arrives here and adds no undo step. If a recipe turned "a" into "A" and the user then
// typed "Ab", Undo goes back to "a", not to "A".
void TextWorkspace::setText(const QString& text) {
    if (text == m_text)
        return;
    changeText(text);
    refresh();
}

// Replaces the whole text instead of inserting at the cursor; the old text becomes an undo step.
void TextWorkspace::paste() {
    const std::optional<QString> pasted = m_pasteboard.string();
    // No string and an empty string are treated alike: only the problem is set, so a failed paste
    // leaves the text and the undo steps as they were.
    if (!pasted || pasted->isEmpty()) {
        m_problem = QStringLiteral("The clipboard has no text.");
        refresh();
        return;
    }
    m_undo.append(m_text);
    changeText(*pasted);
    m_problem.reset();
    m_last.reset();
    refresh();
}

// takeLast() both reads and removes the step, and the text being left is not kept, so there is no
// redo. The message goes too, since it spoke of a change that may no longer be in place.
void TextWorkspace::undoLast() {
    if (m_undo.isEmpty())
        return;
    changeText(m_undo.takeLast());
    m_problem.reset();
    m_last.reset();
    refresh();
}

void TextWorkspace::clear() {
    m_undo.append(m_text);
    changeText(QString());
    refresh();
}

// The button says "Copied" only when the write reports success; a failed write leaves it at
// "Copy".
void TextWorkspace::copy() {
    m_copied = m_pasteboard.write(platform::Pasteboard::plainTextItem(m_text));
    refresh();
}

// Ends in one of three ways: the recipe fails, its output equals the text, or the text changes.
// Only the last touches m_text and the undo steps, so a failed or idle recipe never costs the user
// an Undo click.
void TextWorkspace::apply(const TextRecipeEntry& recipe) {
    // An empty text goes in as one space, so that a recipe that ignores its input ("New UUID") can fill
    // an empty workspace; the output is still compared with the empty text.
    const QString input = m_text.isEmpty() ? QStringLiteral(" ") : m_text;
    // Calling an empty std::function would throw, so a book without checkInput yields an ordinary
    // error that is shown like a recipe's own.
    const std::expected<QString, QString> output =
        m_book.checkInput ? m_book.checkInput(recipe.id, input) : std::unexpected(QStringLiteral("Text changes aren't available."));
    if (!output) {
        m_problem = output.error();
        m_last.reset();
    } else if (sameText(*output, m_text)) {
        m_last.reset();
        m_problem = QStringLiteral("“") + recipe.title + QStringLiteral("” changes nothing here.");
    } else {
        m_undo.append(m_text);
        if (m_undo.size() > undoDepth)
            m_undo.removeFirst();
        changeText(*output);
        m_problem.reset();
        m_last = recipe.title;
    }
    refresh();
}

void TextWorkspace::setQuery(const QString& query) {
    if (query == m_query)
        return;
    // Stored before the field is written, so that an echo from the field meets the equality check
    // above and stops there.
    m_query = query;
    // A query typed by the user is already in the field; one set by code may not be.
    if (m_search->text() != query)
        m_search->setText(query);
    refresh();
}

void TextWorkspace::setGroup(const std::optional<QString>& group) {
    if (group == m_group)
        return;
    m_group = group;
    refresh();
}

// Starts from the detected ids and drops those the book does not know and those whose trial run
// would change nothing: for "abc", a recipe that returns "abc" is left out. It runs on each
// refresh(), hence also on each edit, which is why trials stop above a size limit.
QStringList TextWorkspace::suggestions() const {
    QStringList kept;
    if (!m_book.detectedTransforms)
        return kept;
    // The limit counts UTF-8 bytes, so "é" weighs 2. Above it, known recipes are kept without a
    // trial.
    const bool tries = m_text.toUtf8().size() <= trialLimitBytes;
    for (const QString& id : m_book.detectedTransforms(m_text)) {
        const TextRecipeEntry* recipe = m_book.find(id);
        if (!recipe)
            continue;
        if (tries && m_book.checkInput) {
            // A failing trial keeps the recipe: its message is worth seeing when the user picks it.
            const std::expected<QString, QString> output = m_book.checkInput(recipe->id, m_text);
            if (output && sameText(*output, m_text))
                continue;
        }
        kept.append(recipe->id);
    }
    return kept;
}

// A recipe must pass both the group and the query. Without a `matches` function the query filters
// nothing.
QStringList TextWorkspace::visibleRecipes() const {
    QStringList visible;
    for (const TextRecipeEntry& recipe : m_book.recipes)
        if ((!m_group || *m_group == recipe.group) && (!m_book.matches || m_book.matches(recipe.id, m_query)))
            visible.append(recipe.id);
    return visible;
}

// A word is a run of characters between breaks, counted where the run starts. "a b\n" gives "4
// characters · 2 words · 2 lines".
QString TextWorkspace::countSummary(const QString& text) {
    qsizetype words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool breaks = isWordBreak(c);
        if (!breaks && !inWord)
            ++words;
        inWord = !breaks;
    }
    // Lines are newlines plus one, so a trailing newline opens another line; empty text needs its
    // own case or it would count as 1.
    const qsizetype lines = text.isEmpty() ? 0 : text.count(QLatin1Char('\n')) + 1;
    return plural(graphemeCount(text), QStringLiteral("character")) + QStringLiteral(" · ") +
           plural(words, QStringLiteral("word")) + QStringLiteral(" · ") + plural(lines, QStringLiteral("line"));
}

// A problem wins over the last success, as both can be set: a failed paste after a recipe leaves
// m_last in place. The warning sign is added by refresh(), not here.
QString TextWorkspace::messageLine() const {
    if (m_problem)
        return *m_problem;
    if (m_last)
        return QStringLiteral("“") + *m_last + QStringLiteral("” done. Undo goes back.");
    return QString();
}

QList<DSChip*> TextWorkspace::recipeChips() const {
    return m_grid->findChildren<DSChip*>(Qt::FindDirectChildrenOnly);
}

// The closing stretch has no widget, so the cast yields null and it is skipped.
QList<DSChip*> TextWorkspace::suggestionChips() const {
    QList<DSChip*> chips;
    for (int index = 0; index < m_suggestionRow->count(); ++index)
        if (auto* chip = qobject_cast<DSChip*>(m_suggestionRow->itemAt(index)->widget()))
            chips.append(chip);
    return chips;
}

DSChip* TextWorkspace::recipeChip(const TextRecipeEntry& recipe, bool suggestion) {
    auto* chip = new DSChip(recipe.title, recipe.symbol, suggestion);
    // The object name carries the recipe id, which refreshGrid() reads back to decide whether the
    // chip is enabled.
    chip->setObjectName(recipe.id);
    chip->setTint(textPageViolet());
    chip->setToolTip(m_book.groupTitle(recipe.group));
    // The click handler keeps a copy of the id and not the reference, which may be gone by then;
    // an id no longer in the book does nothing.
    const QString id = recipe.id;
    connect(chip, &QAbstractButton::clicked, this, [this, id] {
        if (const TextRecipeEntry* found = m_book.find(id))
            apply(*found);
    });
    return chip;
}

// Chips are rebuilt only when the list of visible ids differs from the one shown, so plain typing
// keeps the existing chips. Their enabled state depends on the text and is therefore set on each
// call.
void TextWorkspace::refreshGrid() {
    const QStringList visible = visibleRecipes();
    if (visible != m_shownRecipes) {
        m_shownRecipes = visible;
        emptyLayout(m_gridLayout);
        for (const QString& id : visible)
            if (const TextRecipeEntry* recipe = m_book.find(id))
                m_gridLayout->addWidget(recipeChip(*recipe, false));
    }
    // With no text only the "uuid" recipe stays clickable; apply() hands it a single space as
    // input.
    for (DSChip* chip : recipeChips())
        chip->setEnabled(!m_text.isEmpty() || chip->objectName() == QLatin1String("uuid"));
    m_noMatch->setText(QStringLiteral("No change matches “") + m_query + QStringLiteral("”."));
    // An empty book shows neither chips nor this message, since there is nothing to search.
    m_noMatch->setVisible(visible.isEmpty() && !m_book.recipes.isEmpty());
}

void TextWorkspace::refreshSuggestions() {
    const QStringList suggested = suggestions();
    if (suggested != m_shownSuggestions) {
        m_shownSuggestions = suggested;
        // A chip may be the one just clicked: it goes once that click is over.
        while (m_suggestionRow->count() > 1) {
            QLayoutItem* item = m_suggestionRow->takeAt(0);
            if (QWidget* chip = item->widget()) {
                // Hidden and detached at once, so the old chip does not show beside the new ones
                // while its deletion waits for the event loop.
                chip->hide();
                chip->setParent(nullptr);
                chip->deleteLater();
            }
            // takeAt() hands the item over to the caller, and deleting it does not delete its
            // widget, which is dealt with above.
            delete item;
        }
        // suggestions() keeps only ids the book knows, so each index is also the chip's place in
        // the row and the stretch remains at the end.
        for (qsizetype index = 0; index < suggested.size(); ++index)
            if (const TextRecipeEntry* recipe = m_book.find(suggested[index]))
                m_suggestionRow->insertWidget(int(index), recipeChip(*recipe, true));
    }
    m_suggestionBlock->setVisible(!suggested.isEmpty());
}

void TextWorkspace::refresh() {
    // While the user types, the editor already holds this text; skipping the write leaves its
    // cursor alone.
    if (m_editor->text() != m_text)
        m_editor->setText(m_text);
    m_undoButton->setEnabled(!m_undo.isEmpty());
    m_clearButton->setEnabled(!m_text.isEmpty());
    m_copyButton->setEnabled(!m_text.isEmpty());
    m_copyButton->setText(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_count->setText(countSummary(m_text));
    m_message->setText(m_problem ? QStringLiteral("⚠ ") + *m_problem : messageLine());
    m_message->setColor(m_problem ? KitSystemColors::orange() : KitSystemColors::secondaryLabel());
    m_message->setVisible(m_problem || m_last);
    for (qsizetype index = 0; index < m_groupChips.size(); ++index) {
        const std::optional<QString> choice =
            index == 0 ? std::nullopt : std::optional<QString>(m_book.groups[index - 1].id);
        m_groupChips[index]->setSelected(choice == m_group);
    }
    refreshSuggestions();
    refreshGrid();
    // Sent last, so that listeners find the widgets and the members in agreement. It follows each
    // refresh, even one after a failed paste that left the text unchanged.
    emit stateChanged();
}

} // namespace talvorn
