#pragma once

#include <QWidget>

namespace talvorn {

class LiteralInputTextView;

// A multi-line plain-text editor that keeps exactly what the user types or pastes, for text that must
// stay literal (JSON, links, recognised text). The text belongs to the caller: setText() shows a new
// value (clearing undo and keeping the insertion point where it was, or at the end of a shorter text),
// and every change by the user emits textEdited() with the whole text. Raising the focus request asks
// for keyboard focus once, in a later turn of the event loop.
//
// Qt lets no one select text in a disabled widget, so a form that must stay readable but not editable
// turns editing off with setEditable(false) instead of disabling the editor.
class LiteralTextEditor final : public QWidget {
    Q_OBJECT
public:
    LiteralTextEditor(const QString& text, int focusRequest, const QString& accessibilityLabel,
                      QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    int focusRequest() const { return m_focusRequest; }
    // A value other than the last one takes focus once, if the editor is on screen by then.
    void setFocusRequest(int request);
    void setAccessibilityLabel(const QString& label);
    bool isEditable() const;
    void setEditable(bool editable);

    LiteralInputTextView* textView() const { return m_view; }

Q_SIGNALS:
    // The user changed the text; `text` is all of it.
    void textEdited(const QString& text);

private:
    LiteralInputTextView* m_view;
    int m_focusRequest;
    bool m_replacing = false;
};

} // namespace talvorn
