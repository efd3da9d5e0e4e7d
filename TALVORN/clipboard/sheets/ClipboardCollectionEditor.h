#pragma once

#include "TALVORN/clipboard/sheets/ClipboardSheet.h"

#include <QUuid>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace talvorn {

// The sheet that names a new favorite collection or renames one. It keeps only the typed name: the
// controller does the work as a job, and the sheet closes only when that job changed the library.
class ClipboardCollectionEditor final : public ClipboardSheet {
    Q_OBJECT

public:
    // `collection` none: a new collection. `revision`: the library revision the sheet was asked for.
    ClipboardCollectionEditor(ClipboardController& controller, std::optional<QUuid> collection, QUuid revision,
                              const QString& name, QWidget* parent = nullptr);

    bool canSave() const;
    void save();

    QLineEdit& nameField() const { return *m_nameField; }
    QPushButton& saveButton() const { return *m_saveButton; }
    QPushButton& cancelButton() const { return *m_cancelButton; }
    QLabel& messageLabel() const { return *m_message; }

private:
    void refresh();

    std::optional<QUuid> m_collection;
    QUuid m_revision;
    QLineEdit* m_nameField = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_saveButton = nullptr;
};

} // namespace talvorn
