/*
 * Builds a dialog that puts a given text on the Shelf as one item. refresh() brings the picker,
 * the note and the add button in line with the Shelf; it runs at the end of construction, at each
 * showing, when the title or the choice changes and on ShelfController::changed. add() reads the
 * fields again, hands the item to the controller and closes the dialog only on success. The
 * controller is held by a guarded pointer, so both do nothing once it is gone.
 */
#include "TALVORN/files/shelf/TextToShelfEditor.h"

#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/kit/KitFont.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Characters as a person counts them, up to one past `limit`.
int characters(const QString& text, int limit) {
    // Counting stops one past the limit, which is enough to tell "too long" without walking a huge
    // text: with limit 3, ten letters return 4. Empty text has no next boundary and returns 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1 && count <= limit)
        ++count;
    return count;
}

} // namespace

TextToShelfEditor::TextToShelfEditor(ShelfController& shelf, QString text, QWidget* parent)
    : QDialog(parent), m_shelf(&shelf), m_text(std::move(text)) {
    setWindowTitle(tr("Add Text to Shelf"));
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* heading = new QLabel(tr("Add Text to Shelf"), this);
    heading->setFont(KitFont::make(22, QFont::Bold));
    column->addWidget(heading);

    m_title = new QLineEdit(QStringLiteral("Selected Text"), this);
    m_title->setPlaceholderText(tr("Title"));
    m_title->setAccessibleName(tr("Title"));
    column->addWidget(m_title);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(new QLabel(tr("Collection"), this));
    m_collections = new QComboBox(this);
    m_collections->setAccessibleName(tr("Collection"));
    pickerRow->addWidget(m_collections, 1);
    column->addLayout(pickerRow);

    m_note = new QLabel(this);
    m_note->setFont(KitFont::make(11, QFont::Normal));
    m_note->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_note);

    // The preview is only a view: add() stores m_text, not the widget's contents.
    m_preview = new QPlainTextEdit(m_text, this);
    m_preview->setReadOnly(true);
    m_preview->setFixedHeight(140);
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_preview);

    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, QColor(0xD7, 0x00, 0x15));
    m_error->setPalette(red);
    m_error->hide();
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(tr("Cancel"), this);
    m_add = new QPushButton(tr("Add to Shelf"), this);
    m_add->setDefault(true);
    m_add->setToolTip(tr("Ctrl+Return"));
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &TextToShelfEditor::add);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut calls add() directly rather than clicking the button, so it has to check the
    // button's state itself.
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (m_add->isEnabled())
            add();
    });
    connect(m_title, &QLineEdit::textChanged, this, &TextToShelfEditor::refresh);
    connect(m_collections, &QComboBox::currentIndexChanged, this, &TextToShelfEditor::refresh);
    connect(&shelf, &ShelfController::changed, this, &TextToShelfEditor::refresh);
    // Needs every widget above to exist, and fills the picker, which is still empty here.
    refresh();
}

// The "Choose a Collection" row is added without data, so its invalid QVariant is what stands for
// no choice.
std::optional<QUuid> TextToShelfEditor::collectionID() const {
    const QVariant id = m_collections->currentData();
    return id.isValid() ? std::optional<QUuid>(id.toUuid()) : std::nullopt;
}

void TextToShelfEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing starts on the first collection.
    refresh();
    // Comes after refresh() so that the rows are there. Row 0 is the prompt, so the first
    // collection is row 1; with no collections the prompt stays selected.
    m_collections->setCurrentIndex(m_collections->count() > 1 ? 1 : 0);
}

void TextToShelfEditor::refresh() {
    if (!m_shelf)
        return;
    // The picker follows the Shelf's collections, keeping the choice while it still exists.
    const std::optional<QUuid> chosen = collectionID();
    {
        // clear() and addItem() change the current index, which is connected to refresh();
        // unblocked, they would re-enter it with the list half built.
        const QSignalBlocker blocker(m_collections);
        m_collections->clear();
        m_collections->addItem(tr("Choose a Collection"));
        for (const ShelfCollection& collection : m_shelf->collections())
            m_collections->addItem(collection.name, collection.id);
        // findData() gives -1 when the chosen collection has left, and the picker then falls back
        // to the prompt. The choice is looked up by id because rows can shift.
        const int index = chosen ? m_collections->findData(*chosen) : -1;
        m_collections->setCurrentIndex(index > 0 ? index : 0);
    }
    const std::optional<QUuid> id = collectionID();
    const ShelfCollection* collection = nullptr;
    for (const ShelfCollection& c : m_shelf->collections()) {
        if (id && c.id == *id)
            collection = &c;
    }
    m_note->setVisible(collection != nullptr);
    if (collection)
        m_note->setText(collection->keepsItemsAfterRestart
                            ? tr("This collection keeps its items after restarting TALVORN.")
                            : tr("This collection is temporary. Items are cleared when TALVORN quits."));
    const QString title = m_title->text();
    // The length is taken from the title as typed, so outer spaces count towards the limit even
    // though add() trims them.
    m_add->setEnabled(id.has_value() && m_shelf->isEnabled() && !m_shelf->isBusy() && !title.trimmed().isEmpty() &&
                      characters(title, int(ShelfItem::titleLimit)) <= ShelfItem::titleLimit);
}

void TextToShelfEditor::add() {
    if (!m_shelf)
        return;
    const std::optional<QUuid> id = collectionID();
    // Starts out as a failure, so calling add() with no collection chosen shows the same kind of
    // message as a collection that changed.
    std::expected<void, ShelfError> added = std::unexpected(ShelfError::collectionChanged());
    if (id) {
        // The time is in seconds since 1970, the unit clearExpired() compares with; the
        // milliseconds survive as the fraction.
        const ShelfItem item{QUuid::createUuid(), m_title->text().trimmed(), m_text,
                             double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, std::nullopt};
        added = m_shelf->addItem(item, *id);
    }
    if (added) {
        accept();
        return;
    }
    m_error->setText(added.error().message);
    m_error->show();
}

} // namespace talvorn
