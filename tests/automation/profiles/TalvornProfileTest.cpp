/*
 * Checks the rules for a single profile and for the stored library that holds a list of them. Most
 * cases start from the profile made by valid() and change one thing, so a failure points at one
 * rule. The library is followed from its limits through encode and decode to persist and load over
 * a fake settings store, including text and values that must be refused.
 */
#include "TALVORN/automation/profiles/TalvornProfile.h"

#include "platform/testing/FakeDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The messages are spelled out here instead of being read from the class, so a change of wording
// or of a limit named in them fails the tests.
const QString nameMessage = QStringLiteral("Enter a profile name of up to 160 UTF-8 bytes.");
const QString durationMessage = QStringLiteral("Choose a duration from 1 to 720 minutes.");
const QString purposeMessage = QStringLiteral("Choose an audio device or enable Keep Awake.");
const QString deviceMessage = QStringLiteral("Choose a valid audio device.");

// Valid because it has a name and an output device, with the other fields left at their defaults.
// Each call yields a new id: the library test fills a list with 32 of these and it passes as
// distinct.
TalvornProfile valid(const QString& name = QStringLiteral("Work")) {
    TalvornProfile profile;
    profile.name = name;
    profile.output = AudioPreferredDevice{QStringLiteral("alsa_output.usb-desk"), QStringLiteral("Desk Speakers")};
    return profile;
}

// A profile as another writer could have stored it, whatever the rules say.
QJsonObject handWritten(const TalvornProfile& profile) {
    // The id is written in upper case without braces, the form the encoder uses, so that a refusal
    // comes from the rule under test and not from the id.
    QJsonObject object{{QStringLiteral("id"), profile.id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("keepAwake"), profile.keepAwake},
                       {QStringLiteral("keepDisplayAwake"), profile.keepDisplayAwake},
                       {QStringLiteral("maximumMinutes"), profile.maximumMinutes},
                       {QStringLiteral("name"), profile.name}};
    // An absent output leaves its key out. The input is not written at all, which is enough for
    // the callers here, whose profiles have none.
    if (profile.output)
        object.insert(QStringLiteral("output"),
                      QJsonObject{{QStringLiteral("name"), profile.output->name}, {QStringLiteral("uid"), profile.output->uid}});
    return object;
}

// The cases sit on both sides of each limit, such as 160 and 161 bytes or 720 and 721 minutes, so
// a comparison that is off by one fails.
TEST(TalvornProfileTest, ValidationGivesTheFirstRuleBrokenInOrder) {
    // Names are measured in UTF-8 bytes, not characters: 54 of these make 162 bytes and break the
    // limit of 160, although a count of characters would let them through.
    const QString threeBytes = QStringLiteral("\u20ac"); // €
    const struct {
        const char* name;
        std::function<void(TalvornProfile&)> change;
        std::optional<QString> message;
    } cases[] = {
        {"valid", [](TalvornProfile&) {}, std::nullopt},
        {"160 bytes", [](TalvornProfile& p) { p.name = QString(160, u'a'); }, std::nullopt},
        {"161 bytes", [](TalvornProfile& p) { p.name = QString(161, u'a'); }, nameMessage},
        {"54 three-byte characters", [&](TalvornProfile& p) { p.name = threeBytes.repeated(54); }, nameMessage},
        {"spaces and line breaks", [](TalvornProfile& p) { p.name = QStringLiteral(" \n\t "); }, nameMessage},
        {"a trailing line break", [](TalvornProfile& p) { p.name = QStringLiteral("Work\n"); }, nameMessage},
        {"a zero-width joiner", [](TalvornProfile& p) { p.name = QStringLiteral("Wo\u200drk"); }, nameMessage},
        {"a language tag (U+E0001)",
         [](TalvornProfile& p) { p.name = QStringLiteral("Work") + QString::fromUcs4(U"\U000E0001"); }, nameMessage},
        {"0 minutes", [](TalvornProfile& p) { p.maximumMinutes = 0; }, durationMessage},
        {"negative minutes", [](TalvornProfile& p) { p.maximumMinutes = -5; }, durationMessage},
        {"721 minutes", [](TalvornProfile& p) { p.maximumMinutes = 721; }, durationMessage},
        {"1 minute", [](TalvornProfile& p) { p.maximumMinutes = 1; }, std::nullopt},
        {"720 minutes", [](TalvornProfile& p) { p.maximumMinutes = 720; }, std::nullopt},
        {"nothing to do, display flag alone",
         [](TalvornProfile& p) {
             // The output from valid() has to go first, as a device is a purpose by itself. The
             // display flag does not count as one without keepAwake.
             p.output.reset();
             p.keepDisplayAwake = true;
         },
         purposeMessage},
        {"keep awake alone",
         [](TalvornProfile& p) {
             // The counterpart of the case above: with no device at all, keepAwake is enough to
             // make the profile valid.
             p.output.reset();
             p.keepAwake = true;
         },
         std::nullopt},
        {"uid of 1024 bytes", [](TalvornProfile& p) { p.output->uid = QString(1024, u'u'); }, std::nullopt},
        {"uid of 1025 bytes", [](TalvornProfile& p) { p.output->uid = QString(1025, u'u'); }, deviceMessage},
        {"name of 2048 bytes", [](TalvornProfile& p) { p.output->name = QString(2048, u'n'); }, std::nullopt},
        {"name of 2049 bytes", [](TalvornProfile& p) { p.output->name = QString(2049, u'n'); }, deviceMessage},
        {"empty uid", [](TalvornProfile& p) { p.output->uid.clear(); }, deviceMessage},
        {"empty device name", [](TalvornProfile& p) { p.output->name.clear(); }, deviceMessage},
        {"a tab in a device name", [](TalvornProfile& p) { p.output->name = QStringLiteral("Desk\tSpeakers"); }, std::nullopt},
        {"a tab in a uid", [](TalvornProfile& p) { p.output->uid = QStringLiteral("alsa\toutput"); }, deviceMessage},
        {"a bad input after a good output",
         [](TalvornProfile& p) { p.input = AudioPreferredDevice{QString(), QStringLiteral("Mic")}; }, deviceMessage},
        {"a bad name beats a bad device",
         [](TalvornProfile& p) {
             // Two rules are broken at once and the name message is expected, which pins the order
             // of the checks.
             p.name.clear();
             p.output->uid.clear();
         },
         nameMessage},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so no change carries over to the next.
        TalvornProfile profile = valid();
        c.change(profile);
        EXPECT_EQ(profile.validationMessage(), c.message) << c.name;
    }
}

TEST(TalvornProfileTest, TheLibraryIsWrittenCompactWithSortedKeysAndReadBackWhole) {
    TalvornProfile full = valid(QStringLiteral("Calls"));
    // The tab in the device name is allowed and has to survive the round trip through JSON
    // escaping.
    full.input = AudioPreferredDevice{QStringLiteral("alsa_input.usb-headset"), QStringLiteral("Headset\tMic")};
    full.keepAwake = true;
    full.keepDisplayAwake = true;
    full.maximumMinutes = 720;
    TalvornProfile awakeOnly;
    awakeOnly.name = QStringLiteral("Calls"); // names may repeat
    awakeOnly.keepAwake = true;
    const TalvornProfileLibrary library{1, {full, awakeOnly}};
    const auto data = library.encode();
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->contains('\n') || data->contains("\": ") || data->contains(", \"")) << "compact";
    // Finds where the first profile ends and the second begins. The first profile's input object
    // is followed by a comma and a quoted key, so it does not match; the first match is the
    // boundary between the two. Adding 2 skips the brace and comma and leaves the text at the
    // second profile's opening brace.
    const QByteArray second = data->mid(data->indexOf("},{") + 2);
    EXPECT_TRUE(second.startsWith("{\"id\":\"" + awakeOnly.id.toString(QUuid::WithoutBraces).toUpper().toLatin1() +
                                  "\",\"keepAwake\":true,\"keepDisplayAwake\":false,\"maximumMinutes\":60,\"name\":\"Calls\"}"))
        << "no device keys, the rest sorted: " << second.toStdString();
    // The first profile has an input, and in sorted order that key comes straight after the id.
    EXPECT_TRUE(data->contains("\"id\":\"" + full.id.toString(QUuid::WithoutBraces).toUpper().toLatin1() + "\",\"input\":"));
    EXPECT_TRUE(data->endsWith("],\"version\":1}"));
    EXPECT_EQ(TalvornProfileLibrary::decode(*data), library);

    // A null device is an absent one, unknown keys are ignored, an id in lower case is read.
    QJsonObject object = QJsonDocument::fromJson(*data).object();
    // Qt's JSON values are copies, so an edit has to be put back at each level: the profile into
    // the array, then the array into the object.
    QJsonArray profiles = object.value(QStringLiteral("profiles")).toArray();
    QJsonObject first = profiles[0].toObject();
    first.insert(QStringLiteral("output"), QJsonValue::Null);
    first.insert(QStringLiteral("colour"), QStringLiteral("teal"));
    first.insert(QStringLiteral("id"), first.value(QStringLiteral("id")).toString().toLower());
    profiles[0] = first;
    object.insert(QStringLiteral("profiles"), profiles);
    // toJson() without an argument writes indented text, so this also shows that decode does not
    // insist on the compact form.
    const auto relaxed = TalvornProfileLibrary::decode(QJsonDocument(object).toJson());
    ASSERT_TRUE(relaxed) << relaxed.error().message.toStdString();
    EXPECT_EQ(relaxed->profiles[0].output, std::nullopt);
    EXPECT_EQ(relaxed->profiles[0].id, full.id);

    const struct {
        const char* name;
        std::function<void(QJsonObject&)> change;
    } broken[] = {
        {"no keepDisplayAwake", [](QJsonObject& p) { p.remove(QStringLiteral("keepDisplayAwake")); }},
        {"minutes as text", [](QJsonObject& p) { p.insert(QStringLiteral("maximumMinutes"), QStringLiteral("60")); }},
        {"fractional minutes", [](QJsonObject& p) { p.insert(QStringLiteral("maximumMinutes"), 1.5); }},
        {"a braced id", [](QJsonObject& p) {
             // Keeps 34 characters of the id and adds two braces, which gives 36, the length of a
             // plain id. A check of the length alone would let it pass.
             p.insert(QStringLiteral("id"), QStringLiteral("{%1}").arg(p.value(QStringLiteral("id")).toString().left(34)));
         }},
        {"a device without its uid", [](QJsonObject& p) {
             p.insert(QStringLiteral("input"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Mic")}});
         }},
        {"a device as text", [](QJsonObject& p) { p.insert(QStringLiteral("input"), QStringLiteral("Mic")); }},
    };
    // Only the first profile is damaged and the second stays good, yet the whole library is
    // refused; the bad entry is not dropped quietly.
    for (const auto& c : broken) {
        // Parsed again from the good data for each case, so exactly one thing is wrong at a time.
        QJsonObject changed = QJsonDocument::fromJson(*data).object();
        QJsonArray list = changed.value(QStringLiteral("profiles")).toArray();
        QJsonObject profile = list[0].toObject();
        c.change(profile);
        list[0] = profile;
        changed.insert(QStringLiteral("profiles"), list);
        EXPECT_FALSE(TalvornProfileLibrary::decode(QJsonDocument(changed).toJson())) << c.name;
    }
}

TEST(TalvornProfileTest, TheLibraryHoldsAtMost32DistinctValidProfilesIn131072Bytes) {
    // decode reports an error carrying a message while encode returns the enum value, so the two
    // refusals are compared in different ways below.
    const QString library = errorDescription(TalvornProfileError::library);
    TalvornProfileLibrary full;
    for (int n = 0; n < 32; ++n)
        full.profiles.push_back(valid());
    EXPECT_TRUE(full.isValid()) << "32 with equal names";
    EXPECT_TRUE(TalvornProfileLibrary{}.isValid()) << "the empty list";
    const QByteArray fullData = *full.encode();
    EXPECT_EQ(TalvornProfileLibrary::decode(fullData), full);

    TalvornProfileLibrary tooMany = full;
    // The 33rd profile, valid in itself, so the count is what breaks the rule.
    tooMany.profiles.push_back(valid());
    // The same profile twice, id included. Equal names cannot be the reason for refusing it, as
    // the 32 above share one.
    TalvornProfileLibrary twice{1, {full.profiles[0], full.profiles[0]}};
    TalvornProfileLibrary version2{2, {valid()}};
    // An empty name makes the second profile invalid, and one such entry is enough to refuse the
    // list.
    TalvornProfileLibrary oneInvalid{1, {valid(), valid(QString())}};
    for (const TalvornProfileLibrary* refused : {&tooMany, &twice, &version2, &oneInvalid}) {
        EXPECT_FALSE(refused->isValid());
        EXPECT_EQ(refused->encode(), std::unexpected(TalvornProfileError::library));
        // Written by hand past the encoder, the whole library is still refused on reading.
        QJsonArray list;
        for (const TalvornProfile& profile : refused->profiles)
            list.append(handWritten(profile));
        const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("profiles"), list},
                                                          {QStringLiteral("version"), refused->version}})
                                    .toJson();
        const auto read = TalvornProfileLibrary::decode(text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message, library);
    }

    // The size limit: whitespace pads a valid library to exactly the limit, and one byte more is refused
    // before it is parsed.
    QByteArray padded = fullData;
    // Index 1 is just after the opening brace, where JSON allows whitespace, so the content is
    // unchanged. If the data were 5,000 bytes, 131,072 - 5,000 = 126,072 spaces would be added to
    // land exactly on the limit.
    padded.insert(1, QByteArray(TalvornProfileLibrary::maxBytes - fullData.size(), ' '));
    ASSERT_EQ(padded.size(), TalvornProfileLibrary::maxBytes);
    EXPECT_EQ(TalvornProfileLibrary::decode(padded), full);
    padded.insert(1, ' ');
    EXPECT_EQ(TalvornProfileLibrary::decode(padded).error().message, library);

    // A library whose text would pass the limit is never written.
    TalvornProfileLibrary heavy;
    // Every text is at its own limit, so each profile is valid, but together they are too large:
    // 2,048 + 1,024 + 2,048 = 5,120 bytes per profile, and 32 of them make 163,840, above 131,072
    // before any keys are counted.
    for (int n = 0; n < 32; ++n) {
        TalvornProfile profile = valid();
        profile.output->name = QString(2048, u'n');
        profile.input = AudioPreferredDevice{QString(1024, u'u'), QString(2048, u'n')};
        heavy.profiles.push_back(profile);
    }
    // Asserted first, so the refusal below can come only from the size of the text, which
    // isValid() does not judge.
    ASSERT_TRUE(heavy.isValid());
    EXPECT_EQ(heavy.encode(), std::unexpected(TalvornProfileError::library));
}

TEST(TalvornProfileTest, LoadingLeavesAnUnreadableValueUntouchedAndSavingReadsBack) {
    platform::FakeDefaults defaults;
    // An absent value is an empty list and not an error, which keeps a first start apart from a
    // damaged store.
    EXPECT_EQ(TalvornProfileLibrary::load(defaults), QList<TalvornProfile>{}) << "nothing stored";

    const QList<TalvornProfile> profiles{valid(), valid(QStringLiteral("Calls"))};
    ASSERT_TRUE(TalvornProfileLibrary::persist(defaults, profiles));
    EXPECT_EQ(TalvornProfileLibrary::load(defaults), profiles);
    // The list is checked before the store is touched, so the two profiles saved above are still
    // there afterwards.
    EXPECT_EQ(TalvornProfileLibrary::persist(defaults, {valid(QString())}), std::unexpected(TalvornProfileError::library));
    EXPECT_EQ(TalvornProfileLibrary::load(defaults), profiles) << "an invalid list is never written";

    // Four ways to be unreadable: a version other than 1, bytes that are not JSON, a good library
    // stored as a string instead of bytes, and a number. The third would decode if its type were
    // right.
    for (const QVariant& stored : {QVariant(QByteArray("{\"profiles\":[],\"version\":2}")), QVariant(QByteArray("not json")),
                                   QVariant(QStringLiteral("{\"profiles\":[],\"version\":1}")), QVariant(qint64(1))}) {
        (void)defaults.setValue(TalvornProfileLibrary::key, stored);
        // An error and not an empty list: a caller that took this for "no profiles" could save
        // over data it was unable to read.
        EXPECT_EQ(TalvornProfileLibrary::load(defaults), std::unexpected(TalvornProfileError::library));
        EXPECT_EQ(defaults.value(TalvornProfileLibrary::key), std::optional(stored)) << "left as it was";
    }

    defaults.failWrites(platform::PlatformError{QStringLiteral("The disk is full.")});
    // A failed write gives the library error too; the store's own text about the disk is not
    // passed on.
    EXPECT_EQ(TalvornProfileLibrary::persist(defaults, profiles), std::unexpected(TalvornProfileError::library));
}

} // namespace
} // namespace talvorn
