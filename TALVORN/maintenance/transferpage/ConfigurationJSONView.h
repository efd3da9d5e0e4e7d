#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace talvorn {

// Read-only JSON in the fixed font, wrapped at the view's width, with a find bar (Ctrl+F, Return for
// the next match). Setting the same text again touches nothing, so a redraw keeps the user's selection
// and scroll position.
class ConfigurationJSONView final : public QWidget {
    Q_OBJECT

public:
    explicit ConfigurationJSONView(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    QPlainTextEdit* editor() const { return m_editor; }
    QLineEdit* findField() const { return m_find; }
    // Selects the next occurrence after the selection, wrapping once; false when there is none.
    bool findNext(const QString& needle);

private:
    QPlainTextEdit* m_editor;
    QLineEdit* m_find;
};

} // namespace talvorn
