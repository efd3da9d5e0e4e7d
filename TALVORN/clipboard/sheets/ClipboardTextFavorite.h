#pragma once

#include "TALVORN/clipboard/sheets/ClipboardSheet.h"
#include "TALVORN/clipboard/store/ClipboardPayload.h"

#include <QUuid>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace talvorn {

// The sheet that saves typed text or a web link as a favorite, straight into a collection. It keeps
// nothing itself: the controller stores the favorite, and the sheet closes once the library changed.
class ClipboardTextFavorite final : public ClipboardSheet {
    Q_OBJECT

public:
    static constexpr qsizetype titleByteLimit = 512;

    // `allowsCollectionSelection`: offer the collection choice (the Text Actions variant).
    ClipboardTextFavorite(ClipboardController& controller, QUuid collection, bool allowsCollectionSelection,
                          const QString& title = QString(), const QString& text = QString(),
                          QWidget* parent = nullptr);

    // What the current content would be saved as, or none when it is not acceptable.
    std::optional<ClipboardPayload> payload() const;
    bool canSave() const;
    void save();

    const QUuid& collection() const { return m_collection; }
    QLineEdit& titleField() const { return *m_titleField; }
    QPlainTextEdit& textEditor() const { return *m_textEditor; }
    QCheckBox& linkToggle() const { return *m_linkToggle; }
    // Null in the records view's variant.
    QComboBox* collectionPicker() const { return m_collectionPicker; }
    QPushButton& saveButton() const { return *m_saveButton; }
    QPushButton& cancelButton() const { return *m_cancelButton; }
    QLabel& messageLabel() const { return *m_message; }

private:
    void refresh();
    void fillCollections();

    QUuid m_collection;
    QComboBox* m_collectionPicker = nullptr;
    QLineEdit* m_titleField = nullptr;
    QCheckBox* m_linkToggle = nullptr;
    QPlainTextEdit* m_textEditor = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_saveButton = nullptr;
};

} // namespace talvorn
