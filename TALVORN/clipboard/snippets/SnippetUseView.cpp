/*
 * Fills in the inputs of one saved text, shows the finished text and copies it to the clipboard.
 * The state is the snippet, the typed values by input name, the moment used for dates, and the
 * last feedback; rendered() derives the text from the first three on each call, so nothing caches
 * it. Changes to that state end in refresh(), which pushes it into the widgets. Where the inputs
 * may differ or the fields must be emptied, rebuildFields() runs before it.
 */
#include "TALVORN/clipboard/snippets/SnippetUseView.h"

#include "TALVORN/kit/KitActionText.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/clipboard/snippets/SnippetTemplate.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace talvorn {

// The clock is called through m_now because the parameter has already been moved from. This relies
// on m_now being declared before m_renderedAt, as members are initialised in declaration order;
// m_fillIn precedes m_fieldColumn for the same reason.
SnippetUseView::SnippetUseView(SnippetLibrary& library, platform::Pasteboard& pasteboard, TextSnippet snippet,
                               std::function<QDateTime()> now, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_pasteboard(pasteboard)
    , m_snippet(std::move(snippet))
    , m_now(std::move(now))
    , m_renderedAt(m_now())
    , m_title(new KitText({}, KitFont::make(20, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label()))
    , m_fillIn(new QWidget)
    , m_fieldColumn(new QVBoxLayout(m_fillIn))
    , m_failure(new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()))
    , m_result(new QWidget)
    , m_preview(new QPlainTextEdit)
    , m_copy(new V2Button(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), V2Button::Role::primary,
                          KitSystemColors::accent()))
    , m_refresh(new QPushButton(KitActionText::literal(QStringLiteral("Update Date & Time"))))
    , m_feedbackText(new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::green())) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(m_title);

    m_fieldColumn->setContentsMargins(0, 0, 0, 0);
    m_fieldColumn->setSpacing(6);
    m_fieldColumn->addWidget(new KitText(QStringLiteral("Fill in"), KitFont::make(11, QFont::DemiBold),
                                         KitSystemColors::secondaryLabel()));
    column->addWidget(m_fillIn);

    m_failure->setObjectName(QStringLiteral("renderFailure"));
    column->addWidget(m_failure);

    auto* resultColumn = new QVBoxLayout(m_result);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    resultColumn->setSpacing(8);
    m_preview->setReadOnly(true);
    m_preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_preview->setMaximumHeight(220);
    m_preview->setAccessibleName(QStringLiteral("Finished text"));
    resultColumn->addWidget(m_preview);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_copy);
    actions->addWidget(new KitText(QStringLiteral("Then paste with Ctrl+V."), KitFont::make(11, QFont::Normal),
                                   KitSystemColors::secondaryLabel()));
    actions->addStretch();
    // The header keeps this button as a plain QWidget, so the cast back holds only while the
    // constructor creates a QPushButton.
    static_cast<QPushButton*>(m_refresh)->setFlat(true);
    actions->addWidget(m_refresh);
    resultColumn->addLayout(actions);
    column->addWidget(m_result);
    column->addWidget(m_feedbackText);

    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        if (const auto text = rendered())
            copyRendered();
    });
    connect(static_cast<QPushButton*>(m_refresh), &QPushButton::clicked, this, &SnippetUseView::refreshDate);
    connect(&m_library, &SnippetLibrary::isEnabledChanged, this, &SnippetUseView::refresh);
    rebuildFields();
    refresh();
}

void SnippetUseView::setSnippet(const TextSnippet& snippet) {
    // SnippetsView hands over the selected text again on its refreshes; without this return the
    // values being typed would be wiped each time.
    if (snippet == m_snippet)
        return;
    m_snippet = snippet;
    m_inputs.clear();
    m_renderedAt = m_now();
    m_feedback.reset();
    rebuildFields();
    refresh();
}

// An emptied field stays in the map as an empty string. The feedback goes because it spoke of the
// text before this edit.
void SnippetUseView::setInput(const QString& name, const QString& value) {
    m_inputs.insert(name, value);
    m_feedback.reset();
    refresh();
}

// The stored moment goes in, not the current time: a text previewed at 10:59 and copied at 11:02
// still says 10:59.
std::expected<QString, SnippetError> SnippetUseView::rendered() const {
    return SnippetTemplate::render(m_snippet.text, m_inputs, m_renderedAt, QTimeZone::systemTimeZone());
}

void SnippetUseView::copyRendered() {
    const auto text = rendered();
    if (!text)
        return;
    const auto copied = m_library.copy(*text, m_pasteboard);
    setFeedback(copied ? QStringLiteral("Text copied.") : copied.error().message);
}

void SnippetUseView::refreshDate() {
    m_renderedAt = m_now();
    m_feedback.reset();
    refresh();
}

void SnippetUseView::reset() {
    m_inputs.clear();
    m_renderedAt = m_now();
    m_feedback.reset();
    // Clearing m_inputs does not touch the line edits, so the fields are made anew to show as
    // empty.
    rebuildFields();
    refresh();
}

void SnippetUseView::setFeedback(const std::optional<QString>& feedback) {
    m_feedback = feedback;
    refresh();
}

void SnippetUseView::rebuildFields() {
    // Destroying a field also takes it out of the column; the caption is not in m_fields and
    // stays.
    for (KitTextField* field : std::as_const(m_fields))
        delete field;
    m_fields.clear();
    // A text that does not parse asks for nothing.
    const QStringList names = SnippetTemplate::inputNames(m_snippet.text).value_or(QStringList());
    for (const QString& name : names) {
        auto* field = new KitTextField(name, name);
        connect(field, &QLineEdit::textEdited, this, [this, name](const QString& value) { setInput(name, value); });
        field->installEventFilter(this);
        m_fieldColumn->addWidget(field);
        m_fields.append(field);
    }
    m_fillIn->setVisible(!names.isEmpty());
}

bool SnippetUseView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Enter on the number pad carries KeypadModifier, so that is masked off; Return with Shift
        // or Ctrl goes on to the base class.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // With two fields and an incomplete text, Return in the first (at 0, 1 < 2) moves to
            // the second; in the second (2 < 2 fails) nothing moves, yet the key is still
            // consumed.
            const auto text = rendered();
            if (text && m_library.isEnabled()) {
                copyRendered();
            } else if (const qsizetype at = m_fields.indexOf(static_cast<KitTextField*>(watched)); at >= 0 && at + 1 < m_fields.size()) {
                // Not complete yet: on to the next value asked for.
                m_fields.at(at + 1)->setFocus(Qt::TabFocusReason);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SnippetUseView::refresh() {
    m_title->setText(m_snippet.title);
    const auto text = rendered();
    m_failure->setVisible(!text.has_value());
    m_result->setVisible(text.has_value());
    if (!text) {
        m_failure->setText(text.error().message);
    } else if (m_preview->toPlainText() != *text) {
        // Written only on a change, since setPlainText() resets the cursor and the scroll
        // position.
        m_preview->setPlainText(*text);
    }
    // An incomplete text needs no check here: the button sits inside m_result, which is hidden
    // then.
    m_copy->setEnabled(m_library.isEnabled());
    // The closing braces are left out so that a placeholder with more after the word counts too;
    // {{input:date}} does not, as it holds no {{date.
    const bool dated = m_snippet.text.contains(QStringLiteral("{{date")) || m_snippet.text.contains(QStringLiteral("{{time"))
                       || m_snippet.text.contains(QStringLiteral("{{year"));
    m_refresh->setVisible(dated);
    m_feedbackText->setVisible(m_feedback.has_value());
    m_feedbackText->setText(m_feedback.value_or(QString()));
}

} // namespace talvorn
