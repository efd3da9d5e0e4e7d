/*
 * Moves four stored records, for Keep Awake, battery, charge profiles and fan profiles, between
 * the settings store and a shared settings file, one section class per record. On the way out,
 * exported reads the stored record, refuses one that breaks its rules and rewrites what should not
 * travel as it stands, such as profile names. On the way in, decoded parses the file's value,
 * accepted applies the strict rules and imported turns the value into a change to one stored key.
 * Because imported repeats only the parse, accepted has to pass first. The sections hold no state,
 * so every answer depends on the arguments alone.
 */
#include "TALVORN/power/PowerSettingsSections.h"

#include "TALVORN/power/battery/BatteryPreferences.h"
#include "TALVORN/power/charge/ChargeProfileLibrary.h"
#include "TALVORN/power/keepawake/KeepAwakePreferences.h"
#include "TALVORN/vocabulary/PortableValueChecks.h"
#include "shared/FanProfileLibrary.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;
using Unreadable = SettingsSectionSource::Unreadable;

// Each key is shared by its section's exported, imported and checkStored, which must agree: a key
// changed in one place only would read one record and write another.
const QString awakeKey = QStringLiteral("talvorn.keepAwakePreferences");
const QString batteryKey = QStringLiteral("talvorn.battery.preferences");
const QString chargeKey = QStringLiteral("talvorn.battery.chargeProfiles");
const QString fansKey = QStringLiteral("talvorn.fanProfiles.v1");

std::expected<void, Error> holds(bool accepted) {
    // The refusal carries no detail, so checks that have a message of their own return it before
    // reaching this.
    if (!accepted)
        return std::unexpected(Error::invalid());
    return {};
}

// Bytes that do not parse, or whose top level is not an object, give an empty object and no error.
// It is used here only on what a library's own encode() produced.
QJsonObject objectOf(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).object();
}

// A shortcut as a shared file may hold it: within its limits and in its portable form.
bool isPortableShortcut(const KeyboardShortcut& shortcut) {
    // The form is portable when normalizing changes nothing; a shortcut that would need rewriting
    // is refused, not corrected.
    return shortcut.isValid() && portable::normalized(shortcut) == shortcut;
}

// Positions count from zero and labels from one, so label("Fan Profile ", 0) gives "Fan Profile
// 1". Export writes these names and accepted compares against them, so both must keep using this
// function with the same word.
QString label(const char* word, qsizetype position) {
    return QString::fromLatin1(word) + QString::number(position + 1);
}

using settingssections::objectReader;
using settingssections::storedRecord;

std::expected<void, Error> fanLibraryAccepted(const std::expected<FanProfileLibrary, FanProfileLibrary::Failure>& library) {
    if (library)
        return {};
    // Only a RecordError brings a message to pass on; other failures get the fixed sentence below.
    if (const auto* reading = std::get_if<RecordError>(&library.error()))
        return std::unexpected(Error::system(reading->message));
    // The fan library's own refusal, passed on: it has no sentence of its own.
    return std::unexpected(Error::system(QStringLiteral("The fan profiles are not valid.")));
}

// Both limits are inclusive. A value outside them is reported to the caller, never clamped.
bool awakeInRange(const KeepAwakePreferences& awake) {
    return awake.lowBatteryPercentage >= KeepAwakePreferences::lowestBatteryLimit &&
           awake.lowBatteryPercentage <= KeepAwakePreferences::highestBatteryLimit;
}

// Carries the Keep Awake record, whose shortcuts are optional as a set and also one by one. A
// shared file must hold them in portable form, while the local store need only hold valid ones;
// that is why accepted is stricter than checkStored.
class AwakeSection final : public SettingsSection {
public:
    QString key() const override { return QStringLiteral("awake"); }

    std::expected<QJsonValue, Unreadable> exported(const SettingsSectionSource& settings) const override {
        // The default-constructed preferences are the fallback handed to storedRecord, and the
        // reader turns a stored JSON object into the record.
        const auto stored = storedRecord(settings, awakeKey, KeepAwakePreferences{},
                                         objectReader<KeepAwakePreferences>([](const QJsonObject& object) {
                                             return KeepAwakePreferences::fromJson(object);
                                         }));
        if (!stored)
            return std::unexpected(stored.error());
        KeepAwakePreferences awake = *stored;
        // Checked before the shortcuts are rewritten, so a broken stored record is reported as
        // unreadable instead of being exported in part.
        if (!awakeInRange(awake) || (awake.shortcuts && !awake.shortcuts->isValid()))
            return std::unexpected(Unreadable{});
        // The stored shortcut may be valid without being in portable form. Without this step the
        // exported file could fail the isPortableShortcut test in accepted. Only the local copy
        // changes, not the stored record.
        if (awake.shortcuts && awake.shortcuts->toggle)
            awake.shortcuts->toggle = portable::normalized(*awake.shortcuts->toggle);
        if (awake.shortcuts && awake.shortcuts->endAll)
            awake.shortcuts->endAll = portable::normalized(*awake.shortcuts->endAll);
        return awake.toJson();
    }

    std::expected<QJsonValue, Error> decoded(const QJsonValue& value) const override {
        if (!value.isObject())
            return std::unexpected(Error::unreadableField(QString()));
        // Answers the record's own JSON, not the input, so later steps see the form toJson writes.
        // A percentage out of range still passes here; accepted is what refuses it.
        const auto awake = KeepAwakePreferences::fromJson(value.toObject());
        if (!awake)
            return std::unexpected(Error::system(awake.error().message));
        return awake->toJson();
    }

    std::expected<void, Error> accepted(const QJsonValue& value) const override {
        // A value that is not an object becomes an empty one here, so the record's reader decides
        // whether that is an error.
        const auto awake = KeepAwakePreferences::fromJson(value.toObject());
        if (!awake || !awakeInRange(*awake))
            return std::unexpected(Error::invalid());
        // A file without shortcuts is complete, and the range check above has already passed.
        if (!awake->shortcuts)
            return {};
        // The set must be valid as a whole, and each shortcut that is present must also be
        // portable; an absent one passes.
        return holds(awake->shortcuts->isValid() &&
                     (!awake->shortcuts->toggle || isPortableShortcut(*awake->shortcuts->toggle)) &&
                     (!awake->shortcuts->endAll || isPortableShortcut(*awake->shortcuts->endAll)));
    }

    std::expected<QList<SettingsSectionChange>, Error> imported(const QJsonValue& value) const override {
        const auto awake = KeepAwakePreferences::fromJson(value.toObject());
        if (!awake)
            return std::unexpected(Error::system(awake.error().message));
        // One change that replaces the whole record under its key. Neither the range nor the
        // shortcuts are checked again.
        return QList<SettingsSectionChange>{{awakeKey, portable::compact(awake->toJson())}};
    }

    std::expected<void, Error> checkStored(const QString& key, const QByteArray& data) const override {
        // Another section's key is not this one's concern and passes, so one key can be put to
        // every section in turn.
        if (key != awakeKey)
            return {};
        const auto value = settingssections::storedJson(data);
        if (!value || !value->isObject())
            return std::unexpected(Error::undecodable());
        const auto awake = KeepAwakePreferences::fromJson(value->toObject());
        if (!awake)
            return std::unexpected(Error::system(awake.error().message));
        // Portable form is not required here, because the store may hold a shortcut that export
        // would still normalize.
        return holds(awakeInRange(*awake) && (!awake->shortcuts || awake->shortcuts->isValid()));
    }
};

// Carries the battery record, using its own normalized() as the test of validity: a record that
// normalizing would alter is refused at export, at acceptance and in the store.
class BatterySection final : public SettingsSection {
public:
    QString key() const override { return QStringLiteral("battery"); }

    std::expected<QJsonValue, Unreadable> exported(const SettingsSectionSource& settings) const override {
        const auto stored = storedRecord(settings, batteryKey, BatteryPreferences{},
                                         [](const QByteArray& data) { return BatteryPreferences::decode(data); });
        if (!stored)
            return std::unexpected(stored.error());
        BatteryPreferences battery = *stored;
        // Exporting the normalized copy instead would hide that the stored record is out of order,
        // so the difference is reported as unreadable.
        if (!(battery.normalized() == battery))
            return std::unexpected(Unreadable{});
        // These two switches do not travel: the file has them off whatever the user chose.
        // accepted refuses a file with either on, so an accepted import also yields a record with
        // both off.
        battery.recordsHistory = false;
        battery.notifications = false;
        return battery.toJson();
    }

    std::expected<QJsonValue, Error> decoded(const QJsonValue& value) const override {
        if (!value.isObject())
            return std::unexpected(Error::unreadableField(QString()));
        const auto battery = BatteryPreferences::fromJson(value.toObject());
        if (!battery)
            return std::unexpected(Error::system(battery.error().message));
        return battery->toJson();
    }

    std::expected<void, Error> accepted(const QJsonValue& value) const override {
        const auto battery = BatteryPreferences::fromJson(value.toObject());
        // The first test guards the rest: a failed parse ends the chain before the record is
        // dereferenced.
        return holds(battery && !battery->recordsHistory && !battery->notifications &&
                     battery->normalized() == *battery);
    }

    std::expected<QList<SettingsSectionChange>, Error> imported(const QJsonValue& value) const override {
        const auto battery = BatteryPreferences::fromJson(value.toObject());
        if (!battery)
            return std::unexpected(Error::system(battery.error().message));
        return QList<SettingsSectionChange>{{batteryKey, portable::compact(battery->toJson())}};
    }

    std::expected<void, Error> checkStored(const QString& key, const QByteArray& data) const override {
        if (key != batteryKey)
            return {};
        const auto battery = BatteryPreferences::decode(data);
        if (!battery)
            return std::unexpected(Error::system(battery.error().message));
        // Unlike accepted, this lets recordsHistory and notifications be on, since the local
        // record may use them.
        return holds(battery->normalized() == *battery);
    }
};

// Carries the charge profile library. Names are replaced by numbered labels on export, and
// accepted insists on exactly those labels, so names typed by the user do not pass through a
// shared file in either direction.
class ChargeProfilesSection final : public SettingsSection {
public:
    QString key() const override { return QStringLiteral("chargeProfiles"); }

    std::expected<QJsonValue, Unreadable> exported(const SettingsSectionSource& settings) const override {
        const auto stored = storedRecord(settings, chargeKey, ChargeProfileLibrary::makeDefault(),
                                         [](const QByteArray& data) { return ChargeProfileLibrary::decode(data); });
        if (!stored)
            return std::unexpected(stored.error());
        ChargeProfileLibrary library = *stored;
        if (!library.isValid())
            return std::unexpected(Unreadable{});
        // The label follows the position in the list: the profile at index 2 leaves as "Charge
        // Profile 3". This works on a copy, so the stored names stay.
        for (qsizetype index = 0; index < library.profiles.size(); ++index)
            library.profiles[index].name = label("Charge Profile ", index);
        return objectOf(library.encode());
    }

    std::expected<QJsonValue, Error> decoded(const QJsonValue& value) const override {
        if (!value.isObject())
            return std::unexpected(Error::unreadableField(QString()));
        // The library decodes from bytes only, so the object is written out compactly first. Its
        // isValid() is left to accepted.
        const auto library = ChargeProfileLibrary::decode(portable::compact(value.toObject()));
        if (!library)
            return std::unexpected(Error::system(library.error().message));
        return objectOf(library->encode());
    }

    std::expected<void, Error> accepted(const QJsonValue& value) const override {
        const auto library = ChargeProfileLibrary::decode(portable::compact(value.toObject()));
        if (!library || !library->isValid())
            return std::unexpected(Error::invalid());
        // Order matters as well as wording: with "Charge Profile 2" at index 0 the expected label
        // is "Charge Profile 1", and the whole file is refused.
        for (qsizetype index = 0; index < library->profiles.size(); ++index)
            if (library->profiles.at(index).name != label("Charge Profile ", index))
                return std::unexpected(Error::invalid());
        return {};
    }

    std::expected<QList<SettingsSectionChange>, Error> imported(const QJsonValue& value) const override {
        const auto library = ChargeProfileLibrary::decode(portable::compact(value.toObject()));
        if (!library)
            return std::unexpected(Error::system(library.error().message));
        // Stored as the library's own encoding, the form that exported and checkStored decode.
        return QList<SettingsSectionChange>{{chargeKey, library->encode()}};
    }

    std::expected<void, Error> checkStored(const QString& key, const QByteArray& data) const override {
        if (key != chargeKey)
            return {};
        const auto library = ChargeProfileLibrary::decode(data);
        if (!library)
            return std::unexpected(Error::system(library.error().message));
        return holds(library->isValid());
    }
};

// Carries the fan profile library. Files are parsed by read, which checks shape only, while
// FanProfileLibrary::validated applies the library's rules to encoded bytes. Names are numbered as
// for charge profiles, and a manual rule travels without its sensor ID.
class FanProfilesSection final : public SettingsSection {
public:
    QString key() const override { return QStringLiteral("fanProfiles"); }

    std::expected<QJsonValue, Unreadable> exported(const SettingsSectionSource& settings) const override {
        const auto stored = storedRecord(settings, fansKey, FanProfileLibrary{},
                                         [](const QByteArray& data) { return FanProfileLibrary::validated(data); });
        if (!stored)
            return std::unexpected(stored.error());
        FanProfileLibrary library = *stored;
        // validated takes bytes, so the library is encoded again to be tested before anything in
        // it is rewritten.
        if (!FanProfileLibrary::validated(library.encode()))
            return std::unexpected(Unreadable{});
        for (qsizetype index = 0; index < library.profiles.size(); ++index) {
            FanProfile& profile = library.profiles[index];
            profile.name = label("Fan Profile ", index);
            // Only manual rules lose their sensor ID; rules in other modes keep theirs. accepted
            // tests the same condition, so the two must change together.
            for (FanControlRule& rule : profile.rules)
                if (rule.mode == FanControlRule::Mode::manual)
                    rule.sensorID.clear();
        }
        return objectOf(library.encode());
    }

    std::expected<QJsonValue, Error> decoded(const QJsonValue& value) const override {
        // A library that breaks the fan rules can still pass here, as long as its version and
        // profiles can be read.
        const auto library = read(value);
        if (!library)
            return std::unexpected(library.error());
        return objectOf(library->encode());
    }

    std::expected<void, Error> accepted(const QJsonValue& value) const override {
        const auto library = read(value);
        if (!library)
            return std::unexpected(Error::invalid());
        // A file that cannot be read is simply invalid, but a refusal by the library's rules keeps
        // its own message.
        if (auto valid = fanLibraryAccepted(FanProfileLibrary::validated(library->encode())); !valid)
            return valid;
        for (qsizetype index = 0; index < library->profiles.size(); ++index) {
            const FanProfile& profile = library->profiles.at(index);
            if (profile.name != label("Fan Profile ", index))
                return std::unexpected(Error::invalid());
            for (const FanControlRule& rule : profile.rules)
                if (rule.mode == FanControlRule::Mode::manual && !rule.sensorID.isEmpty())
                    return std::unexpected(Error::invalid());
        }
        return {};
    }

    std::expected<QList<SettingsSectionChange>, Error> imported(const QJsonValue& value) const override {
        const auto library = read(value);
        if (!library)
            return std::unexpected(library.error());
        return QList<SettingsSectionChange>{{fansKey, library->encode()}};
    }

    std::expected<void, Error> checkStored(const QString& key, const QByteArray& data) const override {
        if (key != fansKey)
            return {};
        // Stored names and sensor IDs are not compared with the export form, so the user's own
        // names pass.
        return fanLibraryAccepted(FanProfileLibrary::validated(data));
    }

private:
    // The library as the file holds it: its version and its profiles, each read by the profile's reader.
    static std::expected<FanProfileLibrary, Error> read(const QJsonValue& value) {
        // A value that is not an object gives an empty object, so the two lookups below are
        // harmless and one test can cover all three faults.
        const QJsonObject object = value.toObject();
        const auto version = portable::integerFromJson(object.value(QStringLiteral("version")));
        const QJsonValue profiles = object.value(QStringLiteral("profiles"));
        if (!value.isObject() || !version || !profiles.isArray())
            return std::unexpected(Error::unreadableField(QString()));
        FanProfileLibrary library;
        library.version = *version;
        for (const QJsonValue& element : profiles.toArray()) {
            // The first bad profile ends the read, so a library is never returned with some
            // profiles missing.
            auto profile = FanProfile::fromJson(element.toObject());
            // An element that is not an object may still give a profile, since it was read as an
            // empty object. That case names the "profiles" field; otherwise the profile reader's
            // own message is passed on.
            if (!element.isObject() || !profile)
                return std::unexpected(profile ? Error::unreadableField(QStringLiteral("profiles"))
                                               : Error::system(profile.error().message));
            library.profiles.append(*profile);
        }
        return library;
    }
};

} // namespace

// Each call builds new section objects, in the order awake, battery, chargeProfiles, fanProfiles.
QList<std::shared_ptr<const SettingsSection>> powerSettingsSections() {
    return {std::make_shared<AwakeSection>(), std::make_shared<BatterySection>(),
            std::make_shared<ChargeProfilesSection>(), std::make_shared<FanProfilesSection>()};
}

} // namespace talvorn
