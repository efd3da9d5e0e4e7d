#pragma once

#include "TALVORN/clipboard/sheets/ClipboardSheet.h"
#include "TALVORN/clipboard/store/ClipboardKind.h"
#include "TALVORN/clipboard/store/ClipboardPreferences.h"

#include <QHash>
#include <QUuid>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace talvorn {

// The sheet that edits the clipboard history settings. It edits a private copy; only "Save
// Preferences" hands it to the controller, and the sheet closes once that job changed the library.
class ClipboardPreferencesView final : public ClipboardSheet {
    Q_OBJECT

public:
    // Asks the user for an application's desktop entry; the chosen file, or none when cancelled.
    using Chooser = std::function<std::optional<QString>()>;

    ClipboardPreferencesView(ClipboardController& controller, ClipboardPreferences preferences,
                             Chooser chooser = {}, QWidget* parent = nullptr);

    // The form's record with the excluded identifiers read from the text: the white-space separated
    // pieces, each once. Nothing else is trimmed or checked here.
    ClipboardPreferences editedPreferences() const;
    bool canSave() const;
    void save();
    void chooseApplication();
    // Where records are kept and whether saved ones are encrypted, for these settings.
    static QString storageNote(const ClipboardPreferences& preferences);

    const QString& excludedText() const { return m_excluded; }
    QLineEdit& maximumItemsField() const { return *m_maximumItems; }
    QLineEdit& retentionHoursField() const { return *m_retentionHours; }
    QCheckBox& keepToggle() const { return *m_keep; }
    QCheckBox& kindToggle(ClipboardKind kind) const { return *m_kinds.value(kind); }
    QPlainTextEdit& excludedEditor() const { return *m_excludedEditor; }
    QPushButton& saveButton() const { return *m_saveButton; }
    QPushButton& cancelButton() const { return *m_cancelButton; }
    QLabel& messageLabel() const { return *m_message; }
    QLabel& storageNoteLabel() const { return *m_storageNote; }

private:
    void refresh();

    ClipboardPreferences m_value;
    QString m_excluded;
    QUuid m_revision;
    Chooser m_chooser;

    QLineEdit* m_maximumItems = nullptr;
    QLineEdit* m_retentionHours = nullptr;
    QCheckBox* m_keep = nullptr;
    QHash<ClipboardKind, QCheckBox*> m_kinds;
    QPlainTextEdit* m_excludedEditor = nullptr;
    QLabel* m_storageNote = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_saveButton = nullptr;
};

} // namespace talvorn
