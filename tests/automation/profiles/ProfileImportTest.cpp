/*
 * Checks how profiles travel between computers: first the strict JSON form, then the mapping of
 * received profiles into a local library. A mapping takes the file's profiles, a context with the
 * local profiles and devices, and the user's choices, and yields either a whole library or one
 * error kind. The cases change the choices step by step on the same objects, so each expectation
 * depends on the changes made above it.
 */
#include "TALVORN/automation/profiles/ProfileImport.h"
#include "TALVORN/devices/audio/AudioSettingsAccess.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Error = ConfigurationTransferError::Kind;

// Each call draws a new id, so profiles clash with local ones only where a test copies an id on
// purpose.
PortableProfile portable(bool output, bool input, bool keepAwake, qint64 minutes = 30) {
    return {QUuid::createUuid(), minutes, output, input, keepAwake, false};
}

TalvornProfile local(const QString& name, const QUuid& id = QUuid::createUuid()) {
    TalvornProfile profile;
    profile.id = id;
    profile.name = name;
    profile.keepAwake = true;
    return profile;
}

// The conditional picks which member is assigned, so the device serves one direction only. The
// refusal of a microphone as output rests on this.
SettingsAudioDevice device(quint32 id, const QString& uid, const QString& name, bool output) {
    AudioDeviceRecord record;
    record.objectID = id;
    record.uid = uid;
    record.name = name;
    record.alive = true;
    (output ? record.outputEligible : record.inputEligible) = true;
    (output ? record.outputChannels : record.inputChannels) = 2;
    return settingsAudioDevice(record);
}

// Success gives nullopt, so comparing with an error kind also fails when the mapping unexpectedly
// succeeds.
std::optional<Error> errorOf(const std::expected<TalvornProfileLibrary, ConfigurationTransferError>& mapped) {
    return mapped ? std::nullopt : std::optional(mapped.error().kind);
}

TEST(PortableProfileTest, OnlyWhatAProfileDoesTravelsAndIsReadStrictly) {
    TalvornProfile profile = local(QStringLiteral("Private name"));
    profile.maximumMinutes = 90;
    profile.output = AudioPreferredDevice{QStringLiteral("alsa_output.usb"), QStringLiteral("Desk")};
    profile.keepDisplayAwake = true;
    const PortableProfile travelling = portableProfileOf(profile);
    EXPECT_EQ(travelling.summary(), QStringLiteral("90 min \u00b7 Output \u00b7 Keep Awake with Display"));
    const QJsonObject json = travelling.toJson();
    // The exact count catches a further field slipping into the exported form, not just the name.
    EXPECT_EQ(json.keys().size(), 6);
    EXPECT_FALSE(json.contains(QStringLiteral("name")));
    EXPECT_EQ(PortableProfile::fromJson(json), travelling);
    // Each key is first removed and then given as text: a missing field gets no default, and a
    // number or flag written as a string is not converted. The id is tested only for absence.
    for (const char* key : {"id", "maximumMinutes", "usesOutput", "usesInput", "keepAwake", "keepDisplayAwake"}) {
        QJsonObject missing = json;
        missing.remove(QLatin1String(key));
        EXPECT_FALSE(PortableProfile::fromJson(missing)) << key;
        QJsonObject wrong = json;
        wrong.insert(QLatin1String(key), QStringLiteral("1"));
        if (QLatin1String(key) != QLatin1String("id")) {
            EXPECT_FALSE(PortableProfile::fromJson(wrong)) << key;
        }
    }
    EXPECT_FALSE((PortableProfile{QUuid::createUuid(), 30, false, false, false, true}).isValid()) << "the display alone";
    // 720 minutes is still accepted and 721 is refused.
    EXPECT_FALSE(portable(true, false, false, 721).isValid());
    EXPECT_TRUE(portable(false, false, true, 720).isValid());
}

TEST(PortableProfileTest, ImportedProfilesBecomeLocalOnesWithTheChosenDevicesAndUniqueNames) {
    const PortableProfile first = portable(true, true, false);
    const PortableProfile second = portable(false, false, true);
    const PortableProfile third = portable(true, false, false);
    const QList<PortableProfile> file{first, second, third};
    ProfileImportContext context;
    // Two clashes are set up: the first local name equals the one the second import would get,
    // apart from letter case, and the second local profile has the third import's id.
    context.local = {local(QStringLiteral("imported profile 2")), local(QStringLiteral("Work"), third.id)};
    context.devices = QList<SettingsAudioDevice>{device(1, QStringLiteral("usb-dac"), QStringLiteral("USB DAC (renamed)"), true),
                                                 device(2, QStringLiteral("usb-mic"), QStringLiteral("USB Mic"), false)};
    ProfileImportChoices choices = ProfileImportChoices::reset(reviewedProfiles(file));
    EXPECT_EQ(choices.selected.size(), 3);

    EXPECT_EQ(errorOf(context.mapProfiles(file, choices)), Error::profileNeedsDevice) << "a used route needs a choice";
    choices.setChoice(SettingsAudioDevice{QStringLiteral("usb-dac"), QStringLiteral("USB DAC")}, SettingsAudioRole::output,
                      first.id);
    // An explicit nullopt means the route is dropped, which differs from having made no choice.
    // The first profile still has its output afterwards, but the third used nothing else and ends
    // up empty.
    choices.setChoice(std::nullopt, SettingsAudioRole::input, first.id);
    choices.setChoice(std::nullopt, SettingsAudioRole::output, third.id);
    EXPECT_EQ(errorOf(context.mapProfiles(file, choices)), Error::profileEmpty) << "the third would do nothing";
    // This device is in the context's list, so the refusal comes from its direction and not from
    // being unknown.
    choices.setChoice(SettingsAudioDevice{QStringLiteral("usb-mic"), QStringLiteral("Mic")}, SettingsAudioRole::output,
                      third.id);
    EXPECT_EQ(errorOf(context.mapProfiles(file, choices)), Error::profileNeedsDevice) << "an input cannot serve the output";
    choices.setChoice(SettingsAudioDevice{QStringLiteral("usb-dac"), QStringLiteral("USB DAC")}, SettingsAudioRole::output,
                      third.id);

    const auto mapped = context.mapProfiles(file, choices);
    ASSERT_TRUE(mapped) << mapped.error().message.toStdString();
    // Two local profiles keep indexes 0 and 1, and the three imports follow in file order at 2, 3
    // and 4.
    ASSERT_EQ(mapped->profiles.size(), 5);
    const TalvornProfile& added1 = mapped->profiles[2];
    EXPECT_EQ(added1.id, first.id);
    EXPECT_EQ(added1.name, QStringLiteral("Imported Profile 1"));
    EXPECT_EQ(added1.output, std::optional(AudioPreferredDevice{QStringLiteral("usb-dac"), QStringLiteral("USB DAC (renamed)")}))
        << "named as this computer names it now";
    EXPECT_EQ(added1.input, std::nullopt);
    EXPECT_EQ(mapped->profiles[3].name, QStringLiteral("Imported Profile 2 (2)")) << "taken in another letter case";
    const TalvornProfile& copy = mapped->profiles[4];
    EXPECT_EQ(copy.id, choices.copyIDs.value(third.id)) << "beside the local profile of the same id";
    EXPECT_EQ(copy.name, QStringLiteral("Imported Profile 3"));
    EXPECT_EQ(mapped->profiles[1], context.local[1]) << "the local one untouched";
    // Repeatable because a copy's id is kept in the choices; an id drawn inside the mapping would
    // differ on each call.
    EXPECT_EQ(context.mapProfiles(file, choices), *mapped) << "the same choices map alike";

    // Replacing keeps the local name and place.
    choices.replacing.insert(third.id);
    const auto replaced = context.mapProfiles(file, choices);
    ASSERT_TRUE(replaced);
    // One fewer than before: the third now takes the place of "Work", leaving two local places and
    // two additions.
    ASSERT_EQ(replaced->profiles.size(), 4);
    EXPECT_EQ(replaced->profiles[1].id, third.id);
    EXPECT_EQ(replaced->profiles[1].name, QStringLiteral("Work"));
    // The local profile had no output, so this shows the content came from the import while the
    // name stayed.
    EXPECT_TRUE(replaced->profiles[1].output);

    // Only the third selected: it is still "Imported Profile 3"; none selected is refused.
    choices.selected = {second.id};
    // The number comes from the position in the file, not among the selected: the second alone is
    // still number 2, with the suffix for the taken name.
    EXPECT_EQ(context.mapProfiles(file, choices)->profiles.last().name, QStringLiteral("Imported Profile 2 (2)"));
    choices.selected.clear();
    EXPECT_EQ(errorOf(context.mapProfiles(file, choices)), Error::profilesNeedSelection);
    choices.selected = {first.id};
    // The first profile's output choice was accepted above, so only the absent device list can
    // cause the refusal.
    context.devices.reset();
    EXPECT_EQ(errorOf(context.mapProfiles(file, choices)), Error::profileNeedsDevice) << "no reading to choose from";
}

TEST(PortableProfileTest, TheResultNeverPassesThirtyTwoProfiles) {
    ProfileImportContext context;
    for (int n = 0; n < 30; ++n)
        context.local.push_back(local(QStringLiteral("Local %1").arg(n)));
    QList<PortableProfile> file;
    for (int n = 0; n < 3; ++n)
        file.push_back(portable(false, false, true));
    ProfileImportChoices choices = ProfileImportChoices::reset(reviewedProfiles(file));
    // 30 local and 3 added make 33, one over the limit.
    EXPECT_EQ(errorOf(context.mapProfiles(file, choices)), Error::profileLimit);
    EXPECT_EQ(context.mapProfiles(file, choices).error().message,
              QStringLiteral("TALVORN keeps up to 32 profiles. Select fewer profiles, replace existing ones, or delete "
                             "profiles you no longer need."));
    // Replacing instead of adding fits.
    file[2].id = context.local[0].id;
    // The choices are rebuilt because the third profile's id has just changed and choices are kept
    // by id.
    choices = ProfileImportChoices::reset(reviewedProfiles(file));
    choices.replacing.insert(file[2].id);
    const auto mapped = context.mapProfiles(file, choices);
    ASSERT_TRUE(mapped);
    // 30 local, one of them replaced in place, plus 2 added make exactly 32.
    EXPECT_EQ(mapped->profiles.size(), 32);
    EXPECT_TRUE(mapped->isValid());
    // Changed after the choices were made: the mapping checks the profiles it is given, even when
    // they were valid at the time of choosing.
    file[0].maximumMinutes = 0;
    EXPECT_EQ(errorOf(context.mapProfiles(file, choices)), Error::invalid);
}

} // namespace
} // namespace talvorn
