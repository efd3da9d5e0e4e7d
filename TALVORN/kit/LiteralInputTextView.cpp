/*
 * A plain-text edit that handles an unmodified space itself and takes text alone from the
 * clipboard or a drop. The constructor sets up wrapping, font and inset; the overrides guard the
 * two ways in, keys and MIME data, and pass other keys to the base class.
 */
#include "TALVORN/kit/LiteralInputTextView.h"

#include "TALVORN/kit/KitFont.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>

namespace talvorn {

LiteralInputTextView::LiteralInputTextView(QWidget* parent)
    : QPlainTextEdit(parent) {
    setFont(literalFont());
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With the horizontal bar off, a word wider than the view has to break inside to stay visible.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUndoRedoEnabled(true);
    setTabChangesFocus(false);
    document()->setDocumentMargin(inset);
}

QFont LiteralInputTextView::literalFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The kit's 13 at the desktop's text size, in the fixed-width face.
    font.setPixelSize(KitFont::make(13, QFont::Normal).pixelSize());
    font.setWeight(QFont::Normal);
    return font;
}

void LiteralInputTextView::keyPressEvent(QKeyEvent* event) {
    // Shift is left out of the mask, so Shift-Space still counts as unmodified.
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QTextLayout* layout = textCursor().block().layout();
    const bool composing = layout && !layout->preeditAreaText().isEmpty();
    if (event->text() == QStringLiteral(" ") && !composing && held == Qt::NoModifier && !isReadOnly()) {
        // textCursor() returns a copy, yet inserting through it edits the document and replaces
        // the selection.
        textCursor().insertText(QStringLiteral(" "));
        ensureCursorVisible();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool LiteralInputTextView::canInsertFromMimeData(const QMimeData* source) const {
    return source && source->hasText();
}

void LiteralInputTextView::insertFromMimeData(const QMimeData* source) {
    // Only the characters: formatting, images and files stay behind.
    if (source && source->hasText())
        textCursor().insertText(source->text());
}

} // namespace talvorn
