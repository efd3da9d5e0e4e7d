/*
 * Reads and writes the application's settings in a key-value store. A read sorts what lies under a
 * key into absent, refused or accepted, and falls back to defaults, to nothing or, for the
 * modules, to an error, without changing what is stored. Before a save replaces a value that the
 * matching read would refuse, keepRefusedValue copies the old one to a recovery key. That copy has
 * to come before setValue in each save, or the old value would already be lost.
 */
#include "TALVORN/shell/model/LocalSettingsStore.h"

#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <utility>

namespace talvorn {

namespace {

// What a read found under a key: nothing, a value it refuses, or a value it accepts.
template <typename T> struct StoredRead {
    enum class Outcome { absent, refused, accepted } outcome = Outcome::absent;
    // Value-initialised, so it can be read whatever the outcome. readEnabledModules relies on
    // this: an absent list gives the empty set.
    T value{};

    static StoredRead absent() { return {}; }
    static StoredRead refused() { return {Outcome::refused, T{}}; }
    static StoredRead accepted(T value) { return {Outcome::accepted, std::move(value)}; }
    bool isRefused() const { return outcome == Outcome::refused; }
};

// Looks for the value first, so that a missing list is told from one of the wrong type. One
// element that is not a string refuses the whole list, while a string that matches no module is
// passed over: a known code beside an unknown one gives one module, a known code beside a number
// gives a refusal.
StoredRead<QSet<TalvornModule>> readModules(const platform::Defaults& defaults, const QString& key) {
    const std::optional<QVariant> stored = defaults.value(key);
    if (!stored)
        return StoredRead<QSet<TalvornModule>>::absent();
    const std::optional<QVariantList> list = defaults.array(key);
    if (!list)
        return StoredRead<QSet<TalvornModule>>::refused();
    QSet<TalvornModule> modules;
    for (const QVariant& element : *list) {
        if (element.typeId() != QMetaType::QString)
            return StoredRead<QSet<TalvornModule>>::refused();
        if (const std::optional<TalvornModule> module = moduleFromCode(element.toString()))
            modules.insert(*module);
    }
    return StoredRead<QSet<TalvornModule>>::accepted(std::move(modules));
}

// A stored value of data kind within the limit; anything else present is refused.
StoredRead<QByteArray> readBoundedData(const platform::Defaults& defaults, const QString& key,
                                       qsizetype limit) {
    if (!defaults.value(key))
        return StoredRead<QByteArray>::absent();
    const std::optional<QByteArray> data = defaults.data(key);
    // Data of exactly the limit is accepted; one byte more is refused.
    if (!data || data->size() > limit)
        return StoredRead<QByteArray>::refused();
    return StoredRead<QByteArray>::accepted(*data);
}

// Data that parses but breaks the preferences' own rules is turned down just like data that does
// not parse.
std::optional<WindowManagementPreferences> decodeWindowBehavior(const QByteArray& data) {
    auto preferences = WindowManagementPreferences::fromJsonData(data);
    if (!preferences || !preferences->isValid())
        return std::nullopt;
    return std::move(*preferences);
}

} // namespace

LocalSettingsStore::LocalSettingsStore(std::shared_ptr<platform::Defaults> defaults,
                                       QString enabledModulesKey, QString windowShortcutsKey,
                                       QString edgeSnappingKey)
    : m_defaults(std::move(defaults))
    , m_enabledModulesKey(std::move(enabledModulesKey))
    , m_windowShortcutsKey(std::move(windowShortcutsKey))
    , m_edgeSnappingKey(std::move(edgeSnappingKey)) {
    // The pointer is dereferenced later without a test, and the assertion is not compiled into
    // release builds, so callers must pass a real store.
    Q_ASSERT(m_defaults);
}

LocalSettingsStore LocalSettingsStore::standard(std::shared_ptr<platform::Defaults> defaults) {
    return LocalSettingsStore(std::move(defaults), standardEnabledModulesKey, standardWindowShortcutsKey,
                              standardEdgeSnappingKey);
}

// Gives the empty set for an unreadable list too. A caller that has to report the difference needs
// readEnabledModules.
QSet<TalvornModule> LocalSettingsStore::enabledModules() const {
    return readEnabledModules().value_or(QSet<TalvornModule>{});
}

// A list that was never saved is no error: it gives the empty set. Only a refused one gives the
// message.
std::expected<QSet<TalvornModule>, SettingsStoreError> LocalSettingsStore::readEnabledModules() const {
    auto read = readModules(*m_defaults, m_enabledModulesKey);
    if (read.isRefused())
        return std::unexpected(SettingsStoreError{
            QStringLiteral("The saved list of enabled modules could not be read, so every module starts off. "
                           "The saved list has not been changed.")});
    return std::move(read.value);
}

void LocalSettingsStore::saveEnabledModules(const QSet<TalvornModule>& modules) {
    QStringList codes;
    codes.reserve(modules.size());
    for (const TalvornModule module : modules)
        codes.append(moduleCode(module));
    // A QSet has no fixed order, so sorting makes the same modules give the same stored list each
    // time.
    std::sort(codes.begin(), codes.end());
    keepRefusedValue(m_enabledModulesKey, storedEnabledModulesReadable());
    m_defaults->setValue(m_enabledModulesKey, QVariant(codes));
}

// Absent, oversized, wrongly typed and undecodable records all lead to the default shortcuts.
QMap<WindowArrangement, KeyboardShortcut> LocalSettingsStore::windowShortcuts() const {
    const auto data = readBoundedData(*m_defaults, m_windowShortcutsKey, windowRecordByteLimit);
    if (data.outcome == StoredRead<QByteArray>::Outcome::accepted) {
        if (auto shortcuts = windowShortcutsFromData(data.value))
            return std::move(*shortcuts);
    }
    return defaultWindowShortcuts();
}

// Stores all shortcuts or none: too many, one that is invalid or too large a record leaves the
// stored value alone, and the caller is not told. The byte limit is the one the read applies, so a
// saved record is not refused for its size later.
void LocalSettingsStore::saveWindowShortcuts(const QMap<WindowArrangement, KeyboardShortcut>& shortcuts) {
    if (shortcuts.size() > mostWindowShortcuts)
        return;
    if (!std::all_of(shortcuts.cbegin(), shortcuts.cend(),
                     [](const KeyboardShortcut& shortcut) { return shortcut.isValid(); }))
        return;
    const QByteArray data = windowShortcutsData(shortcuts);
    if (data.size() > windowRecordByteLimit)
        return;
    keepRefusedValue(m_windowShortcutsKey, storedWindowShortcutsUsable());
    m_defaults->setValue(m_windowShortcutsKey, data);
}

// Takes the stored record only when it is within the limit, parses and is valid; otherwise the
// built-in preferences apply.
WindowManagementPreferences LocalSettingsStore::windowBehavior() const {
    const auto data = readBoundedData(*m_defaults, windowBehaviorKey, windowRecordByteLimit);
    if (data.outcome == StoredRead<QByteArray>::Outcome::accepted) {
        if (auto preferences = decodeWindowBehavior(data.value))
            return std::move(*preferences);
    }
    return WindowManagementPreferences{};
}

// Invalid or oversized preferences are dropped before anything is touched, so the record already
// stored and its recovery copy stay as they are.
void LocalSettingsStore::saveWindowBehavior(const WindowManagementPreferences& preferences) {
    if (!preferences.isValid())
        return;
    const QByteArray data = preferences.toJsonData();
    if (data.size() > windowRecordByteLimit)
        return;
    keepRefusedValue(windowBehaviorKey, storedWindowBehaviorUsable());
    m_defaults->setValue(windowBehaviorKey, data);
}

// Absent and refused data look the same to the caller. Each suffix names a separate value under
// the shared battery prefix.
std::optional<QByteArray> LocalSettingsStore::batteryData(const QString& suffix) const {
    auto read = readBoundedData(*m_defaults, batteryKeyPrefix + suffix, opaqueDataByteLimit);
    if (read.outcome != StoredRead<QByteArray>::Outcome::accepted)
        return std::nullopt;
    return std::move(read.value);
}

void LocalSettingsStore::setBatteryData(const QByteArray& data, const QString& suffix) {
    if (data.size() > opaqueDataByteLimit)
        return;
    const QString key = batteryKeyPrefix + suffix;
    // The contents are not interpreted here, so only the kind and size of the old value decide
    // whether it is copied aside.
    keepRefusedValue(key, storedOpaqueDataReadable(key));
    m_defaults->setValue(key, data);
}

std::optional<QByteArray> LocalSettingsStore::statisticsArchiveBookmark() const {
    auto read = readBoundedData(*m_defaults, statisticsArchiveBookmarkKey, opaqueDataByteLimit);
    if (read.outcome != StoredRead<QByteArray>::Outcome::accepted)
        return std::nullopt;
    return std::move(read.value);
}

void LocalSettingsStore::setStatisticsArchiveBookmark(const QByteArray& bookmark,
                                                      const std::optional<QString>& folderName) {
    keepRefusedValue(statisticsArchiveBookmarkKey, storedOpaqueDataReadable(statisticsArchiveBookmarkKey));
    m_defaults->setValue(statisticsArchiveBookmarkKey, bookmark);
    // Without a name the old one is removed, so a new bookmark is not shown with the previous
    // folder's name.
    if (folderName)
        m_defaults->setValue(statisticsArchiveFolderNameKey, *folderName);
    else
        m_defaults->remove(statisticsArchiveFolderNameKey);
}

// There is one recovery place per key, so a later refused value replaces an earlier copy. When
// nothing is stored, nothing is copied.
void LocalSettingsStore::keepRefusedValue(const QString& key, bool readAccepts) const {
    if (readAccepts)
        return;
    if (const std::optional<QVariant> stored = m_defaults->value(key))
        m_defaults->setValue(recoveryKey(key), *stored);
}

bool LocalSettingsStore::storedEnabledModulesReadable() const {
    return !readModules(*m_defaults, m_enabledModulesKey).isRefused();
}

// An absent record counts as usable since there is nothing to keep. The test goes further than
// type and size: data that cannot be decoded is also copied aside, because windowShortcuts would
// ignore it.
bool LocalSettingsStore::storedWindowShortcutsUsable() const {
    const auto data = readBoundedData(*m_defaults, m_windowShortcutsKey, windowRecordByteLimit);
    if (data.outcome == StoredRead<QByteArray>::Outcome::absent)
        return true;
    return !data.isRefused() && windowShortcutsFromData(data.value).has_value();
}

// Uses the same decoding as windowBehavior, so what that read passes over is what gets kept. The
// two must change together.
bool LocalSettingsStore::storedWindowBehaviorUsable() const {
    const auto data = readBoundedData(*m_defaults, windowBehaviorKey, windowRecordByteLimit);
    if (data.outcome == StoredRead<QByteArray>::Outcome::absent)
        return true;
    return !data.isRefused() && decodeWindowBehavior(data.value).has_value();
}

// True for an absent value as well, since only a refusal counts.
bool LocalSettingsStore::storedOpaqueDataReadable(const QString& key) const {
    return !readBoundedData(*m_defaults, key, opaqueDataByteLimit).isRefused();
}

} // namespace talvorn
