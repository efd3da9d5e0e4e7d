#pragma once

#include "TALVORN/app/kit/KitSurface.h"

class QLineEdit;
class QToolButton;

namespace talvorn {

class SymbolTile;

// The shortcuts page's search field: a magnifying glass, a borderless text field and, while there is
// text, a button that empties it, on the kit's well colour in a rounded rectangle 32 points high.
class ShortcutSearchField final : public KitSurface {
    Q_OBJECT

public:
    static constexpr int height = 32;
    static constexpr qreal cornerRadius = 9;

    explicit ShortcutSearchField(QWidget* parent = nullptr);

    QString text() const;
    // Shows `text`; the clear button shows with any text and goes with the last character.
    void setText(const QString& text);

    QLineEdit* lineEdit() const { return m_lineEdit; }
    QToolButton* clearButton() const { return m_clearButton; }

signals:
    void textEdited(const QString& text);
    // The clear button was clicked.
    void clearRequested();

protected:
    bool event(QEvent* event) override;

private:
    void refreshSymbols();

    SymbolTile* m_glass;
    QLineEdit* m_lineEdit;
    QToolButton* m_clearButton;
};

} // namespace talvorn
