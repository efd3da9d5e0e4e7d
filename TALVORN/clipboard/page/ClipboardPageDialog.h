#pragma once

#include <QDialog>
#include <QList>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace talvorn {

// One alert or confirmation of the clipboard page: a title, an optional message, an optional text
// field and its buttons. Every text is shown as plain text. Any way of closing it (a button, Escape,
// the window's close) calls `closed` once, after the button's own action. Window-modal, not blocking.
class ClipboardPageDialog final : public QDialog {
    Q_OBJECT

public:
    enum class Role { normal, cancel, destructive };
    struct Button {
        QString title;
        Role role = Role::normal;
        std::function<void()> action;
    };
    struct Field {
        QString label;
        QString text;
    };

    ClipboardPageDialog(const QString& title, const std::optional<QString>& message, std::optional<Field> field,
                        QList<Button> buttons, std::function<void()> closed, QWidget* parent);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QLineEdit* field() const { return m_field; }
    QString fieldText() const;
    // The button titled `title`, or null.
    QPushButton* button(const QString& title) const;

protected:
    void done(int result) override;

private:
    QString m_title;
    QString m_message;
    QLineEdit* m_field = nullptr;
    QList<QPushButton*> m_buttons;
    std::function<void()> m_closed;
};

} // namespace talvorn
