#pragma once

#include "TALVORN/shell/model/SettingsStoreError.h"
#include "TALVORN/vocabulary/TalvornModule.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/vocabulary/WindowManagementPreferences.h"
#include "platform/defaults/Defaults.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QMap>
#include <QSet>
#include <QString>
#include <expected>
#include <memory>
#include <optional>

namespace talvorn {

// The settings the application model and several controllers keep in the user defaults. A plain
// value: copies share the defaults domain and hold no cache or lock.
//
// Every read bounds the stored size first and falls back to the record's default when the value is
// missing, oversized, of another kind, undecodable or invalid; a read never changes what is stored.
// Writes of checked records are skipped when the record is invalid or its encoding too large. When
// a write would replace a value that the matching read refuses, that value is first copied to the
// key's ".recovery" name, so nothing the user saved is lost to a later change.
class LocalSettingsStore final {
public:
    static constexpr QLatin1StringView standardEnabledModulesKey{"talvorn.enabledModules"};
    static constexpr QLatin1StringView standardWindowShortcutsKey{"talvorn.windowShortcuts"};
    static constexpr QLatin1StringView standardEdgeSnappingKey{"talvorn.edgeSnappingEnabled"};
    static constexpr QLatin1StringView windowBehaviorKey{"talvorn.windowBehavior"};
    static constexpr QLatin1StringView batteryKeyPrefix{"talvorn.battery."};
    static constexpr QLatin1StringView statisticsArchiveBookmarkKey{"talvorn.statisticsArchiveBookmark"};
    static constexpr QLatin1StringView statisticsArchiveFolderNameKey{"talvorn.statisticsArchiveFolderName"};
    static constexpr QLatin1StringView recoverySuffix{".recovery"};

    static constexpr qsizetype windowRecordByteLimit = 131'072;
    static constexpr qsizetype mostWindowShortcuts = 80;
    static constexpr qsizetype opaqueDataByteLimit = 1'048'576;

    LocalSettingsStore(std::shared_ptr<platform::Defaults> defaults, QString enabledModulesKey,
                       QString windowShortcutsKey, QString edgeSnappingKey);

    // The store as the application builds it at launch, with the standard keys.
    static LocalSettingsStore standard(std::shared_ptr<platform::Defaults> defaults);

    const std::shared_ptr<platform::Defaults>& defaults() const { return m_defaults; }
    const QString& enabledModulesKey() const { return m_enabledModulesKey; }
    const QString& windowShortcutsKey() const { return m_windowShortcutsKey; }
    // A plain Bool that the model reads and writes itself; absent reads as false.
    const QString& edgeSnappingKey() const { return m_edgeSnappingKey; }

    // The saved set of enabled modules; empty when nothing or nothing readable is stored. Codes that
    // name no module are skipped.
    QSet<TalvornModule> enabledModules() const;
    // The same read, telling an unreadable value (not a list of texts) apart from none stored, which
    // reads as the empty set.
    std::expected<QSet<TalvornModule>, SettingsStoreError> readEnabledModules() const;
    // Stores the modules' codes, sorted ascending.
    void saveEnabledModules(const QSet<TalvornModule>& modules);

    // The stored map when it is usable as a whole, else the built-in default window shortcuts.
    QMap<WindowArrangement, KeyboardShortcut> windowShortcuts() const;
    // Written only when every shortcut is valid and the encoding fits the limit.
    void saveWindowShortcuts(const QMap<WindowArrangement, KeyboardShortcut>& shortcuts);

    // The stored preferences when they decode and pass their validity test, else the defaults.
    WindowManagementPreferences windowBehavior() const;
    // Written only when valid and within the limit.
    void saveWindowBehavior(const WindowManagementPreferences& preferences);

    // Opaque data of the battery and charge controllers under "talvorn.battery." + suffix.
    std::optional<QByteArray> batteryData(const QString& suffix) const;
    // Data over the limit is not written and the old value stays.
    void setBatteryData(const QByteArray& data, const QString& suffix);

    // The file reference of the statistics archive folder.
    std::optional<QByteArray> statisticsArchiveBookmark() const;
    // Stores the reference and the folder name; no folder name removes the stored one.
    void setStatisticsArchiveBookmark(const QByteArray& bookmark, const std::optional<QString>& folderName);

    static QString recoveryKey(const QString& key) { return key + recoverySuffix; }

private:
    // Copies a stored value that the matching read refuses to the key's recovery name.
    void keepRefusedValue(const QString& key, bool readAccepts) const;
    bool storedEnabledModulesReadable() const;
    bool storedWindowShortcutsUsable() const;
    bool storedWindowBehaviorUsable() const;
    bool storedOpaqueDataReadable(const QString& key) const;

    std::shared_ptr<platform::Defaults> m_defaults;
    QString m_enabledModulesKey;
    QString m_windowShortcutsKey;
    QString m_edgeSnappingKey;
};

} // namespace talvorn
