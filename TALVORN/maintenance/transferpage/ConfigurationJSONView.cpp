/*
 * Shows JSON as read-only, selectable text with a find field above it. Return in the field
 * searches onward from the editor's cursor and wraps round at the end, so the cursor is the only
 * search state. The find shortcut just moves the focus to the field.
 */
#include "TALVORN/maintenance/transferpage/ConfigurationJSONView.h"

#include "TALVORN/kit/KitFont.h"

#include <QAction>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace talvorn {

ConfigurationJSONView::ConfigurationJSONView(QWidget* parent)
    : QWidget(parent)
    , m_editor(new QPlainTextEdit)
    , m_find(new QLineEdit) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_find->setPlaceholderText(tr("Find"));
    m_find->setObjectName(QStringLiteral("configuration-json-find"));
    m_find->setClearButtonEnabled(true);
    layout->addWidget(m_find);

    m_editor->setReadOnly(true);
    // This must follow setReadOnly, which sets interaction flags of its own and would replace
    // these.
    m_editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Lines wrap to the width of the widget, so nothing needs the horizontal bar that is switched
    // off next.
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The design's 12 points, grown with the desktop's text size like the kit's own text.
    font.setPointSizeF(12 * KitFont::textScale());
    m_editor->setFont(font);
    m_editor->document()->setDocumentMargin(10);
    m_editor->setAccessibleName(tr("Configuration JSON"));
    m_editor->setMinimumHeight(320);
    layout->addWidget(m_editor, 1);

    auto* findAction = new QAction(this);
    findAction->setShortcut(QKeySequence::Find);
    // The shortcut works while the focus is in this widget or its children, and so leaves the rest
    // of the window alone.
    findAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(findAction, &QAction::triggered, this, [this] {
        m_find->setFocus();
        m_find->selectAll();
    });
    addAction(findAction);
    connect(m_find, &QLineEdit::returnPressed, this, [this] { findNext(m_find->text()); });
}

void ConfigurationJSONView::setText(const QString& text) {
    // setPlainText resets the cursor and selection, so unchanged text is skipped to keep the
    // reader's place.
    if (m_editor->toPlainText() != text)
        m_editor->setPlainText(text);
}

QString ConfigurationJSONView::text() const {
    return m_editor->toPlainText();
}

bool ConfigurationJSONView::findNext(const QString& needle) {
    if (needle.isEmpty())
        return false;
    if (m_editor->find(needle))
        return true;
    // find() selects its match, so repeated calls step forward. With two matches, a search after
    // the second fails, restarts at the top and selects the first. If there is no match at all,
    // the cursor stays at the start.
    QTextCursor start = m_editor->textCursor();
    start.movePosition(QTextCursor::Start);
    m_editor->setTextCursor(start);
    return m_editor->find(needle);
}

} // namespace talvorn
