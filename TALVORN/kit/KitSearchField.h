#pragma once

#include "TALVORN/kit/KitSurface.h"

class QLineEdit;
class QToolButton;

namespace talvorn {

class SymbolTile;

// A search field: a magnifying glass, a borderless text field and, while there is text, a button that
// empties it, on the kit's well colour in a rounded rectangle 32 points high. Clearing (the button, or
// Escape in the field) empties the field and reports it as an edit to an empty text, then as
// clearRequested. The caller names the field for assistive technologies and says what to type.
class KitSearchField final : public KitSurface {
    Q_OBJECT

public:
    static constexpr int controlHeight = 32;
    static constexpr qreal cornerRadius = 9;

    KitSearchField(const QString& accessibleName, const QString& placeholder, QWidget* parent = nullptr);

    QString text() const;
    // Shows `text`, emitting nothing; the clear button shows with any text and goes with the last
    // character.
    void setText(const QString& text);

    QLineEdit* lineEdit() const { return m_lineEdit; }
    QToolButton* clearButton() const { return m_clearButton; }

Q_SIGNALS:
    // The user changed the text (typing or clearing).
    void textEdited(const QString& text);
    // The user cleared the field.
    void clearRequested();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clear();
    void refreshSymbols();

    SymbolTile* m_glass;
    QLineEdit* m_lineEdit;
    QToolButton* m_clearButton;
};

} // namespace talvorn
