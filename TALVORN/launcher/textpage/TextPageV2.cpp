#include "TALVORN/launcher/textpage/TextPageV2.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2BigChoice.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Row.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/launcher/notes/Notes.h"
#include "TALVORN/launcher/textpage/TextWorkspace.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "platform/defaults/Defaults.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

const QString& sheetSelection() {
    static const QString id = QStringLiteral("selection");
    return id;
}
const QString& sheetTools() {
    static const QString id = QStringLiteral("tools");
    return id;
}
const QString& sheetSnippets() {
    static const QString id = QStringLiteral("snippetsAll");
    return id;
}

KitText* smallText(const QString& text, const AdaptiveColor& color, qreal size = 12) {
    auto* label = new KitText(text, KitFont::make(size, QFont::Normal), color);
    return label;
}

// Linux has no permission panes to lead to: the hints say what the session lacks.
QString typingHint(SavedTexts::TypingStatus status) {
    switch (status) {
    case SavedTexts::TypingStatus::off:
        return QStringLiteral("Give a saved text an abbreviation like ;sig, then type it in any app to insert the text.");
    case SavedTexts::TypingStatus::running:
        return QStringLiteral("On. Type an abbreviation in any app. Password fields are skipped.");
    case SavedTexts::TypingStatus::needsInputMonitoring:
    case SavedTexts::TypingStatus::needsAccessibility:
        return QStringLiteral("Not available in this session.");
    case SavedTexts::TypingStatus::noAbbreviations:
        return QStringLiteral("Give a saved text an abbreviation (like ;sig) in its editor, then type it anywhere.");
    }
    return QString();
}

} // namespace

const QList<PageSheet>& TextPageV2::pageSheets() {
    static const QList<PageSheet> sheets{{sheetSelection(), QStringLiteral("Over Selected Text"), false},
                                         {sheetTools(), QStringLiteral("Text in Any App"), false},
                                         {sheetSnippets(), QStringLiteral("Saved Texts"), false}};
    return sheets;
}

TextPageV2::TextPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies)) {
    setObjectName(QStringLiteral("TextPageV2"));
    m_doneExpiry = new QTimer(this);
    m_doneExpiry->setSingleShot(true);
    m_doneExpiry->setInterval(doneMilliseconds);
    connect(m_doneExpiry, &QTimer::timeout, this, [this] {
        m_done.reset();
        refreshStatus();
    });
    m_copiedExpiry = new QTimer(this);
    m_copiedExpiry->setSingleShot(true);
    m_copiedExpiry->setInterval(copiedMilliseconds);
    connect(m_copiedExpiry, &QTimer::timeout, this, [this] { setCopied(std::nullopt); });

    auto* body = new QWidget;
    auto* sections = new QVBoxLayout(body);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(28);
    m_workspace = new TextWorkspace(m_deps.recipes, m_deps.pasteboard);
    sections->addWidget(new V3Section(QStringLiteral("workspace"), QStringLiteral("Work on text"), m_workspace));
    sections->addWidget(buildFix());
    sections->addWidget(buildSaved());
    sections->addStretch(1);

    V3Page::Inputs inputs;
    inputs.destination = std::move(destination);
    inputs.sections = {{QStringLiteral("workspace"), QStringLiteral("Work on text"), QStringLiteral("text.cursor"), true},
                       {QStringLiteral("fix"), QStringLiteral("Fix copied text"), QStringLiteral("doc.on.clipboard"), true},
                       {QStringLiteral("snippets"), QStringLiteral("Saved texts"), QStringLiteral("text.quote"), true}};
    if (m_deps.makeSelectionSettings)
        inputs.sections.append({sheetSelection(), QStringLiteral("Over selected text"), QStringLiteral("text.badge.plus"), false});
    if (m_deps.makeSavedTexts)
        inputs.sections.append({sheetSnippets(), QStringLiteral("Manage texts"), QStringLiteral("square.stack"), false});
    if (m_deps.makeTextActions)
        inputs.sections.append({sheetTools(), QStringLiteral("In any app"), QStringLiteral("contextualmenu.and.cursorarrow"), false});
    inputs.openSheet = [this](const V3SectionItem& item) { openSheet(item.id); };
    inputs.content = body;
    inputs.sheetContent = [this](const PageSheet& sheet) { return sheetContent(sheet); };
    inputs.sheetActions = [](const PageSheet&) -> std::optional<V3SheetActions> { return std::nullopt; };
    m_page = new V3Page(std::move(inputs), m_deps.defaults, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    connect(&m_deps.savedTexts, &SavedTexts::textsChanged, this, &TextPageV2::refreshSaved);
    connect(&m_deps.savedTexts, &SavedTexts::typingChanged, this, &TextPageV2::refreshTyping);
    if (m_deps.router)
        connect(m_deps.router, &Navigation::moduleChanged, this, &TextPageV2::watchRouter);
    refreshPinned();
    refreshStatus();
    refreshSaved();
    refreshTyping();
}

TextPageV2::~TextPageV2() = default;

void TextPageV2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchRouter();
    // Fresh after the user comes back from changing the session's settings.
    m_deps.savedTexts.checkTypingAgain();
}

QWidget* TextPageV2::buildFix() {
    auto* trailing = new QWidget;
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(10);
    m_status = smallText(QString(), KitSystemColors::green());
    m_status->setObjectName(QStringLiteral("textFixStatus"));
    m_status->setMaxLines(1);
    trailingRow->addWidget(m_status);
    auto* choose = new KitBorderedButton(QStringLiteral("Choose"));
    choose->setObjectName(QStringLiteral("textFixChoose"));
    choose->setToolTip(QStringLiteral("Pick the changes on this row"));
    m_chooseMenu = new QMenu(choose);
    connect(m_chooseMenu, &QMenu::aboutToShow, this, &TextPageV2::fillChooseMenu);
    connect(choose, &QAbstractButton::clicked, this, [this, choose] {
        m_chooseMenu->popup(choose->mapToGlobal(QPoint(0, choose->height())));
    });
    trailingRow->addWidget(choose);
    fillChooseMenu();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(smallText(QStringLiteral("One click changes what's on the clipboard. Then just paste."),
                                KitSystemColors::secondaryLabel()));
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("textFixGrid"));
    new EqualGrid(150, 12, 6, m_grid);
    column->addWidget(m_grid);
    return new V3Section(QStringLiteral("fix"), QStringLiteral("Fix the text you copied"), content, trailing);
}

void TextPageV2::fillChooseMenu() {
    m_chooseMenu->clear();
    for (const TextRecipeGroupEntry& group : m_deps.recipes.groups) {
        QMenu* submenu = m_chooseMenu->addMenu(group.title);
        for (const TextRecipeEntry& recipe : m_deps.recipes.recipes) {
            if (recipe.group != group.id)
                continue;
            QAction* toggle = submenu->addAction(recipe.title);
            toggle->setObjectName(recipe.id);
            toggle->setCheckable(true);
            toggle->setChecked(isPinned(recipe));
            const QString id = recipe.id;
            connect(toggle, &QAction::toggled, this, [this, id](bool on) {
                if (const TextRecipeEntry* found = m_deps.recipes.find(id))
                    setPinned(*found, on);
            });
        }
    }
    m_chooseMenu->addSeparator();
    QAction* reset = m_chooseMenu->addAction(QStringLiteral("Back to the Standard Set"));
    reset->setObjectName(QStringLiteral("resetPinned"));
    connect(reset, &QAction::triggered, this, &TextPageV2::resetPinned);
}

QString TextPageV2::pinnedList() const {
    const std::optional<QVariant> stored = m_deps.defaults.value(QString::fromLatin1(pinnedKey));
    if (!stored || !stored->canConvert<QString>())
        return m_deps.recipes.standardSet.join(QLatin1Char(','));
    return stored->toString();
}

void TextPageV2::storePinned(const QStringList& ids) {
    // A refused write keeps the grid as the defaults hold it; there is nothing else to lose.
    (void)m_deps.defaults.setValue(QString::fromLatin1(pinnedKey), ids.join(QLatin1Char(',')));
    refreshPinned();
}

QList<TextRecipeEntry> TextPageV2::pinned() const {
    QList<TextRecipeEntry> recipes;
    for (const QString& piece : pinnedList().split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const TextRecipeEntry* recipe = m_deps.recipes.find(piece))
            recipes.append(*recipe);
    return recipes;
}

bool TextPageV2::isPinned(const TextRecipeEntry& recipe) const {
    const QList<TextRecipeEntry> list = pinned();
    return std::any_of(list.begin(), list.end(), [&recipe](const TextRecipeEntry& entry) { return entry.id == recipe.id; });
}

void TextPageV2::setPinned(const TextRecipeEntry& recipe, bool on) {
    QStringList ids;
    for (const TextRecipeEntry& entry : pinned())
        ids.append(entry.id);
    if (on) {
        if (!ids.contains(recipe.id) && ids.size() < maximumPinned)
            ids.append(recipe.id);
    } else {
        ids.removeAll(recipe.id);
    }
    // Written also when nothing changed, so that any toggle drops ids that name no recipe.
    storePinned(ids);
}

void TextPageV2::resetPinned() {
    storePinned(m_deps.recipes.standardSet);
}

void TextPageV2::refreshPinned() {
    QStringList ids;
    const QList<TextRecipeEntry> recipes = pinned();
    for (const TextRecipeEntry& recipe : recipes)
        ids.append(recipe.id);
    if (ids == m_shownPinned && m_grid->layout()->count() == ids.size())
        return;
    m_shownPinned = ids;
    emptyLayout(m_grid->layout());
    for (const TextRecipeEntry& recipe : recipes) {
        auto* choice = new V2BigChoice(recipe.title, recipe.symbol, std::nullopt, false, notesAccent(), nullptr);
        choice->setObjectName(recipe.id);
        const QString id = recipe.id;
        connect(choice, &QAbstractButton::clicked, this, [this, id] {
            if (const TextRecipeEntry* found = m_deps.recipes.find(id))
                applyToClipboard(*found);
        });
        m_grid->layout()->addWidget(choice);
    }
}

void TextPageV2::applyToClipboard(const TextRecipeEntry& recipe) {
    const std::optional<QString> copiedText = m_deps.pasteboard.string();
    if (!copiedText || copiedText->isEmpty()) {
        m_problem = QStringLiteral("Copy some text first, then pick a change.");
        setDone(std::nullopt);
        return;
    }
    std::expected<QString, QString> output =
        m_deps.recipes.checkInput ? m_deps.recipes.checkInput(recipe.id, *copiedText)
                                  : std::unexpected(QStringLiteral("Text changes aren't available."));
    std::expected<void, QString> written = output ? (m_deps.recipes.writeClipboard
                                                         ? m_deps.recipes.writeClipboard(*output)
                                                         : std::unexpected(QStringLiteral("Text changes aren't available.")))
                                                  : std::unexpected(output.error());
    if (written) {
        m_problem.reset();
        setDone(recipe.title);
    } else {
        m_problem = written.error();
        setDone(std::nullopt);
    }
}

void TextPageV2::setDone(std::optional<QString> done) {
    // The expiry is keyed by the value: the same title again does not extend its four seconds.
    if (done != m_done) {
        m_done = std::move(done);
        if (m_done)
            m_doneExpiry->start();
        else
            m_doneExpiry->stop();
    }
    refreshStatus();
}

std::optional<QString> TextPageV2::statusLine() const {
    if (m_problem)
        return m_problem;
    if (m_done)
        return QStringLiteral("Done. “") + *m_done + QStringLiteral("” is on the clipboard.");
    return std::nullopt;
}

void TextPageV2::refreshStatus() {
    const std::optional<QString> line = statusLine();
    m_status->setText(line.value_or(QString()));
    m_status->setColor(m_problem ? KitSystemColors::orange() : KitSystemColors::green());
    m_status->setVisible(line.has_value());
}

QWidget* TextPageV2::buildSaved() {
    auto* trailing = new KitBorderedButton(QStringLiteral("New"));
    trailing->setObjectName(QStringLiteral("textSavedNew"));
    connect(trailing, &QAbstractButton::clicked, this, [this] { openSheet(sheetSnippets()); });
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    KitText* intro = smallText(
        QStringLiteral("Replies, addresses, signatures. Click to copy. Blanks written {{input:Name}} are asked for each time."),
        KitSystemColors::secondaryLabel());
    intro->setMaxLines(0);
    column->addWidget(intro);
    auto* rows = new QWidget;
    m_savedColumn = new QVBoxLayout(rows);
    m_savedColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rows);
    column->addWidget(buildTypingCard());
    return new V3Section(QStringLiteral("snippets"), QStringLiteral("Saved texts"), content, trailing);
}

QString TextPageV2::savedSubtitle(const SavedTexts::Text& snippet) const {
    return m_copied == snippet.id ? QStringLiteral("Copied. Paste it anywhere")
                                  : QString(snippet.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void TextPageV2::refreshSaved() {
    emptyLayout(m_savedColumn);
    m_savedRows.clear();
    const QList<SavedTexts::Text> snippets = m_deps.savedTexts.texts();
    if (snippets.isEmpty()) {
        auto* save = new V2Button(QStringLiteral("Save a Text"), std::nullopt, V2Button::Role::primary, textPageViolet());
        connect(save, &QAbstractButton::clicked, this, [this] { openSheet(sheetSnippets()); });
        auto* empty = new V2Empty(QStringLiteral("text.quote"),
                                  QStringLiteral("Nothing saved yet. Save your first one, or save the result from “Work on text”."),
                                  save);
        empty->setObjectName(QStringLiteral("textSavedEmpty"));
        m_savedColumn->addWidget(empty);
        return;
    }
    auto* list = new V3List;
    list->setObjectName(QStringLiteral("textSavedList"));
    for (qsizetype index = 0; index < std::min<qsizetype>(snippets.size(), savedTextRows); ++index) {
        const SavedTexts::Text snippet = snippets[index];
        auto* row = new V3Row(snippet.title, savedSubtitle(snippet), QStringLiteral("text.quote"), notesAccent(), std::nullopt,
                              [this, snippet](bool hovering) -> QWidget* {
                                  auto* holder = new QWidget;
                                  auto* line = new QHBoxLayout(holder);
                                  line->setContentsMargins(0, 0, 0, 0);
                                  line->setSpacing(4);
                                  if (hovering) {
                                      auto* edit = new V3IconButton(QStringLiteral("pencil"), QStringLiteral("Edit"),
                                                                    KitSystemColors::secondaryLabel());
                                      edit->setObjectName(QStringLiteral("edit"));
                                      connect(edit, &QAbstractButton::clicked, this, [this, snippet] { editSnippet(snippet); });
                                      line->addWidget(edit);
                                  }
                                  auto* copy = new V3IconButton(m_copied == snippet.id ? QStringLiteral("checkmark")
                                                                                       : QStringLiteral("doc.on.doc"),
                                                                snippet.hasBlanks ? QStringLiteral("Fill in and copy")
                                                                                   : QStringLiteral("Copy"),
                                                                notesAccent());
                                  copy->setObjectName(QStringLiteral("copy"));
                                  connect(copy, &QAbstractButton::clicked, this, [this, snippet] { copySnippet(snippet); });
                                  line->addWidget(copy);
                                  return holder;
                              });
        row->setObjectName(snippet.id.toString(QUuid::WithoutBraces));
        list->addRow(row);
        m_savedRows.append({snippet, row});
    }
    m_savedColumn->addWidget(list);
}

void TextPageV2::copySnippet(const SavedTexts::Text& snippet) {
    if (m_deps.savedTexts.copy(snippet)) {
        setCopied(snippet.id);
        return;
    }
    // Blanks to fill, or a text that can't be copied as it stands: the saved-texts view opens on it.
    editSnippet(snippet);
}

void TextPageV2::editSnippet(const SavedTexts::Text& snippet) {
    m_deps.savedTexts.request(snippet.id);
    openSheet(sheetSnippets());
}

void TextPageV2::setCopied(std::optional<QUuid> copied) {
    if (copied == m_copied)
        return;
    m_copied = copied;
    if (m_copied)
        m_copiedExpiry->start();
    else
        m_copiedExpiry->stop();
    // In place: the row under the pointer keeps its hover and its edit button.
    for (const auto& [snippet, row] : m_savedRows) {
        if (!row)
            continue;
        row->subtitleText()->setText(savedSubtitle(snippet));
        row->refreshTrailing();
    }
}

QWidget* TextPageV2::buildTypingCard() {
    auto* card = new V3Card(16);
    card->setObjectName(QStringLiteral("typingShortcutsCard"));
    auto* controls = new QWidget;
    auto* controlRow = new QHBoxLayout(controls);
    controlRow->setContentsMargins(0, 0, 0, 0);
    controlRow->setSpacing(10);
    auto* picker = new KitPicker({QStringLiteral("Right away"), QStringLiteral("After a space")});
    picker->setObjectName(QStringLiteral("typingWhen"));
    picker->setAccessibleName(QStringLiteral("When"));
    m_whenPicker = picker;
    connect(picker, &KitPicker::activated, this, [this](int index) { m_deps.savedTexts.setTypesAfterSpace(index == 1); });
    auto* toggle = new KitSwitch;
    m_typingToggle = toggle;
    toggle->setObjectName(QStringLiteral("typingShortcutsToggle"));
    toggle->setAccessibleName(QStringLiteral("Typing shortcuts"));
    connect(toggle, &QAbstractButton::toggled, this, [this](bool on) { m_deps.savedTexts.setTypingShortcutsOn(on); });
    controlRow->addWidget(picker);
    controlRow->addWidget(toggle);
    m_typingRow = new V3OptionRow(QStringLiteral("Typing shortcuts"), typingHint(m_deps.savedTexts.typingStatus()), controls);
    card->addContent(m_typingRow);

    m_typingHelp = new QWidget;
    auto* helpRow = new QHBoxLayout(m_typingHelp);
    helpRow->setContentsMargins(0, 0, 0, 0);
    helpRow->setSpacing(8);
    KitText* helpText = smallText(QStringLiteral("Typing shortcuts need an X11 session that lets TALVORN see typed keys and "
                                                 "type for you. Nothing typed is kept or sent anywhere."),
                                  KitSystemColors::secondaryLabel(), 11);
    helpText->setMaxLines(0);
    helpRow->addWidget(helpText, 1);
    auto* again = new KitBorderedButton(QStringLiteral("Check Again"), KitBorderedButton::Size::small);
    connect(again, &QAbstractButton::clicked, this, [this] { m_deps.savedTexts.checkTypingAgain(); });
    helpRow->addWidget(again);
    card->addContent(m_typingHelp);
    return card;
}

void TextPageV2::refreshTyping() {
    const bool on = m_deps.savedTexts.typingShortcutsOn();
    m_whenPicker->setCurrentIndex(m_deps.savedTexts.typesAfterSpace() ? 1 : 0);
    m_whenPicker->setEnabled(on);
    if (m_typingToggle->isChecked() != on) {
        const QSignalBlocker quiet(m_typingToggle);
        m_typingToggle->setChecked(on);
    }
    const SavedTexts::TypingStatus status = m_deps.savedTexts.typingStatus();
    m_typingRow->hintText()->setText(typingHint(status));
    m_typingHelp->setVisible(status == SavedTexts::TypingStatus::needsInputMonitoring ||
                             status == SavedTexts::TypingStatus::needsAccessibility);
}

void TextPageV2::openSheet(const QString& id) {
    const auto found = std::find_if(pageSheets().begin(), pageSheets().end(), [&id](const PageSheet& sheet) { return sheet.id == id; });
    if (found == pageSheets().end() || (id == sheetSelection() && !m_deps.makeSelectionSettings) ||
        (id == sheetTools() && !m_deps.makeTextActions) || (id == sheetSnippets() && !m_deps.makeSavedTexts)) {
        m_page->setSheet(std::nullopt);
        return;
    }
    m_page->setSheet(*found);
}

QWidget* TextPageV2::sheetContent(const PageSheet& sheet) {
    if (sheet.id == sheetTools() && m_deps.makeTextActions)
        return m_deps.makeTextActions();
    if (sheet.id == sheetSelection() && m_deps.makeSelectionSettings)
        return m_deps.makeSelectionSettings();
    return m_deps.makeSavedTexts ? m_deps.makeSavedTexts() : nullptr;
}

void TextPageV2::watchRouter() {
    if (!m_deps.router || !m_deps.makeTextActions || !isVisible())
        return;
    if (m_deps.router->module() == TalvornModule::textActions) {
        openSheet(sheetTools());
        // Left on the page's other module, so that the next request is a change again.
        m_deps.router->setModule(TalvornModule::snippets);
    }
}

} // namespace talvorn
