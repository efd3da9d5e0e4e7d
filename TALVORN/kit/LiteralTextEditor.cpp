/*
 * Wraps a literal text view and tells edits by the user from text set by the caller. m_replacing
 * is raised around setPlainText(), so the textChanged handler emits textEdited() for the other
 * changes alone.
 */
#include "TALVORN/kit/LiteralTextEditor.h"

#include "TALVORN/kit/LiteralInputTextView.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

LiteralTextEditor::LiteralTextEditor(const QString& text, int focusRequest, const QString& accessibilityLabel,
                                     QWidget* parent)
    : QWidget(parent)
    , m_view(new LiteralInputTextView(this))
    , m_focusRequest(focusRequest) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    m_view->setAccessibleName(accessibilityLabel);
    m_replacing = true;
    m_view->setPlainText(text);
    m_replacing = false;
    connect(m_view, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_replacing)
            Q_EMIT textEdited(m_view->toPlainText());
    });
}

QString LiteralTextEditor::text() const {
    return m_view->toPlainText();
}

void LiteralTextEditor::setText(const QString& text) {
    // A caller that hands back the text it got from textEdited() stops here, which keeps the undo
    // steps and the selection.
    if (m_view->toPlainText() == text)
        return;
    // Read before the replacement, which resets the cursor.
    const int location = m_view->textCursor().selectionStart();
    m_replacing = true;
    // setPlainText also drops every undo step of the old text.
    m_view->setPlainText(text);
    m_replacing = false;
    QTextCursor cursor = m_view->textCursor();
    // An insertion point at 12 lands at 5 when the new text has 5 characters.
    cursor.setPosition(std::min(location, static_cast<int>(text.size())));
    m_view->setTextCursor(cursor);
}

void LiteralTextEditor::setFocusRequest(int request) {
    if (request == m_focusRequest)
        return;
    m_focusRequest = request;
    // The timer is dropped if the editor dies first; visibility is judged when it fires, not at
    // the request.
    QTimer::singleShot(0, this, [view = QPointer<LiteralInputTextView>(m_view)] {
        if (view && view->isVisible())
            view->setFocus(Qt::OtherFocusReason);
    });
}

void LiteralTextEditor::setAccessibilityLabel(const QString& label) {
    m_view->setAccessibleName(label);
}

bool LiteralTextEditor::isEditable() const {
    return !m_view->isReadOnly();
}

void LiteralTextEditor::setEditable(bool editable) {
    // setReadOnly() sets interaction flags of its own, so it must run before the flags below.
    m_view->setReadOnly(!editable);
    // Read-only text stays selectable with the mouse and the keyboard.
    m_view->setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                             : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

} // namespace talvorn
