/*
 * Turns the stored window and switcher settings into sections of a shared configuration file and
 * back. On the way out, exported reads the stored bytes, refuses what it cannot read, and puts
 * shortcuts, region names and application identifiers into a portable form. On the way in, decoded
 * parses a section, accepted demands that same portable form, imported produces the bytes to store
 * under each key, and checkStored judges such bytes. The two section classes have no fields, so
 * nothing carries over between calls, and imported returns its changes without writing them.
 */
#include "TALVORN/windows/WindowsSettingsSections.h"

#include "TALVORN/vocabulary/PortableValueChecks.h"
#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/windows/core/WindowConfiguration.h"
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "TALVORN/windows/switcher/SwitcherPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;
using Unreadable = SettingsSectionSource::Unreadable;

const QString behaviourKey = QStringLiteral("talvorn.windowBehavior");
const QString shortcutsKey = QStringLiteral("talvorn.windowShortcuts");
const QString switcherKey = QStringLiteral("talvorn.windowSwitcher.v1");

// Turns a yes or no into the result type of the checks, with `invalid` as the one error.
std::expected<void, Error> holds(bool accepted) {
    if (!accepted)
        return std::unexpected(Error::invalid());
    return {};
}

// Used on export, where an unsuitable identifier is silently dropped. The import side uses
// allReverseDNS instead, which turns the whole section down for a single one.
QSet<QString> reverseDNSOnly(const QSet<QString>& identifiers) {
    QSet<QString> kept;
    for (const QString& identifier : identifiers)
        if (portable::isValidReverseDNSIdentifier(identifier))
            kept.insert(identifier);
    return kept;
}

bool allReverseDNS(const QSet<QString>& identifiers) {
    for (const QString& identifier : identifiers)
        if (!portable::isValidReverseDNSIdentifier(identifier))
            return false;
    return true;
}

// A shortcut as a shared file may hold it: within its limits and in its portable form.
bool isPortableShortcut(const KeyboardShortcut& shortcut) {
    return shortcut.isValid() && portable::normalized(shortcut) == shortcut;
}

// Counts from one: position 0 gives "Region 1". Export writes these labels in place of the user's
// names, and accepted compares against them, so a change to the text makes files exported earlier
// fail.
QString regionLabel(qsizetype position) {
    return QStringLiteral("Region ") + QString::number(position + 1);
}

// A map keyed by arrangement is stored as one array alternating the arrangement's raw value and its
// shortcut; a name that is no arrangement does not decode.
std::expected<void, Error> checkWindowShortcuts(const QByteArray& data) {
    const auto value = settingssections::storedJson(data);
    // Expects [name, shortcut, name, shortcut, …]. Three elements would leave a name without its
    // shortcut and are refused; an empty array is fine and means no shortcuts.
    if (!value || !value->isArray() || value->toArray().size() % 2 != 0)
        return std::unexpected(Error::undecodable());
    const QJsonArray pairs = value->toArray();
    QSet<QString> names;
    for (qsizetype index = 0; index < pairs.size(); index += 2) {
        const QString name = pairs.at(index).toString();
        // The type is tested as well as the name, because toString() on a JSON value that is not a
        // string returns an empty string instead of failing.
        if (!pairs.at(index).isString() || !windowArrangementFromRaw(name))
            return std::unexpected(Error::undecodable());
        const auto shortcut = KeyboardShortcut::fromJson(pairs.at(index + 1));
        // Three kinds of failure are told apart: a wrong shape is undecodable, a shortcut that
        // does not parse passes on its own message, and one that parses but breaks its limits is
        // invalid.
        if (!shortcut)
            return std::unexpected(Error::system(shortcut.error().message));
        if (!shortcut->isValid())
            return std::unexpected(Error::invalid());
        names.insert(name);
    }
    // What the application itself would read back at launch, so an import never stores shortcuts
    // it then ignores.
    if (!windowShortcutsFromData(data))
        return std::unexpected(Error::invalid());
    // `names` is a set, so an arrangement listed twice counts once towards the limit.
    return holds(names.size() <= mostWindowShortcuts);
}

class WindowsSection final : public SettingsSection {
public:
    QString key() const override { return QStringLiteral("windows"); }

    // Nothing stored and something unreadable are different cases: a missing key exports the
    // defaults, while a read error or bytes that do not decode fail the export, so a damaged
    // setting is not passed off as a default one.
    std::expected<QJsonValue, Unreadable> exported(const SettingsSectionSource& settings) const override {
        WindowManagementPreferences behaviour;
        const auto behaviourData = settings.data(behaviourKey);
        if (!behaviourData)
            return std::unexpected(behaviourData.error());
        // The outer result says whether the read worked, the inner optional whether the key
        // exists. If it doesn't, `behaviour` keeps its default-constructed values.
        if (*behaviourData) {
            auto decoded = WindowManagementPreferences::fromJsonData(**behaviourData);
            if (!decoded)
                return std::unexpected(Unreadable{});
            behaviour = *decoded;
        }
        QMap<QString, KeyboardShortcut> table;
        const auto shortcutData = settings.data(shortcutsKey);
        if (!shortcutData)
            return std::unexpected(shortcutData.error());
        if (*shortcutData) {
            const auto value = settingssections::storedJson(**shortcutData);
            if (!value || !value->isArray() || value->toArray().size() % 2 != 0)
                return std::unexpected(Unreadable{});
            const QJsonArray pairs = value->toArray();
            // The index moves by two, and the even count checked above guarantees that index + 1
            // exists. A pair that repeats an arrangement replaces the earlier one in the table.
            for (qsizetype index = 0; index < pairs.size(); index += 2) {
                const auto arrangement = windowArrangementFromRaw(pairs.at(index).toString());
                const auto shortcut = KeyboardShortcut::fromJson(pairs.at(index + 1));
                if (!arrangement || !shortcut)
                    return std::unexpected(Unreadable{});
                table.insert(rawValue(*arrangement), *shortcut);
            }
        } else {
            // Reached only when the key is absent. A stored empty array skips this branch and
            // exports as no shortcuts, so a user who removed them all does not get the defaults
            // back in the file.
            const auto& defaults = defaultWindowShortcuts();
            for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
                table.insert(rawValue(it.key()), it.value());
        }
        // Validity is judged on the values as stored, before the filtering and renaming below can
        // hide a problem in them.
        if (!behaviour.isValid())
            return std::unexpected(Unreadable{});
        for (const KeyboardShortcut& shortcut : table)
            if (!shortcut.isValid())
                return std::unexpected(Unreadable{});

        WindowConfiguration windows;
        windows.behavior = behaviour;
        // Only the exported copy is filtered; the stored setting keeps identifiers that are not in
        // reverse-DNS form.
        windows.behavior.excludedBundleIDs = reverseDNSOnly(behaviour.excludedBundleIDs);
        for (qsizetype index = 0; index < windows.behavior.regions.size(); ++index) {
            // A reference into the copy, so the new name and shortcut land in what is exported. A
            // region without a shortcut stays without one.
            SavedWindowRegion& region = windows.behavior.regions[index];
            region.name = regionLabel(index);
            if (region.shortcut)
                region.shortcut = portable::normalized(*region.shortcut);
        }
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            windows.shortcuts.insert(it.key(), portable::normalized(it.value()));
        return windows.toJson();
    }

    // Reading into the configuration type and writing it out again leaves only what that type
    // holds. Limits and portable form are not judged here; accepted does that.
    std::expected<QJsonValue, Error> decoded(const QJsonValue& value) const override {
        const auto windows = WindowConfiguration::fromJson(value);
        if (!windows)
            return std::unexpected(Error::system(windows.error().message));
        return windows->toJson();
    }

    // Stricter than decoded: beyond the type's own validity, it demands the form exported
    // produces, down to the region labels. A file whose second region is called anything but
    // "Region 2" is turned down.
    std::expected<void, Error> accepted(const QJsonValue& value) const override {
        const auto windows = WindowConfiguration::fromJson(value);
        if (!windows || !windows->isValid() || !allReverseDNS(windows->behavior.excludedBundleIDs))
            return std::unexpected(Error::invalid());
        for (qsizetype index = 0; index < windows->behavior.regions.size(); ++index) {
            const SavedWindowRegion& region = windows->behavior.regions.at(index);
            if (region.name != regionLabel(index) || (region.shortcut && !isPortableShortcut(*region.shortcut)))
                return std::unexpected(Error::invalid());
        }
        for (const KeyboardShortcut& shortcut : windows->shortcuts)
            if (!isPortableShortcut(shortcut))
                return std::unexpected(Error::invalid());
        return {};
    }

    // Both keys are in the result even when the section has no shortcuts, so an import replaces
    // the existing shortcuts instead of leaving them in place.
    std::expected<QList<SettingsSectionChange>, Error> imported(const QJsonValue& value) const override {
        const auto windows = WindowConfiguration::fromJson(value);
        if (!windows)
            return std::unexpected(Error::system(windows.error().message));
        // The stored form of the window shortcuts, written by the codec the application reads them back
        // with; names that are no arrangement are left out.
        QMap<WindowArrangement, KeyboardShortcut> shortcuts;
        for (auto it = windows->shortcuts.cbegin(); it != windows->shortcuts.cend(); ++it) {
            if (const std::optional<WindowArrangement> arrangement = windowArrangementFromRaw(it.key()))
                shortcuts.insert(*arrangement, it.value());
        }
        return QList<SettingsSectionChange>{{behaviourKey, windows->behavior.toJsonData()},
                                            {shortcutsKey, windowShortcutsData(shortcuts)}};
    }

    std::expected<void, Error> checkStored(const QString& key, const QByteArray& data) const override {
        // Shortcuts have their own check because they are stored as an alternating array, not as
        // the object form used in the shared file.
        if (key == shortcutsKey)
            return checkWindowShortcuts(data);
        // A key this section does not own passes, so the method can be asked about any key.
        if (key != behaviourKey)
            return {};
        const auto behaviour = WindowManagementPreferences::fromJsonData(data);
        if (!behaviour)
            return std::unexpected(Error::system(behaviour.error().message));
        return holds(behaviour->isValid());
    }

    // Returns the excluded applications; a value that does not parse names none and raises no
    // error here.
    QSet<QString> namedApplications(const QJsonValue& value) const override {
        const auto windows = WindowConfiguration::fromJson(value);
        return windows ? windows->behavior.excludedBundleIDs : QSet<QString>{};
    }
};

class SwitcherSection final : public SettingsSection {
public:
    QString key() const override { return QStringLiteral("switcher"); }

    // Follows the same rule as the windows section: a missing key exports default preferences, and
    // unreadable or invalid data fails the export.
    std::expected<QJsonValue, Unreadable> exported(const SettingsSectionSource& settings) const override {
        SwitcherPreferences switcher;
        const auto data = settings.data(switcherKey);
        if (!data)
            return std::unexpected(data.error());
        if (*data) {
            const auto value = settingssections::storedJson(**data);
            if (!value)
                return std::unexpected(Unreadable{});
            const auto stored = SwitcherPreferences::fromJson(*value);
            if (!stored)
                return std::unexpected(Unreadable{});
            switcher = *stored;
        }
        if (!switcher.isValid())
            return std::unexpected(Unreadable{});
        // Shortcuts are optional at both levels, so each is tested before it is normalized, and
        // one that is absent stays absent.
        if (switcher.shortcut)
            switcher.shortcut = portable::normalized(*switcher.shortcut);
        if (switcher.advanced && switcher.advanced->currentAppShortcut)
            switcher.advanced->currentAppShortcut = portable::normalized(*switcher.advanced->currentAppShortcut);
        switcher.excludedBundleIDs = reverseDNSOnly(switcher.excludedBundleIDs);
        // An absent preview list is left absent and not turned into an empty one, so the file
        // keeps the difference between the two.
        if (switcher.previewExcludedBundleIDs)
            switcher.previewExcludedBundleIDs = reverseDNSOnly(*switcher.previewExcludedBundleIDs);
        return switcher.toJson();
    }

    std::expected<QJsonValue, Error> decoded(const QJsonValue& value) const override {
        const auto switcher = SwitcherPreferences::fromJson(value);
        if (!switcher)
            return std::unexpected(Error::system(switcher.error().message));
        return switcher->toJson();
    }

    std::expected<void, Error> accepted(const QJsonValue& value) const override {
        const auto switcher = SwitcherPreferences::fromJson(value);
        // An absent preview list is checked as an empty set, which always passes.
        if (!switcher || !switcher->isValid() || !allReverseDNS(switcher->excludedBundleIDs) ||
            !allReverseDNS(switcher->previewExcludedBundleIDs.value_or(QSet<QString>{})))
            return std::unexpected(Error::invalid());
        if (switcher->shortcut && !isPortableShortcut(*switcher->shortcut))
            return std::unexpected(Error::invalid());
        const auto current = switcher->options().currentAppShortcut;
        // A missing current-app shortcut is accepted; one that is present must already be in
        // portable form.
        return holds(!current || isPortableShortcut(*current));
    }

    std::expected<QList<SettingsSectionChange>, Error> imported(const QJsonValue& value) const override {
        const auto switcher = SwitcherPreferences::fromJson(value);
        if (!switcher)
            return std::unexpected(Error::system(switcher.error().message));
        return QList<SettingsSectionChange>{
            {switcherKey, QJsonDocument(switcher->toJson()).toJson(QJsonDocument::Compact)}};
    }

    std::expected<void, Error> checkStored(const QString& key, const QByteArray& data) const override {
        if (key != switcherKey)
            return {};
        // Text that is not JSON is undecodable, while JSON that does not fit the preferences
        // passes on the parser's own message. Bytes that do parse must still be within the limits.
        const auto value = settingssections::storedJson(data);
        if (!value)
            return std::unexpected(Error::undecodable());
        const auto switcher = SwitcherPreferences::fromJson(*value);
        if (!switcher)
            return std::unexpected(Error::system(switcher.error().message));
        return holds(switcher->isValid());
    }

    QSet<QString> namedApplications(const QJsonValue& value) const override {
        const auto switcher = SwitcherPreferences::fromJson(value);
        if (!switcher)
            return {};
        // A union, so an application excluded from both the switcher and the previews is named
        // once.
        return switcher->excludedBundleIDs + switcher->previewExcludedBundleIDs.value_or(QSet<QString>{});
    }
};

} // namespace

// Each call makes new objects. They are shared as const and hold no state, so callers can keep
// them for as long as they like.
QList<std::shared_ptr<const SettingsSection>> windowsSettingsSections() {
    return {std::make_shared<WindowsSection>(), std::make_shared<SwitcherSection>()};
}

} // namespace talvorn
