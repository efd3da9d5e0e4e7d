/*
 * Implements two dialogs, one that creates or edits a collection and one that adds a typed text or
 * link to a collection. In both, edits and ShelfController::changed lead to refresh(), which
 * enables the confirming button only while the input is valid and the Shelf accepts changes.
 * save() and add() look at that button's state before they call the controller, so refresh() must
 * have run after the last change. A refusal appears in the error line and the dialog stays open;
 * success closes it through accept().
 */
#include "TALVORN/files/shelfviews/ShelfEditors.h"

#include "TALVORN/vocabulary/SavedFolder.h"
#include "TALVORN/files/shelf/ShelfArchive.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/kit/KitSegmentedControl.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {
namespace {

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    return label;
}

// Starts hidden, which errorText() takes to mean that there is no error. Plain text keeps a
// message containing "<" from being read as markup.
QLabel* errorLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xc0, 0x1c, 0x28));
    label->setPalette(palette);
    label->hide();
    return label;
}

QLabel* secondaryLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Cancel, then the confirming button as the default (Return) one; Escape rejects the dialog.
QPushButton* addButtons(QDialog& dialog, QVBoxLayout& layout, const QString& confirm) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QObject::tr("Cancel"), &dialog);
    // Push buttons in a dialog are auto-default, so a focused Cancel would otherwise take Return
    // away from the confirming button.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* ok = new QPushButton(confirm, &dialog);
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    layout.addLayout(row);
    return ok;
}

// A null pointer means the controller is gone; the dialog can then still be read and cancelled,
// but not confirmed.
bool canChange(const ShelfController* shelf) {
    return shelf && shelf->isEnabled() && !shelf->isBusy();
}

} // namespace

bool ShelfCollectionEditor::isValidName(const QString& name) {
    // Trimming serves only the blank test, while the count takes the name as typed: at a limit of
    // 60, sixty letters pass and the same name with a trailing space does not.
    return !name.trimmed().isEmpty() && perceivedCharacterCount(name) <= ShelfArchive::nameLimit;
}

// The draft is initialised from m_original, so that member has to stay declared before m_draft. A
// new collection gets its id here, before anything is saved; ShelfManagerView reads it from
// draft() to show the collection once the dialog is accepted.
ShelfCollectionEditor::ShelfCollectionEditor(ShelfController& shelf, std::optional<ShelfCollection> original,
                                             QWidget* parent)
    : QDialog(parent)
    , m_shelf(&shelf)
    , m_original(std::move(original))
    , m_draft(m_original.value_or(ShelfCollection{QUuid::createUuid(), QString(), false, {}})) {
    setObjectName(QStringLiteral("shelfCollectionEditor"));
    setWindowTitle(m_original ? tr("Edit Collection") : tr("New Collection"));
    setFixedWidth(430);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(heading(windowTitle(), this));
    m_name = new QLineEdit(m_draft.name, this);
    m_name->setPlaceholderText(tr("Collection name"));
    layout->addWidget(m_name);
    m_keep = new QCheckBox(tr("Keep Items After Restart"), this);
    m_keep->setChecked(m_draft.keepsItemsAfterRestart);
    layout->addWidget(m_keep);
    m_explanation = secondaryLabel(this);
    layout->addWidget(m_explanation);
    m_error = errorLabel(this);
    layout->addWidget(m_error);
    m_save = addButtons(*this, *layout, tr("Save Collection"));

    // The draft follows the field on each keystroke and must be updated before refresh(), which
    // validates the draft and not the field.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_draft.name = text;
        refresh();
    });
    connect(m_keep, &QCheckBox::toggled, this, [this](bool on) {
        m_draft.keepsItemsAfterRestart = on;
        refresh();
    });
    connect(m_save, &QPushButton::clicked, this, &ShelfCollectionEditor::save);
    connect(&shelf, &ShelfController::changed, this, &ShelfCollectionEditor::refresh);
    m_name->setFocus(Qt::OtherFocusReason);
    refresh();
}

QString ShelfCollectionEditor::explanationText() const {
    return m_explanation->text();
}

QString ShelfCollectionEditor::errorText() const {
    // isHidden() reports the label's own state, so the message can be read even while the dialog
    // itself is not on screen; isVisible() would be false then.
    return m_error->isHidden() ? QString() : m_error->text();
}

void ShelfCollectionEditor::refresh() {
    m_explanation->setText(m_draft.keepsItemsAfterRestart
                               ? tr("Text, links, and file references will be saved on this computer until you "
                                    "remove them.")
                               : tr("Items are temporary and will be cleared when TALVORN quits. Original files are "
                                    "unchanged."));
    m_save->setEnabled(isValidName(m_draft.name) && canChange(m_shelf));
}

void ShelfCollectionEditor::save() {
    // Return reaches the default button even while it is disabled.
    if (!m_save->isEnabled() || !m_shelf)
        return;
    // The name goes as typed: the trimming above only tests it.
    if (const auto saved = m_shelf->saveCollection(m_draft, m_original); !saved) {
        m_error->setText(saved.error().message);
        m_error->show();
        return;
    }
    accept();
}

// The target collection is fixed for the life of the dialog. Without a `now` function, item() uses
// the system clock.
ShelfTextEditor::ShelfTextEditor(ShelfController& shelf, QUuid collection, std::function<double()> now, QWidget* parent)
    : QDialog(parent), m_shelf(&shelf), m_collection(collection), m_now(std::move(now)) {
    setObjectName(QStringLiteral("shelfTextEditor"));
    setWindowTitle(tr("Add to Shelf"));
    setFixedWidth(510);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(heading(windowTitle(), this));
    m_title = new QLineEdit(this);
    m_title->setPlaceholderText(tr("Title"));
    layout->addWidget(m_title);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(tr("Content"), this));
    m_kind = new KitSegmentedControl({tr("Text"), tr("Web Link")}, this);
    m_kind->setAccessibleName(tr("Content"));
    kindRow->addWidget(m_kind);
    kindRow->addStretch(1);
    layout->addLayout(kindRow);
    m_text = new QPlainTextEdit(this);
    m_text->setFixedHeight(190);
    // Tab moves on to the next control instead of typing a tab character into the text.
    m_text->setTabChangesFocus(true);
    layout->addWidget(m_text);
    m_hint = secondaryLabel(this);
    layout->addWidget(m_hint);
    m_error = errorLabel(this);
    layout->addWidget(m_error);
    m_add = addButtons(*this, *layout, tr("Add Item"));

    connect(m_title, &QLineEdit::textChanged, this, &ShelfTextEditor::refresh);
    connect(m_text, &QPlainTextEdit::textChanged, this, &ShelfTextEditor::refresh);
    // Segment 1 is "Web Link", matching the order of the labels given to the control above.
    connect(m_kind, &KitSegmentedControl::currentIndexChanged, this, [this](int index) { setLinkMode(index == 1); });
    connect(m_add, &QPushButton::clicked, this, &ShelfTextEditor::add);
    connect(&shelf, &ShelfController::changed, this, &ShelfTextEditor::refresh);
    m_title->setFocus(Qt::OtherFocusReason);
    refresh();
}

void ShelfTextEditor::setLinkMode(bool link) {
    m_isLink = link;
    // The comparison ends the circle between mode and picker: a change that began in the picker
    // already matches and is not set again, while a call from code moves the picker along.
    // m_isLink is set before this, so a nested call works with the same mode.
    if (m_kind->currentIndex() != (link ? 1 : 0))
        m_kind->setCurrentIndex(link ? 1 : 0);
    refresh();
}

QString ShelfTextEditor::hintText() const {
    return m_hint->text();
}

QString ShelfTextEditor::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

// Each call makes a new item with its own id and time, so two calls never return the same item
// even when the fields have not changed.
std::optional<ShelfItem> ShelfTextEditor::item() const {
    const QString typed = m_text->toPlainText();
    ShelfItem::Payload payload = typed;
    if (m_isLink) {
        // A link that does not parse is refused, never kept as text.
        const QUrl link(typed.trimmed(), QUrl::StrictMode);
        if (!link.isValid())
            return std::nullopt;
        payload = link;
    }
    const double at = m_now ? m_now() : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    ShelfItem made{QUuid::createUuid(), m_title->text(), std::move(payload), at, std::nullopt};
    // The last word lies with ShelfItem's own check, which sees the title and the payload
    // together; a link that parses can still be refused here.
    if (!made.isValid())
        return std::nullopt;
    return made;
}

void ShelfTextEditor::refresh() {
    m_hint->setText(m_isLink ? tr("Enter an HTTP or HTTPS link. The page will not be opened.")
                             : tr("Up to 64 KB of text. The clipboard is never read automatically."));
    m_text->setAccessibleName(m_isLink ? tr("Web link") : tr("Shelf text"));
    // The item is built only to learn whether the fields make a valid one, and is then thrown
    // away.
    m_add->setEnabled(item().has_value() && canChange(m_shelf));
}

void ShelfTextEditor::add() {
    if (!m_add->isEnabled() || !m_shelf)
        return;
    // Built afresh at the moment of adding, so the stored time is that of the click and not of the
    // last keystroke.
    const std::optional<ShelfItem> made = item();
    if (!made)
        return;
    if (const auto added = m_shelf->addItem(*made, m_collection); !added) {
        m_error->setText(added.error().message);
        m_error->show();
        return;
    }
    accept();
}

} // namespace talvorn
