/*
 * Shows a dialog for a saved folder's name and kind and hands the edit to the controller. The
 * original is kept as a copy, draft lays the field values over it, and save passes both to
 * updateFolder. Each change in a field or in the controller's state runs refreshSave, which
 * decides whether Save can be pressed. The controller is held by reference and must outlive the
 * dialog.
 */
#include "TALVORN/files/favorites/FolderFavoriteEditor.h"

#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "TALVORN/kit/KitFont.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

FolderFavoriteEditor::FolderFavoriteEditor(const SavedFolder& original, FolderFavoritesController& controller, QWidget* parent)
    : QDialog(parent), m_original(original), m_controller(controller) {
    setWindowTitle(QStringLiteral("Edit Saved Location"));
    setFixedWidth(430);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("Edit Saved Location"));
    title->setFont(KitFont::make(17, QFont::Bold));
    stack->addWidget(title);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(original.name);
    m_kind = new QComboBox;
    m_kind->addItems({QStringLiteral("Favorite"), QStringLiteral("Project")});
    // Index 0 is favorite and 1 is project; draft reads the index back the same way, so the order
    // of the items must stay.
    m_kind->setCurrentIndex(original.kind == SavedFolderKind::project ? 1 : 0);
    form->addRow(QStringLiteral("Name"), m_name);
    form->addRow(QStringLiteral("Kind"), m_kind);
    stack->addLayout(form);
    auto* note = new QLabel(QStringLiteral("The folder\u2019s name on disk will not change."));
    note->setFont(KitFont::make(11, QFont::Normal));
    note->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(note);
    m_error = new QLabel;
    m_error->setStyleSheet(QStringLiteral("color: #D70015;"));
    m_error->setWordWrap(true);
    m_error->hide();
    stack->addWidget(m_error);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    m_save = new QPushButton(QStringLiteral("Save"));
    m_save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    stack->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &FolderFavoriteEditor::save);
    connect(m_name, &QLineEdit::textChanged, this, &FolderFavoriteEditor::refreshSave);
    connect(m_kind, &QComboBox::currentIndexChanged, this, &FolderFavoriteEditor::refreshSave);
    // The controller may become busy or be disabled while the dialog is open, and Save must follow
    // that too.
    connect(&m_controller, &FolderFavoritesController::stateChanged, this, &FolderFavoriteEditor::refreshSave);
    m_name->setFocus();
    // The fields were filled before their signals were connected, so the button's first state has
    // to be set here.
    refreshSave();
}

// Starts from the original so that id, reference and last opening survive the edit; updateFolder
// refuses a draft whose id differs.
SavedFolder FolderFavoriteEditor::draft() const {
    SavedFolder draft = m_original;
    draft.name = m_name->text();
    draft.kind = m_kind->currentIndex() == 1 ? SavedFolderKind::project : SavedFolderKind::favorite;
    return draft;
}

void FolderFavoriteEditor::refreshSave() {
    m_save->setEnabled(draft().isValid() && !m_controller.isBusy() && m_controller.isEnabled());
}

// updateFolder looks for an entry equal to m_original, so if the saved folder changed after the
// dialog opened, the edit is refused as stale. On failure the dialog stays open with the text
// typed.
void FolderFavoriteEditor::save() {
    const auto saved = m_controller.updateFolder(draft(), m_original);
    if (!saved) {
        m_error->setText(errorDescription(saved.error()));
        m_error->show();
        return;
    }
    accept();
}

} // namespace talvorn
