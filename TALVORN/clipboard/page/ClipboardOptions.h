#pragma once

#include "TALVORN/clipboard/store/ClipboardPreferences.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace talvorn {

namespace platform {
class ApplicationIdentity;
}

class ClipboardController;
class KitPicker;
class KitStepper;
class KitText;
class V3OptionRow;

// The "Clipboard Options" sheet: history on or off, clipboard access, how many records and how long
// history keeps, whether it survives a restart, which kinds it records and which applications it never
// records from. It edits a draft and saves it by itself 0.6 seconds after the last change, through the
// controller, which checks the settings again. Main thread.
class ClipboardOptions final : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        // The application chooser: the chosen application's desktop entry, or empty when cancelled.
        std::function<QString(QWidget* parent)> chooseApplication;
        // Names installed applications; null: known names or the identifier.
        const platform::ApplicationIdentity* identity = nullptr;
    };

    static constexpr int saveDelayMilliseconds = 600;

    ClipboardOptions(ClipboardController& clipboard, ClipboardPreferences draft, Environment environment,
                     QWidget* parent = nullptr);

    // "1 hour", "1 day", "3 days", "8 hours"…
    static QString retentionLabel(qint64 hours);
    // The fixed hours and the draft's own, without duplicates, ascending.
    static QList<qint64> retentionChoices(qint64 current);
    // The stepper's next value from `value`: steps of 10 below 200, of 50 from 200, within 1 to 1,000.
    static qint64 stepped(qint64 value, bool up);
    static QString knownPasswordManager(const QString& identifier);
    QString applicationDisplayName(const QString& identifier) const;

    const ClipboardPreferences& draft() const { return m_draft; }
    void setDraft(ClipboardPreferences draft);
    // "Add App…" with a chosen desktop entry.
    void addApplication(const QString& desktopEntry);

    QAbstractButton& historySwitch() const;
    KitStepper& stepper() const { return *m_stepper; }
    KitPicker& retentionPicker() const { return *m_retention; }
    QAbstractButton& addAppButton() const { return *m_addApp; }
    KitText& messageText() const { return *m_message; }
    // The note under "Add App…" when a chosen application cannot be left out.
    KitText& chooserNote() const { return *m_chooserNote; }
    // The note that names the exclusion holding out copies whose maker is not identified; hidden
    // while every exclusion copies through windows of its own.
    KitText& untracedNote() const { return *m_untracedNote; }
    static QString untracedNote(const QString& applicationName);
    QList<V3OptionRow*> excludedRows() const { return m_excludedRows; }
    V3OptionRow& keepAfterRestartRow() const { return *m_keepRow; }
    V3OptionRow& kindRow(ClipboardKind kind) const { return *m_kindRows.value(int(kind)); }
    bool isSavePending() const { return m_saveTimer.isActive(); }

private:
    void refreshFromController();
    void refreshDraft();
    void save();

    ClipboardController& m_clipboard;
    ClipboardPreferences m_draft;
    Environment m_environment;
    QTimer m_saveTimer;
    V3OptionRow* m_historyRow = nullptr;
    KitStepper* m_stepper = nullptr;
    KitPicker* m_retention = nullptr;
    QList<qint64> m_retentionHours;
    V3OptionRow* m_keepRow = nullptr;
    QList<V3OptionRow*> m_kindRows;
    QWidget* m_excluded = nullptr;
    QList<V3OptionRow*> m_excludedRows;
    QAbstractButton* m_addApp = nullptr;
    KitText* m_chooserNote = nullptr;
    KitText* m_untracedNote = nullptr;
    KitText* m_message = nullptr;
};

} // namespace talvorn
