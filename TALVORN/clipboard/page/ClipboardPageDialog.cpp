/*
 * Builds a dialog from a list of buttons and an optional field, and reports through callbacks
 * instead of a blocking result. A button runs its action first and then calls done(), which runs
 * the closing callback before QDialog's own closing, so an action can still read the field. The
 * dialog deletes itself once closed, so a caller must not use a plain pointer to it after that.
 */
#include "TALVORN/clipboard/page/ClipboardPageDialog.h"

#include "TALVORN/kit/KitFont.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

QLabel* plain(const QString& text, const QFont& font) {
    auto* label = new QLabel;
    // Collection names and copied text are the user's, never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setText(text);
    return label;
}

} // namespace

ClipboardPageDialog::ClipboardPageDialog(const QString& title, const std::optional<QString>& message,
                                         std::optional<Field> field, QList<Button> buttons,
                                         std::function<void()> closed, QWidget* parent)
    : QDialog(parent)
    , m_title(title)
    , m_message(message.value_or(QString()))
    , m_closed(std::move(closed)) {
    setObjectName(QStringLiteral("clipboardPageDialog"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(10);
    auto* heading = plain(title, KitFont::make(13, QFont::Bold));
    heading->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(heading);
    if (message) {
        auto* text = plain(*message, KitFont::make(12, QFont::Normal));
        text->setObjectName(QStringLiteral("dialogMessage"));
        column->addWidget(text);
    }
    if (field) {
        m_field = new QLineEdit(field->text);
        m_field->setPlaceholderText(field->label);
        m_field->setAccessibleName(field->label);
        m_field->setMinimumWidth(260);
        column->addWidget(m_field);
    }
    auto* box = new QDialogButtonBox;
    for (const Button& button : buttons) {
        const auto role = button.role == Role::cancel ? QDialogButtonBox::RejectRole
                          : button.role == Role::destructive ? QDialogButtonBox::DestructiveRole
                                                             : QDialogButtonBox::AcceptRole;
        QPushButton* made = box->addButton(button.title, role);
        // Without this, the button that has the focus could become the default and take Enter away
        // from the one chosen below.
        made->setAutoDefault(false);
        m_buttons.append(made);
        connect(made, &QPushButton::clicked, this, [this, action = button.action, role] {
            if (action)
                action();
            done(role == QDialogButtonBox::RejectRole ? QDialog::Rejected : QDialog::Accepted);
        });
    }
    if (!m_buttons.isEmpty()) {
        // The first button that is not a cancel becomes the default, a destructive one too: of
        // Clear History and Cancel it is Clear History. One index serves both lists because
        // m_buttons was filled in the same order.
        for (int i = 0; i < buttons.size(); ++i) {
            if (buttons[i].role != Role::cancel) {
                m_buttons[i]->setDefault(true);
                break;
            }
        }
    }
    column->addWidget(box);
}

QString ClipboardPageDialog::fieldText() const {
    return m_field ? m_field->text() : QString();
}

QPushButton* ClipboardPageDialog::button(const QString& title) const {
    for (QPushButton* button : m_buttons)
        if (button->text() == title)
            return button;
    return nullptr;
}

// The buttons call this directly, and QDialog's reject(), which Escape and the window's close go
// through, ends here as well.
void ClipboardPageDialog::done(int result) {
    if (m_closed) {
        // Taken first: a closing action that closes again finds nothing to call.
        auto closed = std::move(m_closed);
        m_closed = nullptr;
        closed();
    }
    QDialog::done(result);
}

} // namespace talvorn
