/*
 * Converts between the JSON values that a PortableConfiguration keeps in `lent` and the typed
 * records behind them, so that tests can inspect or alter one section without handling JSON. A
 * LentCodec specialization ties a record type to its section key and to a read and write pair.
 * lentRecord, setLent and editLent choose the codec from the record type alone, so callers never
 * pass a section. Including the header also registers the sections during static initialization.
 */
#pragma once

// The sections the tools lend the settings transfer, registered for the tests by the shell's own list,
// and the typed records of a file's lent sections for tests that read or change one.
#include "TALVORN/automation/profiles/PortableProfile.h"
#include "TALVORN/files/FilesSettingsSections.h"
#include "TALVORN/files/favorites/PortableFavorite.h"
#include "TALVORN/windows/workspaces/PortableWorkspace.h"
#include "TALVORN/maintenance/transfer/PortableConfiguration.h"
#include "TALVORN/power/battery/BatteryPreferences.h"
#include "TALVORN/power/awakerules/PortableAwakeRule.h"
#include "TALVORN/power/charge/ChargeProfileLibrary.h"
#include "TALVORN/power/keepawake/KeepAwakePreferences.h"
#include "TALVORN/shell/tools/SettingsSectionRegistrations.h"
#include "TALVORN/statistics/core/StatisticsPreferences.h"
#include "TALVORN/vocabulary/PortableRecordList.h"
#include "TALVORN/windows/core/WindowConfiguration.h"
#include "TALVORN/windows/switcher/SwitcherPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace talvorn::testing {

// Registered once in every test program that includes this header, before any test runs.
inline const bool lentSectionsRegistered = (registerSettingsSections(), true);

// Declared without a body, so using a record type that has no specialization below stops the build
// instead of touching a wrong section.
template <typename Record>
struct LentCodec;

template <>
struct LentCodec<WindowConfiguration> {
    static constexpr ConfigurationSection section = ConfigurationSection::windows;
    // The result is dereferenced unchecked, here and in the other codecs, so the value has to be
    // one the record's own reader accepts.
    static WindowConfiguration read(const QJsonValue& value) { return *WindowConfiguration::fromJson(value); }
    static QJsonValue write(const WindowConfiguration& record) { return record.toJson(); }
};

template <>
struct LentCodec<SwitcherPreferences> {
    static constexpr ConfigurationSection section = ConfigurationSection::switcher;
    static SwitcherPreferences read(const QJsonValue& value) { return *SwitcherPreferences::fromJson(value); }
    static QJsonValue write(const SwitcherPreferences& record) { return record.toJson(); }
};

template <>
struct LentCodec<KeepAwakePreferences> {
    static constexpr ConfigurationSection section = ConfigurationSection::awake;
    static KeepAwakePreferences read(const QJsonValue& value) {
        // toObject() turns a value that is no object into an empty one, so the reader then sees an
        // object without keys.
        return *KeepAwakePreferences::fromJson(value.toObject());
    }
    static QJsonValue write(const KeepAwakePreferences& record) { return record.toJson(); }
};

template <>
struct LentCodec<BatteryPreferences> {
    static constexpr ConfigurationSection section = ConfigurationSection::battery;
    static BatteryPreferences read(const QJsonValue& value) { return *BatteryPreferences::fromJson(value.toObject()); }
    static QJsonValue write(const BatteryPreferences& record) { return record.toJson(); }
};

template <>
struct LentCodec<ChargeProfileLibrary> {
    static constexpr ConfigurationSection section = ConfigurationSection::chargeProfiles;
    // This record's codec works on bytes, not on a JSON value, so the section's object is
    // serialized first and then decoded from that text.
    static ChargeProfileLibrary read(const QJsonValue& value) {
        return *ChargeProfileLibrary::decode(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    // The reverse detour: the encoded bytes are parsed again so that the section is stored as a
    // JSON object and not as a string.
    static QJsonValue write(const ChargeProfileLibrary& record) {
        return QJsonDocument::fromJson(record.encode()).object();
    }
};

template <>
struct LentCodec<StatisticsPreferences> {
    static constexpr ConfigurationSection section = ConfigurationSection::statistics;
    static StatisticsPreferences read(const QJsonValue& value) {
        return *StatisticsPreferences::fromJson(value.toObject());
    }
    static QJsonValue write(const StatisticsPreferences& record) { return record.toJson(); }
};

template <>
struct LentCodec<PortableUtilityPreferences> {
    static constexpr ConfigurationSection section = ConfigurationSection::utilities;
    static PortableUtilityPreferences read(const QJsonValue& value) { return *PortableUtilityPreferences::fromJson(value); }
    static QJsonValue write(const PortableUtilityPreferences& record) { return record.toJson(); }
};

// A lent section the file holds as a list of records.
template <typename Item, ConfigurationSection listed>
struct ListCodec {
    static constexpr ConfigurationSection section = listed;
    // A value that is no array reads as an empty list, because toArray() returns an empty array
    // for it. Elements keep their order.
    static QList<Item> read(const QJsonValue& value) {
        QList<Item> items;
        for (const QJsonValue& element : value.toArray())
            items.append(*Item::fromJson(element));
        return items;
    }
    static QJsonValue write(const QList<Item>& items) { return portable::arrayOf(items); }
};

// The list codecs inherit section, read and write from ListCodec, so a new list section needs just
// its item type and its section key.
template <>
struct LentCodec<QList<PortableFavorite>> : ListCodec<PortableFavorite, ConfigurationSection::favorites> {};

template <>
struct LentCodec<QList<PortableAwakeRule>> : ListCodec<PortableAwakeRule, ConfigurationSection::rules> {};

template <>
struct LentCodec<QList<PortableWorkspace>> : ListCodec<PortableWorkspace, ConfigurationSection::workspaces> {};

template <>
struct LentCodec<QList<PortableProfile>> : ListCodec<PortableProfile, ConfigurationSection::profiles> {};

// The typed record of a lent section; nothing when the file leaves the section out.
template <typename Record>
std::optional<Record> lentRecord(const PortableConfiguration& file) {
    // Looking the section up separately keeps a section that is absent (nullopt) apart from one
    // that is present with an empty list.
    const auto found = file.lent.constFind(LentCodec<Record>::section);
    if (found == file.lent.cend())
        return std::nullopt;
    return LentCodec<Record>::read(*found);
}

template <typename Record>
void setLent(PortableConfiguration& file, const Record& record) {
    // Insert replaces a value already held for the section and adds the section when it was
    // missing, so this also serves to build a file from nothing.
    file.lent.insert(LentCodec<Record>::section, LentCodec<Record>::write(record));
}

// Changes the typed record of a lent section the file holds.
template <typename Record, typename Change>
void editLent(PortableConfiguration& file, Change change) {
    // The section must already be in the file, since the optional is dereferenced unchecked. The
    // change works on a decoded copy, which reaches the file only through the setLent call below.
    Record record = *lentRecord<Record>(file);
    change(record);
    setLent(file, record);
}

} // namespace talvorn::testing
