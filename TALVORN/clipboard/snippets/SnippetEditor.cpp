/*
 * Shows the dialog that creates or edits one saved text. The fields write each change straight
 * into m_draft and call refresh, which works out the hint lines and the Save button anew from the
 * draft, the library and the last error. Saving goes through the library, which can still refuse;
 * the dialog closes only when it accepts. Changes in the library while the dialog is open lead to
 * refresh too, so the answer to "can this be saved" stays current.
 */
#include "TALVORN/clipboard/snippets/SnippetEditor.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/clipboard/snippets/SnippetTemplate.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Made without a parent: the layout it is added to hands it to that layout's widget, which then
// owns it.
KitText* caption(const QString& text) {
    auto* label = new KitText(text, KitFont::make(11, QFont::DemiBold), KitSystemColors::secondaryLabel());
    return label;
}

// Puts a caption above the control. The control becomes a child of the returned box, and the box
// gets its own parent when the caller adds it to a layout.
QWidget* field(const QString& title, QWidget* control) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(caption(title));
    column->addWidget(control);
    return box;
}

QString trimmed(const QString& text) {
    return text.trimmed();
}

} // namespace

// m_original is kept unchanged for the library's save, while m_draft is the copy being edited. The
// child widgets start without a parent and get this dialog, or a box inside it, as the layouts
// take them in.
SnippetEditor::SnippetEditor(SnippetLibrary& library, std::optional<TextSnippet> original, TextSnippet draft,
                             QWidget* parent)
    : QDialog(parent)
    , m_library(library)
    , m_original(std::move(original))
    , m_draft(std::move(draft))
    , m_name(new KitTextField(QStringLiteral("Name"), QStringLiteral("Email signature")))
    , m_collection(new KitTextField(QStringLiteral("Collection"), QStringLiteral("Optional")))
    , m_abbreviation(new KitTextField(QStringLiteral("Abbreviation"), QStringLiteral(";sig")))
    , m_text(new QPlainTextEdit)
    , m_save(new KitBorderedButton(QStringLiteral("Save")))
    , m_abbreviationLine(new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()))
    , m_templateLine(new KitText(SnippetError::invalidTemplate().message, KitFont::make(11, QFont::Normal),
                                 KitSystemColors::orange()))
    , m_errorLine(new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::red())) {
    // Reads the member, because the parameter original has already been moved from.
    setWindowTitle(m_original ? QStringLiteral("Edit Text") : QStringLiteral("New Text"));
    setObjectName(QStringLiteral("snippetEditor"));
    setModal(true);
    setMinimumWidth(560);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* cancel = new KitBorderedButton(QStringLiteral("Cancel"));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(cancel);
    header->addStretch();
    header->addWidget(new KitText(windowTitle(), KitFont::make(13, QFont::DemiBold), KitSystemColors::label()));
    header->addStretch();
    m_save->setProminent(true);
    connect(m_save, &QAbstractButton::clicked, this, &SnippetEditor::save);
    header->addWidget(m_save);
    column->addLayout(header);
    // The shortcut doesn't go through the Save button, so the button's disabled state wouldn't
    // stop it; canSave has to be asked here.
    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(saveKey, &QShortcut::activated, this, [this] {
        if (canSave())
            save();
    });

    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    // The stretch factors share the width 3:2:1: of 480 free pixels the name gets 240, the
    // collection 160 and the abbreviation 80, as far as the minimum widths allow.
    fields->addWidget(field(QStringLiteral("Name"), m_name), 3);
    fields->addWidget(field(QStringLiteral("Collection"), m_collection), 2);
    fields->addWidget(field(QStringLiteral("Abbreviation"), m_abbreviation), 1);
    column->addLayout(fields);
    m_abbreviationLine->setObjectName(QStringLiteral("abbreviationLine"));
    column->addWidget(m_abbreviationLine);

    auto* textRow = new QHBoxLayout;
    textRow->addWidget(caption(QStringLiteral("Text")));
    textRow->addStretch();
    textRow->addWidget(new KitText(QStringLiteral("Insert"), KitFont::make(11, QFont::Normal), KitSystemColors::tertiaryLabel()));
    const std::pair<QString, QString> tokens[] = {{QStringLiteral("Date"), QStringLiteral("{{date}}")},
                                                  {QStringLiteral("Time"), QStringLiteral("{{time}}")},
                                                  {QStringLiteral("Year"), QStringLiteral("{{year}}")},
                                                  {QStringLiteral("Ask for…"), QStringLiteral("{{input:Name}}")}};
    for (const auto& [title, token] : tokens) {
        auto* button = new KitBorderedButton(title, KitBorderedButton::Size::small);
        // The token is captured by value, since the array it comes from ends with the constructor.
        connect(button, &QAbstractButton::clicked, this, [this, token] { insertToken(token); });
        textRow->addWidget(button);
    }
    column->addLayout(textRow);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setAccessibleName(QStringLiteral("Snippet template"));
    m_text->setMinimumHeight(150);
    column->addWidget(m_text);
    column->addWidget(new KitText(QStringLiteral("{{input:Name}} asks for a value each time; the date is written as "
                                                 "YYYY-MM-DD, the time on a 24-hour clock."),
                                  KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    m_templateLine->setObjectName(QStringLiteral("templateLine"));
    column->addWidget(m_templateLine);
    m_errorLine->setObjectName(QStringLiteral("errorLine"));
    column->addWidget(m_errorLine);

    // The fields are filled before their change signals are connected, so filling them neither
    // writes back into the draft nor runs refresh half-way through.
    m_name->setText(m_draft.title);
    m_collection->setText(m_draft.collection);
    m_abbreviation->setText(m_draft.abbreviation.value_or(QString()));
    m_text->setPlainText(m_draft.text);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_draft.title = text;
        refresh();
    });
    connect(m_collection, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_draft.collection = text;
        refresh();
    });
    // An emptied field means no abbreviation, not an empty one: deleting the last character of ";"
    // stores nullopt, which abbreviationTaken and abbreviationLine treat as nothing to check.
    connect(m_abbreviation, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Stored exactly as typed: a stray space must show as an invalid abbreviation, not vanish.
        m_draft.abbreviation = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        refresh();
    });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        m_draft.text = m_text->toPlainText();
        refresh();
    });
    // Another saved text may take or free the abbreviation, or the library may be switched off,
    // while the dialog is open.
    connect(&m_library, &SnippetLibrary::snippetsChanged, this, &SnippetEditor::refresh);
    connect(&m_library, &SnippetLibrary::isEnabledChanged, this, &SnippetEditor::refresh);
    // Sets the lines and the Save button for the draft as it was handed in, before anything is
    // typed.
    refresh();
}

// The stored snippet with the draft's own id is skipped, so editing a text without changing its
// abbreviation is no clash. The comparison is exact, including case.
bool SnippetEditor::abbreviationTaken(const TextSnippet& draft, const QList<TextSnippet>& library) {
    if (!draft.abbreviation)
        return false;
    return std::any_of(library.cbegin(), library.cend(), [&draft](const TextSnippet& stored) {
        return stored.abbreviation && *stored.abbreviation == *draft.abbreviation && stored.id != draft.id;
    });
}

// The checks run in order and the first that applies gives the line, so a malformed abbreviation
// is reported before one already in use. Without an abbreviation there is no line at all.
std::optional<SnippetEditor::AbbreviationLine> SnippetEditor::abbreviationLine(const TextSnippet& draft,
                                                                             const QList<TextSnippet>& library) {
    if (!draft.abbreviation || draft.abbreviation->isEmpty())
        return std::nullopt;
    const QString& abbreviation = *draft.abbreviation;
    if (!isValidSnippetKeyword(abbreviation))
        return AbbreviationLine{QStringLiteral("An abbreviation has 2–32 characters, no spaces, and at least one that "
                                               "isn't a letter, like ;sig or addr!, so ordinary words never turn into it."),
                                true};
    if (abbreviationTaken(draft, library))
        return AbbreviationLine{QStringLiteral("Another saved text already uses ") + abbreviation + u'.', true};
    // With ";sig" and the text "Hi {{input:Name}}" the warning appears. If the names can't be read
    // from the text, this check is passed over and the plain hint follows; a template that can't
    // be read has its own line in refresh.
    const auto inputs = SnippetTemplate::inputNames(draft.text);
    if (inputs && !inputs->isEmpty())
        return AbbreviationLine{QStringLiteral("Texts that ask for a value can't be typed with an abbreviation."), true};
    return AbbreviationLine{QStringLiteral("Type ") + abbreviation
                                + QStringLiteral(" in any app to insert this text, when typing shortcuts are on "
                                                 "(Text › Saved texts)."),
                            false};
}

// Decides both for the Save button and for the keyboard shortcut, so the two can't disagree.
bool SnippetEditor::canSave() const {
    return m_draft.isValid() && m_library.isEnabled() && !abbreviationTaken(m_draft, m_library.snippets());
}

// Adds the token at the end of the text, wherever the cursor is: "Hi " becomes "Hi {{date}}".
// Setting the text emits textChanged, which brings the draft and the lines up to date.
void SnippetEditor::insertToken(const QString& token) {
    m_text->setPlainText(m_text->toPlainText() + token);
}

void SnippetEditor::save() {
    // Only the title and the collection are trimmed, and only now: trimming while typing would
    // swallow the space between two words. The abbreviation goes to the library exactly as typed.
    m_draft.title = trimmed(m_draft.title);
    m_draft.collection = trimmed(m_draft.collection);
    // A copy is taken because the setText calls below can run the change handlers, which write to
    // m_draft and call refresh.
    const TextSnippet trimmedDraft = m_draft;
    m_name->setText(trimmedDraft.title);
    m_collection->setText(trimmedDraft.collection);
    const auto saved = m_library.save(trimmedDraft, m_original);
    // A refusal keeps the dialog open with the typed text and shows the library's message, so the
    // user can change the draft and try again.
    if (!saved) {
        m_error = saved.error().message;
        refresh();
        return;
    }
    accept();
}

void SnippetEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The focus is set on showing, after the base class has done its part, so typing can begin
    // with the name.
    m_name->setFocus();
}

// Derives what is shown and never changes the draft or the input fields, so the change handlers
// can call it without setting each other off.
void SnippetEditor::refresh() {
    const auto line = abbreviationLine(m_draft, m_library.snippets());
    m_abbreviationLine->setVisible(line.has_value());
    if (line) {
        m_abbreviationLine->setText(line->text);
        m_abbreviationLine->setColor(line->warns ? KitSystemColors::orange() : KitSystemColors::secondaryLabel());
    }
    // An empty text gets no template warning; the line appears only once there is text whose
    // tokens can't be read.
    m_templateLine->setVisible(!m_draft.text.isEmpty() && !SnippetTemplate::tokens(m_draft.text));
    m_errorLine->setVisible(m_error.has_value());
    m_errorLine->setText(m_error.value_or(QString()));
    m_save->setEnabled(canSave());
}

} // namespace talvorn
