#include "TALVORN/maintenance/transfer/PortableConfiguration.h"

#include "TALVORN/maintenance/transfer/ConfigurationRecordFields.h"
#include "TALVORN/maintenance/transfer/PortableValueChecks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <functional>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;
using configurationfields::dateFromJson;
using configurationfields::dateToJson;
using configurationfields::isDateInRange;

// A shortcut as a shared file may hold it: within its limits and in its portable form.
bool isPortableShortcut(const KeyboardShortcut& shortcut) {
    return shortcut.isValid() && portable::normalized(shortcut) == shortcut;
}

bool allReverseDNS(const QSet<QString>& identifiers) {
    for (const QString& identifier : identifiers)
        if (!portable::isValidReverseDNSIdentifier(identifier))
            return false;
    return true;
}

QString label(const char* word, qsizetype position) {
    return QString::fromLatin1(word) + QString::number(position + 1);
}

template <typename Item>
bool distinctIds(const QList<Item>& items) {
    QSet<QUuid> ids;
    for (const Item& item : items)
        ids.insert(item.id);
    return ids.size() == items.size();
}

bool windowsAccepted(const WindowConfiguration& windows) {
    if (!windows.isValid() || !allReverseDNS(windows.behavior.excludedBundleIDs))
        return false;
    for (qsizetype index = 0; index < windows.behavior.regions.size(); ++index) {
        const SavedWindowRegion& region = windows.behavior.regions.at(index);
        if (region.name != label("Region ", index) || (region.shortcut && !isPortableShortcut(*region.shortcut)))
            return false;
    }
    for (const KeyboardShortcut& shortcut : windows.shortcuts)
        if (!isPortableShortcut(shortcut))
            return false;
    return true;
}

bool switcherAccepted(const SwitcherPreferences& switcher) {
    if (!switcher.isValid() || !allReverseDNS(switcher.excludedBundleIDs) ||
        !allReverseDNS(switcher.previewExcludedBundleIDs.value_or(QSet<QString>{})))
        return false;
    if (switcher.shortcut && !isPortableShortcut(*switcher.shortcut))
        return false;
    const auto current = switcher.options().currentAppShortcut;
    return !current || isPortableShortcut(*current);
}

bool awakeAccepted(const KeepAwakePreferences& awake) {
    if (awake.lowBatteryPercentage < KeepAwakePreferences::lowestBatteryLimit ||
        awake.lowBatteryPercentage > KeepAwakePreferences::highestBatteryLimit)
        return false;
    if (!awake.shortcuts)
        return true;
    return awake.shortcuts->isValid() && (!awake.shortcuts->toggle || isPortableShortcut(*awake.shortcuts->toggle)) &&
           (!awake.shortcuts->endAll || isPortableShortcut(*awake.shortcuts->endAll));
}

bool chargeAccepted(const ChargeProfileLibrary& library) {
    if (!library.isValid())
        return false;
    for (qsizetype index = 0; index < library.profiles.size(); ++index)
        if (library.profiles.at(index).name != label("Charge Profile ", index))
            return false;
    return true;
}

std::expected<void, Error> fansAccepted(const FanProfileLibrary& library) {
    const auto validated = FanProfileLibrary::validated(library.encode());
    if (!validated) {
        if (const auto* reading = std::get_if<RecordError>(&validated.error()))
            return std::unexpected(Error::system(reading->message));
        // The fan library's own refusal, passed on: it has no sentence of its own.
        return std::unexpected(Error::system(QStringLiteral("The fan profiles are not valid.")));
    }
    for (qsizetype index = 0; index < library.profiles.size(); ++index) {
        const FanProfile& profile = library.profiles.at(index);
        if (profile.name != label("Fan Profile ", index))
            return std::unexpected(Error::invalid());
        for (const FanControlRule& rule : profile.rules)
            if (rule.mode == FanControlRule::Mode::manual && !rule.sensorID.isEmpty())
                return std::unexpected(Error::invalid());
    }
    return {};
}

bool statisticsAccepted(const StatisticsPreferences& statistics) {
    if (!(statistics.normalized() == statistics) || !statistics.networkInterface.isEmpty())
        return false;
    const StatisticsOptions options = statistics.effectiveOptions();
    const platform::HardwarePreferences hardware = options.effectiveHardware();
    return !options.recordsHistory && !options.alerts.notifications && hardware.sensorID.isEmpty() && !hardware.smart;
}

template <typename Item>
QJsonArray arrayOf(const QList<Item>& items) {
    QJsonArray array;
    for (const Item& item : items)
        array.append(item.toJson());
    return array;
}

QJsonObject objectOf(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).object();
}

// A section's list; a record that does not read is named by its place in the list, counted from 1.
template <typename Item>
std::expected<QList<Item>, Error> listOf(const QJsonValue& value) {
    if (!value.isArray())
        return std::unexpected(Error::unreadableField(QString()));
    QList<Item> items;
    const QJsonArray list = value.toArray();
    for (qsizetype index = 0; index < list.size(); ++index) {
        const QString place = QStringLiteral("[%1]").arg(index + 1);
        if (!list.at(index).isObject())
            return std::unexpected(Error::unreadableField(place));
        auto item = Item::fromJson(list.at(index));
        if (!item)
            return std::unexpected(item.error().within(place));
        items.append(*item);
    }
    return items;
}

// Decodes one present section into the record; the reader's description on failure.
std::expected<void, Error> decodeSection(ConfigurationSection section, const QJsonValue& value,
                                         PortableConfiguration& record) {
    const auto fail = [](const QString& message) { return std::unexpected(Error::system(message)); };
    switch (section) {
    case ConfigurationSection::windows: {
        auto windows = WindowConfiguration::fromJson(value);
        if (!windows)
            return fail(windows.error().message);
        record.windows = *windows;
        return {};
    }
    case ConfigurationSection::switcher: {
        auto switcher = SwitcherPreferences::fromJson(value);
        if (!switcher)
            return fail(switcher.error().message);
        record.switcher = *switcher;
        return {};
    }
    case ConfigurationSection::awake: {
        if (!value.isObject())
            return std::unexpected(Error::unreadableField(QString()));
        auto awake = KeepAwakePreferences::fromJson(value.toObject());
        if (!awake)
            return fail(awake.error().message);
        record.awake = *awake;
        return {};
    }
    case ConfigurationSection::rules: {
        auto rules = listOf<PortableAwakeRule>(value);
        if (!rules)
            return std::unexpected(rules.error());
        record.rules = *rules;
        return {};
    }
    case ConfigurationSection::battery: {
        if (!value.isObject())
            return std::unexpected(Error::unreadableField(QString()));
        auto battery = BatteryPreferences::fromJson(value.toObject());
        if (!battery)
            return fail(battery.error().message);
        record.battery = *battery;
        return {};
    }
    case ConfigurationSection::chargeProfiles: {
        if (!value.isObject())
            return std::unexpected(Error::unreadableField(QString()));
        auto library = ChargeProfileLibrary::decode(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        if (!library)
            return fail(library.error().message);
        record.chargeProfiles = *library;
        return {};
    }
    case ConfigurationSection::fanProfiles: {
        const QJsonObject object = value.toObject();
        const auto version = configurationfields::integerFromJson(object.value(QStringLiteral("version")));
        const QJsonValue profiles = object.value(QStringLiteral("profiles"));
        if (!value.isObject() || !version || !profiles.isArray())
            return std::unexpected(Error::unreadableField(QString()));
        FanProfileLibrary library;
        library.version = *version;
        for (const QJsonValue& element : profiles.toArray()) {
            auto profile = FanProfile::fromJson(element.toObject());
            if (!element.isObject() || !profile)
                return profile ? std::unexpected(Error::unreadableField(QStringLiteral("profiles"))) : fail(profile.error().message);
            library.profiles.append(*profile);
        }
        record.fanProfiles = library;
        return {};
    }
    case ConfigurationSection::statistics: {
        if (!value.isObject())
            return std::unexpected(Error::unreadableField(QString()));
        auto statistics = StatisticsPreferences::fromJson(value.toObject());
        if (!statistics)
            return fail(statistics.error());
        record.statistics = *statistics;
        return {};
    }
    case ConfigurationSection::favorites: {
        auto favorites = listOf<PortableFavorite>(value);
        if (!favorites)
            return std::unexpected(favorites.error());
        record.favorites = *favorites;
        return {};
    }
    case ConfigurationSection::workspaces: {
        auto workspaces = listOf<PortableWorkspace>(value);
        if (!workspaces)
            return std::unexpected(workspaces.error());
        record.workspaces = *workspaces;
        return {};
    }
    case ConfigurationSection::utilities: {
        auto utilities = PortableUtilityPreferences::fromJson(value);
        if (!utilities)
            return std::unexpected(utilities.error());
        record.utilities = *utilities;
        return {};
    }
    case ConfigurationSection::profiles: {
        auto profiles = listOf<PortableProfile>(value);
        if (!profiles)
            return std::unexpected(profiles.error());
        record.profiles = *profiles;
        return {};
    }
    }
    return std::unexpected(Error::unreadableField(QString()));
}

} // namespace

bool PortableConfiguration::hasSection(ConfigurationSection section) const {
    switch (section) {
    case ConfigurationSection::windows:
        return windows.has_value();
    case ConfigurationSection::switcher:
        return switcher.has_value();
    case ConfigurationSection::awake:
        return awake.has_value();
    case ConfigurationSection::rules:
        return rules.has_value();
    case ConfigurationSection::battery:
        return battery.has_value();
    case ConfigurationSection::chargeProfiles:
        return chargeProfiles.has_value();
    case ConfigurationSection::fanProfiles:
        return fanProfiles.has_value();
    case ConfigurationSection::statistics:
        return statistics.has_value();
    case ConfigurationSection::favorites:
        return favorites.has_value();
    case ConfigurationSection::workspaces:
        return workspaces.has_value();
    case ConfigurationSection::utilities:
        return utilities.has_value();
    case ConfigurationSection::profiles:
        return profiles.has_value();
    }
    return false;
}

QList<ConfigurationSection> PortableConfiguration::sections() const {
    QList<ConfigurationSection> present;
    for (ConfigurationSection section : allConfigurationSections())
        if (hasSection(section))
            present.append(section);
    return present;
}

PortableConfiguration PortableConfiguration::filtered(const QSet<ConfigurationSection>& chosen) const {
    PortableConfiguration copy = *this;
    const auto keep = [&](ConfigurationSection section, auto& field) {
        if (!chosen.contains(section))
            field.reset();
    };
    keep(ConfigurationSection::windows, copy.windows);
    keep(ConfigurationSection::switcher, copy.switcher);
    keep(ConfigurationSection::awake, copy.awake);
    keep(ConfigurationSection::rules, copy.rules);
    keep(ConfigurationSection::battery, copy.battery);
    keep(ConfigurationSection::chargeProfiles, copy.chargeProfiles);
    keep(ConfigurationSection::fanProfiles, copy.fanProfiles);
    keep(ConfigurationSection::statistics, copy.statistics);
    keep(ConfigurationSection::favorites, copy.favorites);
    keep(ConfigurationSection::workspaces, copy.workspaces);
    keep(ConfigurationSection::utilities, copy.utilities);
    keep(ConfigurationSection::profiles, copy.profiles);
    return copy;
}

std::expected<void, ConfigurationTransferError> PortableConfiguration::validate(const PortableConfiguration& record) {
    if (record.format != formatName || record.version != 1 || !isDateInRange(record.createdAt) ||
        record.sections().isEmpty())
        return std::unexpected(Error::unsupported());
    const auto holds = [](bool accepted) -> std::expected<void, Error> {
        if (!accepted)
            return std::unexpected(Error::invalid());
        return {};
    };
    for (ConfigurationSection section : record.sections()) {
        std::expected<void, Error> accepted;
        switch (section) {
        case ConfigurationSection::windows:
            accepted = holds(windowsAccepted(*record.windows));
            break;
        case ConfigurationSection::switcher:
            accepted = holds(switcherAccepted(*record.switcher));
            break;
        case ConfigurationSection::awake:
            accepted = holds(awakeAccepted(*record.awake));
            break;
        case ConfigurationSection::rules:
            accepted = holds(record.rules->size() <= mostRules && distinctIds(*record.rules) &&
                             std::all_of(record.rules->cbegin(), record.rules->cend(),
                                         [](const PortableAwakeRule& rule) { return rule.isValid(); }));
            break;
        case ConfigurationSection::battery:
            accepted = holds(!record.battery->recordsHistory && !record.battery->notifications &&
                             record.battery->normalized() == *record.battery);
            break;
        case ConfigurationSection::chargeProfiles:
            accepted = holds(chargeAccepted(*record.chargeProfiles));
            break;
        case ConfigurationSection::fanProfiles:
            accepted = fansAccepted(*record.fanProfiles);
            break;
        case ConfigurationSection::statistics:
            accepted = holds(statisticsAccepted(*record.statistics));
            break;
        case ConfigurationSection::favorites:
            accepted = holds(record.favorites->size() <= mostFavorites && distinctIds(*record.favorites));
            break;
        case ConfigurationSection::workspaces:
            accepted = holds(record.workspaces->size() <= mostWorkspaces && distinctIds(*record.workspaces) &&
                             std::all_of(record.workspaces->cbegin(), record.workspaces->cend(),
                                         [](const PortableWorkspace& workspace) { return workspace.isValid(); }));
            break;
        case ConfigurationSection::utilities:
            accepted = holds(record.utilities->isValid());
            break;
        case ConfigurationSection::profiles:
            accepted = holds(record.profiles->size() <= mostProfiles && distinctIds(*record.profiles) &&
                             std::all_of(record.profiles->cbegin(), record.profiles->cend(),
                                         [](const PortableProfile& profile) { return profile.isValid(); }));
            break;
        }
        if (!accepted)
            return accepted;
    }
    return {};
}

QJsonObject PortableConfiguration::toJson() const {
    QJsonObject object{{QStringLiteral("format"), format},
                       {QStringLiteral("version"), double(version)},
                       {QStringLiteral("createdAt"), dateToJson(createdAt)}};
    const auto put = [&](ConfigurationSection section, const QJsonValue& value) {
        object.insert(configurationSectionName(section), value);
    };
    if (windows)
        put(ConfigurationSection::windows, windows->toJson());
    if (switcher)
        put(ConfigurationSection::switcher, switcher->toJson());
    if (awake)
        put(ConfigurationSection::awake, awake->toJson());
    if (rules)
        put(ConfigurationSection::rules, arrayOf(*rules));
    if (battery)
        put(ConfigurationSection::battery, battery->toJson());
    if (chargeProfiles)
        put(ConfigurationSection::chargeProfiles, objectOf(chargeProfiles->encode()));
    if (fanProfiles)
        put(ConfigurationSection::fanProfiles, objectOf(fanProfiles->encode()));
    if (statistics)
        put(ConfigurationSection::statistics, statistics->toJson());
    if (favorites)
        put(ConfigurationSection::favorites, arrayOf(*favorites));
    if (workspaces)
        put(ConfigurationSection::workspaces, arrayOf(*workspaces));
    if (utilities)
        put(ConfigurationSection::utilities, utilities->toJson());
    if (profiles)
        put(ConfigurationSection::profiles, arrayOf(*profiles));
    return object;
}

std::expected<PortableConfiguration, ConfigurationTransferError> PortableConfiguration::decode(const QByteArray& bytes) {
    if (bytes.size() > byteLimit)
        return std::unexpected(Error::tooLarge());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(Error::undecodable());
    const QJsonObject object = document.object();
    const QJsonValue format = object.value(QStringLiteral("format"));
    const auto version = configurationfields::integerFromJson(object.value(QStringLiteral("version")));
    const auto createdAt = dateFromJson(object.value(QStringLiteral("createdAt")));
    if (!format.isString())
        return std::unexpected(Error::unreadableField(QStringLiteral("format")));
    if (!version)
        return std::unexpected(Error::unreadableField(QStringLiteral("version")));
    if (!createdAt)
        return std::unexpected(Error::unreadableField(QStringLiteral("createdAt")));

    PortableConfiguration record;
    record.format = format.toString();
    record.version = *version;
    record.createdAt = *createdAt;
    for (ConfigurationSection section : allConfigurationSections()) {
        const QJsonValue value = object.value(configurationSectionName(section));
        if (value.isUndefined() || value.isNull())
            continue;
        if (auto decoded = decodeSection(section, value, record); !decoded)
            return std::unexpected(decoded.error().within(configurationSectionName(section)));
    }
    if (auto accepted = validate(record); !accepted)
        return std::unexpected(accepted.error());
    return record;
}

std::expected<QByteArray, ConfigurationTransferError> PortableConfiguration::encoded(const PortableConfiguration& record) {
    if (auto accepted = validate(record); !accepted)
        return std::unexpected(accepted.error());
    const QByteArray bytes = QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented);
    if (bytes.size() > byteLimit)
        return std::unexpected(Error::tooLarge());
    return bytes;
}

} // namespace talvorn
