#pragma once

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/PageSheet.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3SectionItem.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteOptions.h"

#include "TALVORN/shortcuts/ShortcutRecorderButton.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace talvorn {

namespace platform {
class ApplicationIdentity;
class Defaults;
} // namespace platform

class CleanPasteController;
class CleanPasteTryIt;
class ClipboardPickerController;
class ClipboardPickerSection;
class KitBorderedButton;
class KitSwitch;
class KitText;

// The main-window page of clean paste: automatic cleaning on and off, cleaning the clipboard now,
// letting one copy keep its formatting, the totals and the last cleaning, the cleaning steps, the
// find-and-replace rules, the applications left alone, and a live try-out. It keeps no settings of
// its own: every change goes to the controller, which stores it. Main thread.
class CleanPastePageV2 final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        CleanPasteController& cleaner;
        platform::Defaults& defaults;
        // Names installed applications; null: applications are named by the built-in names or ids.
        const platform::ApplicationIdentity* identity = nullptr;
        // The application chooser: the chosen application's desktop entry, or empty when cancelled.
        std::function<QString(QWidget* parent)> chooseApplication;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        // The clipboard picker, which holds the plain-paste shortcut and has its own section here;
        // null: neither is shown.
        ClipboardPickerController* picker = nullptr;
        // Tells the application model a shortcut recorder started or stopped recording.
        std::function<void(bool recording)> setShortcutRecording = {};
        // Whether keys may be sent to other applications.
        std::function<bool()> canPasteForUser = {};
    };

    static constexpr int maximumReplacements = 50;
    static const QList<V3SectionItem>& sections();
    static const QList<PageSheet>& pageSheets();
    static const AdaptiveColor& accent();
    static const QStringList& spreadsheetApps();
    // Names for the default spreadsheets when they are not installed.
    static QString knownAppName(const QString& id);

    CleanPastePageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent = nullptr);

    V3Page& page() const { return *m_page; }
    CleanPasteTryIt& tryIt() const { return *m_tryIt; }

    // The sheet of a menu entry; none for an id that names no sheet.
    static std::optional<PageSheet> sheetFor(const V3SectionItem& item);
    void toggleKeepFormatting();
    QString appName(const QString& id) const;
    static QString replacementsSummary(const CleanPasteOptions& options);
    QString appsSummary() const;
    // Adds the application of a chosen desktop entry; nothing for a cancelled chooser or another file.
    void addExcludedApp(const QString& chosenEntry);
    // "Last copy: …" with the time in words; empty while nothing was cleaned.
    QString lastCopyLine() const;
    static QString relativeTime(const QDateTime& date, const QDateTime& now);

    // The recorder's change of the clean-and-paste shortcut: checked, stored and registered by the picker.
    void setPlainPasteShortcut(const std::optional<KeyboardShortcut>& shortcut);

    // The option edits of the sheets, each through the controller from a copy of its options.
    static void setOption(CleanPasteController& cleaner, bool CleanPasteOptions::*field, bool value);
    static void removeExcludedApp(CleanPasteController& cleaner, const QString& id);
    static void addSpreadsheetApps(CleanPasteController& cleaner, const QStringList& missing);
    static void addReplacement(CleanPasteController& cleaner);
    static void removeReplacement(CleanPasteController& cleaner, const QUuid& id);
    static void updateReplacement(CleanPasteController& cleaner, const QUuid& id,
                                  const std::function<void(CleanPasteReplacement&)>& change);

    KitSwitch* automaticSwitch() const { return m_switch; }
    KitBorderedButton* keepFormattingButton() const { return m_keepFormatting; }
    KitBorderedButton* cleanNowButton() const { return m_cleanNow; }
    KitText* titleText() const { return m_title; }
    KitText* messageText() const { return m_message; }
    KitText* lastText() const { return m_last; }
    QStringList factValues() const;
    // The plain-paste recorder while the options sheet is shown.
    ShortcutRecorderButton* plainPasteRecorder() const { return m_plainPasteRecorder; }
    ClipboardPickerSection* pickerSection() const { return m_pickerSection; }
    QString replacementsCardSubtitle() const;
    QString appsCardSubtitle() const;

private:
    QWidget* buildEveryCopy();
    QWidget* sheetContent(const PageSheet& sheet);
    QWidget* optionsSheet();
    QWidget* cleanAndPasteGroup();
    void refresh();

    Dependencies m_dependencies;
    CleanPasteController& m_cleaner;
    V3Page* m_page = nullptr;
    CleanPasteTryIt* m_tryIt = nullptr;
    KitSwitch* m_switch = nullptr;
    KitBorderedButton* m_keepFormatting = nullptr;
    KitBorderedButton* m_cleanNow = nullptr;
    KitText* m_title = nullptr;
    KitText* m_description = nullptr;
    QWidget* m_messageRow = nullptr;
    KitText* m_message = nullptr;
    KitText* m_last = nullptr;
    QList<KitText*> m_facts;
    KitText* m_replacementsSubtitle = nullptr;
    KitText* m_appsSubtitle = nullptr;
    QPointer<ShortcutRecorderButton> m_plainPasteRecorder;
    ClipboardPickerSection* m_pickerSection = nullptr;
};

} // namespace talvorn
