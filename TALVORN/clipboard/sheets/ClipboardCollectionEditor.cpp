/*
 * The constructor lays out the sheet and connects it, and both the Save button and Return in the
 * field lead to save(), which hands the name to the controller as a job. Typing and the
 * controller's signals lead to refresh(), which sets the buttons and the message again from the
 * current state. canSave() is the one rule behind both, so the button and the action cannot
 * disagree.
 */
#include "TALVORN/clipboard/sheets/ClipboardCollectionEditor.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardJob.h"
#include "TALVORN/clipboard/store/ClipboardCollection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

ClipboardCollectionEditor::ClipboardCollectionEditor(ClipboardController& controller, std::optional<QUuid> collection,
                                                     QUuid revision, const QString& name, QWidget* parent)
    : ClipboardSheet(controller, parent)
    , m_collection(collection)
    , m_revision(revision) {
    setModal(true);
    setFixedWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* title = new QLabel(m_collection ? tr("Rename Collection") : tr("New Favorite Collection"), this);
    QFont heading = title->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    heading.setBold(true);
    title->setFont(heading);
    layout->addWidget(title);

    m_nameField = new QLineEdit(name, this);
    m_nameField->setPlaceholderText(tr("Collection name"));
    m_nameField->setAccessibleName(tr("Collection name"));
    layout->addWidget(m_nameField);

    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    QFont caption = m_message->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_message->setFont(caption);
    layout->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    // Buttons in a dialog are auto-default, so without this Return would press Cancel while it has
    // the focus.
    m_cancelButton->setAutoDefault(false);
    m_saveButton = new QPushButton(tr("Save"), this);
    m_saveButton->setDefault(true);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);

    connect(m_cancelButton, &QPushButton::clicked, this, &ClipboardCollectionEditor::reject);
    connect(m_saveButton, &QPushButton::clicked, this, &ClipboardCollectionEditor::save);
    // Return in the field reaches the default button only while it is enabled.
    connect(m_nameField, &QLineEdit::returnPressed, this, [this] {
        if (canSave())
            save();
    });
    connect(m_nameField, &QLineEdit::textChanged, this, &ClipboardCollectionEditor::refresh);
    // One loop can connect them all because the signals share a type. refresh() reads everything
    // anew and need not know which one fired.
    for (auto signal : {&ClipboardController::isBusyChanged, &ClipboardController::messageChanged,
                        &ClipboardController::revisionChanged, &ClipboardController::isEnabledChanged,
                        &ClipboardController::isMonitoringChanged, &ClipboardController::phaseChanged})
        connect(&m_controller, signal, this, &ClipboardCollectionEditor::refresh);
    // Sets the first state, since no signal has arrived yet.
    refresh();
}

// Once the library's revision moves on from the one the sheet was opened for, saving stays off
// however good the name is. The random id only completes a temporary collection, so that isValid()
// can judge the typed name.
bool ClipboardCollectionEditor::canSave() const {
    if (!m_controller.isReady() || m_controller.revision() != m_revision)
        return false;
    return ClipboardCollection{QUuid::createUuid(), m_nameField->text()}.isValid();
}

void ClipboardCollectionEditor::save() {
    if (!canSave())
        return;
    // Read before the job is started, so that acceptWhenStored() has the earlier revision to go
    // by.
    const QUuid starting = m_controller.revision();
    const ClipboardController::Job job = m_collection
        ? m_controller.renameCollection(*m_collection, m_nameField->text(), m_revision)
        : m_controller.addFavoriteCollection(m_nameField->text());
    acceptWhenStored(job, starting);
}

// Cancel depends only on the controller being busy, so an outdated sheet can still be closed.
void ClipboardCollectionEditor::refresh() {
    const bool busy = m_controller.isBusy();
    m_cancelButton->setEnabled(!busy);
    m_saveButton->setEnabled(canSave());
    const auto& message = m_controller.message();
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
}

} // namespace talvorn
