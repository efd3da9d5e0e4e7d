#pragma once

#include <QPlainTextEdit>

namespace talvorn {

// A plain-text view that keeps exactly the characters typed or pasted: no substitutions, corrections,
// completions or link detection, plain text from the clipboard, a monospaced font and 8 points of inset.
// A key press that produces one space, with no input-method composition pending and none of Control,
// Alt and Super held, inserts a space in place of the selection (so Shift-Space types a space too);
// every other key press gets the default handling.
class LiteralInputTextView final : public QPlainTextEdit {
public:
    static constexpr qreal inset = 8;

    explicit LiteralInputTextView(QWidget* parent = nullptr);

    // The monospaced system font at the system text size (13 pixels).
    static QFont literalFont();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
};

} // namespace talvorn
