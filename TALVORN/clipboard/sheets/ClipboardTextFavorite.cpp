/*
 * Builds a form for a title, a content text and a link switch, and turns it into a payload that
 * the controller stores. Every edit and controller signal runs refresh, which asks canSave, which
 * in turn tries to build the payload, so the save button follows the current content. save notes
 * the library revision, starts the job and leaves closing to the base class. The collection picker
 * exists in one variant only; in the other, the collection given to the constructor is used
 * unchanged.
 */
#include "TALVORN/clipboard/sheets/ClipboardTextFavorite.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardJob.h"
#include "TALVORN/clipboard/store/ClipboardText.h"
#include "TALVORN/kit/LocalItemOpener.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace talvorn {

namespace {

QLabel* caption(const QString& text, QWidget* parent, bool secondary) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Plain text makes Qt show a controller message literally, even if it contains something that
    // looks like markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // Shrinks the font relative to the label's own size: 10 points become 8.5.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

ClipboardTextFavorite::ClipboardTextFavorite(ClipboardController& controller, QUuid collection,
                                             bool allowsCollectionSelection, const QString& title,
                                             const QString& text, QWidget* parent)
    : ClipboardSheet(controller, parent)
    , m_collection(collection) {
    setModal(true);
    setFixedWidth(530);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);

    auto* heading = new QLabel(tr("Add Favorite"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    // Without this branch m_collectionPicker stays null, which is why fillCollections and refresh
    // test it before use.
    if (allowsCollectionSelection) {
        auto* row = new QFormLayout;
        m_collectionPicker = new QComboBox(this);
        row->addRow(tr("Collection"), m_collectionPicker);
        layout->addLayout(row);
        layout->addWidget(caption(tr("You are editing a copy of the Text Actions result. Saving this favorite "
                                     "leaves the original text unchanged."),
                                  this, true));
        fillCollections();
        // QComboBox emits activated for a user's choice but not for changes made in code, so
        // refilling the list never overwrites m_collection.
        connect(m_collectionPicker, &QComboBox::activated, this, [this](int index) {
            m_collection = m_collectionPicker->itemData(index).toUuid();
            refresh();
        });
        connect(&m_controller, &ClipboardController::libraryChanged, this, &ClipboardTextFavorite::fillCollections);
    }

    m_titleField = new QLineEdit(title, this);
    m_titleField->setPlaceholderText(tr("Title (optional)"));
    layout->addWidget(m_titleField);

    m_linkToggle = new QCheckBox(tr("Save as Web Link"), this);
    layout->addWidget(m_linkToggle);

    m_textEditor = new QPlainTextEdit(this);
    m_textEditor->setPlainText(text);
    m_textEditor->setFixedHeight(190);
    m_textEditor->setAccessibleName(tr("Favorite content"));
    m_textEditor->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_textEditor->setLineWidth(1);
    layout->addWidget(m_textEditor);

    layout->addWidget(caption(tr("Saved locally until you remove it. Text up to 64 KiB; links must use HTTP or "
                                 "HTTPS without embedded credentials."),
                              this, true));
    m_message = caption(QString(), this, false);
    layout->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    // With auto-default off on both buttons, plain Return in the title field does not press one of
    // them by accident.
    m_cancelButton->setAutoDefault(false);
    m_saveButton = new QPushButton(tr("Save Favorite"), this);
    m_saveButton->setAutoDefault(false);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);

    connect(m_cancelButton, &QPushButton::clicked, this, &ClipboardTextFavorite::reject);
    connect(m_saveButton, &QPushButton::clicked, this, &ClipboardTextFavorite::save);
    // Qt treats the main Return key and the keypad's Enter as different keys, so each needs its
    // own shortcut.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (canSave())
                save();
        });
    }
    connect(m_titleField, &QLineEdit::textChanged, this, &ClipboardTextFavorite::refresh);
    connect(m_linkToggle, &QCheckBox::toggled, this, &ClipboardTextFavorite::refresh);
    connect(m_textEditor, &QPlainTextEdit::textChanged, this, &ClipboardTextFavorite::refresh);
    // canSave depends on the controller as well as the form, so a change of its state has to
    // update the button even when the user types nothing.
    for (auto signal : {&ClipboardController::isBusyChanged, &ClipboardController::messageChanged,
                        &ClipboardController::revisionChanged, &ClipboardController::isEnabledChanged,
                        &ClipboardController::isMonitoringChanged, &ClipboardController::phaseChanged})
        connect(&m_controller, signal, this, &ClipboardTextFavorite::refresh);
    refresh();
}

// Rebuilds the payload from the widgets on each call and caches nothing, so canSave and save judge
// the same text. A link is parsed from the trimmed content in strict mode and must also pass the
// web link check; ordinary text goes in untrimmed, with its outer spaces and line breaks.
std::optional<ClipboardPayload> ClipboardTextFavorite::payload() const {
    const QString content = m_textEditor->toPlainText();
    if (m_linkToggle->isChecked()) {
        const QUrl url(ClipboardText::trimmed(content), QUrl::StrictMode);
        if (!url.isValid() || !LocalItemOpener::isSafeWebLink(url))
            return std::nullopt;
        return ClipboardPayload::link(url);
    }
    ClipboardPayload text = ClipboardPayload::text(content);
    if (!text.isValid())
        return std::nullopt;
    return text;
}

// The title limit counts UTF-8 bytes, not characters: 256 letters of two bytes each make 512 and
// pass, while 257 make 514 and fail. An empty title passes.
bool ClipboardTextFavorite::canSave() const {
    return m_controller.isReady() && payload() && ClipboardText::utf8Length(m_titleField->text()) <= titleByteLimit;
}

void ClipboardTextFavorite::save() {
    if (!canSave())
        return;
    const std::optional<ClipboardPayload> made = payload();
    // The revision must be read before the job starts. Read afterwards, it could already include
    // the stored favorite, and acceptWhenStored would see no difference and leave the sheet open.
    const QUuid starting = m_controller.revision();
    const QString typed = m_titleField->text();
    // A blank title is replaced by the payload's default title; any other title is passed on
    // exactly as typed.
    const QString title = ClipboardText::isBlank(typed) ? made->defaultTitle() : typed;
    const ClipboardController::Job job = m_controller.saveFavorite(*made, title, m_collection);
    acceptWhenStored(job, starting);
}

void ClipboardTextFavorite::fillCollections() {
    if (!m_collectionPicker)
        return;
    // Clearing and refilling would otherwise emit index changes for selections that nobody made.
    const QSignalBlocker blocker(m_collectionPicker);
    m_collectionPicker->clear();
    for (const ClipboardCollection& collection : m_controller.library().collections)
        m_collectionPicker->addItem(collection.name, collection.id);
    // findData returns -1 when the collection is not in the list, which leaves the picker with
    // nothing selected.
    m_collectionPicker->setCurrentIndex(m_collectionPicker->findData(m_collection));
}

void ClipboardTextFavorite::refresh() {
    const bool busy = m_controller.isBusy();
    if (m_collectionPicker)
        m_collectionPicker->setEnabled(!busy);
    m_titleField->setEnabled(!busy);
    m_linkToggle->setEnabled(!busy);
    m_textEditor->setEnabled(!busy);
    m_cancelButton->setEnabled(!busy);
    m_saveButton->setEnabled(canSave());
    const auto& message = m_controller.message();
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
}

} // namespace talvorn
