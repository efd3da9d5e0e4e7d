#pragma once

#include "TALVORN/shell/shortcutspage/ShortcutCatalogEntry.h"
#include "TALVORN/shell/shortcutspage/ShortcutEntryListModel.h"
#include "TALVORN/shell/shortcutspage/ShortcutFilter.h"
#include "TALVORN/shell/shortcutspage/ShortcutRowSource.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

namespace talvorn {

class AppModel;

// The state and rules of the shortcuts page: every action of every owner that exists gathered into
// one catalogue, filtered by a search text and a filter, with a status note and a message per row;
// changes go back to each action's owner, which validates, stores and registers again. It stores
// nothing itself and starts from the page's initial state each time it is created. Main thread only.
class ShortcutManagerModel final : public QObject {
    Q_OBJECT

public:
    using Sources = std::vector<std::unique_ptr<ShortcutRowSource>>;

    static inline const QString collisionPrefix = QStringLiteral("Same keys as ");
    static inline const QString conflictMessage =
        QStringLiteral("The desktop or another app already uses these keys. Pick others, or free them there "
                       "and click Check Again.");
    static inline const QString shiftHint = QStringLiteral("Add Shift to go backward.");

    // The owners the page lists, in catalogue order: one source per owner of global shortcuts.
    static Sources standardSources(AppModel& model);

    // `model` must outlive the page model.
    ShortcutManagerModel(AppModel& model, Sources sources, QObject* parent = nullptr);
    explicit ShortcutManagerModel(AppModel& model, QObject* parent = nullptr);
    ~ShortcutManagerModel() override;

    // Page state.
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    ShortcutFilter filter() const { return m_filter; }
    void setFilter(ShortcutFilter filter);
    // The message of the last refused change; none when the last change went through.
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // The banner's "OK".
    void dismissError();
    // Whether the confirmation for restoring the window defaults is shown.
    bool confirmRestore() const { return m_confirmRestore; }
    void requestRestoreWindowDefaults();
    // The dialog closed; `restore` when the user chose to restore.
    void finishRestoreWindowDefaults(bool restore);

    // Derived from what the owners publish now.
    const QList<ShortcutCatalogEntry>& catalogEntries() const { return m_entries; }
    // Each colliding action and the other actions on its keys, over the whole catalogue.
    const QHash<ShortcutActionID, QSet<ShortcutActionID>>& collisions() const { return m_collisions; }
    bool isVisible(const ShortcutCatalogEntry& entry,
                   const QHash<ShortcutActionID, QSet<ShortcutActionID>>& conflicts) const;
    QList<ShortcutCatalogEntry> visibleEntries() const;
    // The line under a row's title: the feature is off, recording pauses it, a permission is
    // missing, or it waits for its feature; none without a shortcut or while it is live.
    std::optional<QString> statusNote(const ShortcutCatalogEntry& entry) const;
    // Each other action on the entry's keys as "Title (Group)", in catalogue order.
    QStringList collisionNames(const ShortcutCatalogEntry& entry) const;
    std::optional<KeyboardShortcut> defaultShortcut(const ShortcutActionID& action) const;
    bool isAtDefault(const ShortcutCatalogEntry& entry) const;
    int assignedCount() const;
    int totalCount() const { return int(m_entries.size()); }
    // "7 of 99 actions have a shortcut. …"
    QString summary() const;
    // A shortcut recorder is open somewhere in the application.
    bool isRecording() const;
    // The window shortcuts differ from the built-in ones and no recorder is open.
    bool canRestoreWindowDefaults() const;
    // Names the other window utilities running; none while there are none.
    std::optional<QString> utilitiesNote() const;
    // Every row, listed or not, in display order.
    ShortcutEntryListModel* rows() const { return m_rows; }
    bool hasVisibleEntries() const;

    // What the page's controls do.
    // Refuses what the catalogue's rule refuses (the message stays, nothing is stored); otherwise
    // clears the message and hands the value to the action's owner. None clears the shortcut.
    void apply(const std::optional<KeyboardShortcut>& shortcut, const ShortcutActionID& action);
    void restoreDefault(const ShortcutActionID& action);
    // Reads the Accessibility permission again and registers every global shortcut anew.
    void checkAgain();
    void showAll();
    // A row's recorder started or stopped recording; every global shortcut pauses while one is open.
    // The row being recorded stays listed meanwhile, even if pausing takes it out of the filter.
    void setShortcutRecording(const ShortcutActionID& action, bool recording);

signals:
    void queryChanged();
    void filterChanged();
    void errorMessageChanged();
    void confirmRestoreChanged();
    void summaryChanged();
    void isRecordingChanged();
    void canRestoreWindowDefaultsChanged();
    void utilitiesNoteChanged();
    void hasVisibleEntriesChanged();

private:
    ShortcutRowSource* sourceFor(const ShortcutActionID& action) const;
    void setErrorMessage(const std::optional<QString>& message);
    void rebuild();
    QList<ShortcutPageRow> makeRows() const;

    AppModel& m_model;
    Sources m_sources;
    ShortcutEntryListModel* m_rows;

    QString m_query;
    ShortcutFilter m_filter = ShortcutFilter::all;
    std::optional<QString> m_errorMessage;
    bool m_confirmRestore = false;
    std::optional<ShortcutActionID> m_recordingAction;

    QList<ShortcutCatalogEntry> m_entries;
    QHash<ShortcutActionID, QSet<ShortcutActionID>> m_collisions;
    // What was last published, to signal only real changes.
    QString m_summary;
    bool m_recording = false;
    bool m_canRestoreWindowDefaults = false;
    std::optional<QString> m_utilitiesNote;
    bool m_hasVisibleEntries = false;
};

} // namespace talvorn
